#pragma once

#include <cstdint>

// Choosing the sub-shader a material draws with under a replacement shader, and the quality's pass filter.

class Shader;

struct ReplacementShaderInfo
{
    Shader* shader = nullptr;
    int32_t tagID = -1;
};

// The sub-shader to draw a material's shader with. Without a replacement shader: the shader's
// active sub-shader. With one and a negative tag id: 0. Otherwise the replacement's first
// sub-shader whose tag has the value; a negative value means the shader's own value for the tag
// (its active sub-shader's), and a shader without that tag gives -1, as does a replacement without
// a match.
int32_t GetReplacementSubshaderIndex(const Shader& shader, const Shader* replacement, int32_t tagID, int32_t tagValue);

namespace Mirel
{
class Material;
}

// The current quality level's soft vegetation setting; false while no quality settings are loaded.
bool GetSoftVegetationQuality();
// Whether the quality level allows the pass of the material's active sub-shader: a pass that needs
// soft vegetation only with it. A pass that does not exist is not allowed.
bool IsShaderPassAllowedByQuality(int32_t passIndex, const Mirel::Material& material);
