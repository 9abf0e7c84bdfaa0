#version 100

precision mediump float;

// The frame's words are 0x00RRGGBB, uploaded as RGBA bytes: B, G, R, 0.
uniform sampler2D u_frame;
varying vec2 v_coord;

void main()
{
  vec4 bytes = texture2D(u_frame, v_coord);
  gl_FragColor = vec4(bytes.b, bytes.g, bytes.r, 1.0);
}
