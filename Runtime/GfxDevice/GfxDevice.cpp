/*
 * Holds the part of the graphics device that does not depend on a backend, and the process-wide
 * functions that create, install and destroy one. The base class keeps the surface records, the
 * lists of live buffers and the small shared buffers, and calls platform methods for the actual
 * GPU work. CreateGfxDevice makes the device and installs it unless told otherwise;
 * DestroyGfxDevice uninstalls it before deleting it. A separate real device can stand behind the
 * installed one, and resource calls go to it when it is set. Host, upload and reload hooks are
 * optional, and calls through them do nothing while unset.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// Follows the installed device through SetGfxDevice, but SetGfxDeviceCreated can also set it
// alone.
bool g_GfxDeviceCreated = false;
GfxDevice* g_GfxDevice = nullptr;
} // namespace

// Numbers outside 2 to 4 give the null renderer, not an error.
int32_t GfxRendererFromShellAPI(int32_t api)
{
    switch (api)
    {
    case 2:
        return kGfxRendererOpenGLES20;
    case 3:
        return kGfxRendererOpenGLES3x;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    // Clears padding and every member at once, so only the values that must not be zero are set
    // below.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    for (int i = 8; i < 16; ++i)
        vectors[i].x = 1.0f;
    for (int32_t(&entry)[4] : texEnvs)
    {
        entry[2] = 5;
        entry[3] = -1;
    }
}

namespace
{
// Process-wide, never reused; textures are made on the loading thread too.
std::atomic<int32_t> g_TextureIdCounter{0};
// Counted apart from the textures, so a compute buffer and a texture may have the same number.
std::atomic<int32_t> g_ComputeBufferIdCounter{0};

// Null when no separate real device is set; GetRealGfxDevice then answers the installed one.
GfxDevice* g_RealGfxDevice = nullptr;
const GfxDeviceHostHooks* g_HostHooks = nullptr;
const AsyncUploadHooks* g_UploadHooks = nullptr;
const DeviceResourceReloadHooks* g_ReloadHooks = nullptr;
int32_t g_GfxThreadingMode = 0;
std::thread::id g_RealGfxDeviceOwner;
} // namespace

GfxDevice::GfxDevice(int32_t renderer) : m_Renderer(renderer), m_GeometryJobs(std::make_unique<GeometryJobTable>())
{
    // Each list is a ring around a sentinel that is never handed out. An empty list is a sentinel
    // linked to itself, so linking and unlinking need no special case for the ends.
    for (GfxBuffer*& sentinel : m_LiveBuffers)
    {
        sentinel = MIREL_NEW(GfxBuffer, kMemGfxDevice);
        sentinel->prev = sentinel->next = sentinel;
    }
    m_Immediate = std::make_unique<ImmediateModeRenderer>(*this);
}

GfxDevice::~GfxDevice()
{
    // Geometry jobs write into mapped buffers, so they are waited for before the dynamic buffer
    // and the lists go away.
    SyncAllGeometryJobs();
    ReleaseDynamicVBO();
    // Buffers still alive are orphaned, not freed: their owners delete them through the backend.
    for (GfxBuffer*& sentinel : m_LiveBuffers)
    {
        // Taking the sentinel out leaves the remaining buffers in a ring of their own. An owner
        // can still unlink its buffer later without reaching the freed sentinel.
        sentinel->prev->next = sentinel->next;
        sentinel->next->prev = sentinel->prev;
        sentinel->prev = sentinel->next = nullptr;
        MIREL_DELETE(sentinel, kMemGfxDevice);
        sentinel = nullptr;
    }
    FreeAllSurfaces();
}

void GfxDevice::InvalidateState()
{
    m_InvertCulling = false;
    m_ForcedCullMode = -1;
    // Null once ReleaseSharedResources has run.
    if (m_Immediate != nullptr)
        m_Immediate->ResetCurrentVertex();
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The code below flips signs instead of setting them, so a second call with the same value
    // would undo the flip.
    if (invert == m_InvertProjection)
        return;
    m_InvertProjection = invert;
    m_BuiltinParams.Vector(kBuiltinVectorProjectionParams).x = invert ? -1.0f : 1.0f;
    // A vertical flip: the second row's scale and translation.
    Matrix4x4f& projection = m_BuiltinParams.Matrix(kBuiltinMatrixProjection);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType)
{
    SetWorldMatrix(matrix);
    // Bit 2 of the transform type (value 4) marks an odd negative scale; the other bits are not
    // looked at here.
    SetOddNegativeScale((transformType & 4) != 0);
}

// Adapts a projection matrix written for GL to a device with other clip conventions. For GL
// conventions it returns at once, so invertY has no effect there. Otherwise the depth row becomes
// half of itself plus half of the w row: with w = 2, depths of -2, 0 and 2 become 0, 1 and 2.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLConventions, bool invertY) const
{
    if (usesGLConventions)
        return;
    // The matrix is stored by columns, so the second row, which gives clip y, sits at every fourth
    // element from 1.
    if (invertY)
        for (int i : {1, 5, 9, 13})
            m[i] = -m[i];
    // Clip depth from -w ... w to 0 ... w.
    for (int c = 0; c < 4; ++c)
        m[4 * c + 2] = 0.5f * m[4 * c + 2] + 0.5f * m[4 * c + 3];
}

void GfxDevice::SetLODFade(float fade)
{
    // The second component is the fade rounded down to sixteenths and held at 15/16. A fade of
    // 0.53 gives 8 steps and 0.5; a fade of 1 gives 16 steps and is cut to 0.9375.
    const float steps = std::floor(16.0f * fade);
    m_BuiltinParams.Vector(kBuiltinVectorLODFade) = {fade, steps > 15.0f ? 0.9375f : steps * 0.0625f, 0.0f, 0.0f};
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const char* source, GpuProgramOutput& output)
{
    // The program is made for the renderer of the real device, which can differ from this object's
    // own when this one only stands in front of it.
    const GfxDevice* resourceDevice = GetResourceGfxDevice();
    const int32_t renderer = resourceDevice != nullptr ? resourceDevice->GetRenderer() : m_Renderer;
    return CreateGpuProgramForRenderer(renderer, programType, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

namespace
{
// Drops one reference of an object shared between threads; the last one destroys it. A direct
// device has executed everything before the call, so it drops at once.
void ReleaseThreadShared(ThreadSharedObject* object)
{
    // Null is accepted, so the three release methods below can be called without a test.
    if (object != nullptr)
        object->Release();
}
} // namespace

void GfxDevice::ReleaseSharedVertexData(ThreadSharedObject* object)
{
    ReleaseThreadShared(object);
}

void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* object)
{
    ReleaseThreadShared(object);
}

void GfxDevice::ReleaseAsyncCommandArgs(ThreadSharedObject* object)
{
    ReleaseThreadShared(object);
}

// Always hands back a record, even if the platform part fails. Failure shows only as
// kSurfaceCreateFailed in the flags, so callers must test that and still destroy the surface.
RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureId texture, int32_t width, int32_t height, int32_t depth,
                                                       int32_t samples, int32_t dimension, int32_t colorFormat,
                                                       int32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dimension;
    // Zero marks an ordinary surface, which DestroyRenderSurface may free.
    surface->backBuffer = 0;
    if (!CreateColorSurfacePlatform(surface, colorFormat))
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}

// Works like the colour version and reports failure the same way; the depth in slices is fixed at
// 1.
RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureId texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t dimension, int32_t depthFormat,
                                                       int32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    if (!CreateDepthSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    // A record this device never made (or freed already) is neither read nor freed again.
    if (surface == nullptr || m_Surfaces.count(surface) == 0 || surface->backBuffer != 0)
        return;
    // The platform part goes first, while its record is still readable. Afterwards the caller's
    // pointer is cleared, so a second call through it does nothing.
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

int32_t GfxDevice::GetActiveRenderTargetWidth() const
{
    // Sizes come from colour target 0 alone; without one the answer is 0, even if a depth surface
    // is set.
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    return color != nullptr ? color->width : 0;
}

int32_t GfxDevice::GetActiveRenderTargetHeight() const
{
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    return color != nullptr ? color->height : 0;
}

// Copies the given surfaces into the device's own back buffer records, which are allocated when
// first needed. A null argument leaves its record as it was, so colour and depth can be set
// separately.
void GfxDevice::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    const struct
    {
        const RenderSurfaceBase* source;
        // A reference to the member, so a record allocated in the loop is stored in the device and
        // not in this temporary table.
        RenderSurfaceBase*& record;
        bool color;
    } pairs[] = {{color, m_BackBufferColor, true}, {depth, m_BackBufferDepth, false}};
    for (const auto& pair : pairs)
    {
        if (pair.source == nullptr || pair.source == pair.record)
            continue;
        if (pair.record == nullptr)
            pair.record = AllocRenderSurface(pair.color);
        CopyRenderSurfaceRecord(pair.record, pair.source);
        // Must follow the copy, which overwrites the whole record with the source's value. The
        // mark keeps DestroyRenderSurface from freeing the record.
        pair.record->backBuffer = 1;
    }
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    // A backend may extend the record with fields of its own and reports the full size; the base
    // size is the lower limit.
    const size_t size = std::max<size_t>(static_cast<size_t>(GetRenderSurfaceRecordSize()), sizeof(RenderSurfaceBase));
    void* memory = MIREL_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
    // No constructor runs on a record: zeroed bytes are its starting state, and backend fields
    // have to be valid that way.
    std::memset(memory, 0, size);
    auto* surface = static_cast<RenderSurfaceBase*>(memory);
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    // Membership in this set is what DestroyRenderSurface and DeallocRenderSurface test before
    // they touch a pointer, and what FreeAllSurfaces walks.
    m_Surfaces.insert(surface);
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // Erasing and testing in one step means an unknown or already freed pointer is never passed on
    // to the allocator.
    if (surface == nullptr || m_Surfaces.erase(surface) == 0)
        return;
    MIREL_FREE(kMemGfxDevice, surface);
}

// Copies the backend's fields too, so both records must have the size this device reports. The
// early return avoids a memcpy onto itself.
void GfxDevice::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    if (destination == source)
        return;
    std::memcpy(static_cast<void*>(destination), source, static_cast<size_t>(GetRenderSurfaceRecordSize()));
}

void GfxDevice::SetBackBufferRecords(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Only the pointers are replaced; records that were here before stay in the set until they are
    // freed.
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
}

void GfxDevice::FreeAllSurfaces()
{
    // The back buffer records are in the set like the others, so their pointers are cleared first.
    // Only memory is freed here: DestroyRenderSurfacePlatform is not called.
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    std::set<RenderSurfaceBase*> surfaces;
    surfaces.swap(m_Surfaces);
    for (RenderSurfaceBase* surface : surfaces)
        MIREL_FREE(kMemGfxDevice, surface);
}

bool GfxDevice::IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t, int32_t) const
{
    // The limit itself is allowed. The last two arguments play no part in this version.
    const int32_t maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureId GfxDevice::CreateTextureID()
{
    return TakeNextTextureID();
}

TextureId TakeNextTextureID()
{
    // fetch_add returns the value before the addition, so the first id is 1 and 0 stays free to
    // mean no texture.
    return g_TextureIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t)
{
    // Without a map the call does nothing, which covers the time before CreateGfxDevice makes it
    // and after DestroyGfxDevice drops it.
    if (TextureIdMap* map = GetTextureIdMap())
        map->Update(id, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureId id)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Remove(id);
}

void GfxDevice::AdvanceDynamicVBOFrame(uint32_t frame)
{
    m_DynamicVBOFrame = frame;
    // The dynamic buffer gets the low 16 bits only: frame 65537 arrives as 1. Asking for the
    // buffer here also creates it if it does not exist yet.
    if (DynamicVBO* vbo = GetDynamicVBO())
        vbo->NewFrame(frame & 0xFFFFu);
}

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    // Created on first use. If creation gives null, the next call tries again.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return m_DynamicVBO;
}

void GfxDevice::ImmediateShape(int32_t shape, float x, float y, float z, float size)
{
    if (shape == kImmediateShapeCube)
    {
        // Four corners a face as signs of (x, y, z).
        static const int8_t kCorners[24][3] = {
            {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  {-1, -1, 1}, {1, -1, 1},  {1, 1, 1},   {-1, 1, 1},
            {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},  {1, -1, -1}, {1, 1, -1},  {1, 1, 1},   {1, -1, 1},
            {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},  {-1, -1, 1}, {1, 1, -1},  {-1, 1, -1}, {-1, 1, 1},  {1, 1, 1},
        };
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0, 0, 0);
        // The size is half an edge: at the origin with size 0.5 the cube runs from -0.5 to 0.5 on
        // each axis. The 24 corners make six quads.
        for (const int8_t(&c)[3] : kCorners)
            ImmediateVertex(x + c[0] * size, y + c[1] * size, z + c[2] * size);
        ImmediateEnd();
        return;
    }
    if (shape == kImmediateShapeSphere)
    {
        // A dodecahedron whose faces touch the sphere: its circumradius.
        const float r = size * 1.258408f;
        static const float kVertices[20][3] = {
            {0.607f, 0.0f, 0.795f},     {0.188f, 0.577f, 0.795f},   {-0.491f, 0.357f, 0.795f},
            {-0.491f, -0.357f, 0.795f}, {0.188f, -0.577f, 0.795f},  {0.982f, 0.0f, 0.188f},
            {0.795f, 0.577f, -0.188f},  {0.304f, 0.934f, 0.188f},   {-0.304f, 0.934f, -0.188f},
            {-0.795f, 0.577f, 0.188f},  {-0.982f, 0.0f, -0.188f},   {-0.795f, -0.577f, 0.188f},
            {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f},
            {0.491f, 0.357f, -0.795f},  {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.0f, -0.795f},
            {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f},
        };
        // Each row lists the corners of one pentagon in order around its edge, as indices into
        // kVertices; the fan below relies on that order.
        static const uint8_t kFaces[12][5] = {
            {0, 1, 2, 3, 4},     {0, 5, 6, 7, 1},     {1, 7, 8, 9, 2},       {2, 9, 10, 11, 3},
            {3, 11, 12, 13, 4},  {4, 13, 14, 5, 0},   {15, 16, 8, 7, 6},     {16, 17, 10, 9, 8},
            {17, 18, 12, 11, 10}, {18, 19, 14, 13, 12}, {19, 15, 6, 5, 14}, {15, 19, 18, 17, 16},
        };
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0, 0, 0);
        auto emit = [&](uint8_t k) {
            ImmediateVertex(x + r * kVertices[k][0], y + r * kVertices[k][1], z + r * kVertices[k][2]);
        };
        for (const uint8_t(&face)[5] : kFaces)
        {
            // A fan of three triangles a pentagon.
            for (int t = 1; t <= 3; ++t)
            {
                // For t = 1, 2, 3 the corners are (0, 1, 2), (0, 2, 3) and (0, 3, 4) of the face,
                // so the twelve faces give 36 triangles.
                emit(face[0]);
                emit(face[t]);
                emit(face[t + 1]);
            }
        }
        ImmediateEnd();
        return;
    }
    LogMessage("Unknown ImmediateShape", 0, "", 0, kLogError, 0, 0, 0);
}

void GfxDevice::IssuePluginEvent(int32_t event)
{
    SendPluginRenderEvent(event);
}

void GfxDevice::IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event)
{
    // Tested before BeforePluginEvent, so a missing callback leaves the device state alone.
    if (callback == nullptr)
        return;
    BeforePluginEvent();
    callback(event);
    AfterPluginEvent();
}

int32_t GfxDevice::CreateComputeBufferID()
{
    return g_ComputeBufferIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::NotifyHost1(int32_t value)
{
    if (g_HostHooks != nullptr && g_HostHooks->notify12 != nullptr)
        g_HostHooks->notify12(value);
}

void GfxDevice::NotifyHost2(int32_t value)
{
    if (g_HostHooks != nullptr && g_HostHooks->notify14 != nullptr)
        g_HostHooks->notify14(value);
}

void GfxDevice::NotifyHost3(int32_t value)
{
    if (g_HostHooks != nullptr && g_HostHooks->notify13 != nullptr)
        g_HostHooks->notify13(value);
}

void GfxDevice::ProcessAsyncUploads(int32_t timeSliceMs, int32_t budget)
{
    if (g_UploadHooks != nullptr && g_UploadHooks->processUploads != nullptr)
        g_UploadHooks->processUploads(*this, timeSliceMs, budget);
}

void GfxDevice::WaitForAsyncUpload(int32_t, const void* request, int32_t stamp, int32_t budget)
{
    // Without both hooks the wait would never end, so it returns without waiting.
    if (g_UploadHooks == nullptr || g_UploadHooks->processUploads == nullptr || g_UploadHooks->isRequestDone == nullptr)
        return;
    // The calling thread does the upload work itself in slices of 2 ms and leaves the loop only
    // when isRequestDone says so.
    while (!g_UploadHooks->isRequestDone(request, stamp))
        g_UploadHooks->processUploads(*this, 2, budget);
}

void SetAsyncUploadHooks(const AsyncUploadHooks* hooks)
{
    // Only the pointer is kept, so the table has to outlive its use; null switches the hooks off.
    g_UploadHooks = hooks;
}

void GfxDevice::CopyBuiltinParamsFrom(const GfxDevice& other)
{
    m_BuiltinParams = other.m_BuiltinParams;
}

// This version is not asynchronous: it waits for the fence and then runs the function on the
// calling thread, so the argument is no longer needed by this call after it returns.
void GfxDevice::ExecuteAsync(GfxAsyncFunction function, void* argument, JobFence* fence)
{
    if (fence != nullptr && fence->handle.group != nullptr)
        SyncJobGroup(fence->handle);
    if (function != nullptr)
        function(argument);
}

void GfxDevice::SetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    // A null colour surface gives no colour targets at all, for a pass that writes depth only.
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    SetRenderTargets(setup);
}

void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    // Index buffers have the first list; all other kinds share the second.
    GfxBuffer* sentinel = m_LiveBuffers[buffer->kind == kGfxBufferIndex ? 0 : 1];
    if (buffer == sentinel)
        return;
    // Unlinking first lets a buffer be linked again safely for the lists: it moves to the front
    // instead of appearing twice.
    UnlinkBuffer(buffer);
    buffer->next = sentinel->next;
    buffer->prev = sentinel;
    sentinel->next->prev = buffer;
    sentinel->next = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    // A null next pointer means the buffer is in no list, so unlinking twice does nothing.
    if (buffer->next == nullptr)
        return;
    buffer->prev->next = buffer->next;
    buffer->next->prev = buffer->prev;
    buffer->prev = buffer->next = nullptr;
}

// The newest buffer comes first, as LinkBuffer inserts behind the sentinel. The result is a copy,
// so a caller may unlink or delete buffers while walking it.
std::vector<GfxBuffer*> GfxDevice::GetLiveBuffers(int32_t kind) const
{
    std::vector<GfxBuffer*> buffers;
    const GfxBuffer* sentinel = m_LiveBuffers[kind == kGfxBufferIndex ? 0 : 1];
    for (GfxBuffer* buffer = sentinel->next; buffer != sentinel; buffer = buffer->next)
        buffers.push_back(buffer);
    return buffers;
}

// Gives a vertex stream of constant values for meshes that lack a channel. One buffer a kind is
// kept and only ever grows, so a smaller request reuses what is there.
VertexStreamSource GfxDevice::GetDefaultVertexStream(int32_t kind, int32_t vertexCount)
{
    constexpr int32_t kStride = 8;
    DefaultStream& stream = m_DefaultStreams[kind == 1 ? 1 : 0];
    if (stream.buffer == nullptr)
        stream.buffer = CreateVertexBuffer();
    const int32_t wanted = std::max(vertexCount, 1);
    if (stream.buffer != nullptr && stream.elements < wanted)
    {
        // Rounds up to a power of two, so slowly growing requests do not refill the buffer each
        // time: 1000 vertices give 1024 elements, or 8192 bytes.
        uint32_t n = 1;
        while (n < static_cast<uint32_t>(wanted))
            n <<= 1;
        // Colour white for the colour channel; a unit normal and tangent for the other kind.
        const uint32_t element[2][2] = {{0xFFFFFFFFu, 0u}, {0x00FF0000u, 0x000000FFu}};
        std::vector<uint32_t> data(2 * n);
        for (uint32_t i = 0; i < n; ++i)
        {
            data[2 * i] = element[kind == 1 ? 1 : 0][0];
            data[2 * i + 1] = element[kind == 1 ? 1 : 0][1];
        }
        UpdateBuffer(stream.buffer, 0, 1, size_t{kStride} * n, data.data(), 0);
        stream.elements = static_cast<int32_t>(n);
    }
    return {stream.buffer, kStride};
}

// Each bit asks for one kind: 4 for textures, 2 for shaders, which only logs an error, and 1 for
// render textures.
void GfxDevice::ReloadDeviceResources(uint32_t flags)
{
    // Textures first: render textures made again may sample them.
    if ((flags & 4) != 0 && g_ReloadHooks != nullptr && g_ReloadHooks->reloadAllTextures != nullptr)
        g_ReloadHooks->reloadAllTextures();
    if ((flags & 2) != 0)
        LogMessage("Cannot reload shaders on this platform", 0, "", 0, kLogError, 0, 0, 0);
    if ((flags & 1) != 0 && g_ReloadHooks != nullptr && g_ReloadHooks->recreateAllRenderTextures != nullptr)
        g_ReloadHooks->recreateAllRenderTextures();
}

void SetDeviceResourceReloadHooks(const DeviceResourceReloadHooks* hooks)
{
    g_ReloadHooks = hooks;
}

void GfxDevice::ReleaseSharedResources()
{
    // The destructor does not delete the default stream buffers, so this has to run while
    // DeleteBuffer still works.
    m_Immediate.reset();
    for (DefaultStream& stream : m_DefaultStreams)
    {
        if (stream.buffer != nullptr)
            DeleteBuffer(stream.buffer);
        // Resets the element count as well, so GetDefaultVertexStream would fill a new buffer
        // instead of trusting the old size.
        stream = DefaultStream();
    }
}

void GfxDevice::ReleaseDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        return;
    MIREL_DELETE(m_DynamicVBO, kMemGfxDevice);
    m_DynamicVBO = nullptr;
}

void GfxThreadableDevice::SetShadersMainThread(const GpuProgram* const*, const GpuProgramParameters* const*)
{
    LogMessage("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", 0, "", 0, kLogError,
               0, 0, 0);
}

// Moves a rectangle between a top-left and a bottom-left origin and cuts it at 0. In a height of
// 100, y 10 and height 20 become y 70 and height 20. With y 90 and height 20 the edges are 10 and
// -10, which leaves y 0 and height 10. The min and max also turn a negative height into a positive
// one.
RectInt FlipRectVertically(const RectInt& rect, int32_t height)
{
    const int32_t top = height - rect.y;
    const int32_t bottom = height - rect.y - rect.height;
    RectInt flipped = rect;
    flipped.y = std::max(std::min(top, bottom), 0);
    flipped.height = std::max(std::max(top, bottom) - flipped.y, 0);
    return flipped;
}

GfxDeviceCallbacks& GetGfxDeviceCallbacks()
{
    static GfxDeviceCallbacks s_Callbacks;
    return s_Callbacks;
}

void InvokeGfxDeviceResetCallbacks()
{
    GfxDeviceCallbacks& callbacks = GetGfxDeviceCallbacks();
    callbacks.text1.Invoke();
    callbacks.text2.Invoke();
    callbacks.canvasAndCameras.Invoke();
}

void SetGfxDeviceHostHooks(const GfxDeviceHostHooks* hooks)
{
    g_HostHooks = hooks;
}

GfxDevice* GetRealGfxDevice()
{
    return g_RealGfxDevice != nullptr ? g_RealGfxDevice : g_GfxDevice;
}

GfxDevice* GetResourceGfxDevice()
{
    return GetRealGfxDevice();
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
    // The calling thread becomes the owner, so this has to be called on the thread that will use
    // the device, or SetRealGfxDeviceThreadOwner has to be called there later.
    SetRealGfxDeviceThreadOwner();
}

void SetRealGfxDeviceThreadOwner()
{
    g_RealGfxDeviceOwner = std::this_thread::get_id();
}

bool IsRealGfxDeviceThreadOwner()
{
    // With no separate real device every thread counts as the owner.
    return g_RealGfxDevice == nullptr || g_RealGfxDeviceOwner == std::this_thread::get_id();
}

void DestroyRealGfxDevice()
{
    if (g_RealGfxDevice == nullptr)
        return;
    MIREL_DELETE(g_RealGfxDevice, kMemGfxDevice);
    g_RealGfxDevice = nullptr;
}

GfxDevice* GetGfxDevicePtr()
{
    return g_GfxDevice;
}

namespace
{
SubProgramDeleter s_SubProgramDeleter = nullptr;
} // namespace

void SetSubProgramDeleter(SubProgramDeleter deleter)
{
    s_SubProgramDeleter = deleter;
}

void DeleteSubProgram(SubProgram* subProgram)
{
    // With no deleter set the call does nothing, and the sub-program stays allocated.
    if (subProgram != nullptr && s_SubProgramDeleter != nullptr)
        s_SubProgramDeleter(subProgram);
}

GfxDevice& GetGfxDevice()
{
    // Needs an installed device; code that may run without one uses GetGfxDevicePtr and tests for
    // null.
    return *g_GfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    // The pointer, the plugin side and the created flag change together, so code that swaps
    // devices should go through here.
    g_GfxDevice = device;
    SetPluginEventDevice(device);
    g_GfxDeviceCreated = device != nullptr;
}

int32_t GetGfxThreadingMode()
{
    return g_GfxThreadingMode;
}

void SetGfxThreadingMode(int32_t mode)
{
    g_GfxThreadingMode = mode;
}

// Mode 1 forces threading and mode 2 rules it out. In any other mode it takes more than one
// processor and permission: mode 0 with 4 processors is threaded when allowed, with 1 processor it
// is not.
bool ShouldUseThreadedDevice(int32_t mode, int32_t processors, bool allowed)
{
    if (mode == 1)
        return true;
    return processors > 1 && allowed && mode != 2;
}

// Announces the creation, decides on threading, makes the device and then sets up what depends on
// it. Null means that the device could not be made; nothing is installed then.
GfxDevice* CreateGfxDevice(int32_t renderer, uint32_t flags, RealGfxDeviceFactory makeRealDevice)
{
    GetGlobalCallbacks().beforeGfxDeviceCreation.Invoke();
    // The mode is reset before it is read, so the threading choice below depends on the processors
    // and the permission.
    SetGfxThreadingMode(0);
    const int32_t mode = GetGfxThreadingMode();
    const bool threaded = ShouldUseThreadedDevice(mode, Mirel::Host::GetProcessorCount(),
                                                  Mirel::Host::IsMultithreadedRenderingAllowed() && IsInteractiveRun());
    // Renderer kinds that may only run behind the client when a threading mode is set; every kind
    // the shell maps to (and any kind while the mode was just reset to 0) is made directly.
    constexpr uint32_t kClientOnlyRenderers = 0x147047;
    // Bit n of the mask stands for renderer n. The range test keeps the shift defined.
    const bool clientOnly = renderer >= 0 && renderer < 32 && ((kClientOnlyRenderers >> renderer) & 1u) != 0;
    uint32_t deviceFlags = flags | (threaded ? 1u : 0u);
    if (!(clientOnly && mode != 0))
        deviceFlags |= kGfxCreateDirect;
    GfxDevice* device = CreateGfxDeviceClient(renderer, deviceFlags, makeRealDevice);
    if (device == nullptr)
        return nullptr;
    if ((flags & kGfxCreateDontInstall) == 0)
        SetGfxDevice(device);
    // Runs for devices that are not installed too, since the capabilities and the id map belong to
    // the process and not to one device.
    UpdateDerivedCaps(GetGraphicsCaps());
    CreateTextureIdMap();
    return device;
}

void DestroyGfxDevice()
{
    GfxDevice* device = g_GfxDevice;
    if (device == nullptr)
        return;
    // Plugins hear of the shutdown while the device is still installed and alive. It is then
    // uninstalled before deletion, so nothing finds it through GetGfxDevice meanwhile.
    SendDeviceEvent(device->GetRenderer(), kGfxDeviceEventShutdown);
    SetGfxDevice(nullptr);
    MIREL_DELETE(device, kMemGfxDevice);
    // Goes last, so textures unregistered while the device is being destroyed still find the map.
    DestroyTextureIdMap();
}

bool IsGfxDeviceCreated()
{
    return g_GfxDeviceCreated;
}

void SetGfxDeviceCreated(bool created)
{
    // Changes the flag alone; the installed device pointer stays as it is.
    g_GfxDeviceCreated = created;
}

void GfxDevice::SetFrustumPlanes(const Plane planes[6])
{
    std::copy(planes, planes + 6, m_FrustumPlanes);
}
