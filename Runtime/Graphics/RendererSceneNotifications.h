#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The hooks that tell the renderer scene when render surfaces and render textures go.

class Texture;

// Told before a render texture destroys a surface and when a render texture is cleaned up, so
// that the renderer scene drops the references it keeps. The scene installs the hooks; nothing
// listens while none are installed. Main thread.
struct RendererSceneNotifications
{
    void (*surfaceGoesAway)(RenderSurfaceBase* surface, Texture* texture) = nullptr;
    void (*textureGoesAway)(Texture* texture) = nullptr;
};

// Null removes them; the record must outlive its installation.
void SetRendererSceneNotifications(const RendererSceneNotifications* notifications);
void NotifyRenderSurfaceGoesAway(RenderSurfaceBase* surface, Texture* texture);
void NotifyRenderTextureGoesAway(Texture* texture);
