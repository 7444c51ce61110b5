#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// MirelEngine.RectTransformUtility: the screen-space arithmetic of UI hit testing (the ray through
// a screen point, where it meets a rect transform's plane and where that lies in the rectangle)
// and the mirroring and swapping of layouts. A null or destroyed camera is not an error: the ray
// then starts 100 units before the screen point and runs along +z. Main thread.
namespace MirelEngine
{

class RectTransformUtility final : public System::Object
{
    MIREL_CLASS(RectTransformUtility, System::Object, "MirelEngine", "RectTransformUtility")
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;

    // Four corners of scratch for corner queries, made once before the class is first used.
    MIREL_STATIC_FIELD_F(Ref<Vector3Array>, s_Corners, Mirel::ScriptRuntime::kFieldPrivate);

    // Whether the screen point lies on the rectangle: through the camera's ray, or without a live
    // camera in the plane of the world corners (a point on an edge counts). False for a null rect.
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera)
    {
        EnsureStaticState();
        const Vector2 in = screenPoint;
        return s_RectangleContainsScreenPoint(rect.Get(), BindingOf<V2>(in), camera.Get()) != 0;
    }
    // The element-space point moved to the nearest pixel of the canvas; unchanged without an
    // element or canvas, for a world-space canvas or a zero scale factor.
    static Vector2 PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
    {
        EnsureStaticState();
        const Vector2 in = point;
        Vector2 out{};
        s_PixelAdjustPoint(BindingOf<V2>(in), elementTransform.Get(), canvas.Get(), BindingOf<V2>(out));
        return out;
    }
    // The rect transform's rectangle with its edges on the canvas's pixels; (0, 0, 0, 0) for a
    // null rect, the rectangle unchanged when there is nothing to snap to.
    static Rect PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
    {
        EnsureStaticState();
        Rect out{};
        s_PixelAdjustRect(rectTransform.Get(), canvas.Get(), BindingOf<Mirel::ScriptRuntime::BindingRect>(out));
        return out;
    }
    MIREL_METHOD(RectangleContainsScreenPoint)
    MIREL_METHOD(PixelAdjustPoint)
    MIREL_METHOD(PixelAdjustRect)

    // Where the screen point's ray meets the plane of the rect transform (through its position,
    // facing its -z); false and (0, 0, 0) when the ray runs along the plane or meets it behind the
    // ray's start. A null rect raises NullReferenceException.
    static bool ScreenToRectWorldPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                       Vector3& worldPoint);
    // That point in the rect transform's local space (its x and y); false and (0, 0) without one.
    static bool ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                                   Vector2& localPoint);
    static Ray ScreenRay(Ref<Camera> camera, Vector2 screenPoint);
    // The world point's screen x and y through a live camera, else the point's own x and y.
    static Vector2 WorldToScreen(Ref<Camera> camera, const Vector3& worldPoint);
    // Flips the pivot along the axis (0 x, 1 y) and, unless keepPositioning, the anchored position
    // and the anchors too; recursive mirrors the rect-transform children first, always with their
    // positions. A null or destroyed rect changes nothing.
    static void MirrorLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    // Swaps x and y of the pivot and size delta and, unless keepPositioning, of the anchored
    // position and the anchors; recursive swaps the rect-transform children first, with their
    // positions. A null or destroyed rect changes nothing.
    static void SwapLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive);
    static Vector2 SwapComponents(Vector2 v) { return Vector2{v.y, v.x}; }
    MIREL_METHOD(ScreenToRectWorldPoint)
    MIREL_METHOD(ScreenPointToLocalPointInRectangle)
    MIREL_METHOD(ScreenRay)
    MIREL_METHOD(WorldToScreen)
    MIREL_METHOD(MirrorLayoutOnAxis)
    MIREL_METHOD(SwapLayoutAxes)
    MIREL_METHOD(SwapComponents)

private:
    using V2 = Mirel::ScriptRuntime::BindingVector2;
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_RectangleContainsScreenPoint, int32_t(O*, const V2*, O*),
                       "MirelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint("
                       "MirelEngine.RectTransform,MirelEngine.Vector2&,MirelEngine.Camera)");
    MIREL_BOUND_MEMBER(s_PixelAdjustPoint, void(const V2*, O*, O*, V2*),
                       "MirelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(MirelEngine.Vector2&,"
                       "MirelEngine.Transform,MirelEngine.Canvas,MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_PixelAdjustRect, void(O*, O*, Mirel::ScriptRuntime::BindingRect*),
                       "MirelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(MirelEngine.RectTransform,"
                       "MirelEngine.Canvas,MirelEngine.Rect&)");

private:
    // The static constructor, run once before the first use of the class.
    static void EnsureStaticState();
    static inline bool s_StaticStateMade = false;
};

} // namespace MirelEngine
