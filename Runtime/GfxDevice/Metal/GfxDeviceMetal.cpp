// The Metal device: creation and capabilities, frames, lazy passes with their load and store
// actions, clears, viewport and scissor, transforms and read-back.
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"

#include <cmath>

#include <algorithm>
#include <unistd.h>

using namespace MirelMetal;

namespace
{
// Null until the shell sets it. Only the pointer is kept, so the hooks must stay alive as long as
// the device uses them.
const MetalShellHooks* g_ShellHooks = nullptr;

// The instance goes to the current autorelease pool: a caller needs a pool around the call, and a
// retain to keep the object longer. Null when none could be made.
template <class T> T* Make(NSBundle& bundle, const char* className)
{
    T* made = NewInstance<T>(bundle, className);
    if (made)
        made->autorelease();
    return made;
}

// Multiplied in 64 bits and shifted down to megabytes: 524288 pages of 4096 bytes give 2048. A
// failed query returns -1 and ends as 0.
int32_t PhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? int32_t((int64_t(pages) * pageSize) >> 20) : 0;
}

uint8_t SampleMask(const MTLDevice& device)
{
    // A device without this query is taken to allow 2 and 4 samples. Bit n of the mask stands for
    // n samples, so that is 4 + 16 = 20.
    if (!device.respondsToSelector("supportsTextureSampleCount:"))
        return 20;
    uint8_t mask = 0;
    for (NSUInteger count : {2u, 4u, 8u})
        if (device.supportsTextureSampleCount(count))
            mask |= uint8_t(1u << count);
    return mask;
}
} // namespace

void SetMetalShellHooks(const MetalShellHooks* hooks)
{
    g_ShellHooks = hooks;
}

const MetalShellHooks* GetMetalShellHooks()
{
    return g_ShellHooks;
}

// ---- Creation ---------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceMetal()
{
    const MetalShellHooks* shell = g_ShellHooks;
    if (shell == nullptr || shell->metalBundle == nullptr || shell->metalDevice == nullptr)
        return nullptr;
    NSBundle* bundle = shell->metalBundle();
    if (bundle == nullptr)
        return nullptr;
    static const char* const kClasses[] = {
        "MTLDepthStencilDescriptor",     "MTLStencilDescriptor",
        "MTLRenderPipelineDescriptor",   "MTLRenderPipelineColorAttachmentDescriptor",
        "MTLRenderPassDescriptor",       "MTLRenderPassAttachmentDescriptor",
        "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
        "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor",
        "MTLVertexDescriptor",           "MTLVertexAttributeDescriptor",
        "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};
    // StartPass uses the descriptors it makes without testing them for null, so a missing class
    // has to stop creation here, before the shell starts rendering.
    for (const char* name : kClasses)
        if (bundle->classNamed(name) == nullptr)
        {
            MIREL_LOG_ERROR("Metal: the bundle has no class %s", name);
            return nullptr;
        }
    // Rendering is started before the shell is asked for the screen size and the device. The size
    // is only logged.
    if (shell->initRendering)
        shell->initRendering();
    uint32_t width = 0, height = 0;
    if (shell->screenSize)
        shell->screenSize(&width, &height);
    LogPrintf("Init: screen size %ux%u\n", width, height);
    MTLDevice* device = shell->metalDevice();
    if (device == nullptr)
        return nullptr;
    RegisterGpuProgramFactory(kGpuProgramBackendMetal, [](int32_t programType, const char* source,
                                                          GpuProgramOutput&) -> GpuProgram* {
        return MetalCreateGpuProgram(programType, source);
    });
    return MIREL_NEW(GfxDeviceMetal, kMemGfxDevice, *bundle, *device);
}

// The completed frame is a shared counter outside the device, because the handler
// EndFrameFromShell adds to a command buffer may run after the device is gone. m_CompletedFrame
// refers to the same counter.
GfxDeviceMetal::GfxDeviceMetal(NSBundle& bundle, MTLDevice& device)
    : GfxThreadableDevice(kGfxRendererMetal), m_Bundle(&bundle), m_Device(&device),
      m_CompletedFramePtr(std::make_shared<std::atomic<int32_t>>(0)), m_CompletedFrame(*m_CompletedFramePtr)
{
    AutoreleasePool pool(*m_Bundle);
    m_Device->retain();
    FillCaps();
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_WorldView.SetIdentity();
    m_ViewProjection.SetIdentity();

    // Gives the device back buffer records to target before the shell provides its surfaces. No
    // texture is set here, and StartPass skips a surface without one.
    m_BackColor.samples = 1;
    m_BackColor.dim = kTexDim2D;
    m_BackColor.colorSurface = 1;
    m_BackColor.backBuffer = 1;
    m_BackDepth.samples = 1;
    m_BackDepth.dim = kTexDim2D;
    m_BackDepth.backBuffer = 1;
    SetBackBufferColorDepthSurface(&m_BackColor, &m_BackDepth);
    m_Target.setup.color[0] = GetBackBufferColorSurface();
    m_Target.setup.depth = GetBackBufferDepthSurface();
    m_Target.setup.colorCount = 1;

    RingAdvanceFrame();
    InvalidateState();
    ResetFrameStats();
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Retained, as NewBuffer returns an autoreleased buffer that would go with the pool at the end
    // of the constructor.
    m_DefaultAttributes = Retain(NewBuffer(ones, sizeof(ones)));
    SetInitialised();
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    AutoreleasePool pool(*m_Bundle);
    // The encoder has to end before its command buffer is released. The buffer is dropped without
    // a commit, so what it recorded is not drawn.
    EndPass(false, false);
    Release(m_CommandBuffer);
    m_CommandBuffer = nullptr;
    ReleaseDynamicVBO();
    ReleaseSharedResources();
    // Drops the texture references, not the records. Setting them to null keeps a later release of
    // the same record from dropping them twice.
    for (RenderSurfaceBase* back : {GetBackBufferColorSurface(), GetBackBufferDepthSurface()})
        if (auto* surface = static_cast<MetalRenderSurface*>(back))
        {
            Release(surface->texture);
            Release(surface->secondTexture);
            surface->texture = surface->secondTexture = nullptr;
        }
    FreeAllSurfaces();
    m_Declarations.Clear();
    for (MTLBuffer*& buffer : m_Ring.buffers)
        Release(buffer);
    for (auto& [key, sampler] : m_Samplers)
        Release(sampler);
    for (auto& [key, pipeline] : m_Pipelines)
        Release(pipeline);
    for (auto& [key, state] : m_DepthStencils)
        Release(state);
    Release(m_DefaultAttributes);
    m_FinalBlit.ReleaseAll();
    m_Device->release();
}

// Most values are constants; the name, the memory size and the sample mask are asked for at run
// time.
void GfxDeviceMetal::FillCaps()
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const std::string name = m_Device->name();
    LogPrintf("Initializing Metal device caps: %s\n", name.c_str());
    caps.rendererString = name;
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.graphicsDeviceVersion = "Metal";
    caps.graphicsShaderLevel = 30;
    caps.defaultChannelMask = 134;
    int32_t memory = 1;
    // Rounds up to a power of two, of which a quarter counts as video memory: 1900 MB gives 2048
    // and then 512. An unknown size of 0 gives 0.25.
    while (memory < PhysicalMemoryMB())
        memory <<= 1;
    caps.videoMemoryMB = float(memory) / 4.0f;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxAnisotropy = 16;
    caps.hasAnisoFilter = true;
    caps.maxTextureUnits = caps.maxTextureImageUnits = caps.maxTextureCoords = 16;
    caps.hasBlendColorFactors = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasBlendMinMax = true;
    caps.hasBlendLogicOps = false;
    caps.hasBlendAdvanced = false;
    caps.clearHonoursViewport = false;
    caps.hasMipMaxLevel = true;
    caps.hasStencil = caps.hasTwoSidedStencil = true;
    caps.supportsHalfVertexFormat = true;
    caps.supportsByteVertexFormat = false;
    caps.maxMRTs = 4;
    caps.npotSupport = caps.npotSupportRT = kNPOTFull;
    caps.supportsRenderTextures = caps.hasRenderToCubemap = caps.hasMSAA = caps.hasMipMappedRenderTextures = true;
    caps.hasDepthTextures = caps.hasRenderTextureDepthSampling = caps.hasDepthStencilTextures = true;
    caps.supportsStoredColorSpace = true;
    caps.has3DTextures = true;
    caps.hasRenderTo3D = caps.supportsComputeShaders = false;
    caps.resolvesRenderTexturesImplicitly = false;
    caps.hasHalfVertexAttributes = true;
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        caps.renderTextureFormatSupport[format] =
            format != 7 && format != 9 && format != 10 && format != 20 && format != 21;
    // Only the entries named in these two loops are written; every other texture format keeps the
    // value it had.
    for (int format : {14, 15, 16, 17, 18, 19, 20, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        caps.textureFormatSupport[format] = true;
    for (int format : {9, 10, 11, 12})
        caps.textureFormatSupport[format] = false;
    // One mask serves all colour formats, sRGB or not, and depth.
    const uint8_t mask = SampleMask(*m_Device);
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        caps.renderTextureSampleMask[format] = caps.renderTextureSampleMaskSRGB[format] = mask;
    for (uint8_t& depthMask : caps.depthSampleMask)
        depthMask = mask;
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 2, 4194304, 65536);
}

// With bytes null the buffer is only allocated. The result is autoreleased, so a caller that keeps
// it past the current pool must retain it.
MTLBuffer* GfxDeviceMetal::NewBuffer(const void* bytes, size_t length)
{
    MTLBuffer* buffer = bytes ? m_Device->newBufferWithBytes(bytes, length, 0) : m_Device->newBufferWithLength(length, 0);
    return Autorelease(buffer);
}

// ---- Frames -----------------------------------------------------------------------------------

void GfxDeviceMetal::EnsureCommandBuffer()
{
    // One command buffer serves until EndFrameFromShell hands it over or ReadRegion commits it.
    // The queue returns it autoreleased, hence the retain below. Without a queue m_CommandBuffer
    // stays null, which StartPass tests.
    if (m_CommandBuffer != nullptr)
        return;
    MTLCommandQueue* queue =
        g_ShellHooks && g_ShellHooks->metalCommandQueue ? g_ShellHooks->metalCommandQueue() : nullptr;
    if (queue != nullptr)
        m_CommandBuffer = Retain(queue->commandBuffer());
}

void GfxDeviceMetal::BeginFrameFromShell(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Numbers the frame about to be recorded: BeginFrame compares it to run the shell's hooks
    // once, and EndFrameFromShell has it stored when the GPU is done.
    m_FrameNumber.fetch_add(1, std::memory_order_seq_cst);
    EnsureCommandBuffer();
    SetBackBufferColorDepthSurface(color, depth);
    RenderSurfaceBase* backColor = GetBackBufferColorSurface();
    RenderSurfaceBase* backDepth = GetBackBufferDepthSurface();
    // StartPass maps load action 1 to a clear, 2 to undefined contents and the rest to a load, so
    // the frame's first pass on the back buffer clears it even if nothing calls Clear.
    backColor->loadAction = 1;
    backDepth->loadAction = 1;
    RenderTargetSetup setup;
    setup.color[0] = backColor;
    setup.depth = backDepth;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = backColor->loadAction;
    setup.colorStoreAction[0] = backColor->storeAction;
    setup.depthLoadAction = backDepth->loadAction;
    setup.depthStoreAction = backDepth->storeAction;
    // The actions now sit in the setup and count for this frame only; the records go back to load
    // and store.
    backColor->loadAction = backColor->storeAction = 0;
    backDepth->loadAction = backDepth->storeAction = 0;
    // Not through SetRenderTargets, which returns early when the surfaces are those already bound
    // and would lose the new load actions.
    ApplyTarget(setup);
    RingAdvanceFrame();
}

MTLCommandBuffer* GfxDeviceMetal::EndFrameFromShell()
{
    // The device's reference passes to the caller through the autorelease, and the next frame gets
    // a new buffer. The pass must have ended by now, as PresentFrame sees to: Metal does not let a
    // command buffer be committed with an open encoder.
    MTLCommandBuffer* buffer = m_CommandBuffer;
    m_CommandBuffer = nullptr;
    if (buffer == nullptr)
        return nullptr;
    const int32_t frame = int32_t(m_FrameNumber.load());
    std::shared_ptr<std::atomic<int32_t>> completed = m_CompletedFramePtr;
    // Captures the counter instead of the device, and the number by value, since a later frame may
    // have begun when the GPU finishes this one.
    buffer->addCompletedHandler(
        [completed, frame](MTLCommandBuffer*) { completed->store(frame, std::memory_order_release); });
    return Autorelease(buffer);
}

void GfxDeviceMetal::ApplyRenderTargetsFromShell(const RenderTargetSetup& setup)
{
    ApplyTarget(setup);
}

MTLCommandBuffer* GfxDeviceMetal::CurrentCommandBuffer()
{
    // The extra reference keeps the buffer alive until the caller's pool drains, even if the
    // device lets go of it meanwhile, as ReadRegion does.
    return Autorelease(Retain(m_CommandBuffer));
}

void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = m_FrameNumber.load();
    // Until BeginFrameFromShell advances the number, a second BeginFrame skips the hooks and the
    // change of back buffer surfaces.
    if (m_LastBegunFrame != frame)
    {
        if (g_ShellHooks && g_ShellHooks->startFrameRendering)
            g_ShellHooks->startFrameRendering();
        RenderSurfaceBase* color =
            g_ShellHooks && g_ShellHooks->mainDisplayColorSurface ? g_ShellHooks->mainDisplayColorSurface() : nullptr;
        RenderSurfaceBase* depth =
            g_ShellHooks && g_ShellHooks->mainDisplayDepthSurface ? g_ShellHooks->mainDisplayDepthSurface() : nullptr;
        if (color || depth)
            SetBackBufferColorDepthSurface(color, depth);
        m_LastBegunFrame = frame;
    }
    SetInsideFrame(true);
    EnsureCommandBuffer();
}

void GfxDeviceMetal::EndFrame()
{
    // Only the flag changes; the pass goes on until PresentFrame, and the command buffer until
    // EndFrameFromShell.
    SetInsideFrame(false);
}

void GfxDeviceMetal::PresentFrame()
{
    // Comes first, so the callback finds the command buffer without an open encoder and the
    // mipmaps already recorded.
    EndPass(true, true);
    if (g_ShellHooks && g_ShellHooks->presentCallback)
        g_ShellHooks->presentCallback(m_Stats);
    InvalidateState();
}

// Forgets what was last sent to the encoder, so the next draw sends it again. The offset and
// stencil reference of -1 match no real value.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    for (int i = 0; i < 4; ++i)
    {
        m_BoundVertexBuffers[i] = nullptr;
        m_BoundVertexOffsets[i] = -1;
    }
    m_LastPipeline = nullptr;
    m_StencilRef = -1;
}

// ---- Targets and passes -----------------------------------------------------------------------

MetalRenderSurface* GfxDeviceMetal::Color0() const
{
    return static_cast<MetalRenderSurface*>(m_Target.setup.color[0]);
}

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < RenderTargetSetup::kMaxColorSurfaces ? m_Target.setup.color[index] : nullptr;
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    const RenderTargetSetup& active = m_Target.setup;
    // Load and store actions are not compared: a setup that differs in them alone leaves the
    // current target and its pass as they are.
    if (std::equal(std::begin(setup.color), std::end(setup.color), std::begin(active.color)) &&
        setup.depth == active.depth && setup.colorCount == active.colorCount && setup.mipLevel == active.mipLevel &&
        setup.cubemapFace == active.cubemapFace)
        return;
    ++m_Stats.renderTargetChanges;
    InvalidateState();
    ApplyTarget(setup);
}

void GfxDeviceMetal::ApplyTarget(const RenderTargetSetup& setup)
{
    // Comes while m_Target still names the old surfaces, because EndPass reads colour surface 0 to
    // decide on mipmaps. No pass is opened here; the next Clear or EnsurePass does that, so a
    // target that is set and replaced without either costs no pass.
    EndPass(true, false);
    m_Target.setup = setup;
    const MetalRenderSurface* color = Color0();
    const int32_t width = color ? color->width >> setup.mipLevel : 0;
    const int32_t height = color ? color->height >> setup.mipLevel : 0;
    // Both fall back to the whole mip level: 1024x512 at level 2 gives 256x128. A caller's own
    // rectangles therefore have to be set after the target.
    m_Viewport = m_Scissor = {0, 0, width, height};
}

// Opens a pass without asking for a clear, so the setup's load actions decide; an action of 1
// clears to transparent black, depth 1 and stencil 0. The actions stay in m_Target.setup once the
// pass is open. Code that ends a pass and goes on with the same target has to zero them first, or
// the contents are cleared again.
void GfxDeviceMetal::EnsurePass()
{
    if (!m_PassOpen)
        StartPass(0, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
}

void GfxDeviceMetal::StartPass(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    EnsureCommandBuffer();
    // m_PassOpen stays false here, and also when no encoder can be made, so an attempt to open a
    // pass may leave none open.
    if (m_CommandBuffer == nullptr)
        return;
    AutoreleasePool pool(*m_Bundle);
    const RenderTargetSetup& setup = m_Target.setup;
    const NSUInteger slice = NSUInteger(std::clamp(setup.cubemapFace, 0, 5));
    auto* pass = Make<MTLRenderPassDescriptor>(*m_Bundle, "MTLRenderPassDescriptor");
    for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorSurfaces; ++i)
    {
        const auto* surface = static_cast<const MetalRenderSurface*>(setup.color[i]);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        auto* attachment =
            Make<MTLRenderPassColorAttachmentDescriptor>(*m_Bundle, "MTLRenderPassColorAttachmentDescriptor");
        attachment->setTexture(surface->texture);
        attachment->setSlice(slice);
        attachment->setLevel(NSUInteger(std::max(0, setup.mipLevel)));
        attachment->setClearColor(MTLClearColorMake(color.r, color.g, color.b, color.a));
        const uint8_t load = setup.colorLoadAction[i];
        // A requested clear wins over the setup's action. As action 1 clears too, a Clear of depth
        // alone at the start of a frame also clears the colour, to the colour passed in.
        attachment->setLoadAction((clearFlags & kGfxClearColor) || load == 1 ? MTLLoadActionClear
                                  : load == 2                                 ? MTLLoadActionDontCare
                                                                              : MTLLoadActionLoad);
        // A multisampled surface is resolved into secondTexture when the pass ends. ReadRegion,
        // ResolveColorSurface and GrabIntoRenderTexture take the image from there.
        if (setup.colorStoreAction[i] == 1)
            attachment->setStoreAction(MTLStoreActionDontCare);
        else if (surface->samples < 2)
            attachment->setStoreAction(MTLStoreActionStore);
        else
        {
            attachment->setStoreAction(MTLStoreActionMultisampleResolve);
            attachment->setResolveTexture(surface->secondTexture);
        }
        pass->colorAttachments().setObject(attachment, NSUInteger(i));
    }
    const auto* depthSurface = static_cast<const MetalRenderSurface*>(setup.depth);
    // Depth and stencil share one load action but have a clear flag each, so one can be cleared
    // while the other is loaded.
    auto loadFor = [&](bool clear) {
        return clear || setup.depthLoadAction == 1 ? MTLLoadActionClear
               : setup.depthLoadAction == 2        ? MTLLoadActionDontCare
                                                   : MTLLoadActionLoad;
    };
    // Multisampled depth is not resolved, and its contents end with the pass.
    const MTLStoreAction depthStore = depthSurface && (setup.depthStoreAction == 1 || depthSurface->samples > 1)
                                          ? MTLStoreActionDontCare
                                          : MTLStoreActionStore;
    if (depthSurface && depthSurface->texture)
    {
        auto* attachment =
            Make<MTLRenderPassDepthAttachmentDescriptor>(*m_Bundle, "MTLRenderPassDepthAttachmentDescriptor");
        attachment->setTexture(depthSurface->texture);
        attachment->setSlice(slice);
        attachment->setClearDepth(depth);
        attachment->setLoadAction(loadFor(clearFlags & kGfxClearDepth));
        attachment->setStoreAction(depthStore);
        pass->setDepthAttachment(attachment);
    }
    // In a depth surface secondTexture is the stencil, not a resolve target as in a colour
    // surface.
    if (depthSurface && depthSurface->secondTexture)
    {
        auto* attachment =
            Make<MTLRenderPassStencilAttachmentDescriptor>(*m_Bundle, "MTLRenderPassStencilAttachmentDescriptor");
        attachment->setTexture(depthSurface->secondTexture);
        attachment->setSlice(slice);
        attachment->setClearStencil(uint32_t(stencil));
        attachment->setLoadAction(loadFor(clearFlags & kGfxClearStencil));
        attachment->setStoreAction(depthStore);
        pass->setStencilAttachment(attachment);
    }
    // Returned autoreleased, and the pool above drains when this method returns; the retain keeps
    // the encoder until EndPass releases it.
    m_Encoder = Retain(m_CommandBuffer->renderCommandEncoderWithDescriptor(pass));
    if (m_Encoder == nullptr)
        return;
    m_PassOpen = true;
    // A new encoder holds none of the last one's state.
    m_RasterDirty = m_DepthStencilDirty = m_TexturesDirty = true;
    m_LastPipeline = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        m_BoundVertexBuffers[i] = nullptr;
        m_BoundVertexOffsets[i] = -1;
    }
    // What the draws of this pass put in their pipeline keys.
    PassFormats formats;
    // Metal requires a pipeline's pixel formats and sample count to match those of the pass, so
    // they are read from the same surfaces.
    formats.colorCount = uint8_t(std::clamp(setup.colorCount, 0, 8));
    for (int i = 0; i < formats.colorCount; ++i)
        if (const auto* surface = static_cast<const MetalRenderSurface*>(setup.color[i]); surface && surface->texture)
            formats.color[i] = uint64_t(surface->texture->pixelFormat());
    if (depthSurface && (depthSurface->flags & kMetalSurfaceNoTexture) == 0)
    {
        formats.depth = depthSurface->texture ? uint64_t(depthSurface->texture->pixelFormat()) : 0;
        formats.stencil = depthSurface->secondTexture ? uint64_t(depthSurface->secondTexture->pixelFormat()) : 0;
    }
    formats.hasDepth = formats.depth != 0;
    formats.hasStencil = formats.stencil != 0;
    const auto* color0 = Color0();
    formats.sampleCount = color0 ? uint32_t(std::max(1, color0->samples)) : 1;
    m_PassFormats = formats;
    // Rectangles set while no pass was open were only kept; they are sent now. Both calls need
    // m_PassOpen to be true already.
    SendViewport();
    SendScissor();
}

void GfxDeviceMetal::EndPass(bool generateMips, bool fallBackToBackBuffer)
{
    // Without an open pass nothing happens, the fallback to the back buffer included.
    if (!m_PassOpen)
        return;
    // A command buffer takes one open encoder at a time, so this one ends before the blit below
    // can begin.
    m_Encoder->endEncoding();
    Release(m_Encoder);
    m_Encoder = nullptr;
    m_PassOpen = false;
    const MetalRenderSurface* color = Color0();
    // Needs both flags. The blit follows the pass in the same command buffer, so the mipmaps are
    // made from what the pass drew.
    if (generateMips && color && color->texture &&
        (color->flags & (kMetalSurfaceMips | kMetalSurfaceAutoMips)) == (kMetalSurfaceMips | kMetalSurfaceAutoMips))
    {
        AutoreleasePool pool(*m_Bundle);
        if (MTLBlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(color->texture);
            blit->endEncoding();
        }
    }
    if (fallBackToBackBuffer)
    {
        RenderTargetSetup back;
        back.color[0] = GetBackBufferColorSurface();
        back.depth = GetBackBufferDepthSurface();
        back.colorCount = 1;
        m_Target.setup = back;
        m_Viewport = m_Scissor = {0, 0, back.color[0]->width, back.color[0]->height};
    }
}

// Clears by load action and not by a draw, so whole attachments are cleared whatever the viewport
// and scissor are, in line with clearHonoursViewport being false.
void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    if (m_PassOpen)
    {
        // A clear in the middle of a pass: the pass ends with its contents stored, and the next
        // one begins with the clear as its load action.
        EndPass(false, false);
        // An action of 1 left from the first pass would clear what this call does not ask for.
        // With 0, a clear of depth alone loads the colour.
        for (uint8_t& load : m_Target.setup.colorLoadAction)
            load = 0;
        m_Target.setup.depthLoadAction = 0;
        // StartPass resets the same state except m_StencilRef.
        InvalidateState();
    }
    StartPass(clearFlags, color, depth, stencil);
}

// ---- Viewport and scissor ---------------------------------------------------------------------

RectInt GfxDeviceMetal::FlipForTarget(const RectInt& rect) const
{
    // Callers count y from the bottom and Metal from the top; only the back buffer is turned over
    // here. At height 960, y 100 with height 200 becomes y 660. A negative height works through
    // min and max: y 300 with height -200 gives the same rectangle. What reaches past the top is
    // cut, so y 900 with height 200 becomes y 0 with height 60.
    const MetalRenderSurface* color = Color0();
    if (color == nullptr || !color->backBuffer)
        return rect;
    const int32_t height = color->height;
    const int32_t a = height - rect.y - rect.height;
    const int32_t b = height - rect.y;
    const int32_t y = std::max(0, std::min(a, b));
    return {rect.x, y, rect.width, std::max(0, std::max(a, b) - y)};
}

void GfxDeviceMetal::SendViewport()
{
    if (!m_PassOpen)
        return;
    MTLViewport viewport;
    viewport.originX = m_Viewport.x;
    viewport.originY = m_Viewport.y;
    viewport.width = m_Viewport.width;
    viewport.height = m_Viewport.height;
    m_Encoder->setViewport(viewport);
}

void GfxDeviceMetal::SendScissor()
{
    if (!m_PassOpen)
        return;
    // The layer refuses a rectangle outside the target: clip it to colour surface 0.
    const MetalRenderSurface* color = Color0();
    const int32_t width = color ? std::max(1, color->width >> m_Target.setup.mipLevel) : 1;
    const int32_t height = color ? std::max(1, color->height >> m_Target.setup.mipLevel) : 1;
    // On a target 640 wide, x 600 with width 100 runs from 600 to 640 and is 40 wide. Using x0 and
    // y0 as lower bounds for the far edges keeps the size from going negative.
    const int32_t x0 = std::clamp(m_Scissor.x, 0, width), y0 = std::clamp(m_Scissor.y, 0, height);
    const int32_t x1 = std::clamp(m_Scissor.x + m_Scissor.width, x0, width);
    const int32_t y1 = std::clamp(m_Scissor.y + m_Scissor.height, y0, height);
    m_Encoder->setScissorRect({NSUInteger(x0), NSUInteger(y0), NSUInteger(x1 - x0), NSUInteger(y1 - y0)});
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // Keeps the caller's rectangle as given, while m_Viewport is flipped for the target bound now.
    m_StoredViewport = rect;
    m_Viewport = FlipForTarget(rect);
    SendViewport();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_StoredScissor = rect;
    m_Scissor = FlipForTarget(rect);
    SendScissor();
}

void GfxDeviceMetal::DisableScissor()
{
    const MetalRenderSurface* color = Color0();
    // This is the size of level 0 whatever level is bound; SendScissor clips it to the level.
    m_Scissor = {0, 0, color ? color->width : 0, color ? color->height : 0};
    SendScissor();
}

// ---- Transforms and raster switches -----------------------------------------------------------

void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_MatrixDirty |= 1;
}

void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    // Marks 1 as well as 2, because the world matrix changes too: it goes back to identity below,
    // so a world matrix has to be set after the view.
    m_MatrixDirty |= 3;
    // Built from the device projection in force at this moment, so a projection meant for this
    // view is set before it.
    m_ViewProjection = m_DeviceProjection * m_View;
    m_World.SetIdentity();
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    // m_Projection keeps the matrix as given; this copy is converted in place for the device.
    m_DeviceProjection = matrix;
    CalculateDeviceProjectionMatrix(m_DeviceProjection, false, GetInvertProjectionMatrix());
    m_MatrixDirty |= 4;
}

Matrix4x4f GfxDeviceMetal::GetWorldViewMatrix() const
{
    return m_View * m_World;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    m_MatrixDirty |= 4;
    // Turning the picture over reverses the winding of triangles, on which culling and two-sided
    // stencil depend.
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    // Compared before the new value is stored. This and the next three setters mark the raster
    // state only on a change, so repeated calls do not cause it to be sent again.
    if (invert != m_UserBackface)
        m_RasterDirty = true;
    m_UserBackface = invert;
    StoreInvertCulling(invert);
}

void GfxDeviceMetal::SetForceCullMode(int32_t cullMode)
{
    if (cullMode != GetForcedCullMode())
        m_RasterDirty = true;
    StoreForcedCullMode(cullMode);
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (wireframe != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wireframe;
}

void GfxDeviceMetal::SetOddNegativeScale(bool mirrored)
{
    if (mirrored != m_WorldMirrored)
        m_RasterDirty = true;
    m_WorldMirrored = mirrored;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_RasterDirty = true;
}

// ---- Surfaces and read-back -------------------------------------------------------------------

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    auto* from = static_cast<MetalRenderSurface*>(source);
    auto* to = static_cast<MetalRenderSurface*>(destination);
    if (from == nullptr || to == nullptr || from->secondTexture == nullptr)
        return;
    // Copies no pixels: the pass has its resolve in secondTexture, and the destination takes a
    // reference to that texture in place of its own. The two surfaces share it from here on, so a
    // later resolve of the source shows in both.
    AssignStrong(to->texture, from->secondTexture);
    if (to->textureID != 0)
        MapEntry(to->textureID, to->texture);
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface)
        surface->loadAction = 2;
}

void GfxDeviceMetal::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    auto* to = static_cast<MetalRenderSurface*>(destination);
    const auto* from = static_cast<const MetalRenderSurface*>(source);
    // Copies the common part only. The textures are counted references and go through
    // AssignStrong, so that each record holds its own.
    static_cast<RenderSurfaceBase&>(*to) = static_cast<const RenderSurfaceBase&>(*from);
    AssignStrong(to->texture, from->texture);
    AssignStrong(to->secondTexture, from->secondTexture);
}

bool GfxDeviceMetal::ReadRegion(MetalRenderSurface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                                std::vector<uint8_t>& rgba, int32_t& outWidth, int32_t& outHeight)
{
    outWidth = outHeight = 0;
    if (surface == nullptr)
        return false;
    // The pass that follows on this target must load what has been drawn so far and not clear it.
    surface->loadAction = 0;
    m_Target.setup.colorLoadAction[0] = 0;
    m_Target.setup.depthLoadAction = 0;
    if (auto* depth = static_cast<MetalRenderSurface*>(m_Target.setup.depth))
        depth->loadAction = 0;
    EndPass(false, false);
    // getBytes cannot read a multisampled texture, so the resolved image is preferred.
    MTLTexture* texture = surface->secondTexture ? surface->secondTexture : surface->texture;
    if (m_CommandBuffer)
    {
        // getBytes does not wait for the GPU, so all recorded work is committed and finished
        // first, which stalls the caller. A committed buffer takes no more work; whoever calls
        // ReadRegion has to call EnsureCommandBuffer afterwards.
        m_CommandBuffer->commit();
        m_CommandBuffer->waitUntilCompleted();
        Release(m_CommandBuffer);
        m_CommandBuffer = nullptr;
    }
    if (texture == nullptr)
        return false;
    // The region is kept inside the surface; what lies outside is not read.
    const int32_t surfaceWidth = int32_t(texture->width()), surfaceHeight = int32_t(texture->height());
    // The far edges in 64 bits: a region reaching past the largest coordinate still ends at the surface.
    const int32_t x0 = std::clamp(x, 0, surfaceWidth);
    // With x -5 and width 20 this gives 0 to 15, so 15 columns are read. A negative width counts
    // as 0.
    const int32_t x1 = int32_t(std::clamp<int64_t>(int64_t(x) + std::max(0, width), x0, surfaceWidth));
    const int32_t y0 = std::clamp(y, 0, surfaceHeight);
    const int32_t y1 = int32_t(std::clamp<int64_t>(int64_t(y) + std::max(0, height), y0, surfaceHeight));
    outWidth = x1 - x0;
    outHeight = y1 - y0;
    if (outWidth == 0 || outHeight == 0)
        return false;
    const MTLPixelFormat format = texture->pixelFormat();
    const size_t pixelBytes = format == MTLPixelFormatRGBA16Float ? 8 : format == MTLPixelFormatRGBA32Float ? 16 : 4;
    std::vector<uint8_t> raw(size_t(outWidth) * size_t(outHeight) * pixelBytes);
    // The region counts rows from the bottom, the texture from the top: in a surface 100 high,
    // rows 10 to 30 begin at texture row 70. The result has its top row first, which
    // CaptureScreenshot and ReadbackImage turn over.
    texture->getBytes(raw.data(), NSUInteger(outWidth) * pixelBytes,
                      MTLRegionMake2D(NSUInteger(x0), NSUInteger(surfaceHeight - y1), NSUInteger(outWidth),
                                      NSUInteger(outHeight)),
                      0);
    rgba.resize(size_t(outWidth) * size_t(outHeight) * 4);
    for (size_t i = 0; i < size_t(outWidth) * size_t(outHeight); ++i)
    {
        uint8_t* out = &rgba[i * 4];
        const uint8_t* in = &raw[i * pixelBytes];
        if (format == MTLPixelFormatRGBA8Unorm || format == MTLPixelFormatRGBA8Unorm_sRGB)
            std::copy(in, in + 4, out);
        else if (pixelBytes == 4)
        {
            // The remaining four-byte formats are read as BGRA, so the first and third bytes
            // change places.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        else
            for (int c = 0; c < 4; ++c)
            {
                float value;
                if (pixelBytes == 16)
                    std::memcpy(&value, in + c * 4, 4);
                else
                {
                    uint16_t half;
                    std::memcpy(&half, in + c * 2, 2);
                    // A half float has one sign, five exponent and ten mantissa bits: 0x3800 has
                    // exponent 14 and mantissa 0, which is 0.5. Exponent 0 has no implied 1 and
                    // counts in steps of 1/16777216. Exponent 31, infinity or NaN, becomes 65536
                    // or more in magnitude, which the clamp below cuts to 1 or 0.
                    const uint32_t exponent = (half >> 10) & 31, mantissa = half & 1023;
                    value = exponent == 0 ? float(mantissa) / 16777216.0f
                                          : std::ldexp(1.0f + float(mantissa) / 1024.0f, int(exponent) - 15);
                    if (half & 0x8000)
                        value = -value;
                }
                // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. Values above 1 are cut,
                // not scaled.
                out[c] = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
    }
    return true;
}

void GfxDeviceMetal::FreshCommandBufferAfterReadback()
{
    EnsureCommandBuffer();
    m_PassOpen = false;
    InvalidateState();
}

// rgba32 needs room for width times height pixels of four bytes. Pixels of the region that lie
// outside the surface keep what the caller had there.
bool GfxDeviceMetal::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    std::vector<uint8_t> rows;
    int32_t readWidth, readHeight;
    auto* back = static_cast<MetalRenderSurface*>(GetBackBufferColorSurface());
    if (ReadRegion(back, left, bottom, width, height, rows, readWidth, readHeight) && rgba32)
    {
        // Rows from the bottom, into the caller's rows of the width asked for.
        const int32_t xShift = std::max(0, -left), yShift = std::max(0, -bottom);
        for (int32_t row = 0; row < readHeight; ++row)
            std::memcpy(rgba32 + (size_t(row + yShift) * size_t(width) + size_t(xShift)) * 4,
                        &rows[size_t(readHeight - 1 - row) * size_t(readWidth) * 4], size_t(readWidth) * 4);
    }
    FreshCommandBufferAfterReadback();
    return true;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                                   int32_t destX, int32_t destY)
{
    std::vector<uint8_t> rows;
    int32_t readWidth, readHeight;
    // Reads the target bound now, where CaptureScreenshot reads the back buffer.
    if (ReadRegion(Color0(), left, bottom, width, height, rows, readWidth, readHeight))
    {
        // Bottom row first, as images keep them.
        std::vector<uint8_t> flipped(rows.size());
        const size_t rowBytes = size_t(readWidth) * 4;
        for (int32_t row = 0; row < readHeight; ++row)
            std::memcpy(&flipped[size_t(row) * rowBytes], &rows[size_t(readHeight - 1 - row) * rowBytes], rowBytes);
        if (image.GetImageData())
        {
            ImageReference source(kTexFormatRGBA32, readWidth, readHeight, int32_t(rowBytes), flipped.data());
            ImageBuffer target;
            // Set up over the image's own memory, with its format and row length, so the blit
            // lands in the image.
            target.Init(image.GetWidth(), image.GetHeight(), image.GetRowBytes(), image.GetFormat(),
                        image.GetImageData());
            // Moved on by what was cut off: left -10 with destX 4 writes from column 14.
            target.BlitAt(destX + std::max(0, -left), destY + std::max(0, -bottom), source);
        }
    }
    FreshCommandBufferAfterReadback();
    return true;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int32_t x, int32_t y,
                                           int32_t width, int32_t height)
{
    // Works only while a pass is open, and copies colour alone; the depth surface passed in is not
    // used.
    if (!m_PassOpen || color == nullptr)
        return;
    MetalRenderSurface* source = Color0();
    auto* destination = static_cast<MetalRenderSurface*>(color);
    MTLTexture* from = source->secondTexture ? source->secondTexture : source->texture;
    MTLTexture* to = destination->texture;
    source->loadAction = 0;
    m_Target.setup.colorLoadAction[0] = 0;
    m_Target.setup.depthLoadAction = 0;
    // A blit copies texels unconverted, so the formats must be equal; it stays in the command
    // buffer and does not stall. Other formats go through ReadRegion, which waits for the GPU, and
    // are written only to an RGBA8 destination.
    if (from && to && from->pixelFormat() == to->pixelFormat())
    {
        EndPass(false, false);
        const int32_t fw = int32_t(from->width()), fh = int32_t(from->height());
        const int32_t x0 = std::clamp(x, 0, fw), y0 = std::clamp(y, 0, fh);
        const int64_t x1 = std::clamp<int64_t>(int64_t(x) + width, x0, fw);
        const int64_t y1 = std::clamp<int64_t>(int64_t(y) + height, y0, fh);
        // Cut to the destination too: 300 columns for a texture 256 wide copy 256.
        const int32_t w = int32_t(std::min<int64_t>(x1 - x0, int64_t(to->width())));
        const int32_t h = int32_t(std::min<int64_t>(y1 - y0, int64_t(to->height())));
        AutoreleasePool pool(*m_Bundle);
        if (w > 0 && h > 0 && m_CommandBuffer)
            if (MTLBlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder())
            {
                blit->copyFromTexture(from, 0, 0, {NSUInteger(x0), NSUInteger(y0), 0},
                                      {NSUInteger(w), NSUInteger(h), 1}, to, 0, 0, {0, 0, 0});
                blit->endEncoding();
            }
    }
    else if (to)
    {
        std::vector<uint8_t> rows;
        int32_t readWidth, readHeight;
        if (ReadRegion(source, x, y, width, height, rows, readWidth, readHeight) &&
            to->pixelFormat() == MTLPixelFormatRGBA8Unorm)
        {
            const NSUInteger w = std::min<NSUInteger>(NSUInteger(readWidth), to->width());
            const NSUInteger h = std::min<NSUInteger>(NSUInteger(readHeight), to->height());
            to->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, 0, rows.data(), NSUInteger(readWidth) * 4, 0);
        }
        // ReadRegion has committed the old command buffer, and later passes need a new one.
        EnsureCommandBuffer();
    }
    m_PassOpen = false;
    InvalidateState();
}

// ---- The shell's entry points -----------------------------------------------------------------

namespace
{
// The renderer is checked before the cast, as the running device may belong to another backend. On
// null, the entry points that use this do nothing or return null or false.
GfxDeviceMetal* RealMetalDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    return device && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device) : nullptr;
}
} // namespace

void MetalBeginFrameFromShell(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceMetal* device = RealMetalDevice())
        device->BeginFrameFromShell(color, depth);
}

MTLCommandBuffer* MetalEndFrameFromShell()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device ? device->EndFrameFromShell() : nullptr;
}

void MetalApplyRenderTargetsFromShell(const RenderTargetSetup& setup)
{
    if (GfxDeviceMetal* device = RealMetalDevice())
        device->ApplyRenderTargetsFromShell(setup);
}

MTLCommandBuffer* MetalCurrentCommandBuffer()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device ? device->CurrentCommandBuffer() : nullptr;
}

void MetalSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Goes to the resource device and not through RealMetalDevice, so the renderer is not checked
    // here.
    if (GfxDevice* device = GetResourceGfxDevice())
        device->SetBackBufferColorDepthSurface(color, depth);
}

bool MetalFinalBlitPrepare(RenderSurfaceBase* target)
{
    GfxDeviceMetal* device = RealMetalDevice();
    // False without a Metal device as well as when the device's own preparation fails.
    return device && device->FinalBlitPrepare(target);
}

void MetalFinalBlitDraw(TextureId source)
{
    if (GfxDeviceMetal* device = RealMetalDevice())
        device->FinalBlitDraw(source);
}
