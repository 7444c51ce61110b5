/*
 * Keeps one GL framebuffer per combination of attachments and puts off switching between them.
 * RequestRenderTargets records the wanted set and finds or makes its framebuffer, while
 * ApplyPendingRenderTargets binds it later and settles the load actions; viewport and scissor
 * follow the same split of requested and current state. Cache keys hold texture ids and
 * renderbuffer names, so OnSurfaceDestroyed purges a surface's entries before its storage goes and
 * queues the same work for other managers. The default surfaces are members that sets point to,
 * which lets them be refilled in place.
 */
#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferManagerGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Object kinds of the debug-label calls.
constexpr int32_t kLabelTexture = 8;
constexpr int32_t kLabelRenderbuffer = 9;

// Gives -1, 0 or 1, so a condition that declares the result is entered only where the two fields
// differ.
template <typename T> int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool HasDepthAndStencil(GLCallLayerGLES& layer, const RenderSurfaceGLES& surface)
{
    return IsDepthStencilRow(layer.Translation().FormatRow(surface.formatRow));
}
} // namespace

// Gives 0 also for id 0 and when there is no map; GetOrCreateFramebuffer then turns to the
// surface's renderbuffer.
GLuint FindGLTexture(TextureId id)
{
    const TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || id == 0)
        return 0;
    const auto* record = static_cast<const TextureRecordGLES*>(map->Find(id));
    return record != nullptr ? record->texture : 0;
}

// The cache's order, field by field. All eight colour slots are compared whatever the count, so
// slots not in use have to stay zero, as MakeFramebufferKey leaves them.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    if (int c = Compare(colorCount, other.colorCount))
        return c < 0;
    for (int i = 0; i < RenderTargetSetGLES::kMaxColors; ++i)
    {
        if (int c = Compare(colorTexture[i], other.colorTexture[i]))
            return c < 0;
        if (int c = Compare(colorRenderbuffer[i], other.colorRenderbuffer[i]))
            return c < 0;
    }
    if (int c = Compare(hasDepth, other.hasDepth))
        return c < 0;
    // Both keys agree on having depth by now. Without it the depth names are ignored here, so they
    // can't tell two depthless keys apart.
    if (hasDepth != 0)
    {
        if (int c = Compare(depthRenderbuffer, other.depthRenderbuffer))
            return c < 0;
        if (int c = Compare(depthTexture, other.depthTexture))
            return c < 0;
        if (int c = Compare(stencilRenderbuffer, other.stencilRenderbuffer))
            return c < 0;
    }
    if (int c = Compare(mipLevel, other.mipLevel))
        return c < 0;
    return cubeFace < other.cubeFace;
}

// Built on the ordering, so that equality and the cache's lookup can't disagree.
bool FramebufferKeyGLES::operator==(const FramebufferKeyGLES& other) const
{
    return !(*this < other) && !(other < *this);
}

bool FramebufferKeyGLES::References(uint32_t textureID, uint32_t renderbuffer) const
{
    // A wanted 0 matches nothing, which lets callers ask about one kind only: PurgeFramebuffers
    // passes texture 0 to test a stencil renderbuffer alone.
    const auto matches = [](uint32_t value, uint32_t wanted) { return wanted != 0 && value == wanted; };
    for (uint32_t i = 0; i < colorCount && i < uint32_t(RenderTargetSetGLES::kMaxColors); ++i)
        if (matches(colorTexture[i], textureID) || matches(colorRenderbuffer[i], renderbuffer))
            return true;
    return hasDepth != 0 && (matches(depthTexture, textureID) || matches(depthRenderbuffer, renderbuffer) ||
                             matches(stencilRenderbuffer, renderbuffer));
}

// Load actions are left out, so sets that differ only in them share a framebuffer. Mip level and
// cube face are part of the key: the same texture at mips 0 and 1 needs two framebuffers.
FramebufferKeyGLES MakeFramebufferKey(const RenderTargetSetGLES& set)
{
    FramebufferKeyGLES key;
    const int32_t count = std::clamp(set.colorCount, 0, int32_t(RenderTargetSetGLES::kMaxColors));
    const bool lonePlaceholder = count == 1 && set.color[0] != nullptr && IsPlaceholderSurface(set.color[0]);
    if (!lonePlaceholder)
    {
        key.colorCount = uint32_t(count);
        // An empty slot still counts and leaves zeros in its place, so the colours after it keep
        // their index.
        for (int32_t i = 0; i < count; ++i)
            if (const RenderSurfaceGLES* color = set.color[i])
            {
                key.colorTexture[i] = uint32_t(color->textureID);
                key.colorRenderbuffer[i] = color->renderbuffer;
            }
    }
    if (set.depth != nullptr && !IsPlaceholderSurface(set.depth))
    {
        key.hasDepth = 1;
        key.depthTexture = uint32_t(set.depth->textureID);
        key.depthRenderbuffer = set.depth->renderbuffer;
        key.stencilRenderbuffer = set.depth->stencilRenderbuffer;
    }
    key.mipLevel = set.mipLevel;
    key.cubeFace = set.cubeFace;
    return key;
}

// Makes no GL call. Bound and requested sets both start as the default targets, whose framebuffer
// is named later by one of the calls that set up the default surfaces.
FramebufferManagerGLES::FramebufferManagerGLES(void* context, GLCallLayerGLES& layer)
    : m_Context(context), m_Layer(&layer)
{
    ResetDefaultSet();
    m_Bound = m_Default;
    m_Requested = m_Default;
}

// Only the records are dropped; no GL call is made, so no context has to be current.
FramebufferManagerGLES::~FramebufferManagerGLES()
{
    m_Cache.clear();
    m_MakerOwned.clear();
}

// The set holds the addresses of the two members, so new contents written into them are seen
// through every copy of this set.
void FramebufferManagerGLES::ResetDefaultSet()
{
    m_Default = RenderTargetSetGLES();
    m_Default.color[0] = &m_DefaultColor;
    m_Default.depth = &m_DefaultDepth;
    m_Default.colorCount = 1;
}

const RenderTargetSetGLES& FramebufferManagerGLES::SetOf(int32_t which) const
{
    // Any value other than the two named ones means the bound set.
    return which == kDefaultTargets ? m_Default : which == kRequestedTargets ? m_Requested : m_Bound;
}

// A hit costs no GL call. On a miss the framebuffer is made, filled and checked while bound, and
// the earlier binding is then put back, so callers see no change of binding either way.
GLuint FramebufferManagerGLES::GetOrCreateFramebuffer(const RenderTargetSetGLES& set)
{
    const FramebufferKeyGLES key = MakeFramebufferKey(set);
    const auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    GLCallLayerGLES& layer = *m_Layer;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLESCapabilities& gles = caps.gles;
    const GLEntryPointsGLES& gl = layer.gl;
    const GLuint framebuffer = layer.CreateFramebuffer();
    const GLuint remembered = layer.GetBoundFramebuffer(0);
    layer.BindFramebuffer(0, framebuffer);
    const GLenum target = gles.framebufferBindTarget != 0 ? GLenum(gles.framebufferBindTarget) : GLenum(GL_FRAMEBUFFER);

    // Whether any GL object was attached.
    bool attached = false;
    // Taken from the key, not the set: it is already limited to 8 and is 0 for a lone placeholder.
    const int32_t count = int32_t(key.colorCount);
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* color = set.color[i];
        // Skipped slots leave a gap and later colours are not moved up, so slot i always belongs
        // to colour attachment i.
        if (color == nullptr || IsPlaceholderSurface(color))
            continue;
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        const GLuint texture = FindGLTexture(color->textureID);
        // All three are needed: more than one sample, the capability and the entry point. The
        // samples are then resolved into the texture by GL itself.
        const bool renderToTexture =
            color->samples > 1 && caps.hasMSAARenderToTexture && gl.FramebufferTexture2DMultisampleEXT != nullptr;
        // A multisampled texture surface draws into its renderbuffer of those samples.
        const bool multisampledRenderbuffer = color->samples > 1 && color->renderbuffer != 0 && !renderToTexture;
        // The renderbuffer is the fallback for a surface without a GL texture or format row. Its
        // name may be 0, which attaches nothing and so doesn't count as attached.
        if (texture == 0 || color->formatRow == 0 || multisampledRenderbuffer)
        {
            gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, color->renderbuffer);
            attached = attached || color->renderbuffer != 0;
            continue;
        }
        attached = true;
        if (renderToTexture)
        {
            gl.FramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, texture, set.mipLevel,
                                                  color->samples);
            continue;
        }
        // A set's cube face is -1 by default and is clamped to face 0, positive X. Face 3 selects
        // negative Y.
        const GLenum textureTarget = color->dim == kTexDimCube
                                         ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(set.cubeFace, 0, 5))
                                         : GLenum(GL_TEXTURE_2D);
        gl.FramebufferTexture2D(target, attachment, textureTarget, texture, set.mipLevel);
    }

    // Going by the key leaves out placeholder depth surfaces as well as absent ones.
    const RenderSurfaceGLES* depth = key.hasDepth != 0 ? set.depth : nullptr;
    if (depth != nullptr)
    {
        const GLuint texture = FindGLTexture(depth->textureID);
        const bool depthStencil = HasDepthAndStencil(layer, *depth);
        attached = attached || texture != 0 || depth->renderbuffer != 0;
        if (texture != 0)
        {
            gl.FramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            if (depthStencil && caps.hasDepthCubeTextures)
            {
                // A stencil renderbuffer of its own goes before the stencil part of the packed
                // depth texture.
                if (depth->stencilRenderbuffer != 0)
                    gl.FramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                               depth->stencilRenderbuffer);
                else
                    gl.FramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            }
            else
            {
                gl.FramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            }
        }
        else
        {
            gl.FramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // A packed format without a separate stencil buffer uses one renderbuffer for both
            // attachments; a format without stencil attaches 0.
            const GLuint stencil = !depthStencil                     ? 0u
                                   : depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer
                                                                     : depth->renderbuffer;
            gl.FramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    // The draw buffer list is part of the framebuffer's own state, so setting it once, while it is
    // bound, is enough.
    if (count > 0 && gles.hasDrawBuffers)
    {
        GLenum buffers[RenderTargetSetGLES::kMaxColors];
        // ES accepts only GL_NONE or attachment i in position i. A colour, a placeholder and a
        // colour give attachment 0, GL_NONE, attachment 2.
        for (int32_t i = 0; i < count; ++i)
            buffers[i] = set.color[i] == nullptr || IsPlaceholderSurface(set.color[i]) ? GLenum(GL_NONE)
                                                                                      : GLenum(GL_COLOR_ATTACHMENT0 + i);
        layer.SetDrawBuffers(count, buffers);
    }
    else if (count == 0 && gles.lacksES2Compatibility)
    {
        // Without ES2 compatibility, desktop GL calls a framebuffer incomplete when its draw
        // buffer names a missing attachment, so a set with depth alone must name none.
        const GLenum none = GL_NONE;
        layer.SetDrawBuffers(1, &none);
    }

    if (gles.hasDebugLabel)
    {
        // The framebuffer takes its surfaces' label when they all carry the same one.
        std::string common;
        bool first = true;
        bool same = true;
        // A surface without a GL object reads as an empty label, which still counts in the
        // comparison: one labelled and one unlabelled surface leave the framebuffer without a
        // label.
        const auto readLabel = [&](const RenderSurfaceGLES& surface) {
            char text[128] = {};
            GLsizei length = 0;
            const GLuint texture = FindGLTexture(surface.textureID);
            if (surface.textureID != 0 && texture != 0)
                layer.GetObjectLabel(kLabelTexture, texture, sizeof(text), &length, text);
            else if (surface.renderbuffer != 0)
                layer.GetObjectLabel(kLabelRenderbuffer, surface.renderbuffer, sizeof(text), &length, text);
            // The length is held to 0 to 127, inside the buffer, whatever was reported.
            const std::string label(text, size_t(std::clamp<GLsizei>(length, 0, sizeof(text) - 1)));
            if (first)
                common = label;
            else if (label != common)
                same = false;
            first = false;
        };
        for (int32_t i = 0; i < count; ++i)
            if (set.color[i] != nullptr && !IsPlaceholderSurface(set.color[i]))
                readLabel(*set.color[i]);
        if (depth != nullptr)
            readLabel(*depth);
        // The first flag is still set when no surface was read at all.
        if (!first && same && !common.empty())
            layer.SetObjectLabel(10, framebuffer, GLsizei(common.size()), common.c_str());
    }

    // Checked once, when made: an incomplete framebuffer is reported with its attachments and never
    // drawn into, where every draw and clear would only raise an invalid-operation error. One with
    // nothing attached (the default surfaces before the platform gives them storage) is left as it
    // was.
    if (attached && !layer.CheckFramebufferComplete(framebuffer, true))
        m_Incomplete.push_back(framebuffer);
    layer.BindFramebuffer(0, remembered);
    // Incomplete framebuffers are cached too, so the same set is neither built nor reported a
    // second time.
    m_Cache.emplace(key, framebuffer);
    return framebuffer;
}

bool FramebufferManagerGLES::IsIncomplete(GLuint framebuffer) const
{
    return std::find(m_Incomplete.begin(), m_Incomplete.end(), framebuffer) != m_Incomplete.end();
}

void FramebufferManagerGLES::ForgetIncomplete(GLuint framebuffer)
{
    m_Incomplete.erase(std::remove(m_Incomplete.begin(), m_Incomplete.end(), framebuffer), m_Incomplete.end());
}

// Goes through the shared cache: a requested set of this colour alone, with default mip and face,
// uses the same framebuffer.
GLuint FramebufferManagerGLES::GetFramebufferForColor(RenderSurfaceGLES* color)
{
    RenderTargetSetGLES set;
    set.color[0] = color;
    set.colorCount = 1;
    return GetOrCreateFramebuffer(set);
}

GLuint FramebufferManagerGLES::GetFramebufferForDepth(RenderSurfaceGLES* depth)
{
    RenderTargetSetGLES set;
    set.depth = depth;
    return GetOrCreateFramebuffer(set);
}

// Ties a framebuffer made elsewhere to the key of a set, in place of any earlier entry. One owned
// by its maker is forgotten when its surfaces go but never deleted by PurgeFramebuffers.
void FramebufferManagerGLES::RegisterFramebuffer(const RenderTargetSetGLES& set, GLuint framebuffer,
                                                 bool ownedByMaker)
{
    m_Cache[MakeFramebufferKey(set)] = framebuffer;
    // Its maker answers for it; a name once checked here may have been deleted and reused.
    ForgetIncomplete(framebuffer);
    // The list holds each name once, and registering a name again without the ownership flag hands
    // it over to this manager.
    const auto owned = std::find(m_MakerOwned.begin(), m_MakerOwned.end(), framebuffer);
    if (ownedByMaker && owned == m_MakerOwned.end())
        m_MakerOwned.push_back(framebuffer);
    else if (!ownedByMaker && owned != m_MakerOwned.end())
        m_MakerOwned.erase(owned);
}

// Starts both default surfaces afresh and returns their addresses to those who ask for them. The
// addresses stay the same over the manager's life.
void FramebufferManagerGLES::SetupDefaultFramebuffer(GLuint framebuffer, RenderSurfaceGLES** color,
                                                     RenderSurfaceGLES** depth)
{
    for (RenderSurfaceGLES* surface : {&m_DefaultColor, &m_DefaultDepth})
    {
        std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
        surface->samples = 1;
        surface->dim = kTexDim2D;
        surface->backBuffer = 1;
    }
    m_DefaultColor.colorSurface = 1;
    ResetDefaultSet();
    // A separate unset value is needed because 0 is a real name here, that of the window system's
    // framebuffer.
    if (framebuffer == kGLUnsetName)
        framebuffer = GetOrCreateFramebuffer(m_Default);
    RegisterFramebuffer(m_Default, framebuffer);
    m_DefaultFramebuffer = framebuffer;
    if (color != nullptr)
        *color = &m_DefaultColor;
    if (depth != nullptr)
        *depth = &m_DefaultDepth;
}

// Copies into the members instead of pointing at the arguments, so sets that already name the
// default surfaces see the new ones.
void FramebufferManagerGLES::SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                                                GLuint framebuffer)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    ResetDefaultSet();
    RegisterFramebuffer(m_Default, framebuffer);
    m_DefaultFramebuffer = framebuffer;
    FollowNewDefault();
}

void FramebufferManagerGLES::FollowNewDefault()
{
    // A requested set naming the default surfaces asks for the new default framebuffer now.
    if (m_Requested.color[0] != &m_DefaultColor && m_Requested.depth != &m_DefaultDepth)
        return;
    // One default surface in the requested set is enough for the whole set to be replaced, the
    // other target included.
    m_Requested = m_Default;
    m_RequestedFramebuffer = m_DefaultFramebuffer;
    m_RequestedValid = true;
    // A new bind is needed only when another framebuffer is bound now; a bind already pending
    // stays pending.
    if (m_BoundFramebuffer != m_DefaultFramebuffer)
        m_Pending = true;
}

void FramebufferManagerGLES::SetDefaultSurfacesAndCreate(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    ResetDefaultSet();
    m_DefaultFramebuffer = GetOrCreateFramebuffer(m_Default);
    FollowNewDefault();
}

void FramebufferManagerGLES::SelectRenderTargets(int32_t which, bool contentsNotNeeded)
{
    // Works on a copy, so the stored set keeps its load actions. The surfaces are shared, though,
    // and it is their load action that ApplyPendingRenderTargets reads and then resets.
    RenderTargetSetGLES set = SetOf(which);
    if (contentsNotNeeded)
    {
        set.colorLoadAction = kLoadActionDontCare;
        set.depthLoadAction = kLoadActionDontCare;
        if (set.color[0] != nullptr)
            set.color[0]->loadAction = kLoadActionDontCare;
        if (set.depth != nullptr)
            set.depth->loadAction = kLoadActionDontCare;
    }
    RequestRenderTargets(set);
}

// Binds nothing itself. The new framebuffer is found or made here, while the old one stays bound
// until ApplyPendingRenderTargets or a direct bind. A second request before that simply replaces
// the first.
void FramebufferManagerGLES::RequestRenderTargets(const RenderTargetSetGLES& set)
{
    // Discards asked for the targets being left, while their framebuffer is still bound.
    uint32_t discardMask = 0;
    bool discardDepth = false;
    for (int32_t i = 0; i < std::min(m_Bound.colorCount, int32_t(RenderTargetSetGLES::kMaxColors)); ++i)
        if (RenderSurfaceGLES* color = m_Bound.color[i]; color != nullptr && color->storeAction == kStoreActionDiscard)
        {
            // Colours 0 and 2 give mask 5. The store action is cleared at once so that the discard
            // happens a single time.
            discardMask |= 1u << i;
            color->storeAction = 0;
        }
    if (m_Bound.depth != nullptr && m_Bound.depth->storeAction == kStoreActionDiscard)
    {
        discardDepth = true;
        m_Bound.depth->storeAction = 0;
    }
    if (discardMask != 0 || discardDepth)
        InvalidateAttachments(discardMask, discardDepth);

    m_Requested = set;
    m_RequestedValid = true;
    m_Pending = true;
    // A surface with no width or height can't be drawn to and gives way to the default one; a null
    // target is left null.
    const auto empty = [](const RenderSurfaceGLES* surface) {
        return surface != nullptr && (surface->width == 0 || surface->height == 0);
    };
    if (empty(m_Requested.color[0]))
        m_Requested.color[0] = &m_DefaultColor;
    if (empty(m_Requested.depth))
        m_Requested.depth = &m_DefaultDepth;
    // Viewport and scissor go back to the whole target, taken from the first colour or, without
    // one, the depth. A smaller viewport therefore has to be requested after the targets.
    const RenderSurfaceGLES* sized = m_Requested.color[0] != nullptr ? m_Requested.color[0] : m_Requested.depth;
    const Rect whole = sized != nullptr ? Rect{0, 0, sized->width, sized->height} : Rect{};
    m_RequestedViewport = whole;
    m_RequestedScissor = whole;
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_Requested);
}

// Binds at once and makes the chosen set the current one; for the bound set it only binds the same
// framebuffer again. The pending flag is left to the callers.
void FramebufferManagerGLES::BindRenderTargets(int32_t which)
{
    GLuint framebuffer = m_BoundFramebuffer;
    if (which == kDefaultTargets)
    {
        m_Bound = m_Default;
        framebuffer = m_DefaultFramebuffer;
    }
    else if (which == kRequestedTargets)
    {
        m_Bound = m_Requested;
        framebuffer = m_RequestedFramebuffer;
    }
    m_BoundValid = true;
    m_BoundFramebuffer = framebuffer;
    m_Layer->BindFramebuffer(0, framebuffer);
    // Sent only now, so that rectangles requested for the new targets never act on the old ones.
    ApplyViewport();
    ApplyScissor();
}

void FramebufferManagerGLES::ApplyViewport()
{
    // The stored rectangle mirrors what GL was last given, and equal ones are not sent again. Code
    // that changes GL's viewport elsewhere has to call MarkMustRebind.
    if (m_Viewport == m_RequestedViewport)
        return;
    m_Viewport = m_RequestedViewport;
    m_Layer->gl.Viewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
}

void FramebufferManagerGLES::ApplyScissor()
{
    if (m_Scissor == m_RequestedScissor)
        return;
    m_Scissor = m_RequestedScissor;
    m_Layer->gl.Scissor(m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height);
}

void FramebufferManagerGLES::RequestViewport(const Rect& rect)
{
    m_RequestedViewport = rect;
    // While a bind is pending the rectangle is only kept, and BindRenderTargets sends it after the
    // switch.
    if (!m_Pending)
        ApplyViewport();
}

void FramebufferManagerGLES::RequestScissor(const Rect& rect)
{
    m_RequestedScissor = rect;
    if (!m_Pending)
        ApplyScissor();
}

// Clears the bound framebuffer and doesn't apply a pending request. Flags of 0 end it early, so
// callers may pass whatever remains after their own filtering.
void FramebufferManagerGLES::DeviceClear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    if (flags == 0 || !CanDrawIntoBound())
        return;
    // A device hook takes over the whole clear, and it may call back into this manager.
    if (m_Hooks.clear != nullptr)
    {
        m_Hooks.clear(m_Hooks.device, flags, color, depth, stencil);
        return;
    }
    GLbitfield bits = 0;
    bits |= (flags & kGfxClearColor) != 0 ? GL_COLOR_BUFFER_BIT : 0;
    bits |= (flags & kGfxClearDepth) != 0 ? GL_DEPTH_BUFFER_BIT : 0;
    bits |= (flags & kGfxClearStencil) != 0 ? GL_STENCIL_BUFFER_BIT : 0;
    m_Layer->ClearBoundFramebuffer(bits, color, stencil, depth);
}

// Does nothing without a pending request. The steps are ordered: bind, make the mipmaps of the
// targets just left, read and reset the load actions, and only then discard or clear.
void FramebufferManagerGLES::ApplyPendingRenderTargets()
{
    if (!m_Pending)
        return;
    BindRenderTargets(kRequestedTargets);
    // The queue holds surfaces from earlier binds, whose drawing has now ended. It has to be
    // worked off before the loop below queues the surfaces of this set, which are yet to be drawn.
    if (m_Hooks.generateQueuedMipmaps != nullptr)
        m_Hooks.generateQueuedMipmaps(m_Hooks.device);

    bool depthDontCare = false;
    if (m_Bound.depth != nullptr)
    {
        // A load action is good for one bind: it is noted here and set back to keep, so binding
        // the same surface again preserves its contents.
        depthDontCare = m_Bound.depth->loadAction == kLoadActionDontCare;
        m_Bound.depth->loadAction = kLoadActionKeep;
    }
    uint32_t colorDontCare = 0;
    for (int32_t i = 0; i < std::min(m_Bound.colorCount, int32_t(RenderTargetSetGLES::kMaxColors)); ++i)
    {
        RenderSurfaceGLES* color = m_Bound.color[i];
        if (color == nullptr)
            continue;
        if (color->loadAction == kLoadActionDontCare)
            colorDontCare |= 1u << i;
        color->loadAction = kLoadActionKeep;
        // Both bits must be set; a surface with just one of them is not queued.
        if ((color->flags & kSurfaceAutoMipmapFlags) == kSurfaceAutoMipmapFlags && m_Hooks.queueMipmaps != nullptr)
            m_Hooks.queueMipmaps(m_Hooks.device, color);
    }
    m_Bound.colorLoadAction = kLoadActionKeep;
    m_Bound.depthLoadAction = kLoadActionKeep;
    m_Requested.colorLoadAction = kLoadActionKeep;
    m_Requested.depthLoadAction = kLoadActionKeep;

    const GLESCapabilities& gles = GetGLESCaps();
    // Not pending from here: the device's clear may come back through the manager.
    m_Pending = false;
    // Unneeded contents are handled by GPU family. Here GL is told to drop them; the branch below
    // clears them instead, which on tile-based GPUs spares loading the old contents into tile
    // memory.
    if (gles.adrenoFamily)
        InvalidateAttachments(colorDontCare, depthDontCare);
    if (gles.powerVROrMali)
    {
        uint32_t flags = 0;
        // A set bit 0 implies a colour in slot 0, and the depth flag implies a depth surface, so
        // neither pointer can be null in these tests.
        if ((colorDontCare & 1u) != 0 && !IsPlaceholderSurface(m_Bound.color[0]))
            flags |= kGfxClearColor;
        if (depthDontCare && !IsPlaceholderSurface(m_Bound.depth))
            flags |= kGfxClearDepth | kGfxClearStencil;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        DeviceClear(flags, black, 1.0f, 0);
    }
}

// Drops the clear flags the bound targets can't serve and passes on the rest. A pending bind is
// carried out first, so the clear reaches the requested targets.
void FramebufferManagerGLES::ClearRenderTargets(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    RenderSurfaceGLES* first = m_Requested.color[0];
    // Tested on the requested state, as the bind hasn't happened yet. A 1280 by 720 viewport on a
    // 1920 by 1080 target doesn't qualify, and its load actions stay as they are.
    if (GetGLESCaps().powerVROrMali && m_Pending && first != nullptr && m_RequestedViewport.x == 0 &&
        m_RequestedViewport.y == 0 && m_RequestedViewport.width == first->width &&
        m_RequestedViewport.height == first->height)
    {
        // A full clear follows: loading or clearing the old contents first would be wasted.
        first->loadAction = kLoadActionKeep;
        if (m_Requested.depth != nullptr)
            m_Requested.depth->loadAction = kLoadActionKeep;
    }
    ApplyPendingRenderTargets();

    uint32_t cleared = 0;
    const RenderSurfaceGLES* boundColor = m_Bound.color[0];
    const RenderSurfaceGLES* boundDepth = m_Bound.depth;
    if ((flags & kGfxClearColor) != 0 && boundColor != nullptr && !IsPlaceholderSurface(boundColor))
        cleared |= kGfxClearColor;
    if (boundDepth != nullptr && !IsPlaceholderSurface(boundDepth))
    {
        if ((flags & kGfxClearDepth) != 0)
            cleared |= kGfxClearDepth;
        // The back buffer counts as having stencil without a look at its format row.
        const bool hasStencil = boundDepth->backBuffer != 0 || HasDepthAndStencil(*m_Layer, *boundDepth);
        if ((flags & kGfxClearStencil) != 0 && hasStencil)
            cleared |= kGfxClearStencil;
    }
    DeviceClear(cleared, color, depth, stencil);
}

// Acts on the framebuffer bound at the time, so it must run before a switch when it concerns the
// old targets and after it when it concerns the new ones.
void FramebufferManagerGLES::InvalidateAttachments(uint32_t colorMask, bool depth)
{
    if (!GetGLESCaps().hasInvalidateFramebuffer || m_Layer->gl.InvalidateFramebuffer == nullptr)
        return;
    // Room for the largest case: eight colours, depth and stencil.
    GLenum attachments[RenderTargetSetGLES::kMaxColors + 2];
    GLsizei count = 0;
    // GL names the buffers of framebuffer 0 differently, as colour, depth and stencil instead of
    // attachments. The test is for 0 itself, since the default targets may live in a framebuffer
    // object.
    const bool defaultFramebuffer = m_BoundFramebuffer == 0;
    for (int32_t i = 0; i < RenderTargetSetGLES::kMaxColors; ++i)
        if ((colorMask & (1u << i)) != 0)
            attachments[count++] = defaultFramebuffer ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
    if (depth)
    {
        if (!defaultFramebuffer)
        {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
        else if (m_Bound.depth != nullptr &&
                 (m_Layer->Translation().FormatRow(m_Bound.depth->formatRow).flags & kGLFormatDepth) != 0)
        {
            attachments[count++] = GL_DEPTH;
            attachments[count++] = GL_STENCIL;
        }
    }
    if (count > 0)
        m_Layer->gl.InvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void FramebufferManagerGLES::DiscardDefaultDepthStencil()
{
    // Does nothing while other targets are bound, because the call would then drop their depth.
    if (GetGLESCaps().hasInvalidateFramebuffer && m_BoundFramebuffer == m_DefaultFramebuffer)
        InvalidateAttachments(0, true);
}

// Notes the discard on the surface and makes no GL call. A surface outside the requested set is
// left alone.
void FramebufferManagerGLES::MarkSurfaceContentsDiscarded(RenderSurfaceGLES* surface)
{
    bool requested = false;
    if (surface->colorSurface != 0)
    {
        for (int32_t i = 0; i < std::min(m_Requested.colorCount, int32_t(RenderTargetSetGLES::kMaxColors)); ++i)
            requested = requested || m_Requested.color[i] == surface;
    }
    else
    {
        requested = m_Requested.depth == surface;
    }
    if (!requested)
        return;
    // The next RequestRenderTargets that leaves the surface turns this into an invalidate call;
    // without that GL feature there is nothing to ask for.
    surface->storeAction = GetGLESCaps().hasInvalidateFramebuffer ? kStoreActionDiscard : 0;
    surface->loadAction = kLoadActionDontCare;
}

// For use after GL's binding or rectangles were changed from outside: the next apply binds again
// even if the set is the same.
void FramebufferManagerGLES::MarkMustRebind()
{
    m_Pending = true;
    m_BoundFramebuffer = m_Layer->GetBoundFramebuffer(0);
    // An emptied mirror differs from any non-empty requested rectangle, so both are sent again
    // with the next bind.
    m_Viewport = Rect{};
    m_Scissor = Rect{};
}

// Keeps the framebuffer name but resets the default surfaces. Sets that lost a surface fall back
// first, and the framebuffers of surfaces destroyed elsewhere are deleted after that.
void FramebufferManagerGLES::RecreateDefaultFramebuffer(RenderSurfaceGLES** color, RenderSurfaceGLES** depth)
{
    SetupDefaultFramebuffer(m_DefaultFramebuffer, color, depth);
    MarkMustRebind();
    RestoreAfterSurfaceLoss();
    ProcessDeferredPurges();
}

// Removes every cache entry that uses one of the names and deletes its framebuffer unless its
// maker owns it or another entry still names it. Returns true when the framebuffer bound on entry
// was among those deleted; the caller then has to read the binding anew.
bool FramebufferManagerGLES::PurgeFramebuffers(uint32_t textureID, uint32_t renderbuffer,
                                               uint32_t stencilRenderbuffer)
{
    GLCallLayerGLES& layer = *m_Layer;
    const GLuint before = layer.GetBoundFramebuffer(0);
    bool boundDeleted = false;
    const GLenum target = GL_FRAMEBUFFER;
    for (auto entry = m_Cache.begin(); entry != m_Cache.end();)
    {
        if (!entry->first.References(textureID, renderbuffer) && !entry->first.References(0, stencilRenderbuffer))
        {
            ++entry;
            continue;
        }
        // Copied because the erase destroys the entry, while the key is still needed for
        // detaching. The erase also moves the iterator on, so the loop has no step of its own.
        const FramebufferKeyGLES key = entry->first;
        GLuint framebuffer = entry->second;
        entry = m_Cache.erase(entry);
        const auto owned = std::find(m_MakerOwned.begin(), m_MakerOwned.end(), framebuffer);
        if (owned != m_MakerOwned.end())
        {
            // Its maker's: only forgotten, and only once no other entry names it.
            const bool named = std::any_of(m_Cache.begin(), m_Cache.end(),
                                           [&](const auto& other) { return other.second == framebuffer; });
            if (!named)
                m_MakerOwned.erase(owned);
            continue;
        }
        // Two keys can share one framebuffer through RegisterFramebuffer. It goes only with the
        // last entry that names it.
        if (std::any_of(m_Cache.begin(), m_Cache.end(), [&](const auto& other) { return other.second == framebuffer; }))
            continue;
        layer.BindFramebuffer(0, framebuffer);
        for (uint32_t i = 0; i < key.colorCount; ++i)
            layer.gl.FramebufferTexture2D(target, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, 0, 0);
        if (key.hasDepth != 0)
        {
            layer.gl.FramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            layer.gl.FramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        boundDeleted = boundDeleted || framebuffer == before;
        ForgetIncomplete(framebuffer);
        layer.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
    }
    // A deleted name must not be bound again, so the old binding is put back only when it
    // survived.
    if (!boundDeleted)
        layer.BindFramebuffer(0, before);
    return boundDeleted;
}

void FramebufferManagerGLES::OnSurfaceDestroyed(RenderSurfaceGLES* surface, FramebufferManagerGLES* const* others,
                                                size_t otherCount, bool deleteStorage)
{
    // Framebuffer objects aren't shared between contexts, so the other managers only note the loss
    // and delete theirs in ProcessDeferredPurges.
    for (size_t i = 0; i < otherCount; ++i)
        if (others[i] != nullptr && others[i] != this)
            others[i]->QueueSurfacePurge(surface);
    if (m_Hooks.forgetSurface != nullptr)
        m_Hooks.forgetSurface(m_Hooks.device, surface);

    const uint32_t textureID = uint32_t(surface->textureID);
    PurgeFramebuffers(textureID, surface->renderbuffer, surface->stencilRenderbuffer);
    // The purge may have deleted the bound framebuffer, so GL's present binding is taken over.
    m_BoundFramebuffer = m_Layer->GetBoundFramebuffer(0);
    const auto references = [&](const RenderTargetSetGLES& set) {
        // Compared by GL names first, so a set that holds another surface with the same texture or
        // renderbuffer counts as lost too.
        const FramebufferKeyGLES key = MakeFramebufferKey(set);
        if (key.References(textureID, surface->renderbuffer) || key.References(0, surface->stencilRenderbuffer))
            return true;
        // Pointers too: a surface without GL objects is still named by the set.
        for (int32_t i = 0; i < std::min(set.colorCount, int32_t(RenderTargetSetGLES::kMaxColors)); ++i)
            if (set.color[i] == surface)
                return true;
        return set.depth == surface;
    };
    m_RequestedValid = !references(m_Requested);
    m_BoundValid = !references(m_Bound);
    if (!m_RequestedValid)
        MIREL_LOG_ERROR("RenderTexture warning: Destroying active render texture. Switching to main context.");
    RestoreAfterSurfaceLoss();

    if (!deleteStorage)
        return;
    // Storage goes last, when the framebuffers that used it have been purged and the sets no
    // longer name the surface.
    if (surface->textureID != 0 && m_Hooks.deleteTexture != nullptr)
        m_Hooks.deleteTexture(m_Hooks.device, surface->textureID);
    // A multisampled texture surface has the renderbuffer it draws into as well.
    m_Layer->DeleteRenderbuffer(surface->renderbuffer);
}

// Three cases. Only the bound set is lost: the requested one is bound at once. Both are lost: the
// defaults are bound and requested. Only the requested set is lost: the defaults are requested,
// and the bound targets stay until the next apply.
void FramebufferManagerGLES::RestoreAfterSurfaceLoss()
{
    if (!m_BoundValid)
    {
        if (m_RequestedValid)
        {
            // The pending flag is kept, so a bind that was still due settles its load actions
            // later.
            BindRenderTargets(kRequestedTargets);
            return;
        }
        // Neither set may be used again: both fall back to the default targets, so that a bind
        // still pending never reaches the lost surface.
        BindRenderTargets(kDefaultTargets);
        m_Requested = m_Default;
        m_RequestedFramebuffer = m_DefaultFramebuffer;
        m_RequestedValid = true;
        m_Pending = false;
        return;
    }
    if (!m_RequestedValid)
        RequestRenderTargets(m_Default);
}

// Makes no GL call, as it runs on behalf of another manager whose context is the current one. The
// pointer may dangle afterwards, so both sets drop it here and only the ids are kept.
void FramebufferManagerGLES::QueueSurfacePurge(RenderSurfaceGLES* surface)
{
    for (RenderTargetSetGLES* set : {&m_Requested, &m_Bound})
    {
        bool changed = false;
        int32_t kept = 0;
        const int32_t count = std::min(set->colorCount, int32_t(RenderTargetSetGLES::kMaxColors));
        for (int32_t i = 0; i < count; ++i)
        {
            if (set->color[i] == surface)
            {
                changed = true;
                continue;
            }
            // Closes the gap: with the surface in slot 1 of three, slot 2 moves to slot 1, the
            // last slot becomes null and the count is 2.
            set->color[kept++] = set->color[i];
        }
        for (int32_t i = kept; i < count; ++i)
            set->color[i] = nullptr;
        set->colorCount = kept;
        if (set->depth == surface)
        {
            set->depth = nullptr;
            changed = true;
        }
        // The flag is all that changes now; RestoreAfterSurfaceLoss acts on it later.
        if (changed)
            (set == &m_Requested ? m_RequestedValid : m_BoundValid) = false;
    }
    if (surface->textureID != 0)
        m_PurgeTextures.push_back(uint32_t(surface->textureID));
    if (surface->renderbuffer != 0)
        m_PurgeRenderbuffers.push_back(surface->renderbuffer);
    // Depth and stencil renderbuffers share a list because the key's test compares a renderbuffer
    // with colour, depth and stencil alike.
    if (surface->stencilRenderbuffer != 0)
        m_PurgeRenderbuffers.push_back(surface->stencilRenderbuffer);
}

// Deletes framebuffers, so this manager's context must be current. Each id gets a call of its own
// with zeros for the rest, which match nothing.
void FramebufferManagerGLES::ProcessDeferredPurges()
{
    for (uint32_t textureID : m_PurgeTextures)
        PurgeFramebuffers(textureID, 0, 0);
    for (uint32_t renderbuffer : m_PurgeRenderbuffers)
        PurgeFramebuffers(0, renderbuffer, 0);
    m_PurgeTextures.clear();
    m_PurgeRenderbuffers.clear();
}
