#pragma once

// Camera-facing strips: the ribbon line and trail renderers draw through world-space points,
// widened for the camera that draws it. Geometry is built per camera in the device's geometry jobs
// into one dynamic chunk, cached per renderer while the camera's matrix, culling mask and chunk
// stay the same, and drawn as non-indexed triangle strips with the identity world matrix.

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class BaseRenderer;
class Camera;
class ShaderPropertySheet;
struct BatchList;
struct ShaderChannelBindings;

// Position, colour and the first texture coordinate.
constexpr uint32_t kStripChannelMask = 0x0D;
constexpr uint32_t kStripVertexStride = 24;

// The strip builder's parameters. Renderers keep the colours, widths and gradient; the matrices
// and the output pointer are filled in a job's copy.
struct LineParameters
{
    void* outVertices = nullptr;
    // Five packed colours, used only with useGradient.
    uint32_t gradient[5];
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    Matrix4x4f worldToCamera = Matrix4x4f::Identity();
    Matrix4x4f cameraToWorld = Matrix4x4f::Identity();
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    bool useGradient = false;
};

struct StripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(StripVertex) == kStripVertexStride);

// Writes 2 x count vertices (count >= 2) to params.outVertices: per point the pair on -o (v = 1)
// and +o (v = 0) of the camera-facing offset, u running from 0 to 1.
void BuildLineStrip(LineParameters& params, const Vector3f* points, int count);
// The packed colour at an 18-bit key (below 262144): entry key >> 16 moved ((key >> 8) & 255) / 256
// towards the next one.
uint32_t EvaluatePackedGradient(const uint32_t table[5], uint32_t key);

// What a renderer keeps of its last built geometry.
struct StripGeometryCache
{
    // Never written: null pointers and id -1.
    DynamicVBOChunkHandle m_GeometryChunk;
    uint32_t m_ChunkByteOffset = 0;
    float m_CachedWorldToClip[16] = {};
    uint32_t m_CachedCullingMask = 0;
    // The vertices the chunk holds for this renderer: what its draws send.
    uint32_t m_PreparedVertexCount = 0;
};

// One renderer's job block: made by the preparing thread, read and freed by its job.
struct StripJobBlock
{
    Matrix4x4f worldMatrix;
    LineParameters params;
    // The points are taken from local space by worldMatrix first.
    bool transformPoints;
    uint32_t pointCount;
    Vector3f points[1];
};
// A block for pointCount points (temporary-job memory, 16-byte aligned), its count set.
StripJobBlock* AllocateStripJobBlock(uint32_t pointCount);
// Transforms the points when asked, builds the strip when the device gave memory, frees the block.
void StripGeometryJob(GeometryJobData* job);

// The side of a line or trail renderer the shared preparation and drawing see.
class StripRenderer
{
public:
    StripGeometryCache& GetStripCache() { return m_StripCache; }
    const StripGeometryCache& GetStripCache() const { return m_StripCache; }
    // Points the strip would have now; fewer than 2 are neither prepared nor drawn.
    virtual uint32_t GetStripPointCount() const = 0;
    // A filled block (points, colours, widths, gradient), or null with fewer than 2 points.
    virtual StripJobBlock* MakeStripBlock() = 0;

protected:
    ~StripRenderer() = default;
    StripGeometryCache m_StripCache;
};

using StripRendererOf = StripRenderer* (*)(BaseRenderer* renderer);

// Builds the geometry of every renderer whose cache does not fit the camera, all in one chunk and
// one batch of jobs, and waits for them.
void PrepareStripsForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera, StripRendererOf of);
// One renderer: prepared through its type's prepare list for the current camera, then drawn.
void RenderStrip(BaseRenderer& renderer, StripRenderer& strip, const ShaderChannelBindings& bindings);
// A batch's renderers with one draw call from the first kept renderer's chunk.
void RenderStripBatch(const BatchList& list, const ShaderChannelBindings& bindings, StripRendererOf of);
