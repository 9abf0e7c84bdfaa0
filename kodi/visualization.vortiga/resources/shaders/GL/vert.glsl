#version 150

in vec2 a_position;
in vec2 a_coord;
out vec2 v_coord;

void main()
{
  v_coord = a_coord;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
