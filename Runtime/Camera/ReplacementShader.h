#pragma once

#include <cstdint>

class Shader;

// The sub-shader to draw a material's shader with. Without a replacement shader: the shader's
// active sub-shader. With one and a negative tag id: 0. Otherwise the replacement's first
// sub-shader whose tag has the value; a negative value means the shader's own value for the tag
// (its active sub-shader's), and a shader without that tag gives -1, as does a replacement without
// a match.
int32_t GetReplacementSubshaderIndex(const Shader& shader, const Shader* replacement, int32_t tagID, int32_t tagValue);
