#include "Runtime/Graphics/RendererSceneNotifications.h"

namespace
{
const RendererSceneNotifications* s_Notifications = nullptr;
} // namespace

void SetRendererSceneNotifications(const RendererSceneNotifications* notifications)
{
    s_Notifications = notifications;
}

void NotifyRenderSurfaceGoesAway(RenderSurfaceBase* surface, Texture* texture)
{
    if (s_Notifications != nullptr && s_Notifications->surfaceGoesAway != nullptr)
        s_Notifications->surfaceGoesAway(surface, texture);
}

void NotifyRenderTextureGoesAway(Texture* texture)
{
    if (s_Notifications != nullptr && s_Notifications->textureGoesAway != nullptr)
        s_Notifications->textureGoesAway(texture);
}
