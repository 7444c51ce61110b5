#version 450
// The benchmark's vertex stage, the same as the layer's dialect section of the draw it compares.
layout(location = 0) in vec2 in_pos;
void main() { gl_Position = vec4(in_pos, 0.0, 1.0); }
