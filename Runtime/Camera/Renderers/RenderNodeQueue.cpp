/*
 * Grows the two arrays behind a render node queue, nodes and extra bytes, and later gives back
 * what the nodes hold. Both arrays can move when they grow, so extra data is addressed by offset,
 * and a node pointer holds only until the next growth.
 */
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Materials/SharedMaterialData.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Returns a usable block or ends the process, so callers store the result without a check.
void* Grow(void* block, size_t bytes, MemoryLabel label)
{
    void* grown = MIREL_REALLOC(label, block, bytes);
    if (grown == nullptr)
        std::abort();
    return grown;
}
}

RenderNode* RenderNodeQueue::AddNode()
{
    if (count == capacity)
        Reserve(capacity == 0 ? 1 : capacity * 2);
    return &nodes[count++];
}

void RenderNodeQueue::Reserve(uint32_t nodeCount)
{
    if (nodeCount <= capacity)
        return;
    nodes = static_cast<RenderNode*>(Grow(nodes, size_t(nodeCount) * sizeof(RenderNode), nodeLabel));
    capacity = nodeCount;
}

uint32_t RenderNodeQueue::AllocateExtraData(uint32_t bytes)
{
    // Every piece starts aligned for any record kept there (pointers, matrices).
    const uint64_t aligned = (uint64_t(extraSize) + kExtraDataAlignment - 1) & ~uint64_t(kExtraDataAlignment - 1);
    const uint64_t needed = aligned + bytes;
    if (needed > UINT32_MAX)
        std::abort();
    // With size 20, capacity 32 and 8 bytes asked for, the piece starts at 32 and ends at 40;
    // capacity becomes max(64, 40) = 64.
    if (needed > extraCapacity)
    {
        const uint32_t grown = uint32_t(std::min<uint64_t>(std::max<uint64_t>(uint64_t(extraCapacity) * 2, needed), UINT32_MAX));
        extraData = static_cast<uint8_t*>(Grow(extraData, grown, extraLabel));
        extraCapacity = grown;
    }
    extraSize = uint32_t(needed);
    return uint32_t(aligned);
}

void RenderNodeQueue::Cleanup()
{
    for (uint32_t i = 0; i < count; ++i)
    {
        RenderNode& node = nodes[i];
        // Runs before the releases and frees below, while the node's extra data is still in place.
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(*this, i);
        if (node.customProperties != nullptr)
            node.customProperties->Release();
        if (node.isCustomRenderable != 0)
            continue;
        RenderNodeMaterial* materials = GetMaterials(node);
        for (int32_t m = 0; m < node.materialCount; ++m)
        {
            if (materials[m].material != nullptr)
                materials[m].material->Release();
        }
    }
    MIREL_FREE(nodeLabel, nodes);
    MIREL_FREE(extraLabel, extraData);
    // Cleared so that the destructor's own Cleanup finds no nodes to release twice.
    nodes = nullptr;
    extraData = nullptr;
    count = capacity = extraSize = extraCapacity = 0;
}
