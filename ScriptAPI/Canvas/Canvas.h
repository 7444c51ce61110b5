#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/StaticEvent.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"

// MirelEngine.Canvas: the script side of the engine's canvas, the root of a UI tree: how it is
// placed (render mode, camera), scaled and sorted, and the one notice its renderers' owners get
// before the canvases render each frame. Every member but the notice is one internal call; a null
// or destroyed canvas raises NullReferenceException from the native side. Main thread.
namespace MirelEngine
{

// How a canvas is placed: over the screen, in front of its camera, or in the world.
enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};
MIREL_ENUM(RenderMode, "MirelEngine", "RenderMode")
MIREL_ENUM_VALUES(RenderMode, {"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                  {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera}, {"WorldSpace", RenderMode::WorldSpace})

class Canvas : public Behaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Canvas, Behaviour, "MirelEngine", "Canvas")
    Canvas() {}
    // No arguments, no result: the type of the will-render notice.
    using WillRenderCanvases = Mirel::ScriptRuntime::Delegate<void()>;

    RenderMode get_renderMode() { return RenderMode(s_GetRenderMode(this)); }
    // True when no canvas is above this one.
    bool get_isRootCanvas() { return s_GetIsRootCanvas(this) != 0; }
    // The camera the canvas renders for, or null.
    Ref<Camera> get_worldCamera() { return Ref<Camera>::FromObject(s_GetWorldCamera(this)); }
    float get_scaleFactor() { return s_GetScaleFactor(this); }
    void set_scaleFactor(float value) { s_SetScaleFactor(this, value); }
    float get_referencePixelsPerUnit() { return s_GetReferencePixelsPerUnit(this); }
    void set_referencePixelsPerUnit(float value) { s_SetReferencePixelsPerUnit(this, value); }
    bool get_pixelPerfect() { return s_GetPixelPerfect(this) != 0; }
    // The place among the root canvases in drawing order.
    int32_t get_renderOrder() { return s_GetRenderOrder(this); }
    bool get_overrideSorting() { return s_GetOverrideSorting(this) != 0; }
    void set_overrideSorting(bool value) { s_SetOverrideSorting(this, value ? 1 : 0); }
    int32_t get_sortingOrder() { return s_GetSortingOrder(this); }
    void set_sortingOrder(int32_t value) { s_SetSortingOrder(this, value); }
    int32_t get_sortingLayerID() { return s_GetSortingLayerID(this); }
    void set_sortingLayerID(int32_t value) { s_SetSortingLayerID(this, value); }
    // The topmost canvas above this one (the canvas itself for a root).
    Ref<Canvas> get_rootCanvas() { return Ref<Canvas>::FromObject(s_GetRootCanvas(this)); }
    // The built-in material canvas elements draw with when they name none.
    static Ref<Material> GetDefaultCanvasMaterial() { return Ref<Material>::FromObject(s_GetDefaultCanvasMaterial()); }
    MIREL_METHOD(get_renderMode)
    MIREL_METHOD(get_isRootCanvas)
    MIREL_METHOD(get_worldCamera)
    MIREL_METHOD(get_scaleFactor)
    MIREL_METHOD(set_scaleFactor)
    MIREL_METHOD(get_referencePixelsPerUnit)
    MIREL_METHOD(set_referencePixelsPerUnit)
    MIREL_METHOD(get_pixelPerfect)
    MIREL_METHOD(get_renderOrder)
    MIREL_METHOD(get_overrideSorting)
    MIREL_METHOD(set_overrideSorting)
    MIREL_METHOD(get_sortingOrder)
    MIREL_METHOD(set_sortingOrder)
    MIREL_METHOD(get_sortingLayerID)
    MIREL_METHOD(set_sortingLayerID)
    MIREL_METHOD(get_rootCanvas)
    MIREL_METHOD(GetDefaultCanvasMaterial)

    // --- The will-render notice ---

    MIREL_STATIC_FIELD_F(Ref<WillRenderCanvases>, willRenderCanvases, Mirel::ScriptRuntime::kFieldPrivate);
    static void add_willRenderCanvases(Ref<WillRenderCanvases> handler) { StaticEventAdd(willRenderCanvases, handler); }
    static void remove_willRenderCanvases(Ref<WillRenderCanvases> handler)
    {
        StaticEventRemove(willRenderCanvases, handler);
    }
    // Called by the canvas manager at the start of each canvas update: the subscribers in the order
    // they subscribed, nothing without any. An exception ends the notice and goes to the caller.
    static void SendWillRenderCanvases() { StaticEventSend(willRenderCanvases); }
    // The same notice, now.
    static void UpdateCanvasesNow() { SendWillRenderCanvases(); }
    MIREL_METHOD(add_willRenderCanvases)
    MIREL_METHOD(remove_willRenderCanvases)
    MIREL_METHOD(SendWillRenderCanvases)
    MIREL_METHOD(UpdateCanvasesNow)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetRenderMode, int32_t(O*), "MirelEngine.Canvas::get_renderMode()");
    MIREL_BOUND_MEMBER(s_GetIsRootCanvas, int32_t(O*), "MirelEngine.Canvas::get_isRootCanvas()");
    MIREL_BOUND_MEMBER(s_GetWorldCamera, O*(O*), "MirelEngine.Canvas::get_worldCamera()");
    MIREL_BOUND_MEMBER(s_GetScaleFactor, float(O*), "MirelEngine.Canvas::get_scaleFactor()");
    MIREL_BOUND_MEMBER(s_SetScaleFactor, void(O*, float), "MirelEngine.Canvas::set_scaleFactor(System.Single)");
    MIREL_BOUND_MEMBER(s_GetReferencePixelsPerUnit, float(O*), "MirelEngine.Canvas::get_referencePixelsPerUnit()");
    MIREL_BOUND_MEMBER(s_SetReferencePixelsPerUnit, void(O*, float),
                       "MirelEngine.Canvas::set_referencePixelsPerUnit(System.Single)");
    MIREL_BOUND_MEMBER(s_GetPixelPerfect, int32_t(O*), "MirelEngine.Canvas::get_pixelPerfect()");
    MIREL_BOUND_MEMBER(s_GetRenderOrder, int32_t(O*), "MirelEngine.Canvas::get_renderOrder()");
    MIREL_BOUND_MEMBER(s_GetOverrideSorting, int32_t(O*), "MirelEngine.Canvas::get_overrideSorting()");
    MIREL_BOUND_MEMBER(s_SetOverrideSorting, void(O*, int32_t),
                       "MirelEngine.Canvas::set_overrideSorting(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetSortingOrder, int32_t(O*), "MirelEngine.Canvas::get_sortingOrder()");
    MIREL_BOUND_MEMBER(s_SetSortingOrder, void(O*, int32_t), "MirelEngine.Canvas::set_sortingOrder(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetSortingLayerID, int32_t(O*), "MirelEngine.Canvas::get_sortingLayerID()");
    MIREL_BOUND_MEMBER(s_SetSortingLayerID, void(O*, int32_t), "MirelEngine.Canvas::set_sortingLayerID(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetRootCanvas, O*(O*), "MirelEngine.Canvas::get_rootCanvas()");
    MIREL_BOUND_MEMBER(s_GetDefaultCanvasMaterial, O*(), "MirelEngine.Canvas::GetDefaultCanvasMaterial()");
};

} // namespace MirelEngine
