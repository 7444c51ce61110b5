#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// The entries of a camera's render-object list: one per material of each visible renderer.

class Shader;
struct VisibleNode;
namespace Mirel
{
class Material;
}

// One material of one visible renderer in a camera's render-object list: what the render loops,
// the depth refresh and the depth and replacement passes draw from. Plain data, rebuilt every
// camera render.
struct RenderObjectEntry
{
    // The renderer's material; the built-in default material when the slot is empty.
    Mirel::Material* material;
    // The material's custom queue when 0 or more, else the queue of the chosen sub-shader of the
    // replacement shader, else the shader's queue.
    int16_t renderQueue;
    // BaseRenderer::GetSubsetIndex for this material (kept to 16 bits, so clamped to 32,767).
    int16_t subsetIndex;
    // Low 15 bits: the replacement sub-shader index, all ones when no replacement shader is active;
    // bit 15: the visible node's transform-type bit 2 (odd negative scale).
    uint16_t subshaderIndex;
    // Index of the material on the renderer (entries stop at material 32,767).
    int16_t materialIndex;
    // The renderer's baked and realtime lightmap indices.
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    // BaseRenderer::GetStaticBatchKey.
    int32_t staticBatchKey;
    // For depth sorting the view depth, else minus the squared distance from the camera to the
    // bounds centre; minus BaseRenderer::GetSortingFudge in both cases.
    float sortDistance;
    // The negated view depth of the bounds centre (positive in front of the camera).
    float depth;
    // The renderer's visible node in the camera's CullResults.
    const VisibleNode* visibleNode;
    // The replacement shader when one is active, else the material's shader.
    Shader* shader;
    // BaseRenderer::GetSortValue.
    uint16_t sortValue;
    // The renderer's sorting key (layer and order).
    uint32_t sortingKey;
};

using RenderObjectList = dynamic_array<RenderObjectEntry>;

// The replacement sub-shader bits of RenderObjectEntry::subshaderIndex and its odd-negative-scale bit.
constexpr uint16_t kRenderObjectSubshaderMask = 0x7FFF;
constexpr uint16_t kRenderObjectOddNegativeScaleBit = 0x8000;
