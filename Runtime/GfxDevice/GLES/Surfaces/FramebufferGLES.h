#pragma once

// Render-target sets and the keys of the per-context framebuffer cache: one framebuffer object
// per distinct combination of attachments, never one per render texture.
#include "Runtime/GfxDevice/GLES/Surfaces/RenderSurfaceGLES.h"

#include <cstdint>

// Set in RenderSurfaceBase::flags for a surface with no storage (nothing is attached for it).
constexpr int32_t kSurfacePlaceholder = 0x40;
// Both set: mipmaps are generated once rendering to the surface ends.
constexpr int32_t kSurfaceAutoMipmapFlags = 0x02 | 0x80;

constexpr uint8_t kLoadActionKeep = 0;
constexpr uint8_t kLoadActionDontCare = 2;
constexpr uint8_t kStoreActionDiscard = 1;

// The texture id map's record of a GL texture: the texture's GL name comes first.
struct TextureRecordGLES
{
    uint32_t texture;
};

// The GL texture of an engine texture id; 0 when the map has none.
uint32_t FindGLTexture(TextureId id);

inline bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return (surface->flags & kSurfacePlaceholder) != 0;
}

struct RenderTargetSetGLES
{
    static constexpr int kMaxColors = 8;
    RenderSurfaceGLES* color[kMaxColors] = {};
    RenderSurfaceGLES* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    // Load actions of the set, as on the surfaces.
    uint8_t colorLoadAction = 0;
    uint8_t depthLoadAction = 0;
};

struct FramebufferKeyGLES
{
    uint32_t colorCount = 0;
    uint32_t colorTexture[RenderTargetSetGLES::kMaxColors] = {};
    uint32_t colorRenderbuffer[RenderTargetSetGLES::kMaxColors] = {};
    uint8_t hasDepth = 0;
    uint32_t depthTexture = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = 0;

    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const;
    // Any attachment is this texture id or renderbuffer (0 never matches).
    bool References(uint32_t textureID, uint32_t renderbuffer) const;
};

// A lone placeholder colour counts as no colour; an absent or placeholder depth as no depth.
FramebufferKeyGLES MakeFramebufferKey(const RenderTargetSetGLES& set);
