/*
 * Casts rays from screen points onto the plane of a rect transform, and mirrors or swaps layouts
 * through whole hierarchies. A hit test runs in stages: ScreenRay picks the camera's ray or the
 * camera-free one, ScreenToRectWorldPoint intersects it with the plane, and
 * ScreenPointToLocalPointInRectangle converts the hit to local space. The two layout functions
 * recurse through ForEachRectChild before changing their own rect. Every function declared in the
 * class calls EnsureStaticState first.
 */
#include "ScriptAPI/Canvas/RectTransformUtility.h"

#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

namespace MirelEngine
{
namespace
{
constexpr float kCameraFreeRayStart = -100.0f;

// A reference can be non-null while its native object is gone, so both conditions are tested.
bool IsLiveCamera(const Ref<Camera>& camera)
{
    return camera.Get() != nullptr && camera.Get()->EngineObjectHasNativeObject();
}

bool IsLiveRect(const Ref<RectTransform>& rect)
{
    return rect.Get() != nullptr && rect.Get()->EngineObjectHasNativeObject();
}

// Each live rect-transform child in index order; the child count is read again after each one.
template <class Visit>
void ForEachRectChild(RectTransform& rect, Visit visit)
{
    for (int32_t i = 0; i < rect.get_childCount(); ++i)
    {
        Ref<Transform> child = rect.GetChild(i);
        // The cast below relies on this check; a child that fails it is skipped.
        if (IsLiveExactRectTransform(child.Get()))
            visit(Ref<RectTransform>(static_cast<RectTransform*>(child.Get())));
    }
}
} // namespace

void RectTransformUtility::EnsureStaticState()
{
    if (s_StaticStateMade)
        return;
    // Set before the allocation, so a nested call returns at once.
    s_StaticStateMade = true;
    s_Corners = Vector3Array::New(4);
}

Ray RectTransformUtility::ScreenRay(Ref<Camera> camera, Vector2 screenPoint)
{
    EnsureStaticState();
    if (IsLiveCamera(camera))
        return camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    return RayCtor(Vector3{screenPoint.x, screenPoint.y, kCameraFreeRayStart}, Vector3{0.0f, 0.0f, 1.0f});
}

bool RectTransformUtility::ScreenToRectWorldPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera,
                                                  Vector3& worldPoint)
{
    EnsureStaticState();
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    const Ray ray = ScreenRay(camera, screenPoint);
    const Vector3 facing = rect->get_rotation() * Vector3{0.0f, 0.0f, -1.0f};
    const Vector3 normal = facing.Vector3Normalized();
    const float distance = -Vector3Dot(facing, rect->get_position());
    const float along = Vector3Dot(ray.RayGetDirection(), normal);
    // Guards the division below. The sign of along is not tested, so the plane can be hit from
    // either side.
    if (MathfApproximately(along, 0.0f))
        return false;
    // Without a camera, screen point (30, 40) and an unrotated rect at z = 5 give distance 5,
    // along -1 and t = (-100 - 5) / -1 = 105, so the hit is (30, 40, 5).
    const float t = (-Vector3Dot(ray.RayGetOrigin(), normal) - distance) / along;
    if (t <= 0.0f)
        return false;
    worldPoint = ray.RayGetOrigin() + ray.RayGetDirection() * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Camera> camera, Vector2& localPoint)
{
    EnsureStaticState();
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 world{};
    if (!ScreenToRectWorldPoint(rect, screenPoint, camera, world))
        return false;
    // The hit lies in the rect's own plane, so local z is zero but for rounding and can be
    // dropped.
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

Vector2 RectTransformUtility::WorldToScreen(Ref<Camera> camera, const Vector3& worldPoint)
{
    EnsureStaticState();
    if (!IsLiveCamera(camera))
        return Vector2{worldPoint.x, worldPoint.y};
    const Vector3 screen = camera->WorldToScreenPoint(worldPoint);
    return Vector2{screen.x, screen.y};
}

void RectTransformUtility::MirrorLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning,
                                              bool recursive)
{
    EnsureStaticState();
    if (!IsLiveRect(rect))
        return;
    // The caller's keepPositioning applies to this rect alone; the axis is the same for the whole
    // subtree.
    if (recursive)
        ForEachRectChild(*rect, [axis](Ref<RectTransform> child) { MirrorLayoutOnAxis(child, axis, false, true); });

    Vector2 pivot = rect->get_pivot();
    pivot.Vector2SetItem(axis, 1.0f - pivot.Vector2GetItem(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;

    Vector2 position = rect->get_anchoredPosition();
    position.Vector2SetItem(axis, -position.Vector2GetItem(axis));
    rect->set_anchoredPosition(position);

    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Kept because anchorMin is overwritten before anchorMax needs it. Anchors 0 and 0.3 become
    // 0.7 and 1, so the minimum stays below the maximum.
    const float oldMin = anchorMin.Vector2GetItem(axis);
    anchorMin.Vector2SetItem(axis, 1.0f - anchorMax.Vector2GetItem(axis));
    anchorMax.Vector2SetItem(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::SwapLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    EnsureStaticState();
    if (!IsLiveRect(rect))
        return;
    if (recursive)
        ForEachRectChild(*rect, [](Ref<RectTransform> child) { SwapLayoutAxes(child, false, true); });

    rect->set_pivot(SwapComponents(rect->get_pivot()));
    // The size is swapped even when positions are kept: (200, 50) becomes (50, 200).
    rect->set_sizeDelta(SwapComponents(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(SwapComponents(rect->get_anchoredPosition()));
    rect->set_anchorMin(SwapComponents(rect->get_anchorMin()));
    rect->set_anchorMax(SwapComponents(rect->get_anchorMax()));
}

} // namespace MirelEngine
