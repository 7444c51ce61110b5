#version 450
// The benchmark's fragment stage, the same as the layer's dialect section of the draw it compares.
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 colour; };
layout(location = 0) out vec4 frag_data;
void main() { frag_data = colour; }
