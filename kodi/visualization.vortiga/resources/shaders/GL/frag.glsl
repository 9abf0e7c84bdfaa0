#version 150

// The frame's words are 0x00RRGGBB, uploaded as RGBA bytes: B, G, R, 0.
uniform sampler2D u_frame;
in vec2 v_coord;
out vec4 FragColor;

void main()
{
  vec4 bytes = texture(u_frame, v_coord);
  FragColor = vec4(bytes.b, bytes.g, bytes.r, 1.0);
}
