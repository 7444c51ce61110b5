// Render surfaces of the OpenGL ES device: surface records and their GL storage, textures the
// platform layer made, resolves of multisampled surfaces, copies of the current target into a
// texture and read-backs into images.
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Image/TextureStorageProvider.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Set on records over GL objects the platform layer made: destroying the record leaves them.
constexpr int32_t kSurfaceExternalStorage = 0x2000;
// Rows are indices into the format table that FormatRow reads. Row 0 stands for a format nobody
// named, and DefaultColorRow and ReadIntoImage put this row in its place.
constexpr uint32_t kRowRGBA8 = 3;
constexpr uint32_t kRowStencil8 = 31;
// Read kind of the first colour attachment (GetGLReadDrawBuffer).
constexpr int32_t kReadColorAttachment0 = 3;
// Used by the depth resolve, which needs no colour attachment selected for reading.
constexpr int32_t kReadUnchanged = 1;
constexpr int32_t kBlitColor = 0;
constexpr int32_t kBlitDepth = 1;

// The channels a format carries, so that two different rows can be compared for a copy. A
// default-made value is unclassified, and Covers then refuses it on either side.
struct FormatClass
{
    bool classified = false;
    int32_t colorChannels = 0;
    bool alpha = false;
};

// Looks at the GL format alone, not at the type: 8-bit RGBA and half-float RGBA give the same
// class. A caller for whom that matters has to test it separately, as CopyIntoTexture does with
// IsFloatRow and IsIntegerRow.
FormatClass Classify(const GLFormatDescGLES& row)
{
    switch (row.format)
    {
    // Depth counts as classified with no channels, so one depth format covers another (0 >= 0).
    // This is why CopyIntoTexture also asks for at least one channel on both sides.
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL: return {true, 0, false};
    case GL_RGB:
    case GL_RGB_INTEGER: return {true, 3, false};
    case GL_RGBA:
    case GL_RGBA_INTEGER: return {true, 3, true};
    case GL_RG:
    case GL_RG_INTEGER: return {true, 2, false};
    case GL_RED:
    case GL_RED_INTEGER: return {true, 1, false};
    case GL_ALPHA: return {true, 0, true};
    default: return {};
    }
}

// The source holds every channel the destination has.
bool Covers(const FormatClass& source, const FormatClass& destination)
{
    // RGBA (3 colours, alpha) covers RG (2, none). RGB does not cover RGBA: 3 >= 3 holds, but the
    // destination wants an alpha the source lacks.
    return source.classified && destination.classified && source.colorChannels >= destination.colorChannels &&
           (source.alpha || !destination.alpha);
}

// Bytes per pixel of the image formats a read-back can fill. 0 marks the others, and ReadIntoImage
// fails on it before it reads anything.
int32_t ImagePixelBytes(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatRGB24: return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32: return 4;
    case kTexFormatRGB565: return 2;
    case kTexFormatRGBAHalf: return 8;
    case kTexFormatRGBAFloat:
    case kTexFormatARGBFloat: return 16;
    default: return 0;
    }
}
} // namespace

// --- Records ---

RenderSurfaceGLES* GfxDeviceGLES::CreateSurfaceRecord(RenderSurfaceBase* existing, bool color, int32_t dimension,
                                                      uint32_t glTexture, uint32_t renderbuffer,
                                                      uint32_t internalFormat, int32_t flags,
                                                      const SurfaceDescGLES& desc)
{
    // An existing record is refilled in place, so its address stays the same for whoever holds it.
    auto* surface = static_cast<RenderSurfaceGLES*>(existing != nullptr ? existing : AllocRenderSurface(color));
    // A record made again forgets the GL objects it wrapped before.
    const TextureId previousTexture = surface->textureID;
    if (previousTexture != 0 && glTexture == 0)
        UnregisterNativeTexture(previousTexture);
    // With a new GL texture the old id lives on and is pointed at the new object further down, so
    // users of the id see the replacement. Without one the record starts again with id 0.
    const TextureId keptTexture = glTexture != 0 ? previousTexture : 0;
    // Clears every field, which is why the texture id had to be read out first. Whatever is not
    // set below stays 0.
    std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceGLES));
    surface->colorSurface = color ? 1 : 0;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->backBuffer = desc.backBuffer ? 1 : 0;
    // A placeholder carries a size and one sample but no texture id, renderbuffer or format row.
    // Both create methods test for it and allocate nothing.
    if ((flags & kSurfacePlaceholder) != 0)
    {
        surface->samples = 1;
        surface->depth = 1;
        surface->dim = kTexDim2D;
        surface->flags = kSurfacePlaceholder;
        return surface;
    }
    surface->textureID = keptTexture;
    surface->flags = flags | kSurfaceExternalStorage;
    surface->dim = dimension;
    surface->depth = std::max(desc.depth, 1);
    // With a limit of 4, a request for 8 samples becomes 4 and a request for 0 becomes 1. The
    // inner max keeps the upper bound from falling below 1, where std::clamp would be undefined.
    surface->samples = std::clamp(desc.samples, 1, std::max(GetGLESCaps().maxAASamples, 1));
    surface->renderbuffer = renderbuffer;
    surface->formatRow = internalFormat != 0 ? GetRowForInternalFormat(internalFormat) : 0;
    // Has to come after dim and textureID are set, because it reads both.
    RegisterNativeSurfaceTexture(surface, glTexture);
    return surface;
}

// Ties a device texture id to a GL name that already exists. The surface's own id is used again if
// it has one; otherwise an id is made, but only for a nonzero name. With neither id nor name it
// returns 0 and creates no record. The surface may be null, in which case the caller gets just the
// id.
TextureId GfxDeviceGLES::RegisterNativeSurfaceTexture(RenderSurfaceGLES* surface, uint32_t glTexture)
{
    TextureId id = surface != nullptr ? surface->textureID : 0;
    if (id == 0 && glTexture != 0)
        id = CreateTextureID();
    if (id == 0)
        return 0;
    TextureGLES* record = FindOrCreateTexture(id);
    record->texture = glTexture;
    if (surface != nullptr)
    {
        surface->textureID = id;
        // Anything that is not a cube is recorded as 2D, whatever dim the surface holds.
        record->dimension = uint32_t(surface->dim == kTexDimCube ? kTexDimCube : kTexDim2D);
    }
    return id;
}

// Gives the surface's id a GL texture. It must run before AllocateSurfaceStorage, which looks up
// that texture to choose between texture and renderbuffer storage. Surfaces without an id, or with
// a renderbuffer already, are left alone.
void GfxDeviceGLES::RegisterSurfaceTexture(RenderSurfaceGLES& surface)
{
    if (surface.textureID == 0 || surface.renderbuffer != 0)
        return;
    EnsureGLTexture(surface.textureID, surface.dim);
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurfaceBase* base, int32_t colorFormat)
{
    auto& surface = *static_cast<RenderSurfaceGLES*>(base);
    const uint32_t row = m_Layer.Translation().RenderTextureFormatRow(colorFormat, (surface.flags & kSurfaceSRGB) != 0);
    // Tested before the record is written, so a format without a row leaves formatRow and samples
    // as they were.
    if (row == kGLUnsetName)
        return false;
    surface.formatRow = row;
    surface.samples = std::clamp(surface.samples, 1, std::max(GetGLESCaps().maxAASamples, 1));
    RegisterSurfaceTexture(surface);
    if (!IsPlaceholderSurface(&surface))
        AllocateSurfaceStorage(surface);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurfaceBase* base, int32_t depthFormat)
{
    auto& surface = *static_cast<RenderSurfaceGLES*>(base);
    // The index is forced into 0 to 2, so an out-of-range format such as 5 takes the row of 2
    // instead of failing. Unlike the colour path, this method has no failing result.
    surface.formatRow = m_Layer.Translation().DepthBufferRow(std::clamp(depthFormat, 0, 2));
    surface.samples = std::clamp(surface.samples, 1, std::max(GetGLESCaps().maxAASamples, 1));
    RegisterSurfaceTexture(surface);
    if (!IsPlaceholderSurface(&surface))
        AllocateSurfaceStorage(surface);
    // The comparison mode is state of the texture, so it needs a GL texture behind the id. A
    // shadow map with two or more samples gets it only where multisample textures exist.
    const TextureGLES* record = FindTexture(surface.textureID);
    if (record != nullptr && record->texture != 0 && (surface.flags & kSurfaceShadowMap) != 0 &&
        (surface.samples < 2 || GetGLESCaps().hasMultisampleTextures))
    {
        // TexParameteri acts on the bound texture, so the binding has to come first.
        SetDeviceTexture(m_State, record->texture, surface.dim, 0, 4);
        const GLenum target = m_Layer.Translation().TextureTarget(surface.dim);
        m_Layer.gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // Sampling then returns the outcome of reference <= stored depth: a reference of 0.4
        // against a stored 0.5 passes, 0.6 does not.
        m_Layer.gl.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

// Chooses the storage by what stands behind textureID. Without a GL texture the surface lives in a
// renderbuffer; with one, the texture gets its levels from the storage provider or from the
// device, and a multisampled colour surface may get a renderbuffer beside it. formatRow, samples
// and the size must be final before the call.
void GfxDeviceGLES::AllocateSurfaceStorage(RenderSurfaceGLES& surface)
{
    SetDeviceTexture(m_State, 0, kTexDim2D, 0, 4);
    const TextureGLES* record = FindTexture(surface.textureID);
    if (record == nullptr || record->texture == 0)
    {
        // A renderbuffer that is already there is kept, so calling again does not replace it.
        if (surface.renderbuffer == 0)
            surface.renderbuffer = m_Layer.CreateRenderbuffer(surface.samples, surface.formatRow, surface.width,
                                                              surface.height);
        const GraphicsCapabilities& caps = GetGraphicsCaps();
        // Where depth and stencil cannot share one buffer, a depth-stencil row needs a second
        // renderbuffer for the stencil. It has the same size and samples, as attachments of one
        // framebuffer must agree on samples. DestroyRenderSurfacePlatform deletes it separately.
        if (caps.hasDepthCubeTextures && !GetGLESCaps().hasPackedDepthStencil &&
            IsDepthStencilRow(m_Layer.Translation().FormatRow(surface.formatRow)) && surface.stencilRenderbuffer == 0)
            surface.stencilRenderbuffer =
                m_Layer.CreateRenderbuffer(surface.samples, kRowStencil8, surface.width, surface.height);
        return;
    }
    // Stays false when the flag is unset, when no provider is installed or when the provider
    // declines; the device then allocates the levels itself.
    bool supplied = false;
    if ((surface.flags & kSurfaceProvidedStorage) != 0)
    {
        if (ITextureStorageProvider* provider = GetTextureStorageProvider(); provider != nullptr)
        {
            SetDeviceTexture(m_State, record->texture, surface.dim, 0, 4);
            supplied = provider->SupplySurfaceStorage(record->texture, surface);
        }
    }
    if (!supplied)
    {
        // Depth enters the count only for 3D textures, where it is halved from level to level
        // along with width and height.
        int32_t mipCount = 1;
        if ((surface.flags & kSurfaceHasMips) != 0)
            mipCount =
                CalculateMipMapCount(surface.width, surface.height, surface.dim == kTexDim3D ? surface.depth : 1);
        m_Layer.AllocateTextureStorage(record->texture, surface.dim, surface.formatRow, mipCount, surface.width,
                                       surface.height, surface.depth);
    }
    if (surface.dim == kTexDim2D)
    {
        SetDeviceTexture(m_State, record->texture, kTexDim2D, 0, 4);
        m_Layer.ApplyTextureSamplerSettings(kTexDim2D, 1, 1, 0, false, 2, 0.0f, 0);
    }
    // The texture holds one sample: a multisampled colour surface draws into a renderbuffer of its
    // samples, as its depth does, and is resolved into a texture to be read. With multisampled
    // render-to-texture the texture itself is attached with the samples instead.
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (surface.colorSurface != 0 && surface.samples > 1 && surface.dim == kTexDim2D && surface.renderbuffer == 0 &&
        caps.hasMSAA && !caps.hasMSAARenderToTexture)
        surface.renderbuffer =
            m_Layer.CreateRenderbuffer(surface.samples, surface.formatRow, surface.width, surface.height);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* base)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(base);
    // Comes before the early return below: the queue holds plain pointers and would otherwise keep
    // one to a destroyed surface even when there is no current context.
    m_MipQueue.erase(std::remove(m_MipQueue.begin(), m_MipQueue.end(), surface), m_MipQueue.end());
    // GL names can only be deleted with a context current, so without one nothing further is
    // touched.
    if (m_Contexts == nullptr || m_Contexts->GetCurrentFramebufferManager() == nullptr)
        return;
    // Framebuffer objects are not shared between GL contexts, so each other context has to drop
    // its own that use this surface.
    m_Contexts->QueueSurfacePurgeOnOtherContexts(surface);
    const bool external = (surface->flags & kSurfaceExternalStorage) != 0;
    // The platform layer deletes its own GL objects; the device forgets them.
    if (external && surface->textureID != 0)
        UnregisterNativeTexture(surface->textureID);
    // The last argument is false for external storage, which keeps the platform layer's objects
    // alive while the surface is taken out of the framebuffers.
    GetFramebufferManager().OnSurfaceDestroyed(surface, nullptr, 0, !external);
    if (!external && surface->stencilRenderbuffer != 0)
        m_Layer.DeleteRenderbuffer(surface->stencilRenderbuffer);
}

// --- Resolves ---

bool GfxDeviceGLES::NeedsResolve(const RenderSurfaceGLES& source, const RenderSurfaceGLES* destination) const
{
    // With multisampled render-to-texture the driver resolves into the attached texture by itself,
    // so there is nothing left to do here.
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasMSAA || caps.hasMSAARenderToTexture)
        return false;
    if (destination != nullptr && GetGLESCaps().hasFramebufferBlit)
    {
        // A copy between a float and a non-float format takes the resolve route even with one
        // sample. Read-backs pass no destination and so skip this test.
        const bool sourceFloat = IsFloatRow(m_Layer.Translation().FormatRow(source.formatRow));
        const bool destinationFloat = IsFloatRow(m_Layer.Translation().FormatRow(destination->formatRow));
        if (sourceFloat != destinationFloat)
            return true;
    }
    // For the back buffer GL is asked instead of the record. GL_SAMPLES describes the framebuffer
    // at the draw binding, so the target must be bound there, and it is 0 without multisampling.
    if (source.backBuffer != 0)
        return m_Layer.GetInteger(GL_SAMPLES) > 0;
    return source.samples > 1;
}

// Resolves from the framebuffer that is bound now; source serves only to find which of its
// attachments to read. It must therefore be one of the bound colours, or attachment 0 is read. The
// whole destination size is written, with no sub-region.
void GfxDeviceGLES::Resolve(RenderSurfaceGLES& destination, RenderSurfaceGLES& source)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (!caps.hasMSAA || caps.hasMSAARenderToTexture)
        return;
    FramebufferManagerGLES& manager = GetFramebufferManager();
    const RenderTargetSetGLES& bound = manager.GetBoundSet();
    int32_t attachment = 0;
    for (int32_t i = 0; i < bound.colorCount; ++i)
    {
        const RenderSurfaceGLES* color = bound.color[i];
        if (color == nullptr)
            continue;
        // A surface that draws into a renderbuffer is recognised by it, any other by its texture
        // id. A source found at color[2] gives attachment 2, read below as kind 3 + 2 = 5.
        if ((source.renderbuffer != 0 && color->renderbuffer == source.renderbuffer) ||
            (source.renderbuffer == 0 && color->textureID == source.textureID))
        {
            attachment = i;
            break;
        }
    }
    const GLuint current = manager.GetBoundFramebuffer();
    const GLuint target = manager.GetFramebufferForColor(&destination);
    // The Apple call takes no arguments: it resolves from the read binding into the draw binding.
    // Both are saved, set and put back around it.
    if (m_Level == 1 && source.samples > 1 && m_Layer.gl.ResolveMultisampleFramebufferAPPLE != nullptr)
    {
        const GLuint draw = m_Layer.GetBoundFramebuffer(0);
        const GLuint read = m_Layer.GetBoundFramebuffer(1);
        m_Layer.BindFramebuffer(1, current);
        m_Layer.BindFramebuffer(0, target);
        m_Layer.gl.ResolveMultisampleFramebufferAPPLE();
        m_Layer.BindFramebuffer(1, read);
        m_Layer.BindFramebuffer(0, draw);
    }
    else
    {
        m_Layer.ResolveFramebuffer(current, kReadColorAttachment0 + attachment, target, destination.width,
                                   destination.height, kBlitColor);
    }
    // Framebuffers were bound through the layer and not through the manager, so the manager must
    // not rely on its last binding.
    manager.MarkMustRebind();
}

// The default colour surface may have no row of its own, in which case it counts as RGBA8.
uint32_t GfxDeviceGLES::DefaultColorRow() const
{
    const RenderSurfaceGLES* color = GetFramebufferManager().GetDefaultColorSurface();
    return color->formatRow != 0 ? color->formatRow : kRowRGBA8;
}

// Makes a temporary one-sample texture of the source's size, resolves into it and leaves it at the
// read binding, so that a following ReadPixels or CopyTexSubImage2D reads resolved pixels. The
// caller must hand it to ReleaseResolveSurface and then restore the read binding itself.
RenderSurfaceGLES* GfxDeviceGLES::MakeResolveSurface(RenderSurfaceGLES& source, RenderSurfaceGLES& current)
{
    auto* surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(true));
    surface->width = source.width;
    surface->height = source.height;
    surface->depth = 1;
    // One sample also keeps AllocateSurfaceStorage from adding a multisampled renderbuffer to the
    // temporary.
    surface->samples = 1;
    surface->dim = kTexDim2D;
    surface->formatRow = current.backBuffer != 0 ? DefaultColorRow() : current.formatRow;
    surface->textureID = CreateTextureID();
    RegisterSurfaceTexture(*surface);
    AllocateSurfaceStorage(*surface);
    Resolve(*surface, source);
    m_Layer.BindFramebuffer(1, GetFramebufferManager().GetFramebufferForColor(surface));
    return surface;
}

// Accepts null, so callers need not test whether a resolve took place; the draw binding is
// restored either way. That happens before the surface is destroyed, so its framebuffer is no
// longer the draw target by then.
void GfxDeviceGLES::ReleaseResolveSurface(RenderSurfaceGLES* surface, GLuint drawFramebuffer)
{
    m_Layer.BindFramebuffer(0, drawFramebuffer);
    if (surface == nullptr)
        return;
    RenderSurfaceBase* record = surface;
    DestroyRenderSurface(record);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* sourceBase, RenderSurfaceBase* destinationBase)
{
    if (sourceBase == nullptr || destinationBase == nullptr || sourceBase->colorSurface == 0 ||
        destinationBase->colorSurface == 0)
    {
        MIREL_LOG_WARNING("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    auto* source = static_cast<RenderSurfaceGLES*>(sourceBase);
    auto* destination = static_cast<RenderSurfaceGLES*>(destinationBase);
    const TextureGLES* record = FindTexture(destination->textureID);
    // The source's samples live in its renderbuffer and the result goes into the destination's
    // texture; without either there is nothing to resolve.
    if (record == nullptr || source->renderbuffer == 0 || record->texture == 0)
    {
        MIREL_LOG_WARNING("RenderTexture: Resolving NULL buffers.");
        return;
    }
    FramebufferManagerGLES& manager = GetFramebufferManager();
    manager.ApplyPendingRenderTargets();
    // Unlike Resolve, this reads the source's own framebuffer, where it is the first attachment,
    // so the source need not be a bound target.
    m_Layer.ResolveFramebuffer(manager.GetFramebufferForColor(source), kReadColorAttachment0,
                               manager.GetFramebufferForColor(destination), destination->width, destination->height,
                               kBlitColor);
    manager.MarkMustRebind();
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* depthBase)
{
    // Depth is resolved only by a framebuffer blit; without that ability the call does nothing and
    // the depth texture keeps its content.
    if (depthBase == nullptr || !GetGLESCaps().hasFramebufferBlit)
        return;
    auto* depth = static_cast<RenderSurfaceGLES*>(depthBase);
    FramebufferManagerGLES& manager = GetFramebufferManager();
    manager.ApplyPendingRenderTargets();
    // The samples come from the depth of the bound framebuffer, and the surface passed in is the
    // destination. Its size sets the area.
    m_Layer.ResolveFramebuffer(manager.GetBoundFramebuffer(), kReadUnchanged, manager.GetFramebufferForDepth(depth),
                               depth->width, depth->height, kBlitDepth);
    manager.BindRenderTargets(FramebufferManagerGLES::kBoundTargets);
}

// --- Copies into textures ---

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* /*depth*/, int32_t x, int32_t y,
                                          int32_t width, int32_t height)
{
    if (color == nullptr || color->backBuffer != 0)
        return;
    // A change of targets may still be waiting. Without this the copy would read the targets set
    // before it.
    GetFramebufferManager().ApplyPendingRenderTargets();
    CopyIntoTexture(*static_cast<RenderSurfaceGLES*>(color), x, y, width, height);
}

// Copies a rectangle of the current target to the origin of the destination texture. A
// multisampled target is resolved first, straight into the destination if possible, otherwise into
// a temporary that then acts as the source. The pixels travel by CopyTexSubImage2D, by framebuffer
// blit, through memory, or by drawing the source texture with the blitter.
void GfxDeviceGLES::CopyIntoTexture(RenderSurfaceGLES& destination, int32_t x, int32_t y, int32_t width,
                                    int32_t height)
{
    FramebufferManagerGLES& manager = GetFramebufferManager();
    const GLuint savedDraw = m_Layer.GetBoundFramebuffer(0);
    const GLuint savedRead = m_Layer.GetBoundFramebuffer(1);
    const GLuint current = manager.GetBoundFramebuffer();
    m_Layer.BindFramebuffer(1, current);
    RenderSurfaceGLES* currentColor = manager.GetBoundSet().color[0];
    if (currentColor == nullptr)
        currentColor = manager.GetDefaultColorSurface();
    const GLTranslationGLES& tables = m_Layer.Translation();
    const TextureGLES* target = FindTexture(destination.textureID);
    if (target == nullptr || target->texture == 0)
    {
        // The draw binding has not been touched yet, so only the read binding is put back.
        m_Layer.BindFramebuffer(1, savedRead);
        return;
    }

    RenderSurfaceGLES* resolved = nullptr;
    if (NeedsResolve(*currentColor, &destination))
    {
        // Resolve writes the full destination from the origin, so it can stand in for the copy
        // only when the request is the entire target. For a 1920x1080 target, a 100x100 rectangle
        // goes through the temporary instead.
        const bool whole = x == 0 && y == 0 && width == currentColor->width && height == currentColor->height;
        const FormatClass from = Classify(tables.FormatRow(currentColor->formatRow));
        const FormatClass to = Classify(tables.FormatRow(destination.formatRow));
        if (whole && (currentColor->formatRow == destination.formatRow || Covers(from, to)))
        {
            Resolve(destination, *currentColor);
            m_Layer.BindFramebuffer(0, savedDraw);
            m_Layer.BindFramebuffer(1, savedRead);
            return;
        }
        resolved = MakeResolveSurface(*currentColor, *currentColor);
    }

    // Binds the destination texture, which is what CopyTexSubImage2D writes to.
    SetDeviceTexture(m_State, target->texture, kTexDim2D, 0, 4);
    RenderSurfaceGLES& source = resolved != nullptr ? *resolved : *currentColor;
    const GLFormatDescGLES& sourceRow = tables.FormatRow(source.formatRow != 0 ? source.formatRow : DefaultColorRow());
    const GLFormatDescGLES& destinationRow = tables.FormatRow(destination.formatRow);
    const TextureGLES* sourceTexture = FindTexture(source.textureID);
    const bool sourceHasTexture = sourceTexture != nullptr && sourceTexture->texture != 0 && source.backBuffer == 0;
    const bool sameIntegerness = IsIntegerRow(sourceRow) == IsIntegerRow(destinationRow);
    // The blitter samples through a sampler2D, which cannot read integer textures, and it needs a
    // texture to sample. Other sources take one of the framebuffer routes.
    if (!sourceHasTexture || IsIntegerRow(sourceRow))
    {
        // Equal rows can be copied directly. Different rows need the same integerness, and on ES
        // also no float on either side and a source with all the destination's channels: RGBA to
        // RGB is copied, RGB to RGBA moves on to the next route.
        bool copy = source.formatRow == destination.formatRow;
        if (!copy && sameIntegerness)
        {
            const FormatClass from = Classify(sourceRow);
            const FormatClass to = Classify(destinationRow);
            copy = GetGLESCaps().isDesktop ||
                   (!IsFloatRow(sourceRow) && !IsFloatRow(destinationRow) && Covers(from, to) &&
                    (from.colorChannels > 0 || from.alpha) && (to.colorChannels > 0 || to.alpha));
        }
        if (copy)
        {
            m_Layer.gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
        else if (GetGLESCaps().hasFramebufferBlit && sameIntegerness)
        {
            // The blit names its source framebuffer itself, so the temporary has to be chosen here
            // when there is one.
            const GLuint from = resolved != nullptr ? manager.GetFramebufferForColor(resolved) : current;
            m_Layer.BlitFramebuffer(from, kReadColorAttachment0, manager.GetFramebufferForColor(&destination), 0,
                                    {x, y, width, height}, {0, 0, width, height}, kBlitColor);
        }
        else if (destination.formatRow == kRowRGBA8)
        {
            // Last resort through memory, only for RGBA8 because that is the layout this read
            // produces. A 64x64 rectangle takes 64 * 64 * 4 = 16384 bytes; negative sizes count as
            // 0.
            std::vector<uint8_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
            m_Layer.gl.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            m_Layer.UploadTextureSubImage(target->texture, kTexDim2D, kRowRGBA8, 0, 0, 0, 0, width, height, 1,
                                          int32_t(pixels.size()), pixels.data());
        }
        else
        {
            MIREL_LOG_ERROR("Unsupported render texture format :%d", int32_t(destination.formatRow));
        }
    }
    else
    {
        const GLuint framebuffer = manager.GetFramebufferForColor(&destination);
        m_Layer.BindFramebuffer(0, framebuffer);
        m_Layer.BindFramebuffer(1, framebuffer);
        TextureBlitterGLES& blitter = m_Blitter;
        // Alpha is kept and no sRGB conversion is asked for. If the program cannot be built,
        // nothing is drawn, and the bindings are still restored below.
        if (blitter.InitBlitter(m_Layer, *this, true, false))
        {
            const RectInt from = {x, y, width, height};
            const RectInt to = {0, 0, width, height};
            blitter.BlitTextureRegion(m_Layer, *this, source.width, source.height, source.textureID, from, to);
            // The blitter binds its texture past the device's record of unit 0. Clearing that
            // record keeps a later SetDeviceTexture from taking the old entry as still bound.
            m_State.textureUnits[0] = DeviceStateGLES::TextureUnit();
        }
        manager.MarkMustRebind();
    }
    ReleaseResolveSurface(resolved, savedDraw);
    m_Layer.BindFramebuffer(1, savedRead);
}

// --- Read-backs ---

bool GfxDeviceGLES::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    // The buffer must hold width * height * 4 bytes. GL fills it from the bottom row up, as the
    // parameter name bottom suggests.
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    FramebufferManagerGLES& manager = GetFramebufferManager();
    manager.ApplyPendingRenderTargets();
    const GLuint savedDraw = m_Layer.GetBoundFramebuffer(0);
    const GLuint savedRead = m_Layer.GetBoundFramebuffer(1);
    // GL reports the samples of the draw binding, and the caller (the shell at present) may have
    // bound another framebuffer there: the target is bound for both before asking.
    m_Layer.BindFramebuffer(0, manager.GetBoundFramebuffer());
    m_Layer.BindFramebuffer(1, manager.GetBoundFramebuffer());
    RenderSurfaceGLES* current = manager.GetBoundSet().color[0];
    if (current == nullptr)
        current = manager.GetDefaultColorSurface();
    // GL refuses to read a multisampled framebuffer and leaves the pixels unwritten: such a
    // target is resolved first, as a read-back into an image does.
    RenderSurfaceGLES* resolved = NeedsResolve(*current, nullptr) ? MakeResolveSurface(*current, *current) : nullptr;
    m_Layer.gl.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    ReleaseResolveSurface(resolved, savedDraw);
    m_Layer.BindFramebuffer(1, savedRead);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                                  int32_t destX, int32_t destY)
{
    // This is the sole difference from ReadIntoImage, which reads whatever is bound and leaves
    // pending targets pending.
    GetFramebufferManager().ApplyPendingRenderTargets();
    return ReadIntoImage(image, left, bottom, width, height, destX, destY);
}

bool GfxDeviceGLES::ReadIntoImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destX, int32_t destY)
{
    FramebufferManagerGLES& manager = GetFramebufferManager();
    const GLuint savedDraw = m_Layer.GetBoundFramebuffer(0);
    const GLuint savedRead = m_Layer.GetBoundFramebuffer(1);
    m_Layer.BindFramebuffer(1, manager.GetBoundFramebuffer());
    RenderSurfaceGLES* current = manager.GetBoundSet().color[0];
    if (current == nullptr)
        current = manager.GetDefaultColorSurface();
    // Written into the record itself, so the default row stays there after this call, and a
    // temporary resolve surface takes over the same format.
    if (current->formatRow == 0)
        current->formatRow = kRowRGBA8;

    const int32_t format = image.GetFormat();
    // A result of 0 is rejected below together with the bounds. Those sums are made in 64 bits, so
    // a destX near the int32 limit plus width cannot wrap round and pass.
    const int32_t pixelBytes = ImagePixelBytes(format);
    // The region must lie inside the image; the caller's sizes are not trusted.
    if (pixelBytes == 0 || width <= 0 || height <= 0 || destX < 0 || destY < 0 ||
        int64_t(destX) + width > image.GetWidth() || int64_t(destY) + height > image.GetHeight() ||
        image.GetImageData() == nullptr)
    {
        m_Layer.BindFramebuffer(1, savedRead);
        return false;
    }
    RenderSurfaceGLES* resolved = NeedsResolve(*current, nullptr) ? MakeResolveSurface(*current, *current) : nullptr;

    const GLFormatDescGLES& row = m_Layer.Translation().TextureFormatDesc(format, false);
    // ARGB32 gets zeros, which no GL format or type equals; the imageType != 0 test then sends it
    // through the conversion.
    const GLenum imageFormat = format == kTexFormatARGB32 ? 0 : row.format;
    const GLenum imageType = format == kTexFormatARGB32 ? 0 : row.type;
    const bool halfOrFloat = format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat;
    // The half-float enum of the OES extension has another value than the core one, so the level
    // decides which is used.
    GLenum readType = halfOrFloat ? (m_Level == 1 ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT)) : GLenum(GL_UNSIGNED_BYTE);
    GLenum readFormat = GL_RGBA;
    if (GetGLESCaps().hasImplementationReadFormat)
    {
        // The pair the driver prefers depends on the framebuffer bound for reading, so it is asked
        // for after a resolve surface has taken that binding.
        readFormat = GLenum(m_Layer.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT));
        readType = GLenum(m_Layer.GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE));
    }
    bool formatMatches = true;
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        formatMatches = readFormat == imageFormat;
    // For a 4-byte format with 1024 bytes per row, destX 3 and destY 2 start at 1024 * 2 + 3 * 4 =
    // 2060.
    uint8_t* destination = image.GetImageData() + int64_t(image.GetRowBytes()) * destY + int64_t(destX) * pixelBytes;

    // Straight into the image only when GL writes exactly the image's layout.
    if (formatMatches && readType == imageType && imageType != 0 && width == image.GetWidth() &&
        image.GetRowBytes() == width * pixelBytes)
    {
        // Reached only with full-width rows and no padding between them, so consecutive rows from
        // GL land on consecutive rows of the image.
        m_Layer.gl.ReadPixels(x, y, width, height, readFormat, readType, destination);
    }
    else
    {
        // The temporary holds floats only when both the image and the read type are float or half;
        // otherwise 8 bits per channel are read. A 100x100 region takes 160000 bytes as float and
        // 40000 as RGBA32.
        const bool readFloat = halfOrFloat && (readType == GL_FLOAT || readType == GL_HALF_FLOAT ||
                                               readType == GL_HALF_FLOAT_OES);
        const int32_t tempFormat = readFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        const int32_t tempPixel = readFloat ? 16 : 4;
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(tempPixel));
        m_Layer.gl.ReadPixels(x, y, width, height, GL_RGBA, readFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels.data());
        ImageBuffer from(tempFormat, width, height, width * tempPixel, pixels.data());
        // Describes just the target region: it starts at the first destination pixel but steps by
        // the full image's row size, so pixels beside the region are not written.
        ImageBuffer to(format, width, height, image.GetRowBytes(), destination);
        to.CopyFrom(from, false, kImageCopyConvert);
    }
    ReleaseResolveSurface(resolved, savedDraw);
    m_Layer.BindFramebuffer(1, savedRead);
    return true;
}
