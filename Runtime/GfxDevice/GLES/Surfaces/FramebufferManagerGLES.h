#pragma once

// FramebufferManagerGLES: one per GL context. It keeps the context's framebuffer cache (one
// framebuffer object per attachment set), the default framebuffer, and the render targets last
// asked for and actually bound, and binds lazily: a request only records the targets, and the
// next draw or clear binds the framebuffer, applies viewport and scissor and carries out the load
// actions (an invalidation on Adreno, a clear on tile GPUs). A render-target switch thus costs at
// most one bind, one viewport and one scissor call.
//
//   manager.SelectRenderTargets(0, true);   // frame start: default targets, contents not needed
//   manager.RequestViewport(rect);          // recorded, no GL call yet
//   manager.ApplyPendingRenderTargets();    // before the draw: bind, viewport, scissor, clear
//
// Context thread only; other contexts are reached through their purge lists.
#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferGLES.h"

#include <cstdint>
#include <map>
#include <vector>

class GLCallLayerGLES;

// What the manager asks of the device that owns it; any entry may be null.
struct FramebufferDeviceHooksGLES
{
    void* device = nullptr;
    // The device's clear of the bound framebuffer (flags as GfxClearFlags).
    void (*clear)(void* device, uint32_t flags, const float color[4], float depth, int32_t stencil) = nullptr;
    // Mipmaps of render textures queued earlier are generated now.
    void (*generateQueuedMipmaps)(void* device) = nullptr;
    // The surface is generated mipmaps for once rendering to it ends.
    void (*queueMipmaps)(void* device, RenderSurfaceGLES* surface) = nullptr;
    // The surface is going: the device drops it from its mipmap queue.
    void (*forgetSurface)(void* device, RenderSurfaceGLES* surface) = nullptr;
    // Deletes the texture behind a texture id.
    void (*deleteTexture)(void* device, TextureId id) = nullptr;
};

class FramebufferManagerGLES
{
public:
    struct Rect
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect& other) const
        {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
    };
    enum Which : int32_t
    {
        kDefaultTargets = 0,
        kRequestedTargets = 1,
        kBoundTargets = 2,
    };

    FramebufferManagerGLES(void* context, GLCallLayerGLES& layer);
    // Forgets the cache's framebuffers without deleting them (the context may be gone).
    ~FramebufferManagerGLES();
    FramebufferManagerGLES(const FramebufferManagerGLES&) = delete;
    FramebufferManagerGLES& operator=(const FramebufferManagerGLES&) = delete;

    void SetDeviceHooks(const FramebufferDeviceHooksGLES& hooks) { m_Hooks = hooks; }

    // --- The framebuffer cache ---
    uint32_t GetOrCreateFramebuffer(const RenderTargetSetGLES& set);
    uint32_t GetFramebufferForColor(RenderSurfaceGLES* color);
    uint32_t GetFramebufferForDepth(RenderSurfaceGLES* depth);
    // An externally made framebuffer for the set's attachments; replaces an existing entry. One
    // marked owned by its maker is forgotten by a purge, never detached or deleted.
    void RegisterFramebuffer(const RenderTargetSetGLES& set, uint32_t framebuffer, bool ownedByMaker = false);
    size_t GetCachedFramebufferCount() const { return m_Cache.size(); }
    // Drops the cache's entries without deleting their framebuffers (their context is going).
    void ForgetCache()
    {
        m_Cache.clear();
        m_MakerOwned.clear();
        m_Incomplete.clear();
    }
    // A framebuffer this cache made incomplete (reported when it was made); draws and clears skip it.
    bool IsIncomplete(uint32_t framebuffer) const;
    bool CanDrawIntoBound() const { return !IsIncomplete(m_BoundFramebuffer); }

    // --- Default framebuffer ---
    // -1 makes a framebuffer for the default surfaces.
    void SetupDefaultFramebuffer(uint32_t framebuffer, RenderSurfaceGLES** color, RenderSurfaceGLES** depth);
    void SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, uint32_t framebuffer);
    void SetDefaultSurfacesAndCreate(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth);
    uint32_t GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    RenderSurfaceGLES* GetDefaultColorSurface() { return &m_DefaultColor; }
    RenderSurfaceGLES* GetDefaultDepthSurface() { return &m_DefaultDepth; }

    // --- Switching ---
    void SelectRenderTargets(int32_t which, bool contentsNotNeeded);
    void RequestRenderTargets(const RenderTargetSetGLES& set);
    void BindRenderTargets(int32_t which);
    void RequestViewport(const Rect& rect);
    void RequestScissor(const Rect& rect);
    void ApplyPendingRenderTargets();
    void ClearRenderTargets(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void InvalidateAttachments(uint32_t colorMask, bool depth);
    void DiscardDefaultDepthStencil();
    void MarkSurfaceContentsDiscarded(RenderSurfaceGLES* surface);
    void MarkMustRebind();
    void RecreateDefaultFramebuffer(RenderSurfaceGLES** color, RenderSurfaceGLES** depth);

    const RenderTargetSetGLES& GetRequestedSet() const { return m_Requested; }
    const RenderTargetSetGLES& GetBoundSet() const { return m_Bound; }
    bool IsPending() const { return m_Pending; }
    uint32_t GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    const Rect& GetRequestedViewport() const { return m_RequestedViewport; }

    // --- Surface loss ---
    // `others` are the framebuffer managers of the other contexts. Without `deleteStorage` the
    // surface's texture or renderbuffer is left alone (the platform layer made it and deletes it).
    void OnSurfaceDestroyed(RenderSurfaceGLES* surface, FramebufferManagerGLES* const* others, size_t otherCount,
                            bool deleteStorage = true);
    // On a context that is not current: drop the surface from the sets and purge its framebuffers
    // when this context is next current.
    void QueueSurfacePurge(RenderSurfaceGLES* surface);
    void ProcessDeferredPurges();
    void RestoreAfterSurfaceLoss();
    // Never set by this backend.
    int32_t GetCacheQuery() const { return m_CacheQuery; }

    void* GetOwnerContext() const { return m_Context; }

private:
    using Cache = std::map<FramebufferKeyGLES, uint32_t>;

    void ResetDefaultSet();
    const RenderTargetSetGLES& SetOf(int32_t which) const;
    void ApplyViewport();
    void ApplyScissor();
    void FollowNewDefault();
    // Detaches and deletes every cached framebuffer referencing the texture id or renderbuffer;
    // true when the bound one was among them.
    bool PurgeFramebuffers(uint32_t textureID, uint32_t renderbuffer, uint32_t stencilRenderbuffer);
    void DeviceClear(uint32_t flags, const float color[4], float depth, int32_t stencil);
    void ForgetIncomplete(uint32_t framebuffer);

    Cache m_Cache;
    // Framebuffers in the cache that their maker deletes.
    std::vector<uint32_t> m_MakerOwned;
    // Framebuffers in the cache found incomplete when made.
    std::vector<uint32_t> m_Incomplete;
    RenderTargetSetGLES m_Default;
    RenderTargetSetGLES m_Bound;
    RenderTargetSetGLES m_Requested;
    RenderSurfaceGLES m_DefaultColor = {};
    RenderSurfaceGLES m_DefaultDepth = {};
    uint32_t m_DefaultFramebuffer = 0;
    uint32_t m_RequestedFramebuffer = 0;
    uint32_t m_BoundFramebuffer = 0;
    Rect m_Viewport;
    Rect m_Scissor;
    Rect m_RequestedViewport;
    Rect m_RequestedScissor;
    bool m_Pending = true;
    bool m_BoundValid = true;
    bool m_RequestedValid = true;
    std::vector<uint32_t> m_PurgeTextures;
    std::vector<uint32_t> m_PurgeRenderbuffers;
    int32_t m_CacheQuery = 0;
    void* m_Context;
    GLCallLayerGLES* m_Layer;
    FramebufferDeviceHooksGLES m_Hooks;
};
