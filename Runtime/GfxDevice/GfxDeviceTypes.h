#pragma once

#include "Runtime/GfxDevice/TextureIdMap.h"

#include <cstddef>
#include <cstdint>

// The values the device's operations take and give: surfaces, buffers, state descriptions and the
// handles of objects whose owners (shaders, meshes, compute, images) describe them. Plain records,
// any thread; the device's own thread rules apply to the objects they name.

// The head of every backend's record of one colour or depth surface of a render target; the
// backend's fields follow it in the same allocation (GfxDevice::GetRenderSurfaceRecordSize). The
// device allocates records zeroed and copies them as bytes, so the head and every backend record
// stay plain data.
struct RenderSurfaceBase
{
    // The texture that owns the surface; 0 for the back buffer.
    TextureId textureID;
    int32_t width;
    int32_t height;
    // Volume depth or slice count; 1 for depth surfaces.
    int32_t depth;
    // Anti-aliasing samples; 1 when allocated.
    int32_t samples;
    // The creation flags; kSurfaceCreateFailed when the backend could not make the surface.
    int32_t flags;
    // The owner texture's dimension (kTexDim2D ...).
    int32_t dim;
    uint8_t colorSurface;
    // One of the device's back-buffer records: never destroyed through DestroyRenderSurface.
    uint8_t backBuffer;
    // What a backend that binds lazily does with the contents when it next binds the surface
    // (0 keep, 2 contents not needed) and when rendering to it ends (1 discard); 0 elsewhere. They
    // fill the head to a word, so the backend's fields start right after them.
    uint8_t loadAction;
    uint8_t storeAction;
};
static_assert(sizeof(RenderSurfaceBase) == 32, "the head is eight words; backend fields follow");

// Set in RenderSurfaceBase::flags when the backend failed to create the surface; callers check it.
constexpr int32_t kSurfaceCreateFailed = 0x40;

// Texture dimensions.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
};

// Topologies of every draw path.
enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1u << 0,
    kGfxClearDepth = 1u << 1,
    kGfxClearStencil = 1u << 2,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

enum ShaderType : int32_t
{
    kShaderVertex = 0,
    kShaderFragment = 1,
    kShaderTypeCount = 2,
};

// A rectangle of pixels: the corner and the size.
struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    constexpr bool operator==(const RectInt&) const = default;
};

// The kinds of device buffers, and the live-buffer list each is kept in.
enum GfxBufferKind : int32_t
{
    kGfxBufferIndex = 0,
    kGfxBufferVertex = 1,
    kGfxBufferKindCount = 2,
};

// A device buffer. Backends derive their records from it; the links keep it on its kind's list of
// live buffers while it exists (GfxDevice::LinkBuffer / UnlinkBuffer).
struct GfxBuffer
{
    GfxBuffer* prev = nullptr;
    GfxBuffer* next = nullptr;
    int32_t kind = kGfxBufferVertex;
    // Bytes the last update gave it.
    size_t size = 0;
};

// The two kinds of device buffer backends derive their draw buffers from.
struct IndexBuffer : GfxBuffer
{
    IndexBuffer() { kind = kGfxBufferIndex; }
};
struct VertexBuffer : GfxBuffer
{
    VertexBuffer() { kind = kGfxBufferVertex; }
};

// A vertex stream the draw reads: a buffer and the bytes between two vertices.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    int32_t stride = 0;
};

// One range of a draw: its topology and where its indices and vertices are.
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
};

// What a render target is made of when it is bound.
struct RenderTargetSetup
{
    static constexpr int kMaxColorSurfaces = 8;
    RenderSurfaceBase* color[kMaxColorSurfaces] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    // -1 none; 0-5 the cube face.
    int32_t cubemapFace = -1;
    uint32_t flags = 0;
    // The surfaces' pending load and store actions (RenderSurfaceBase), handed over with the setup
    // for a backend that begins its passes from them; 0 where nothing is pending.
    uint8_t colorLoadAction[kMaxColorSurfaces] = {};
    uint8_t colorStoreAction[kMaxColorSurfaces] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};

// Render-state descriptions; the device turns each into one shared immutable state object. The
// blend and stencil records are laid out byte for byte as the backends read them (no padding), so
// a backend may take one as its descriptor and copies compare and order by their bytes.
struct GfxBlendState
{
    // Bit 8 red, 4 green, 2 blue, 1 alpha.
    uint32_t renderTargetWriteMask = 0xF;
    // Factors 0..10 and operations 0..35; colour and alpha blend apart.
    uint8_t srcBlend = 1;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    bool alphaToMask = false;
    uint8_t reserved = 0;
    constexpr bool operator==(const GfxBlendState&) const = default;
};
static_assert(sizeof(GfxBlendState) == 12);

struct GfxDepthState
{
    bool depthWrite = true;
    int32_t depthFunc = 4;
    constexpr bool operator==(const GfxDepthState&) const = default;
};

// One face's stencil test: comparison 0..8, then the pass, fail and depth-fail operations 0..7.
struct GfxStencilFaceState
{
    uint8_t stencilFunc = 8;
    uint8_t stencilPassOp = 0;
    uint8_t stencilFailOp = 0;
    uint8_t stencilZFailOp = 0;
    constexpr bool operator==(const GfxStencilFaceState&) const = default;
};

struct GfxStencilState
{
    bool stencilEnable = false;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t reserved = 0;
    GfxStencilFaceState front;
    GfxStencilFaceState back;
    constexpr bool operator==(const GfxStencilState&) const = default;
};
static_assert(sizeof(GfxStencilState) == 12);

struct GfxRasterState
{
    // -1 none forced; 0 off, 1 front, 2 back.
    int32_t cullMode = 2;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    constexpr bool operator==(const GfxRasterState&) const = default;
};

// The state objects: the backend's records behind these heads, compared by identity.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// One texture binding of the active program.
struct GfxTextureBinding
{
    int32_t textureUnit = 0;
    TextureId texture = 0;
    int32_t samplerData = 0;
};

// The sampler settings of a texture.
struct GfxTextureParams
{
    int32_t dimension = kTexDim2D;
    int32_t filter = 1;
    int32_t wrap = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    int32_t colorSpace = 0;
    // Whether the texture has mip maps: trilinear filtering (2) without them samples bilinearly.
    bool hasMips = true;
    // Depth comparison when sampling: 0 compare against the reference, 1 plain reads, 2 leave the
    // device's setting as it is (every texture but a render texture passes 2).
    int32_t compareMode = 2;
};

// Layout of a vertex: which channels are in which stream at which offset and format.
struct VertexChannelsLayout
{
    struct Channel
    {
        uint8_t stream;
        uint8_t offset;
        uint8_t format;
        uint8_t dimension;
    };
    Channel channels[8];
};

// Objects other parts own and describe; the device only passes their pointers.
namespace Corvan
{
class SubProgram;
}
using Corvan::SubProgram;
class GpuProgram;
class GpuProgramParameters;
class GpuProgramOutput;
class ShaderPropertySheet;
class VertexDeclaration;
class DynamicVBO;
class ComputeProgram;
class ThreadSharedObject;
class ImageReference;
struct ShaderChannelBindings;
struct SkinMeshInfo;
class GPUSkinPoseBuffer;
using GfxSkinPoseBuffer = GPUSkinPoseBuffer;

// Geometry jobs: a function run on the job system over data the device mapped memory for.
using GeometryJobFence = uint32_t;
struct GeometryJobData;
using GeometryJobFunc = void (*)(GeometryJobData* data);
// A chunk of the dynamic vertex buffer: where the producer writes, the chunk's number within its
// frame (0xFFFFFFFF: never given a chunk) and the frame it belongs to (bit 31: made by a
// render-thread buffer, else the frame number's low 31 bits).
struct DynamicVBOChunkHandle
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t id = 0xFFFFFFFFu;
    uint32_t frameTag = 0;
};
// A function the device runs once its fence is done (ExecuteAsync).
using GfxAsyncFunction = void (*)(void* argument);
struct JobFence;

// Immediate shapes (ImmediateShape).
enum ImmediateShapeType : int32_t
{
    kImmediateShapeCube = 0,
    kImmediateShapeSphere = 1,
};
