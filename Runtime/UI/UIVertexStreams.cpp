/*
 * Converts between separate UI vertex channels and an array of whole vertices. AssembleUIVertices
 * reads the channels through an index list without checking it, so the indices must first pass
 * FindUIVertexIndexOutOfRange.
 */
#include "Runtime/UI/UIVertexStreams.h"

#include <algorithm>

namespace UI
{
int32_t UIVertexChannels::CommonCount() const
{
    // The shortest channel sets the limit: if one has 3 elements and the others 4, index 3 is out
    // of range.
    return std::min({positionCount, colorCount, uv0Count, uv1Count, normalCount, tangentCount});
}

int32_t FindUIVertexIndexOutOfRange(const UIVertexChannels& channels, const int32_t* indices, int32_t count)
{
    // A negative count must become 0 before the cast, or it would wrap to a huge limit.
    const uint32_t limit = uint32_t(std::max(channels.CommonCount(), 0));
    for (int32_t k = 0; k < count; ++k)
    {
        // Negative indices wrap to huge unsigned values and fail the same test.
        if (uint32_t(indices[k]) >= limit)
            return k;
    }
    return -1;
}

void AssembleUIVertices(const UIVertexChannels& channels, const int32_t* indices, int32_t count, UIVertex* out)
{
    for (int32_t k = 0; k < count; ++k)
    {
        const size_t i = size_t(indices[k]);
        UIVertex& v = out[k];
        v.position = channels.positions[i];
        v.normal = channels.normals[i];
        v.color = channels.colors[i];
        v.uv0 = channels.uv0[i];
        v.uv1 = channels.uv1[i];
        v.tangent = channels.tangents[i];
    }
}

// The caller provides room for count elements in each channel; the channel counts are not read.
void SplitUIVertices(const UIVertex* vertices, int32_t count, const UIVertexChannels& out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const UIVertex& v = vertices[i];
        out.positions[i] = v.position;
        out.normals[i] = v.normal;
        out.colors[i] = v.color;
        out.uv0[i] = v.uv0;
        out.uv1[i] = v.uv1;
        out.tangents[i] = v.tangent;
    }
}
} // namespace UI
