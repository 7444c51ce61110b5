/*
 * Carries out the engine's drawing interface as GL calls through one call layer. State setters
 * compare the new state object with the recorded one and send the differences, so the records in
 * m_State must match what GL holds; the invalidation path puts both back to known defaults. Render
 * targets, viewport and scissor are requests to the current context's framebuffer manager, and a
 * draw first has the pending targets applied, then sends changed matrices. Textures are records
 * found by id, while buffers take their storage from a shared pool. Init must succeed before other
 * calls, and a context switch renews the hooks and the recorded state.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/GLESPlatform.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/Buffers/TransformFeedbackSkinningGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Plugins/PluginInterfaces.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// The level the device runs at, for code that has no device at hand.
int32_t s_GLFeatureLevel = 0;

constexpr GLenum kGLBackLeft = 0x0402;
constexpr GLenum kGLBackRight = 0x0403;
// Joins a colour clear only where the NV coverage sample extension was detected; elsewhere glClear
// would reject the unknown bit and clear nothing.
constexpr uint32_t kCoverageBufferBit = 0x8000;
// A bit of the setup's flags: SetRenderTargets passes the request on even when it names the
// targets already requested.
constexpr uint32_t kForceRenderTargets = 0x10;

// Levels outside the three ranges, such as 0 or 5, keep the renderer kind the caller passed in.
// Init uses this after detection, so a device asked for at one level reports the kind that fits
// the level it really got.
int32_t RendererForLevel(int32_t level, int32_t renderer)
{
    if (level == 1)
        return kGfxRendererOpenGLES20;
    if (level >= 2 && level <= 4)
        return kGfxRendererOpenGLES3x;
    if (level >= 6 && level <= 13)
        return kGfxRendererOpenGLCore;
    return renderer;
}

// The interface's blend and stencil records are the 12-byte descriptors the translation reads.
static_assert(offsetof(GfxBlendState, srcBlend) == offsetof(GLBlendStateGLES, srcColor) &&
              offsetof(GfxBlendState, blendOpAlpha) == offsetof(GLBlendStateGLES, alphaOp) &&
              offsetof(GfxBlendState, alphaToMask) == offsetof(GLBlendStateGLES, alphaToCoverage));
// The back face is checked through its last field, reached by adding the face record's own offset,
// so a field inserted in either face breaks the build instead of shifting the values the
// translation reads.
static_assert(offsetof(GfxStencilState, front) == offsetof(GLStencilStateGLES, frontCompare) &&
              offsetof(GfxStencilState, back) + offsetof(GfxStencilFaceState, stencilZFailOp) ==
                  offsetof(GLStencilStateGLES, backDepthFail));

// Hands the interface's record over by address. This works because the assertions above pin both
// layouts; a reordered field must be changed on both sides.
GLBlendStateGLES TranslateBlend(const GfxBlendState& state)
{
    return TranslateBlendState(&state);
}

GLStencilStateGLES TranslateStencil(const GfxStencilState& state)
{
    return TranslateStencilState(&state);
}

// Source factor one with destination factor zero, in colour and alpha alike, is a plain overwrite
// under the add equation, so ApplyBlendState runs such a state with GL blending off.
bool Blends(const GLBlendStateGLES& state)
{
    return !(state.glSrcColor == GL_ONE && state.glDstColor == GL_ZERO && state.glSrcAlpha == GL_ONE &&
             state.glDstAlpha == GL_ZERO);
}

// Primitives for the frame statistics, with incomplete ones dropped: 7 indices as a triangle list
// give 2, and a strip of 5 gives 3. A quad counts as two triangles, so 8 vertices give 4. The
// strip cases test the count first because it is unsigned and 1 - 2 would wrap to a huge number.
int32_t PrimitiveCount(int32_t topology, uint32_t count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return int32_t(count / 3);
    case kPrimitiveTriangleStrip: return count >= 2 ? int32_t(count - 2) : 0;
    case kPrimitiveQuads: return int32_t(count / 4) * 2;
    case kPrimitiveLines: return int32_t(count / 2);
    case kPrimitiveLineStrip: return count >= 1 ? int32_t(count - 1) : 0;
    case kPrimitivePoints: return int32_t(count);
    default: return 0;
    }
}

// The buffer's kind decides the cast, and whatever is not an index buffer is taken as a vertex
// buffer. A null buffer gives null, which callers treat as "no buffer": DrawRange then draws
// without indices, and SetupAttributes uses GL name 0.
DataBufferGLES* DataOf(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->kind == kGfxBufferIndex)
        return static_cast<IndexBufferGLES*>(buffer)->GetDataBuffer();
    return static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
}

FramebufferManagerGLES::Rect ToRect(const RectInt& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}
} // namespace

// A total order over the raw bytes, meant for lookup and not for meaning. Records count as equal
// when every byte agrees, padding included, so 0.0f and -0.0f in a float field make two different
// keys.
template <class State> bool GfxDeviceGLES::BytesLess<State>::operator()(const State& a, const State& b) const
{
    return std::memcmp(&a, &b, sizeof(State)) < 0;
}

// Puts the matrices at identity and makes no GL call, since no context has been acquired yet. GL
// work starts in Init.
GfxDeviceGLES::GfxDeviceGLES(int32_t renderer) : GfxThreadableDevice(renderer)
{
    m_State.world.SetIdentity();
    m_State.projection.SetIdentity();
    m_State.worldView.SetIdentity();
    m_View.SetIdentity();
}

// The order matters: the context is acquired before the call layer starts, the layer before the
// capabilities are read, and the level is settled before the renderer kind is derived from it. The
// first context is registered before the state is invalidated, because the reset needs that
// context's default framebuffer and vertex array.
bool GfxDeviceGLES::Init(int32_t level)
{
    // The requested level stands here while the call layer starts; the level really obtained
    // replaces it below.
    s_GLFeatureLevel = level;
    ForgetAllSparseTexturesGLES();
    // Level 1 asks the platform for an ES 2 context, and every other level for API 3.
    AcquireMainGLContext(level == 1 ? 2 : 3);
    m_State.callLayer = &m_Layer;
    m_Contexts = std::make_unique<ContextManagerGLES>();
    m_Layer.Init(level);
    // The detection may lower a desktop request to what the context offers.
    m_Level = GetGLESCaps().apiLevel != 0 ? GetGLESCaps().apiLevel : level;
    s_GLFeatureLevel = m_Level;
    SetRenderer(RendererForLevel(m_Level, GetRenderer()));
    m_UniformBlocks = std::make_unique<UniformBufferSetGLES>(GetBufferPoolGLES());
    // No master state exists yet, so SetActiveContext replaces this constant with the handle of
    // the context the platform reports as current.
    SetActiveContext(reinterpret_cast<void*>(ContextManagerGLES::kMasterContextHandle));

    const GLESCapabilities& gles = GetGLESCaps();
    LogPrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", m_Level >= 1 && m_Level <= 4 ? " ES " : " ",
              gles.majorVersion, gles.minorVersion);

    // Runs after the context is registered, so there is a framebuffer manager to mark for
    // rebinding and a context whose GL state can be reset.
    InvalidateState();
    SetInitialised();
    SetGlobalDepthBias(0.0f, 0.0f);
    SendDeviceEvent(GetRenderer(), kGfxDeviceEventInitialize);
    return true;
}

// Teardown runs from users to owners. The main context is made current first because the deletions
// below need one, the shutdown event goes out while the device's resources still exist, and
// geometry jobs are waited for before buffers they may write are released. The buffer pool goes
// after the uniform blocks and the dynamic buffer that draw on it, and the context records go
// after the pool.
GfxDeviceGLES::~GfxDeviceGLES()
{
    // Init creates the context manager before any GL object of this device, so a null one marks a
    // device that was constructed but not started.
    if (m_Contexts == nullptr)
    {
        // Never initialised: no GL objects were made.
        FreeAllSurfaces();
        return;
    }
    MakeMainGLContextCurrent();
    SendDeviceEvent(GetRenderer(), kGfxDeviceEventShutdown);
    SyncAllGeometryJobs();
    ReleaseTransformFeedbackPrograms();
    ReleaseComputeResources();
    ReleaseSharedResources();
    m_UniformBlocks.reset();
    ReleaseDynamicVBO();
    FreeAllSurfaces();
    m_VertexDeclarations.Clear();
    m_Blitter.DestroyBlitter(m_Layer);
    ForgetAllSparseTexturesGLES();
    for (GLuint& sampler : m_State.inlineSamplers)
        if (sampler != 0 && GetGLESCaps().hasSamplerObjects)
            m_Layer.DeleteSampler(sampler);
    // The records go; their GL textures went with the textures that owned them, or go with the
    // context.
    if (TextureIdMap* map = GetTextureIdMap())
        for (TextureId id : m_TextureIds)
            if (auto* record = static_cast<TextureGLES*>(map->Find(id)))
            {
                // Taken out of the map before the record is freed, so a lookup by this id cannot
                // return a dangling pointer. Ids whose record is already gone are passed over by
                // the test above.
                map->Remove(id);
                MIREL_DELETE(record, kMemGfxDevice);
            }
    m_TextureIds.clear();
    DestroyBufferPoolGLES();
    m_Contexts.reset();
    DestroyShellBlitHelper();
}

// --- Creation and lifetime ---

void GfxDeviceGLES::InvalidateState()
{
    // The base class goes first, then all three matrix groups are marked for sending again. The
    // front face is applied after the reset because that reset clears the odd-scale flag it
    // depends on. During start-up and after a context loss there may be no current framebuffer
    // manager, hence the test before marking it.
    GfxThreadableDevice::InvalidateState();
    m_State.dirtyMatrices = DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView | DeviceStateGLES::kDirtyProjection;
    InvalidateDeviceState();
    ApplyFrontFace();
    if (m_Contexts != nullptr && m_Contexts->GetCurrentFramebufferManager() != nullptr)
        GetFramebufferManager().MarkMustRebind();
}

// Forgets what is bound, without touching the matrices. The stencil reference becomes -1 so that
// the next SetStencilState with an ordinary reference is not skipped as a repeat, even when it
// passes the same state object.
void GfxDeviceGLES::InvalidateDeviceState()
{
    m_State.InvalidateTextureUnits();
    m_State.unitsInUse = 0;
    m_State.program = nullptr;
    m_State.parameters = nullptr;
    m_State.stencilRef = -1;
    m_State.oddNegativeScale = false;
    ResetDeviceState();
}

void GfxDeviceGLES::ResetDeviceState()
{
    // Made on the first reset and kept afterwards. The state maps own both objects and nothing
    // here removes entries from them, so the plain pointers stay valid for the device's life.
    if (m_State.depthOff == nullptr)
    {
        // Function 0 is the value ApplyDepthState reads as "depth test off".
        GfxDepthState depthOff;
        depthOff.depthFunc = 0;
        depthOff.depthWrite = false;
        m_State.depthOff = static_cast<const DeviceDepthStateGLES*>(CreateDepthState(depthOff));
        GfxBlendState noColor;
        noColor.renderTargetWriteMask = 0;
        m_State.noColorWrite = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(noColor));
    }
    // GL back at the call layer's defaults, and those recorded as the current states.
    if (ContextStateGLES* context = m_Contexts != nullptr ? m_Contexts->GetCurrentState() : nullptr)
    {
        // The default framebuffer and vertex array belong to the current context: vertex array
        // objects are not shared between GL contexts, so the reset must bind this context's own
        // rather than a common one.
        GLContextDefaultsGLES defaults;
        defaults.defaultFramebuffer = context->framebuffers.GetDefaultFramebuffer();
        defaults.vertexArray = context->vertexArray;
        m_Layer.ResetGLState(defaults);
    }
    // The Apply functions send nothing for a field that equals the recorded one. If these records
    // differed from what the reset left in GL, a later change would be skipped and GL would keep
    // the wrong value. They must also be non-null before the first Apply, which reads the previous
    // state without testing it.
    m_State.depth = m_State.depthOff;
    m_State.blend = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(GfxBlendState()));
    m_State.stencil = static_cast<const DeviceStencilStateGLES*>(CreateStencilState(GfxStencilState()));
    m_State.raster = static_cast<const DeviceRasterStateGLES*>(CreateRasterState(GfxRasterState()));
    // The caller's state starts equal to the applied one; the two part once a global bias or a
    // forced cull mode is mixed in.
    m_State.requestedRaster = m_State.raster;
    m_State.scissorEnabled = false;
}

// A plugin issues its own GL calls, so the targets requested so far must be bound now; otherwise
// its drawing would land in the previous framebuffer.
void GfxDeviceGLES::BeforePluginEvent()
{
    GetFramebufferManager().ApplyPendingRenderTargets();
}

// Makes the context's record current, building one where needed, then gives its framebuffer
// manager the way back into this device and brings the recorded state in line with it. The hooks
// are set before the rest because later steps work through that manager.
void GfxDeviceGLES::SetActiveContext(void* context)
{
    uintptr_t handle = reinterpret_cast<uintptr_t>(context);
    // The first context registered is the master: the one current when the device starts.
    if (handle == ContextManagerGLES::kMasterContextHandle && m_Contexts->GetMasterState() == nullptr)
        handle = reinterpret_cast<uintptr_t>(GetCurrentPlatformGLContext());
    // A null context, or a platform that reports none current, is filed under a fixed non-zero
    // handle next to the master constant, so the device can still keep a record for it.
    if (handle == 0)
        handle = ContextManagerGLES::kMasterContextHandle + 1;
    // When no record comes back the function stops here, leaving the hooks, the recorded state and
    // the default surfaces as they were.
    ContextStateGLES* state = m_Contexts->MakeContextCurrent(m_Layer, handle);
    if (state == nullptr)
        return;
    // The hooks are plain function pointers, so their lambdas capture nothing and get the device
    // back through the untyped first argument. They must be set for each context's manager, since
    // every context state has its own.
    FramebufferDeviceHooksGLES hooks;
    hooks.device = this;
    hooks.clear = [](void* device, uint32_t flags, const float color[4], float depth, int32_t stencil) {
        static_cast<GfxDeviceGLES*>(device)->ClearBound(flags, color, depth, stencil);
    };
    hooks.generateQueuedMipmaps = [](void* device) { static_cast<GfxDeviceGLES*>(device)->RunMipQueue(); };
    hooks.queueMipmaps = [](void* device, RenderSurfaceGLES* surface) {
        static_cast<GfxDeviceGLES*>(device)->m_MipQueue.push_back(surface);
    };
    // The mip queue holds raw surface pointers. A surface about to go away is removed here, every
    // occurrence of it, or RunMipQueue would later read freed memory.
    hooks.forgetSurface = [](void* device, RenderSurfaceGLES* surface) {
        auto& queue = static_cast<GfxDeviceGLES*>(device)->m_MipQueue;
        queue.erase(std::remove(queue.begin(), queue.end(), surface), queue.end());
    };
    hooks.deleteTexture = [](void* device, TextureId id) { static_cast<GfxDeviceGLES*>(device)->DeleteTexture(id); };
    state->framebuffers.SetDeviceHooks(hooks);
    // The recorded state described the context that was current before. With the new one current,
    // this resets GL in it and records the same defaults.
    InvalidateDeviceState();
    RunMipQueue();
    RecreateDefaultSurfaces();
}

// Starts from an empty default framebuffer, then restores the back buffer surfaces if the platform
// layer has given both and they have a size. The framebuffer is looked up again because
// framebuffer objects are not shared between contexts, although the textures and renderbuffers
// behind them can be.
void GfxDeviceGLES::RecreateDefaultSurfaces()
{
    FramebufferManagerGLES& manager = GetFramebufferManager();
    manager.RecreateDefaultFramebuffer(nullptr, nullptr);
    // The back buffer the platform layer gave keeps its surfaces on the new context.
    const auto* color = static_cast<const RenderSurfaceGLES*>(GetBackBufferColorSurface());
    const auto* depth = static_cast<const RenderSurfaceGLES*>(GetBackBufferDepthSurface());
    if (color != nullptr && depth != nullptr && color->width > 0)
    {
        RenderTargetSetGLES set;
        set.color[0] = const_cast<RenderSurfaceGLES*>(color);
        set.depth = const_cast<RenderSurfaceGLES*>(depth);
        set.colorCount = 1;
        manager.SetDefaultSurfaces(*color, *depth, manager.GetOrCreateFramebuffer(set));
    }
}

void GfxDeviceGLES::AcquireContextOwnership()
{
    MakeMainGLContextCurrent();
}

// Commands are submitted while the context is still current. Once it is cleared, this thread has
// no context through which to push out what is still queued.
void GfxDeviceGLES::ReleaseContextOwnership()
{
    m_Layer.SubmitGLCommands(0);
    ClearCurrentGLContext();
}

// Resources are rebuilt when the platform both knows the answer and says the context was lost; an
// unknown answer counts as not lost. The recorded state is forgotten either way, so this is also
// the way to recover after foreign code changed GL. The result is true in both cases.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    if (IsGLContextLost(&lost) && lost)
    {
        ReloadResources();
        // The buffers others made on the lost context went with it.
        InvokeGfxDeviceResetCallbacks();
    }
    InvalidateState();
    return true;
}

// Releases the device's helper programs and dynamic buffer, reloads the resources, then drops the
// context records. The invalidation comes last because it would otherwise reset state held in
// records that are about to be forgotten; it copes with there being no current manager.
void GfxDeviceGLES::ReloadResources()
{
    ReleaseTransformFeedbackPrograms();
    ReleaseDynamicVBO();
    ReloadDeviceResources(7);
    m_Contexts->ForgetAllContexts();
    InvalidateState();
}

// Needs a current context record, as the pointer is not tested. Code that may run without one,
// such as InvalidateState, asks the context manager first.
FramebufferManagerGLES& GfxDeviceGLES::GetFramebufferManager() const
{
    return *m_Contexts->GetCurrentFramebufferManager();
}

int32_t GfxDeviceGLES::GetCacheQuery()
{
    return GetFramebufferManager().GetCacheQuery();
}

// Line smoothing is a desktop GL capability; OpenGL ES has no such enable and would raise an
// error, so the call does nothing there.
void GfxDeviceGLES::SetAntialiasedLines(bool on)
{
    if (!GetGLESCaps().isDesktop)
        return;
    if (on)
        m_Layer.gl.Enable(kGLLineSmooth);
    else
        m_Layer.gl.Disable(kGLLineSmooth);
}

// --- Fixed-function state ---

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // Finds or makes the entry: a new key starts with a null pointer, filled just below. Equal
    // descriptions therefore share one object, which lets the Apply functions compare pointers.
    // The map keeps ownership, and callers must not delete the result.
    auto& entry = m_BlendStates[state];
    if (entry == nullptr)
    {
        entry = std::make_unique<DeviceBlendStateGLES>();
        entry->sourceState = state;
        entry->gl = TranslateBlend(state);
    }
    return entry.get();
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    auto& entry = m_DepthStates[state];
    if (entry == nullptr)
    {
        entry = std::make_unique<DeviceDepthStateGLES>();
        entry->sourceState = state;
        entry->glFunction = GetGLCompareFunction(state.depthFunc);
    }
    return entry.get();
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    auto& entry = m_StencilStates[state];
    if (entry == nullptr)
    {
        entry = std::make_unique<DeviceStencilStateGLES>();
        entry->sourceState = state;
        entry->gl = TranslateStencil(state);
    }
    return entry.get();
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    auto& entry = m_RasterStates[state];
    if (entry == nullptr)
    {
        // Nothing is translated ahead for raster states: SetRasterState passes the cull mode to
        // the call layer and the two biases to GL as they stand in the source state.
        entry = std::make_unique<DeviceRasterStateGLES>();
        entry->sourceState = state;
    }
    return entry.get();
}

size_t GfxDeviceGLES::GetStateObjectCount() const
{
    return m_BlendStates.size() + m_DepthStates.size() + m_StencilStates.size() + m_RasterStates.size();
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* requested)
{
    if (requested == nullptr)
        return;
    const auto* state = static_cast<const DeviceBlendStateGLES*>(requested);
    // Looks at the requested targets, not the bound ones, since binding waits until the next draw
    // or clear. A state set right after SetRenderTargets is thus judged against the new target.
    const RenderSurfaceGLES* first = GetFramebufferManager().GetRequestedSet().color[0];
    if (first != nullptr && IsPlaceholderSurface(first))
    {
        // A placeholder colour surface has nothing to write to, so the same state is used with its
        // colour mask cleared. The variant comes from the state map, and repeated use finds the
        // same object.
        GfxBlendState masked = state->sourceState;
        masked.renderTargetWriteMask = 0;
        state = static_cast<const DeviceBlendStateGLES*>(CreateBlendState(masked));
    }
    else if (state->sourceState.renderTargetWriteMask == 0)
    {
        // States that write no colour all become one shared object. Switching between two of them,
        // as depth-only passes may do, then costs no GL call.
        state = m_State.noColorWrite;
    }
    ApplyBlendState(state);
}

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendStateGLES* state)
{
    const DeviceBlendStateGLES* previous = m_State.blend;
    if (state == previous)
        return;
    m_State.blend = state;
    const GLBlendStateGLES& to = state->gl;
    const GLBlendStateGLES& from = previous->gl;
    // The mask runs from red in the highest bit to alpha in the lowest: 0xE (1110) writes red,
    // green and blue and leaves alpha untouched.
    if (to.writeMask != from.writeMask)
        m_Layer.gl.ColorMask((to.writeMask & 8) != 0, (to.writeMask & 4) != 0, (to.writeMask & 2) != 0,
                             (to.writeMask & 1) != 0);
    const bool blends = Blends(to);
    const bool blended = Blends(from);
    if (blends)
    {
        if (!blended)
            m_Layer.Enable(kGLCapBlend);
        // Factors count as unchanged only if the previous state was blending. A non-blending state
        // records its factors without sending them, so going from alpha blending to opaque and
        // back sends the alpha factors again.
        const bool sameFactors = blended && to.glSrcColor == from.glSrcColor && to.glDstColor == from.glDstColor &&
                                 to.glSrcAlpha == from.glSrcAlpha && to.glDstAlpha == from.glDstAlpha;
        if (!sameFactors)
            m_Layer.gl.BlendFuncSeparate(to.glSrcColor, to.glDstColor, to.glSrcAlpha, to.glDstAlpha);
        if (!blended || to.glColorOp != from.glColorOp || to.glAlphaOp != from.glAlphaOp)
        {
            // Bit 2 of the mode marks an advanced equation, which GL takes through the
            // single-equation call for colour and alpha together. Bit 1 marks an equation that
            // needs min/max support. Where the needed capability is absent no equation is sent,
            // and GL keeps the one it had.
            const GraphicsCapabilities& caps = GetGraphicsCaps();
            if ((to.mode & 2) != 0)
            {
                if (caps.hasBlendAdvanced)
                    m_Layer.gl.BlendEquation(to.glColorOp);
            }
            else if ((to.mode & 1) == 0 || caps.hasBlendMinMax)
            {
                m_Layer.gl.BlendEquationSeparate(to.glColorOp, to.glAlphaOp);
            }
        }
    }
    else if (blended)
    {
        m_Layer.Disable(kGLCapBlend);
    }
    // Sent on every state change without comparing with the previous state, unlike the fields
    // above.
    if (to.alphaToCoverage != 0)
        m_Layer.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Layer.Disable(kGLCapSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* requested)
{
    if (requested == nullptr)
        return;
    const auto* state = static_cast<const DeviceDepthStateGLES*>(requested);
    // With a placeholder depth surface there is nothing to test against or write to, so the shared
    // depth-off state replaces the requested one. As with blending, the requested targets decide.
    const RenderSurfaceGLES* depth = GetFramebufferManager().GetRequestedSet().depth;
    if (depth != nullptr && IsPlaceholderSurface(depth))
        state = m_State.depthOff;
    ApplyDepthState(state);
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthStateGLES* state)
{
    const DeviceDepthStateGLES* previous = m_State.depth;
    if (state == previous)
        return;
    m_State.depth = state;
    const int32_t function = state->sourceState.depthFunc;
    const int32_t previousFunction = previous->sourceState.depthFunc;
    if (function != previousFunction)
    {
        // Function 0 switches the test off, and GL then writes no depth in draws either, whatever
        // the mask. A pass that should write depth without rejecting anything needs an
        // always-passing function instead.
        if (function == 0)
        {
            m_Layer.Disable(kGLCapDepthTest);
        }
        else
        {
            // The enable is needed only when coming from "off"; between two real functions the
            // test already runs and just the comparison changes.
            if (previousFunction == 0)
                m_Layer.Enable(kGLCapDepthTest);
            m_Layer.gl.DepthFunc(state->glFunction);
        }
    }
    // Tracked apart from the test, because a depth clear obeys this mask even while the test is
    // disabled.
    if (state->sourceState.depthWrite != previous->sourceState.depthWrite)
        m_Layer.gl.DepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* requested, int32_t stencilRef)
{
    if (requested == nullptr)
        return;
    const auto* state = static_cast<const DeviceStencilStateGLES*>(requested);
    // GL takes the reference along with the stencil function, so a new reference with the same
    // state object still sends the whole record again.
    if (state == m_State.stencil && stencilRef == m_State.stencilRef)
        return;
    m_State.stencil = state;
    m_State.stencilRef = stencilRef;
    m_Layer.ApplyStencilRecord(&state->gl, stencilRef);
}

// The caller's state is remembered unmodified and the applied one is derived from it, so lifting a
// bias or a forced cull mode brings the caller's own values back. Passing null means "derive again
// from the remembered state", which SetForceCullMode relies on.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* requested)
{
    if (requested != nullptr)
        m_State.requestedRaster = static_cast<const DeviceRasterStateGLES*>(requested);
    const DeviceRasterStateGLES* state = m_State.requestedRaster;
    if (state == nullptr)
        return;
    GfxRasterState wanted = state->sourceState;
    const float bias = GetGlobalDepthBias();
    const float slope = GetGlobalSlopeDepthBias();
    bool derived = false;
    if (bias != 0.0f || slope != 0.0f)
    {
        // The summed constant bias is cut to a whole number, toward zero: a state bias of 1.5 with
        // a global 0.75 gives 2.25 and is applied as 2. The slope part keeps its fraction.
        wanted.depthBias = float(int32_t(wanted.depthBias + bias));
        wanted.slopeScaledDepthBias += slope;
        derived = true;
    }
    // -1 stands for "no forced mode"; any other value overrides the state's cull mode.
    if (GetForcedCullMode() != -1)
    {
        wanted.cullMode = GetForcedCullMode();
        derived = true;
    }
    // Derived variants go through the state map too. The pointer comparison below then works for
    // them, and each distinct combination is built once.
    if (derived)
        state = static_cast<const DeviceRasterStateGLES*>(CreateRasterState(wanted));
    const DeviceRasterStateGLES* previous = m_State.raster;
    if (state == previous)
        return;
    m_State.raster = state;
    if (state->sourceState.cullMode != previous->sourceState.cullMode)
        m_Layer.SetCullMode(state->sourceState.cullMode);
    if (state->sourceState.depthBias != previous->sourceState.depthBias ||
        state->sourceState.slopeScaledDepthBias != previous->sourceState.slopeScaledDepthBias)
    {
        // GL takes the slope factor first and the constant units second, the reverse of the order
        // in the state's name pair. Offsetting is enabled only while at least one of them is
        // non-zero.
        m_Layer.gl.PolygonOffset(state->sourceState.slopeScaledDepthBias, state->sourceState.depthBias);
        if (state->sourceState.depthBias != 0.0f || state->sourceState.slopeScaledDepthBias != 0.0f)
            m_Layer.Enable(kGLCapPolygonOffsetFill);
        else
            m_Layer.Disable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetForceCullMode(int32_t cullMode)
{
    StoreForcedCullMode(cullMode);
    // The caller's own state again, with the new forced mode (-1: its own cull mode).
    SetRasterState(nullptr);
}

// Culling inversion and a mirroring world scale each flip the winding, so two flips cancel.
// Neither or both gives clockwise as front; exactly one gives counter-clockwise. Nothing is sent
// while the call layer's state cache is invalid; InvalidateState calls this again after its reset.
void GfxDeviceGLES::ApplyFrontFace()
{
    if (!m_Layer.IsStateCacheValid())
        return;
    m_Layer.gl.FrontFace(GetInvertCulling() == m_State.oddNegativeScale ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (invert == GetInvertCulling())
        return;
    StoreInvertCulling(invert);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool oddNegativeScale)
{
    if (oddNegativeScale == m_State.oddNegativeScale)
        return;
    m_State.oddNegativeScale = oddNegativeScale;
    ApplyFrontFace();
}

// Needed only where advanced blending exists without coherence: there GL leaves overlapping draws
// unordered unless a barrier separates them. Coherent hardware orders them itself.
void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasBlendAdvanced || caps.hasBlendAdvancedCoherent)
        return;
    if (m_Layer.gl.BlendBarrier != nullptr)
        m_Layer.gl.BlendBarrier();
}

void GfxDeviceGLES::SetStereoTarget(int32_t eye)
{
    const GLenum buffer = eye == 0 ? kGLBackLeft : kGLBackRight;
    m_Layer.SetDrawBuffers(1, &buffer);
}

// --- Transforms ---

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The product with the view is not formed here. It waits for the next draw or
    // GetWorldViewMatrix, so a world matrix replaced before being used costs one copy.
    m_State.world = matrix;
    m_State.dirtyMatrices |= DeviceStateGLES::kDirtyWorld;
}

// Also resets the world matrix to identity, so the view must be set before the world matrix of the
// objects drawn with it. The view-projection product uses the projection set so far, and
// SetProjectionMatrix does not refresh it, so the projection comes before the view.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_State.dirtyMatrices |= DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView;
    m_View = matrix;
    BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
    builtins.Matrix(0) = matrix;
    MultiplyMatrices4x4(m_State.projection, matrix, builtins.Matrix(2));
    m_State.world.SetIdentity();
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.projection = matrix;
    GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection) = matrix;
    m_State.dirtyMatrices |= DeviceStateGLES::kDirtyProjection;
}

Matrix4x4f GfxDeviceGLES::GetWorldViewMatrix() const
{
    // Refreshes the cached product from within a const getter, hence the cast. The dirty bits stay
    // set on purpose: they also tell BeforeDrawCall that the program has not received the matrices
    // yet, and clearing them here would lose that upload.
    auto& state = const_cast<State&>(m_State);
    if ((state.dirtyMatrices & (DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView)) != 0)
        MultiplyMatrices4x4(m_View, state.world, state.worldView);
    return state.worldView;
}

// --- Viewport and scissor ---

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Kept here for the device and passed as a request to the framebuffer manager; GL is not
    // called directly.
    m_State.viewport = rect;
    GetFramebufferManager().RequestViewport(ToRect(rect));
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The enable is sent once, when scissoring starts; later rectangles change just the request.
    // DisableScissor leaves the last rectangle recorded.
    if (!m_State.scissorEnabled)
    {
        m_Layer.Enable(kGLCapScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    GetFramebufferManager().RequestScissor(ToRect(rect));
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_Layer.Disable(kGLCapScissorTest);
    m_State.scissorEnabled = false;
}

// --- Render targets ---

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    RenderTargetSetGLES set;
    // The count is held to the array's size before the copy loop, so a larger or negative count
    // from the caller cannot run past it.
    set.colorCount = std::clamp(setup.colorCount, 0, int32_t(RenderTargetSetGLES::kMaxColors));
    for (int32_t i = 0; i < set.colorCount; ++i)
        set.color[i] = static_cast<RenderSurfaceGLES*>(setup.color[i]);
    set.depth = static_cast<RenderSurfaceGLES*>(setup.depth);
    set.mipLevel = setup.mipLevel;
    set.cubeFace = setup.cubemapFace;
    FramebufferManagerGLES& manager = GetFramebufferManager();
    // Two setups are the same when their framebuffer keys agree, and a repeat is dropped without
    // counting as a target change. The comparison is with the last request, which may not be bound
    // yet.
    if ((setup.flags & kForceRenderTargets) == 0 && MakeFramebufferKey(set) == MakeFramebufferKey(manager.GetRequestedSet()))
        return;
    GfxDevice* real = GetRealGfxDevice();
    ++(real != nullptr ? real : this)->GetFrameStats().renderTargetChanges;
    manager.RequestRenderTargets(set);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color != nullptr && depth != nullptr)
    {
        FramebufferManagerGLES& manager = GetFramebufferManager();
        // The back buffer mark is set on local copies, leaving the caller's surfaces unchanged,
        // while the framebuffer is looked up with the caller's own surfaces. If either surface is
        // null the manager is left alone, but the base class still records both.
        RenderSurfaceGLES defaultColor = *static_cast<const RenderSurfaceGLES*>(color);
        RenderSurfaceGLES defaultDepth = *static_cast<const RenderSurfaceGLES*>(depth);
        defaultColor.backBuffer = 1;
        defaultDepth.backBuffer = 1;
        RenderTargetSetGLES set;
        set.color[0] = const_cast<RenderSurfaceGLES*>(static_cast<const RenderSurfaceGLES*>(color));
        set.depth = const_cast<RenderSurfaceGLES*>(static_cast<const RenderSurfaceGLES*>(depth));
        set.colorCount = 1;
        manager.SetDefaultSurfaces(defaultColor, defaultDepth, manager.GetOrCreateFramebuffer(set));
    }
    GfxThreadableDevice::SetBackBufferColorDepthSurface(color, depth);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index) const
{
    const RenderTargetSetGLES& set = GetFramebufferManager().GetRequestedSet();
    return index >= 0 && index < set.colorCount ? set.color[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return GetFramebufferManager().GetRequestedSet().depth;
}

int32_t GfxDeviceGLES::GetActiveCubemapFace() const
{
    return GetFramebufferManager().GetRequestedSet().cubeFace;
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return GetFramebufferManager().GetRequestedSet().colorCount;
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface != nullptr)
        GetFramebufferManager().MarkSurfaceContentsDiscarded(static_cast<RenderSurfaceGLES*>(surface));
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    // The manager receives the clear first and can issue it through the hook that leads to
    // ClearBound, since it knows which targets are pending.
    GetFramebufferManager().ClearRenderTargets(clearFlags, values, depth, stencil);
}

// glClear obeys the colour, depth and stencil write masks, so each part to be cleared first gets a
// state with its writes open. Those states stay recorded as current, and the next state set by the
// caller is compared with them and sends what differs.
void GfxDeviceGLES::ClearBound(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    GLbitfield bits = 0;
    if ((flags & kGfxClearColor) != 0)
    {
        // Based on the current state with just the mask opened to all four channels, so the change
        // costs one mask call at most for that part. A shader pass that wrote only some channels
        // would otherwise leave the rest uncleared.
        GfxBlendState allChannels = m_State.blend->sourceState;
        allChannels.renderTargetWriteMask = 0xF;
        ApplyBlendState(static_cast<const DeviceBlendStateGLES*>(CreateBlendState(allChannels)));
        bits |= GL_COLOR_BUFFER_BIT;
        if (GetGLESCaps().hasNVCoverageSample)
            bits |= kCoverageBufferBit;
    }
    if ((flags & kGfxClearDepth) != 0)
    {
        // Only the write flag is changed. The comparison function does not matter, as a clear is
        // not depth tested.
        GfxDepthState writing = m_State.depth->sourceState;
        writing.depthWrite = true;
        ApplyDepthState(static_cast<const DeviceDepthStateGLES*>(CreateDepthState(writing)));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kGfxClearStencil) != 0)
    {
        // All eight stencil bits are opened for writing. The change goes through the real device
        // when there is one, and keeps the current reference value.
        GfxStencilState writing = m_State.stencil->sourceState;
        writing.writeMask = 0xFF;
        GfxDevice* real = GetRealGfxDevice();
        (real != nullptr ? real : this)->SetStencilState(CreateStencilState(writing), m_State.stencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_Layer.ClearBoundFramebuffer(bits, color, stencil, depth);
}

// --- Textures ---

TextureGLES* GfxDeviceGLES::FindTexture(TextureId id) const
{
    const TextureIdMap* map = GetTextureIdMap();
    return map != nullptr && id != 0 ? static_cast<TextureGLES*>(map->Find(id)) : nullptr;
}

// Returns null for id 0 alone, which means "no texture". A new record starts without a GL texture,
// and its id is noted in the device's own set so that the destructor can free records nobody
// deleted.
TextureGLES* GfxDeviceGLES::FindOrCreateTexture(TextureId id)
{
    TextureGLES* record = FindTexture(id);
    if (record == nullptr && id != 0)
    {
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        record = MIREL_NEW(TextureGLES, kMemGfxDevice);
        GetTextureIdMap()->Update(id, record);
        m_TextureIds.insert(id);
    }
    return record;
}

GLuint GfxDeviceGLES::EnsureGLTexture(TextureId id, int32_t dimension)
{
    TextureGLES* record = FindOrCreateTexture(id);
    if (record == nullptr)
        return 0;
    // Both 0 and the unset marker mean that no GL texture exists yet. The dimension is stored
    // together with the new name; for a texture that already has one, the argument is ignored.
    if (record->texture == 0 || record->texture == kGLUnsetName)
    {
        record->texture = m_Layer.GenTexture();
        record->dimension = uint32_t(dimension);
    }
    return record->texture;
}

void GfxDeviceGLES::SetTextures(int32_t /*shaderType*/, int32_t count, const GfxTextureBinding* textures)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const TextureGLES* record = FindTexture(textures[i].texture);
        // An unknown id binds name 0 as a 2D texture, which unbinds the unit instead of leaving
        // the texture of an earlier draw there.
        const GLuint name = record != nullptr ? record->texture : 0;
        const int32_t dimension = record != nullptr ? int32_t(record->dimension) : kTexDim2D;
        SetDeviceTexture(m_State, name, dimension, textures[i].textureUnit, 4);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureId texture, const GfxTextureParams& params)
{
    const int32_t dimension = params.dimension;
    if (dimension != kTexDim2D && dimension != kTexDim3D && dimension != kTexDimCube)
        return;
    const GLuint name = EnsureGLTexture(texture, dimension);
    // Sampler settings act on the texture bound at the time, so it is bound first, on unit 0. What
    // that unit held before is replaced and recorded as such.
    SetDeviceTexture(m_State, name, dimension, 0, 4);
    const bool hasMips = params.hasMips;
    // Filter 2 is lowered to 1 for a texture without mip levels: GL treats a texture as incomplete
    // when its filter reads mips it does not have.
    const int32_t filter = params.filter == 2 && !hasMips ? 1 : params.filter;
    m_Layer.ApplyTextureSamplerSettings(dimension, filter, params.wrap, params.anisotropy, hasMips, params.compareMode,
                                        params.mipBias, params.colorSpace == 0 ? 1 : 0);
}

void GfxDeviceGLES::DeleteTexture(TextureId id)
{
    TextureGLES* record = FindTexture(id);
    if (record == nullptr)
        return;
    ForgetSparseTexture(id);
    const int32_t units = std::min(GetGraphicsCaps().maxTextureUnits, int32_t(GLCallLayerGLES::kMaxTextureUnits));
    // GL may hand a deleted name out again. A unit still recorded with the old name would make a
    // new texture of that name look bound already, and the bind it needs would be skipped.
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_State.textureUnits[unit].texture == record->texture)
            m_State.textureUnits[unit] = DeviceStateGLES::TextureUnit();
    GetTextureIdMap()->Remove(id);
    m_TextureIds.erase(id);
    if (record->texture != 0 && record->texture != kGLUnsetName)
        m_Layer.DeleteGLTexture(record->texture);
    MIREL_DELETE(record, kMemGfxDevice);
}

// The pointer's value is itself the GL name. A name already in the record is overwritten and not
// deleted, so a texture the device made under this id should be deleted before.
void GfxDeviceGLES::RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension)
{
    TextureGLES* record = FindOrCreateTexture(id);
    if (record == nullptr)
        return;
    record->texture = uint32_t(reinterpret_cast<uintptr_t>(nativeTexture));
    record->dimension = uint32_t(dimension);
}

bool GfxDeviceGLES::IsKnownNativeTexture(void* nativeTexture) const
{
    const uintptr_t name = reinterpret_cast<uintptr_t>(nativeTexture);
    // GL names are 32 bits wide, so a larger pointer value cannot be one. GL itself answers the
    // rest, and says yes to a generated name only after it was first bound.
    if (name == 0 || name > UINT32_MAX || m_Layer.gl.IsTexture == nullptr)
        return false;
    return m_Layer.gl.IsTexture(GLuint(name)) == GL_TRUE;
}

// Drops the record and leaves the GL texture alive for whoever registered it; DeleteTexture, by
// contrast, deletes the GL texture as well.
void GfxDeviceGLES::UnregisterNativeTexture(TextureId id)
{
    TextureGLES* record = FindTexture(id);
    if (record == nullptr)
        return;
    GetTextureIdMap()->Remove(id);
    m_TextureIds.erase(id);
    MIREL_DELETE(record, kMemGfxDevice);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureId id)
{
    const TextureGLES* record = FindTexture(id);
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->texture)) : nullptr;
}

void GfxDeviceGLES::SetTextureName(TextureId texture, const char* name)
{
    if (const TextureGLES* record = FindTexture(texture); record != nullptr && name != nullptr)
        m_Layer.SetObjectLabel(8, record->texture, GLsizei(std::strlen(name)), name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || !GetGLESCaps().hasDebugLabel || IsPlaceholderSurface(surface))
        return;
    const auto* gles = static_cast<const RenderSurfaceGLES*>(surface);
    // A surface backed by a texture gets the label on the texture; one with no texture record
    // falls back to its renderbuffer. Here 8 selects textures and 9 renderbuffers.
    if (const TextureGLES* record = FindTexture(surface->textureID))
        m_Layer.SetObjectLabel(8, record->texture, GLsizei(std::strlen(name)), name);
    else if (gles->renderbuffer != 0)
        m_Layer.SetObjectLabel(9, gles->renderbuffer, GLsizei(std::strlen(name)), name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (DataBufferGLES* data = DataOf(buffer); data != nullptr && name != nullptr)
        m_Layer.SetObjectLabel(0, data->GetBuffer(), GLsizei(std::strlen(name)), name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr || program->implType != GlslGpuProgramGLES::kImplType)
        return;
    m_Layer.SetObjectLabel(2, static_cast<GlslGpuProgramGLES*>(program)->GetProgram(), GLsizei(std::strlen(name)), name);
}

int32_t GfxDeviceGLES::GetDefaultRTFormat() const
{
    return GetGLESCaps().defaultFramebufferFormat;
}

int32_t GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    return GetGraphicsCaps().renderTextureFormatSupport[2] ? 2 : GetDefaultRTFormat();
}

// --- Buffers and drawing ---

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    auto* buffer = MIREL_NEW(IndexBufferGLES, kMemGfxDevice, GetBufferPoolGLES());
    LinkBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    auto* buffer = MIREL_NEW(VertexBufferGLES, kMemGfxDevice, GetBufferPoolGLES());
    LinkBuffer(buffer);
    return buffer;
}

namespace
{
// Index and vertex buffers are separate types offering the same member names, so the visitor is a
// generic lambda compiled once for each. The buffer must not be null.
template <class Visit> void WithDrawBuffer(GfxBuffer* buffer, Visit visit)
{
    if (buffer->kind == kGfxBufferIndex)
        visit(*static_cast<IndexBufferGLES*>(buffer));
    else
        visit(*static_cast<VertexBufferGLES*>(buffer));
}
} // namespace

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t /*mode*/, size_t size, const void* data,
                                 uint32_t /*flags*/)
{
    if (buffer == nullptr)
        return;
    WithDrawBuffer(buffer, [&](auto& drawBuffer) {
        drawBuffer.SetUsage(usage);
        drawBuffer.size = size;
        DataBufferGLES* storage = drawBuffer.EnsureDataBuffer(int32_t(size));
        // With data, the upload replaces the contents. Without it, storage is allocated only if
        // there is none or it is too small, so a large enough buffer keeps its storage and what
        // that holds.
        if (data != nullptr)
            storage->Upload(0, int32_t(size), data);
        else if (!storage->IsAllocated() || storage->GetSize() < int32_t(size))
            storage->Allocate(int32_t(size), nullptr);
    });
}

// Two ways to give the caller memory: a mapped range of the GL buffer where ranges can be mapped,
// otherwise the buffer's staging copy. The pending record tells EndBufferWrite which one was used.
// One write per buffer can be open; a second begin replaces the first one's record.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    // Size 0 asks for everything from the offset on: a buffer of 1024 bytes at offset 256 gives
    // 768. An offset at or past the end gives 0 instead of wrapping below zero.
    if (size == 0)
        size = buffer->size > offset ? buffer->size - offset : 0;
    PendingWrite& write = m_Writes[buffer];
    write = PendingWrite();
    write.offset = offset;
    write.size = size;
    void* result = nullptr;
    WithDrawBuffer(buffer, [&](auto& drawBuffer) {
        const int32_t usage = drawBuffer.GetUsage();
        if (GetGLESCaps().hasMapBufferRange)
        {
            DataBufferGLES* storage = nullptr;
            GLbitfield access = 0;
            if (usage == 1)
            {
                // Usage 1 is rewritten as a whole: the old contents are thrown away, and GL
                // neither waits for earlier draws nor sends anything until it is explicitly
                // flushed.
                storage = drawBuffer.EnsureDataBuffer(int32_t(offset + size));
                access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT |
                         GL_MAP_UNSYNCHRONIZED_BIT;
            }
            else if (usage == 2)
            {
                // Usage 2 is filled in steps. Offset 0 begins a new round and secures storage for
                // the full size; later offsets continue in the same data buffer. Nothing is
                // invalidated, so earlier parts survive, and since GL does not synchronise, the
                // caller must not overwrite bytes a pending draw still reads.
                storage = offset == 0 ? drawBuffer.EnsureDataBuffer(int32_t(buffer->size)) : drawBuffer.GetDataBuffer();
                access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
            }
            if (storage == nullptr)
                return;
            // GL cannot map a buffer that has no storage, so it is allocated, without contents,
            // before the first mapping.
            if (!storage->IsAllocated())
                storage->Allocate(storage->GetSize(), nullptr);
            write.data = storage;
            write.mapped = storage->Map(int32_t(offset), int32_t(size), access);
            result = write.mapped;
            return;
        }
        // The staging copy grows to the full buffer size and is not shrunk here, so the returned
        // pointer at the offset leaves room up to the buffer's end.
        drawBuffer.staging.resize(std::max(drawBuffer.staging.size(), buffer->size));
        result = drawBuffer.staging.data() + offset;
    });
    return result;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    const auto found = m_Writes.find(buffer);
    if (found == m_Writes.end())
        return;
    // Copied before the entry is erased, since a reference into the map would dangle. Without a
    // matching begin the function has returned already.
    const PendingWrite write = found->second;
    m_Writes.erase(found);
    if (write.mapped != nullptr)
    {
        // The flush offset counts from the start of the mapped range, not of the buffer, hence 0
        // even for a write that began further in. Bytes beyond those reported as written are not
        // flushed, and their contents are undefined.
        write.data->FlushMapped(0, int32_t(bytesWritten));
        write.data->Unmap();
        return;
    }
    WithDrawBuffer(buffer, [&](auto& drawBuffer) {
        if (drawBuffer.staging.empty())
            return;
        DataBufferGLES* storage = drawBuffer.EnsureDataBuffer(int32_t(write.offset + bytesWritten));
        // First storage covers the full buffer, even for a partial write, so later writes at
        // higher offsets fit in it. The upload then sends just the bytes written.
        if (!storage->IsAllocated())
            storage->Allocate(std::max(storage->GetSize(), int32_t(buffer->size)), nullptr);
        storage->Upload(int32_t(write.offset), int32_t(bytesWritten), drawBuffer.staging.data() + write.offset);
        // Usage 0 frees its staging memory after the upload; other usages keep it to avoid
        // allocating again on the next write.
        if (drawBuffer.GetUsage() == 0)
        {
            drawBuffer.staging.clear();
            drawBuffer.staging.shrink_to_fit();
        }
    });
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // An open write is forgotten along with the buffer. Its key is the address, and a later buffer
    // allocated at the same place would otherwise inherit the stale record.
    m_Writes.erase(buffer);
    UnlinkBuffer(buffer);
    if (buffer->kind == kGfxBufferIndex)
        MIREL_DELETE(static_cast<IndexBufferGLES*>(buffer), kMemGfxDevice);
    else
        MIREL_DELETE(static_cast<VertexBufferGLES*>(buffer), kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

// Points the current program's inputs at the streams, so the program must be set before the draw.
// At most eight streams are used. Without a program an empty channel list is passed. A base vertex
// other than 0 is built into the attribute positions, for contexts that cannot take it in the draw
// call.
void GfxDeviceGLES::SetupAttributes(const VertexStreamSource* streams, int32_t streamCount,
                                    VertexDeclaration* declaration, int32_t baseVertex)
{
    VertexStreamGLES glStreams[8];
    const int32_t count = std::clamp(streamCount, 0, 8);
    for (int32_t i = 0; i < count; ++i)
    {
        const DataBufferGLES* data = DataOf(streams[i].buffer);
        glStreams[i].buffer = data != nullptr ? data->GetBuffer() : 0;
        glStreams[i].stride = streams[i].stride;
    }
    static const ShaderChannelBindings kNoBindings;
    const ShaderChannelBindings& bindings = m_State.program != nullptr ? m_State.program->GetChannels() : kNoBindings;
    SetupVertexAttributesGLES(m_Layer, bindings, *static_cast<VertexDeclarationGLES*>(declaration), glStreams,
                              baseVertex, count, 0, nullptr);
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                uint32_t /*channels*/)
{
    if (declaration == nullptr || rangeCount <= 0)
        return;
    const bool baseVertexDraws = GetGLESCaps().hasDrawBaseVertex;
    // With base-vertex draws, one setup serves every range; otherwise the loop repeats it whenever
    // the base changes.
    if (baseVertexDraws)
        SetupAttributes(vertexStreams, streamCount, declaration, 0);
    BeforeDrawCall();
    if (!GetFramebufferManager().CanDrawIntoBound())
        return;
    // No real base equals -1, so the first range sets the attributes up. For ranges with bases 0,
    // 0 and 400, the first and third do so and the second reuses the setup.
    int32_t previousBase = -1;
    GfxDeviceStats& stats = m_Stats;
    ++stats.drawCalls;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        int32_t base = int32_t(range.baseVertex);
        if (!baseVertexDraws)
        {
            if (base != previousBase)
                SetupAttributes(vertexStreams, streamCount, declaration, base);
            previousBase = base;
            // The base now sits in the attribute positions; passing it to the draw as well would
            // apply it twice.
            base = 0;
        }
        // A mismatch is reported and the range is still drawn; GL decides what comes of it.
        if (m_State.program != nullptr && m_State.program->HasGeometry() &&
            m_State.program->GetGeometryInputTopology() != range.topology)
            MIREL_LOG_ERROR("The given primitive topology does not match with the topology expected by the geometry shader");
        DrawRange(indexBuffer, range, base);
        // Primitives follow from the indices of an indexed draw and from the vertices otherwise. A
        // call counts as one draw call however many ranges it has, with one batch for each range.
        const uint32_t counted = indexBuffer != nullptr ? range.indexCount : range.vertexCount;
        const int32_t primitives = PrimitiveCount(range.topology, counted);
        ++stats.batches;
        stats.triangles += primitives;
        stats.primitives += primitives;
        stats.vertices += int32_t(range.vertexCount);
    }
    // Marks the index, uniform and vertex buffers as used by this draw, once the draws are issued,
    // so the pool's bookkeeping knows that GL may still be reading them.
    if (DataBufferGLES* data = DataOf(indexBuffer))
        data->RecordUse();
    m_UniformBlocks->RecordBlocksUsed();
    for (int32_t i = 0; i < streamCount; ++i)
        if (DataBufferGLES* data = DataOf(vertexStreams[i].buffer))
            data->RecordUse();
}

void GfxDeviceGLES::DrawRange(GfxBuffer* indexBuffer, const DrawBuffersRange& range, int32_t baseVertex)
{
    // The program's point size is enabled just around a point draw and disabled after it, so other
    // topologies run with it off.
    const bool points = range.topology == kPrimitivePoints && GetGLESCaps().hasProgramPointSize;
    if (points)
        m_Layer.Enable(kGLCapProgramPointSize);
    if (DataBufferGLES* indices = DataOf(indexBuffer))
    {
        m_Layer.BindElementArrayBuffer(indices->GetBuffer());
        m_Layer.DrawElements(range.topology, range.firstIndexByte, int32_t(range.indexCount), baseVertex,
                             int32_t(range.instanceCount));
    }
    else
    {
        m_Layer.DrawArrays(range.topology, int32_t(range.firstVertex), int32_t(range.vertexCount),
                           int32_t(range.instanceCount));
    }
    if (points)
        m_Layer.Disable(kGLCapProgramPointSize);
}

// For shaders that make their vertices from the vertex index: no streams or attributes are set up,
// and the draw is left out of the statistics.
void GfxDeviceGLES::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    BeforeDrawCall();
    if (GetFramebufferManager().CanDrawIntoBound())
        m_Layer.DrawArrays(topology, 0, vertexCount, instanceCount);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return MIREL_NEW(GenericDynamicVBO, kMemGfxDevice, *this, 1, 0, 0);
}

// --- Programs and constants ---

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         const GpuProgramParameters* const parameters[kShaderTypeCount],
                                         const uint8_t* const parameterBuffers[kShaderTypeCount])
{
    // One linked GL program covers all stages and travels in the fragment slot, so the other slots
    // are not read. If that slot has no GLSL program or no parameters, the record is cleared, and
    // later draws upload no built-in matrices.
    GpuProgram* program = programs[kShaderFragment];
    if (program == nullptr || program->implType != GlslGpuProgramGLES::kImplType || parameters[kShaderFragment] == nullptr)
    {
        m_State.program = nullptr;
        m_State.parameters = nullptr;
        return;
    }
    m_State.program = static_cast<GlslGpuProgramGLES*>(program);
    m_State.parameters = parameters[kShaderFragment];
    ApplyProgram(m_State.program, *m_State.parameters, parameterBuffers[kShaderFragment]);
}

void GfxDeviceGLES::ApplyProgram(GlslGpuProgramGLES* program, const GpuProgramParameters& parameters,
                                 const uint8_t* stream)
{
    // A program built from no source has nothing to apply.
    if (program->GetProgram() == 0)
        return;
    SetDeviceProgram(m_State, program->GetProgram(), program->HasHull() || program->HasDomain(),
                     program->GetPatchVertexCount());
    // Blocks are registered before the stream is looked at, so a program applied without values
    // still has its blocks known.
    for (const GpuProgramConstantBuffer& block : parameters.GetConstantBuffers())
        m_UniformBlocks->AddBlock(int32_t(block.Key()), block.size);
    if (stream == nullptr)
        return;
    // Reads through memcpy because the values are packed without padding and may be unaligned. It
    // moves the shared stream position on, and the sections must be read in the order they were
    // written: plain values, one list per constant buffer, textures, then buffers.
    const auto readInt = [&stream]() {
        int32_t value;
        std::memcpy(&value, stream, 4);
        stream += 4;
        return value;
    };
    const std::vector<GpuProgramValueParam>& values = parameters.GetValueParams();
    // Each entry is a parameter index followed by its data, and -1 ends the list. A vector at
    // index 2 and a matrix at index 5 take 4 + 16 + 4 + 64 + 4 = 92 bytes. An index out of range
    // stops everything, because the size of its data, and so the place of what follows, is
    // unknown.
    for (int32_t position = readInt(); position != -1; position = readInt())
    {
        if (position < 0 || size_t(position) >= values.size())
            return;
        const GpuProgramValueParam& param = values[size_t(position)];
        // Matrices and arrays occupy 64 bytes and the rest 16. The writer of the stream must use
        // the same rule, or every later entry is misread.
        const bool matrixBytes = param.isMatrix != 0 || param.arraySize > 1;
        float value[16];
        std::memcpy(value, stream, matrixBytes ? 64 : 16);
        stream += matrixBytes ? 64 : 16;
        if (param.isMatrix != 0 && param.rowCount == 3 && param.columnCount == 3)
        {
            // The stream holds every matrix as 4 x 4 columns; a 3 x 3 one takes their upper left.
            const float compact[9] = {value[0], value[1], value[2], value[4], value[5],
                                      value[6], value[8], value[9], value[10]};
            m_Layer.gl.UniformMatrix3fv(param.index, 1, GL_FALSE, compact);
        }
        else if (param.isMatrix != 0)
            m_Layer.gl.UniformMatrix4fv(param.index, 1, GL_FALSE, value);
        else
            program->UniformCache().SetVector(m_Layer, param.index, param.dataType, param.columnCount, value);
    }
    const std::vector<GpuProgramConstantBuffer>& blocks = parameters.GetConstantBuffers();
    for (const GpuProgramConstantBuffer& block : blocks)
    {
        // The lists follow the order of the parameters' constant buffers, each with its own -1. A
        // block that is not found gives a negative entry; its values are then skipped, but the
        // stream still moves past them so the next list starts at the right place.
        const int32_t entry = m_UniformBlocks->FindBlock(int32_t(block.Key()), -1, block.size);
        for (int32_t position = readInt(); position != -1; position = readInt())
        {
            if (position < 0 || size_t(position) >= block.valueParams.size())
                return;
            const GpuProgramValueParam& param = block.valueParams[size_t(position)];
            const int32_t bytes = param.isMatrix != 0 || param.arraySize > 1 ? 64 : 16;
            if (entry >= 0)
                m_UniformBlocks->SetBlockData(entry, param.index, stream, bytes);
            stream += bytes;
        }
    }
    // Binds the textures listed next and returns the position after them, where the buffer list
    // begins.
    stream = SetTexturesFromStream(stream, *this, kShaderFragment);
    // Buffers the program reads, each at its binding with its hidden counter where it has one.
    const std::vector<GpuProgramBufferParam>& buffers = parameters.GetBufferParams();
    for (int32_t position = readInt(); position != -1; position = readInt())
    {
        if (position < 0 || size_t(position) >= buffers.size())
            return;
        const GpuProgramBufferParam& param = buffers[size_t(position)];
        const int32_t handle = readInt();
        if (handle != 0)
            BindComputeBuffer(handle, param.index, {param.value1, param.value2}, false, true, false);
    }
}

void GfxDeviceGLES::SetShaderProperties(const ShaderPropertySheet& properties)
{
    if (m_State.program == nullptr || m_State.parameters == nullptr)
        return;
    // The scratch stream is shared, so it is cleared before packing. The overrides use the same
    // layout as a full set of values, which lets ApplyProgram send them to the current program
    // without a separate path.
    GpuProgramParamsStream& scratch = GetShaderParamScratch();
    scratch.Clear();
    // Packing may build the parameters' name index, the one thing it changes in them.
    if (!PrepareShaderPropertyOverrides(const_cast<GpuProgramParameters&>(*m_State.parameters), properties, scratch))
        return;
    ApplyProgram(m_State.program, *m_State.parameters, scratch.Data());
}

// Any valid stage counts as active while a program is set, since the stages are linked into one
// program.
bool GfxDeviceGLES::IsShaderActive(int32_t shaderType) const
{
    return m_State.program != nullptr && shaderType >= 0 && shaderType < kShaderTypeCount;
}

void GfxDeviceGLES::DestroySubProgram(SubProgram* subProgram)
{
    // Direct: every command that used it has run.
    DeleteSubProgram(subProgram);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // The current program and its parameters are dropped before the base class destroys the
    // program; a later draw would otherwise read both through dangling pointers.
    if (program != nullptr && program == m_State.program)
    {
        m_State.program = nullptr;
        m_State.parameters = nullptr;
    }
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::CreateConstantBuffer(int32_t name, int32_t size)
{
    m_UniformBlocks->AddBlock(name, size);
}

void GfxDeviceGLES::BeforeDrawCall()
{
    // The targets come first, as the caller then asks whether the bound framebuffer can be drawn
    // into, and that must be answered for the requested one.
    GetFramebufferManager().ApplyPendingRenderTargets();
    if (GetGraphicsCaps().supportsComputeShaders)
        BindRandomWriteTargets();
    const uint32_t dirty = m_State.dirtyMatrices;
    if (dirty == 0)
        return;
    constexpr uint32_t kWorldOrView = DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView;
    if ((dirty & kWorldOrView) != 0)
        MultiplyMatrices4x4(m_View, m_State.world, m_State.worldView);
    if (m_State.program != nullptr && m_State.parameters != nullptr)
    {
        const BuiltinMatrixParamBinding* bindings = m_State.parameters->GetBuiltinMatrixParams();
        Matrix4x4f values[kBuiltinPerDrawMatrixCount];
        bool wanted[kBuiltinPerDrawMatrixCount] = {};
        wanted[0] = true;
        // The full product, projection times world-view, depends on all three matrices, so it is
        // sent whenever any of them changed. The others are computed only when one they depend on
        // did.
        MultiplyMatrices4x4(m_State.projection, m_State.worldView, values[0]);
        if ((dirty & kWorldOrView) != 0)
        {
            values[1] = m_State.worldView;
            // Slot 4 is the transposed world-view and slot 5 its inverse transposed. A change of
            // projection alone leaves both as they are, along with slot 1.
            values[4] = m_State.worldView;
            values[4].Transpose();
            Matrix4x4f inverse;
            Matrix4x4f::Invert(m_State.worldView, inverse);
            values[5] = inverse;
            values[5].Transpose();
            wanted[1] = wanted[4] = wanted[5] = true;
        }
        if ((dirty & DeviceStateGLES::kDirtyWorld) != 0)
        {
            values[2] = m_State.world;
            Matrix4x4f::Invert(m_State.world, values[3]);
            wanted[2] = wanted[3] = true;
        }
        for (int32_t i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
        {
            const BuiltinMatrixParamBinding& binding = bindings[i];
            // A negative location means the program does not use this matrix.
            if (!wanted[i] || binding.location < 0)
                continue;
            // Key 0 marks a plain uniform, sent to GL at once. Other matrices go into a uniform
            // block, where the location is the position inside the block.
            if (binding.blockKey == 0)
            {
                m_Layer.gl.UniformMatrix4fv(binding.location, 1, GL_FALSE, values[i].GetPtr());
                continue;
            }
            // The key's upper 16 bits carry the block's size: 0x01000007 shifted right by 16 gives
            // 256 bytes.
            const int32_t entry = m_UniformBlocks->FindBlock(int32_t(binding.blockKey), -1, int32_t(binding.blockKey >> 16));
            if (entry >= 0)
                m_UniformBlocks->SetBlockData(entry, binding.location, values[i].GetPtr(), 64);
        }
        m_State.dirtyMatrices = 0;
    }
    else
    {
        m_State.dirtyMatrices &= ~kWorldOrView;
    }
    m_UniformBlocks->CommitBlocks();
}

// --- Frame ---

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    GetFramebufferManager().SelectRenderTargets(FramebufferManagerGLES::kDefaultTargets, true);
}

void GfxDeviceGLES::EndFrame()
{
    // Depth and stencil are not needed once the frame is drawn, and discarding them before
    // presenting spares tile-based GPUs from writing them to memory. It must come while the
    // default framebuffer's frame is still open.
    GetFramebufferManager().DiscardDefaultDepthStencil();
    GetBufferPoolGLES().AdvanceFrame();
    SetInsideFrame(false);
}

void GfxDeviceGLES::PresentFrame()
{
    PresentDisplayFrame();
}

void GfxDeviceGLES::FinishRendering()
{
    m_Layer.SubmitGLCommands(1);
}

// --- Entry points of the platform layer ---

void GfxDeviceGLES::RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    RenderTargetSetGLES set;
    set.color[0] = static_cast<RenderSurfaceGLES*>(color);
    // A null colour surface makes a depth-only set with no colour targets, rather than one target
    // that is empty.
    set.colorCount = color != nullptr ? 1 : 0;
    set.depth = static_cast<RenderSurfaceGLES*>(depth);
    // The platform layer made it and deletes it.
    GetFramebufferManager().RegisterFramebuffer(set, framebuffer, true);
}

uint32_t GfxDeviceGLES::GetOrCreateFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetGLES set;
    set.color[0] = static_cast<RenderSurfaceGLES*>(color);
    set.colorCount = color != nullptr ? 1 : 0;
    set.depth = static_cast<RenderSurfaceGLES*>(depth);
    return GetFramebufferManager().GetOrCreateFramebuffer(set);
}

void GfxDeviceGLES::BindFramebuffer(int32_t slot, uint32_t framebuffer)
{
    m_Layer.BindFramebuffer(slot, framebuffer);
}

// Generates the queued mipmaps, passing over surfaces whose texture record no longer exists, and
// then gives the queue's memory back. The surfaces must still be alive, which the forgetSurface
// hook takes care of.
void GfxDeviceGLES::RunMipQueue()
{
    for (RenderSurfaceGLES* surface : m_MipQueue)
        if (const TextureGLES* record = FindTexture(surface->textureID))
            m_Layer.GenerateMipmaps(record->texture, surface->dim);
    m_MipQueue.clear();
    m_MipQueue.shrink_to_fit();
}

GfxDeviceGLES* GetGfxDeviceGLES()
{
    // By type, not by renderer kind: another device class may serve an OpenGL ES kind (a test's).
    return dynamic_cast<GfxDeviceGLES*>(GetGfxDevicePtr());
}

GfxDeviceGLES* CreateGfxDeviceGLES(int32_t renderer, int32_t level)
{
    // Other renderer kinds are refused before anything is allocated.
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    GfxDeviceGLES* device = MIREL_NEW(GfxDeviceGLES, kMemGfxDevice, renderer);
    // A device that fails to start is deleted here, and the GLSL program factory is registered
    // only after a successful start.
    if (!device->Init(level))
    {
        MIREL_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    // Shader variants make their GLSL programs through the device layer's factory.
    RegisterGpuProgramFactory(kGpuProgramBackendGLSL, &CreateGlslGpuProgramGLES);
    return device;
}

GfxDevice* CreateRealGfxDevice(int32_t renderer)
{
    // The level follows from the renderer kind and the API the shell selected, which is 0 when the
    // platform names none.
    return CreateGfxDeviceGLES(renderer, GetGLFeatureLevelForRenderer(renderer, GetRequestedGraphicsAPI()));
}
