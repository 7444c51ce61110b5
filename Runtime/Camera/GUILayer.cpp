/*
 * Draws the registered GUI elements over a camera's image and finds the one under a screen
 * position. Both jobs share one registry, which exists between InitializeClass and CleanupClass,
 * and both do nothing without it or without a camera on the same game object. Drawing applies the
 * queued changes first while hit testing does not, so a hit test sees the elements as they stood
 * at the last apply.
 */
#include "Runtime/Camera/GUILayer.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
GUIElementRegistry* s_Registry = nullptr;

// Layer 2 is drawn but never hit.
constexpr uint32_t kUnhitLayerMask = 1u << 2;
} // namespace

GUIElementRegistry* GetGUIElementRegistry()
{
    return s_Registry;
}

void GUILayer::InitializeClass()
{
    // A repeated call keeps the existing registry together with its ids and queue.
    if (s_Registry == nullptr)
        s_Registry = MIREL_NEW(GUIElementRegistry, kMemRenderer);
}

void GUILayer::CleanupClass()
{
    if (s_Registry != nullptr)
        MIREL_DELETE(s_Registry, kMemRenderer);
    // Cleared so that elements leaving after the clean-up get null from GetGUIElementRegistry and
    // queue nothing.
    s_Registry = nullptr;
}

void GUILayer::RenderGUILayer()
{
    if (s_Registry == nullptr)
        return;
    // Comes before the early returns, so the queue is emptied even when this layer has no camera
    // or nothing to draw.
    s_Registry->ApplyPendingChanges();
    if (s_Registry->GetElements().empty())
        return;
    const Camera* camera = GetGameObject().QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    const std::vector<GUIElement*> elements = s_Registry->GetSortedElements();
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetCameraRect();
    GfxDevice& device = GetGfxDevice();
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    // Later elements (larger z) cover earlier ones.
    for (GUIElement* element : elements)
    {
        if ((mask & (1u << (element->GetGameObject().GetLayer() & 31u))) != 0)
            element->RenderGUIElement(cameraRect);
    }
    device.SetSRGBWrite(srgb);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    const Camera* camera = GetGameObject().QueryComponent<Camera>();
    if (camera == nullptr || s_Registry == nullptr)
        return nullptr;
    // The near plane only supplies a depth for the conversion; just x and y of the result are
    // used.
    const Vector3f viewport =
        camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNearClipPlane()));
    // The range test is negated as a whole so that a NaN coordinate, which fails every comparison,
    // is rejected too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return nullptr;
    const Vector2f point(viewport.x * float(screen->GetWidth()), viewport.y * float(screen->GetHeight()));
    // Clearing bit 2 turns a culling mask of binary 111 into 011, so layer 2 fails the registry's
    // mask test.
    return s_Registry->HitTest(point, camera->GetCameraRect(), camera->GetCullingMask() & ~kUnhitLayerMask);
}

template <class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(GUILayer)
