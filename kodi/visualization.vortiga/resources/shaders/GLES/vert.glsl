#version 100

attribute vec2 a_position;
attribute vec2 a_coord;
varying vec2 v_coord;

void main()
{
  v_coord = a_coord;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
