/*
 * Builds and draws camera-facing strips for renderers that expose a StripRenderer side.
 * Preparation skips strips whose cache still fits the camera, asks the others for a job block and
 * schedules one batch of jobs that widen the points into a shared chunk; a job frees its own
 * block. The per-renderer cache links the two halves: preparation writes the chunk, offset and
 * vertex count, and drawing reads them. A single draw triggers preparation itself through the
 * visible-renderer callbacks, while a batch draw skips renderers without a valid chunk.
 */
#include "Runtime/Camera/Renderers/StripGeometry.h"

#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/MeshBatch/MeshBatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
// Scratch of count elements: on the stack while it stays below about 2000 bytes, else temporary
// memory.
template <class T, size_t kStackBytes>
class Scratch
{
public:
    // The memory stays raw: no element is constructed or destroyed here, so users write or
    // placement-new an element before reading it.
    explicit Scratch(size_t count)
    {
        if (count * sizeof(T) > kStackBytes)
            m_Data = static_cast<T*>(MIREL_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(T), 16));
        else
            m_Data = reinterpret_cast<T*>(m_Stack);
    }
    ~Scratch()
    {
        // The address alone tells which storage was taken, so m_Data must not change after
        // construction.
        if (m_Data != reinterpret_cast<T*>(m_Stack))
            MIREL_FREE(kMemTempAlloc, m_Data);
    }
    // A copy would point into the other object's stack buffer or free the same block twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* data() { return m_Data; }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Data;
};

// What one preparation hands the device per renderer.
struct StripJobSlot
{
    GeometryJobData job;
    // The job record points here, so a slot must keep its address until the jobs are synced.
    GeometryJobOutput output;
    StripGeometryCache* cache;
};

VertexFormat* GetStripVertexFormat()
{
    static VertexFormatHolder s_Holder{kStripChannelMask};
    return GetCachedVertexFormat(s_Holder);
}

VertexDeclaration* GetStripDeclaration(uint32_t passChannels)
{
    VertexFormat* format = GetStripVertexFormat();
    return format != nullptr ? format->GetVertexDeclaration(passChannels, nullptr) : nullptr;
}

// The matrix is compared bit for bit, so the smallest camera move forces a rebuild. Points, widths
// and colours are not part of the key: changing them alone rebuilds nothing while the chunk stays
// valid.
bool CacheFits(const StripGeometryCache& cache, const DynamicVBO& vbo, const float* worldToClip, uint32_t cullingMask)
{
    return vbo.IsChunkValid(cache.m_GeometryChunk) && cache.m_CachedCullingMask == cullingMask &&
           std::memcmp(cache.m_CachedWorldToClip, worldToClip, sizeof(cache.m_CachedWorldToClip)) == 0;
}

// Blends two channels per multiplication, each with 8 spare bits above it. The key must stay below
// 262144, since entry i + 1 is read too: key 131071 gives i = 1 and f = 255, so entry 1 moved
// 255/256 towards entry 2.
inline uint32_t PackedGradientAt(const uint32_t* table, uint32_t key)
{
    const uint32_t i = key >> 16;
    const uint32_t f = (key >> 8) & 255u;
    const uint32_t a = table[i];
    const uint32_t b = table[i + 1];
    // A falling channel makes the difference wrap around; the final mask drops the borrowed bits.
    // From 255 to 0 at f = 128 the low channel comes out as 127.
    const uint32_t rb = ((a & 0x00FF00FFu) + ((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t ga = ((a & 0xFF00FF00u) + (((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8)) * f) & 0xFF00FF00u;
    return rb | ga;
}

// The vertex count is the one stored at preparation, not the current point count: points gained or
// lost since then must not change how much of the chunk is drawn.
DynamicVBOChunkRange RangeOf(const StripGeometryCache& cache)
{
    DynamicVBOChunkRange range;
    range.stride = kStripVertexStride;
    range.firstVertex = cache.m_ChunkByteOffset;
    range.vertexCount = cache.m_PreparedVertexCount;
    return range;
}
} // namespace

// --- Strip building ---

void BuildLineStrip(LineParameters& params, const Vector3f* points, int count)
{
    auto* out = static_cast<StripVertex*>(params.outVertices);
    // Local copies: the vertex stores could otherwise alias the parameters and reload them.
    const Matrix4x4f toCamera = params.worldToCamera;
    const Matrix4x4f toWorld = params.cameraToWorld;
    const float startWidth = params.startWidth, endWidth = params.endWidth;
    const bool useGradient = params.useGradient;
    uint32_t gradient[5];
    std::memcpy(gradient, params.gradient, sizeof(gradient));
    // A single point would make this 0 and t below 0 / 0, hence the minimum of two. Five points
    // give t = 0, 0.25, 0.5, 0.75 and 1.
    const float last = float(count - 1);
    const float startR = params.startColor.r / 255.0f, endR = params.endColor.r / 255.0f;
    const float startG = params.startColor.g / 255.0f, endG = params.endColor.g / 255.0f;
    const float startB = params.startColor.b / 255.0f, endB = params.endColor.b / 255.0f;
    const float startA = params.startColor.a / 255.0f, endA = params.endColor.a / 255.0f;
    Vector3f next = toCamera.MultiplyPoint3(points[0]);
    Vector3f direction(0.0f, 0.0f, 0.0f);
    for (int n = 0; n < count; ++n)
    {
        const float t = float(n) / last;
        const float s = 1.0f - t;
        const Vector3f v = next;
        // The last point has no successor, so it keeps the direction of the segment before it, and
        // points[count] is not read.
        if (n < count - 1)
        {
            next = toCamera.MultiplyPoint3(points[n + 1]);
            direction = Vector3f(v.x - next.x, v.y - next.y, v.z - next.z);
        }
        // In camera space the eye is the origin, so v is also the view ray, and v x direction is
        // perpendicular to both ray and segment. Only x and y are used, which keeps the offset at
        // the point's depth. For v = (0, 0, -5) and next = (1, 0, -5) the direction is (-1, 0, 0)
        // and the result (0, 5); width 1 then gives the offset (0, 0.5).
        const float cx = v.y * direction.z - v.z * direction.y;
        const float cy = v.z * direction.x - v.x * direction.z;
        const float halfWidth = (s * startWidth + t * endWidth) * 0.5f;
        const float lengthSquared = cx * cx + cy * cy;
        float ox = 0.0f, oy = 0.0f;
        // Coinciding points, or a segment running straight along the view ray, have no sideways
        // direction. The pair then collapses onto the point instead of dividing by zero.
        if (lengthSquared != 0.0f)
        {
            const float scale = halfWidth / std::sqrt(lengthSquared);
            ox = cx * scale;
            oy = cy * scale;
        }
        ColorRGBA32 color;
        // Scaling by 262143 rather than 262144 keeps t = 1 inside the table: 262143 >> 16 is 3, so
        // entry 4 is the last one read.
        if (useGradient)
            color = ColorRGBA32::FromUInt32(PackedGradientAt(gradient, uint32_t(t * 262143.0f)));
        else
            color = ColorRGBAfToColorRGBA32(s * startR + t * endR, s * startG + t * endG, s * startB + t * endB,
                                            s * startA + t * endA);
        out[0].position = toWorld.MultiplyPoint3(Vector3f(v.x - ox, v.y - oy, v.z));
        out[0].color = color;
        out[0].uv[0] = t;
        out[0].uv[1] = 1.0f;
        out[1].position = toWorld.MultiplyPoint3(Vector3f(v.x + ox, v.y + oy, v.z));
        out[1].color = color;
        out[1].uv[0] = t;
        out[1].uv[1] = 0.0f;
        out += 2;
    }
}

// Shares the strip builder's blend, so both give identical colours for the same key. The key is
// not checked: 262144 would already read past the fifth entry.
uint32_t EvaluatePackedGradient(const uint32_t table[5], uint32_t key)
{
    return PackedGradientAt(table, key);
}

// --- Jobs ---

StripJobBlock* AllocateStripJobBlock(uint32_t pointCount)
{
    // The points array runs on past the struct's end, so the size is counted from its offset: 3
    // points take the header plus 36 bytes.
    const size_t bytes = offsetof(StripJobBlock, points) + size_t(pointCount) * sizeof(Vector3f);
    void* memory = MallocWithLabel(bytes, kMemTempJobAlloc, 16, __FILE__, __LINE__);
    // Fills in the LineParameters defaults; the caller still has to write the points. The block
    // then belongs to the job, which frees it under the same memory label.
    auto* block = new (memory) StripJobBlock;
    block->transformPoints = false;
    block->pointCount = pointCount;
    return block;
}

// The vertex count is twice the point count, so halving it gives the points back. Without output
// memory the strip is skipped, but the block is still freed, as nothing else does it.
void StripGeometryJob(GeometryJobData* job)
{
    auto* block = static_cast<StripJobBlock*>(job->userData);
    const GeometryJobOutput* output = job->output;
    if (output != nullptr && output->vertices != nullptr)
    {
        block->params.outVertices = output->vertices;
        const uint32_t count = job->vertexCount / 2;
        // Overwriting the points is fine because the block serves this one job and is freed below.
        if (block->transformPoints)
            for (uint32_t i = 0; i < count; ++i)
                block->points[i] = block->worldMatrix.MultiplyPoint3(block->points[i]);
        BuildLineStrip(block->params, block->points, int(count));
    }
    // The block came from placement new, so its destructor is called by hand before the memory
    // goes back.
    block->~StripJobBlock();
    FreeWithLabel(block, kMemTempJobAlloc);
}

// --- Preparation ---

void PrepareStripsForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera, StripRendererOf of)
{
    if (renderers == nullptr || count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    const uint32_t cullingMask = camera.GetCullingMask();
    // Later passes of the camera find everything built: they pay for the cache checks alone.
    uint32_t first = 0;
    while (first < count)
    {
        StripRenderer* strip = renderers[first] != nullptr ? of(renderers[first]) : nullptr;
        if (strip != nullptr && strip->GetStripPointCount() >= 2 &&
            !CacheFits(strip->GetStripCache(), *vbo, worldToClip.GetPtr(), cullingMask))
            break;
        ++first;
    }
    if (first == count)
        return;
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // Taken only once a strip needs building; both ways out below sync it.
    const GeometryJobFence fence = device.AllocateGeometryJobFence();

    // Sized for the worst case, in which each remaining renderer needs a build.
    Scratch<StripJobSlot, 1920> scratch(count - first);
    StripJobSlot* slots = scratch.data();
    int32_t made = 0;
    uint32_t byteOffset = 0;
    for (uint32_t i = first; i < count; ++i)
    {
        StripRenderer* strip = renderers[i] != nullptr ? of(renderers[i]) : nullptr;
        if (strip == nullptr)
            continue;
        StripGeometryCache& cache = strip->GetStripCache();
        if (CacheFits(cache, *vbo, worldToClip.GetPtr(), cullingMask))
            continue;
        // On null the cache stays as it was, so no offset or key is recorded for geometry that is
        // not built.
        StripJobBlock* block = strip->MakeStripBlock();
        if (block == nullptr)
            continue;
        block->params.worldToCamera = worldToCamera;
        block->params.cameraToWorld = cameraToWorld;
        StripJobSlot& slot = *new (&slots[made++]) StripJobSlot;
        slot.job.fence = fence;
        slot.job.output = &slot.output;
        slot.job.userData = block;
        slot.job.vertexStride = kStripVertexStride;
        slot.job.vertexCount = 2 * block->pointCount;
        slot.job.indexCount = 0;
        slot.cache = &cache;
        // Strips lie back to back in list order, 48 bytes per point. Strips of 3 and 5 points
        // start at 0 and 144, and the next one would start at 384. The jobs must be scheduled in
        // this same order.
        cache.m_ChunkByteOffset = byteOffset;
        cache.m_PreparedVertexCount = 2 * block->pointCount;
        std::memcpy(cache.m_CachedWorldToClip, worldToClip.GetPtr(), sizeof(cache.m_CachedWorldToClip));
        cache.m_CachedCullingMask = cullingMask;
        byteOffset += 2 * kStripVertexStride * block->pointCount;
    }
    if (made == 0)
    {
        // No job took the fence; syncing it gives it back.
        device.SyncGeometryJob(fence);
        return;
    }
    // The records are copied out: the device takes a contiguous array of them.
    Scratch<GeometryJobData, 1920> jobs{size_t(made)};
    for (int32_t i = 0; i < made; ++i)
    {
        new (&jobs.data()[i]) GeometryJobData(slots[i].job);
        jobs.data()[i].output = &slots[i].output;
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&StripGeometryJob, jobs.data(), made, kPrimitiveTriangleStrip, &chunk);
    // The handle exists only after scheduling, so it completes the caches here; until then their
    // new offsets belong to no chunk.
    for (int32_t i = 0; i < made; ++i)
        slots[i].cache->m_GeometryChunk = chunk;
    // The records point into slots, which ends with this function, so the wait has to come before
    // returning. It also means the vertices are complete when drawing starts.
    device.SyncGeometryJob(fence);
}

// --- Drawing ---

void RenderStrip(BaseRenderer& renderer, StripRenderer& strip, const ShaderChannelBindings& bindings)
{
    if (strip.GetStripPointCount() < 2)
        return;
    BaseRenderer* self = &renderer;
    CameraManager* cameras = GetCameraManagerPtr();
    // Runs the prepare functions registered for this renderer type with a list of one. If the
    // cache already fits the camera, this costs a comparison only. Without a current camera, a
    // chunk that is still valid is drawn as it is.
    if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr)
        GetGlobalCallbacks().visibleRenderers[renderer.GetRendererType()].Invoke(&self, 1u, *camera);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const StripGeometryCache& cache = strip.GetStripCache();
    // Checked after the callback, which may just have replaced the chunk handle.
    if (vbo == nullptr || !vbo->IsChunkValid(cache.m_GeometryChunk))
        return;
    // The builder has already taken the vertices back to world space.
    device.SetWorldMatrix(Matrix4x4f::Identity());
    if (renderer.GetCustomProperties() != nullptr)
        device.SetShaderProperties(*renderer.GetCustomProperties());
    const DynamicVBOChunkRange range = RangeOf(cache);
    vbo->DrawChunk(cache.m_GeometryChunk, bindings, kStripChannelMask, GetStripDeclaration(bindings.channelMask),
                   &range, 1);
}

void RenderStripBatch(const BatchList& list, const ShaderChannelBindings& bindings, StripRendererOf of)
{
    if (list.items == nullptr || list.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(Matrix4x4f::Identity());
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    VertexDeclaration* declaration = GetStripDeclaration(bindings.channelMask);
    // The kept renderers: at least 2 points and geometry in a chunk of this frame.
    struct Kept
    {
        BaseRenderer* renderer;
        const StripGeometryCache* cache;
    };
    Scratch<Kept, 99 * sizeof(Kept)> kept(list.count);
    uint32_t keptCount = 0;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        // No preparation happens here: renderers of another type, or without geometry in a valid
        // chunk, are left out.
        BaseRenderer* renderer = list.items[i].otherRenderer;
        StripRenderer* strip = renderer != nullptr ? of(renderer) : nullptr;
        if (strip != nullptr && strip->GetStripPointCount() >= 2 &&
            vbo->IsChunkValid(strip->GetStripCache().m_GeometryChunk))
            kept.data()[keptCount++] = {renderer, &strip->GetStripCache()};
    }
    // One chunk may hold all the kept renderers, so the array has room for each of them and is
    // refilled from the start for every draw.
    Scratch<DynamicVBOChunkRange, 99 * sizeof(DynamicVBOChunkRange)> ranges(keptCount);
    // Renderers prepared together share a chunk and go in one draw; one prepared on its own since
    // (a draw of it alone for a moved camera) lies in another chunk and gets that chunk's draw.
    uint32_t next = 0;
    while (next < keptCount)
    {
        // With chunks A, B, A, C the first round draws entries 0 and 2 and moves to 1; the second
        // draws entry 1, passes over 2 and moves to 3; the third draws entry 3.
        const DynamicVBOChunkHandle chunk = kept.data()[next].cache->m_GeometryChunk;
        int32_t rangeCount = 0;
        uint32_t firstOther = keptCount;
        for (uint32_t i = next; i < keptCount; ++i)
        {
            Kept& entry = kept.data()[i];
            if (entry.cache == nullptr)
                continue;
            const StripGeometryCache& cache = *entry.cache;
            if (cache.m_GeometryChunk.id != chunk.id || cache.m_GeometryChunk.frameTag != chunk.frameTag)
            {
                firstOther = std::min(firstOther, i);
                continue;
            }
            if (entry.renderer->GetCustomProperties() != nullptr)
                device.SetShaderProperties(*entry.renderer->GetCustomProperties());
            new (&ranges.data()[rangeCount++]) DynamicVBOChunkRange(RangeOf(cache));
            // Marks the entry as drawn, so later rounds pass over it.
            entry.cache = nullptr;
        }
        vbo->DrawChunk(chunk, bindings, kStripChannelMask, declaration, ranges.data(), rangeCount);
        // The lowest entry left undrawn, or keptCount when none is, which ends the loop.
        next = firstOther;
    }
}
