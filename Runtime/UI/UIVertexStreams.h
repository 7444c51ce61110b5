#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// UI vertices as the UI library hands them over, and the per-channel vertex streams.

namespace UI
{
struct UITangent
{
    float x, y, z, w;
};

// One vertex of UI geometry as the UI library hands it over: 60 bytes, the layout of the managed
// UIVertex and of the canvas's own vertex buffer.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    UITangent tangent;
};
static_assert(sizeof(UIVertex) == 60, "the managed UIVertex layout");

// The per-channel streams of a run of UI vertices, each with its own length.
struct UIVertexChannels
{
    Vector3f* positions = nullptr;
    int32_t positionCount = 0;
    ColorRGBA32* colors = nullptr;
    int32_t colorCount = 0;
    Vector2f* uv0 = nullptr;
    int32_t uv0Count = 0;
    Vector2f* uv1 = nullptr;
    int32_t uv1Count = 0;
    Vector3f* normals = nullptr;
    int32_t normalCount = 0;
    UITangent* tangents = nullptr;
    int32_t tangentCount = 0;

    // The elements every stream holds.
    int32_t CommonCount() const;
};

// The position in indices of the first index that names no element of every stream, or -1 when
// all do. The vertex-stream builder checks this before it writes anything.
int32_t FindUIVertexIndexOutOfRange(const UIVertexChannels& channels, const int32_t* indices, int32_t count);
// out[k] is the vertex made of element indices[k] of every stream; every index must be in range.
void AssembleUIVertices(const UIVertexChannels& channels, const int32_t* indices, int32_t count, UIVertex* out);
// Each stream (of at least count elements) takes the matching field of every vertex, in order.
void SplitUIVertices(const UIVertex* vertices, int32_t count, const UIVertexChannels& out);
} // namespace UI
