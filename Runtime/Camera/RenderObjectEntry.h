#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class Shader;
struct VisibleNode;
namespace Mirel
{
class Material;
}

// One material of one visible renderer, as a camera's render loop collects them: what the object
// passes sort and draw by. Plain data; lists of them keep their memory from frame to frame.
struct RenderObjectEntry
{
    Mirel::Material* material;
    int16_t renderQueue;
    int16_t subsetIndex;
    // Low 15 bits the replacement sub-shader (all ones without one); bit 15 the node's odd negative
    // scale.
    uint16_t subshaderIndex;
    int16_t materialIndex;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    int32_t staticBatchKey;
    float sortDistance;
    float depth;
    const VisibleNode* visibleNode;
    Shader* shader;
    uint16_t sortValue;
    uint32_t sortingKey;
};

using RenderObjectList = dynamic_array<RenderObjectEntry>;
