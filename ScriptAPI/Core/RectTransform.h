#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/StaticEvent.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

// MirelEngine.RectTransform: the transform of a UI element, a rectangle placed in its parent's by
// two anchors, a pivot, an anchored position and a size delta. The five stored values and the
// local rect are the native side's, read at the moment each is needed; the corners, the corner
// offsets, the placement against one edge of the parent and the sizing along one axis are worked
// out here from them. A null or destroyed receiver raises NullReferenceException from the native
// side. Main thread.
namespace MirelEngine
{

// An edge of the parent's rectangle.
enum class RectEdge : int32_t
{
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};
MIREL_ENUM(RectEdge, "MirelEngine", "RectEdge")
MIREL_ENUM_VALUES(RectEdge, {"Left", RectEdge::Left}, {"Right", RectEdge::Right}, {"Top", RectEdge::Top},
                  {"Bottom", RectEdge::Bottom})

enum class RectAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
MIREL_ENUM(RectAxis, "MirelEngine", "RectAxis")
MIREL_ENUM_VALUES(RectAxis, {"Horizontal", RectAxis::Horizontal}, {"Vertical", RectAxis::Vertical})

class RectTransform : public Transform
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RectTransform, Transform, "MirelEngine", "RectTransform")
    RectTransform() {}
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    // One rect transform in, nothing out: the type of the reapply notice.
    using ReapplyDrivenProperties = Mirel::ScriptRuntime::Delegate<void(Ref<RectTransform>)>;

    // --- Stored values ---

    Vector2 get_anchorMin() { return Get(s_GetAnchorMin); }
    void set_anchorMin(const Vector2& value) { Set(s_SetAnchorMin, value); }
    Vector2 get_anchorMax() { return Get(s_GetAnchorMax); }
    void set_anchorMax(const Vector2& value) { Set(s_SetAnchorMax, value); }
    Vector2 get_anchoredPosition() { return Get(s_GetAnchoredPosition); }
    void set_anchoredPosition(const Vector2& value) { Set(s_SetAnchoredPosition, value); }
    Vector2 get_sizeDelta() { return Get(s_GetSizeDelta); }
    void set_sizeDelta(const Vector2& value) { Set(s_SetSizeDelta, value); }
    Vector2 get_pivot() { return Get(s_GetPivot); }
    void set_pivot(const Vector2& value) { Set(s_SetPivot, value); }
    // The rectangle in the transform's own space.
    Rect get_rect()
    {
        Rect out{};
        s_GetRect(this, BindingOf<Mirel::ScriptRuntime::BindingRect>(out));
        return out;
    }
    MIREL_METHOD(get_anchorMin)
    MIREL_METHOD(set_anchorMin)
    MIREL_METHOD(get_anchorMax)
    MIREL_METHOD(set_anchorMax)
    MIREL_METHOD(get_anchoredPosition)
    MIREL_METHOD(set_anchoredPosition)
    MIREL_METHOD(get_sizeDelta)
    MIREL_METHOD(set_sizeDelta)
    MIREL_METHOD(get_pivot)
    MIREL_METHOD(set_pivot)
    MIREL_METHOD(get_rect)

    // --- Worked out here ---

    // The rect's corners in local space, clockwise from the lower left, into elements 0..3 (the
    // rest untouched). A null array or one shorter than four logs an error and writes nothing.
    void FillLocalCorners(Ref<Vector3Array> corners);
    // The same corners in world space.
    void FillWorldCorners(Ref<Vector3Array> corners);
    // The lower-left and upper-right corners relative to their anchors. Setting one moves that
    // corner alone: the size delta is written first, then the anchored position.
    Vector2 get_minCornerOffset();
    void set_minCornerOffset(const Vector2& value);
    Vector2 get_maxCornerOffset();
    void set_maxCornerOffset(const Vector2& value);
    // Anchors the rectangle to the parent's edge, size wide along that axis and inset from it.
    // Any edge value but Top and Bottom counts as horizontal.
    void PlaceAtParentEdge(RectEdge edge, float inset, float size);
    // The size along the axis becomes size whatever the anchors span of the parent.
    void SetAxisSize(RectAxis axis, float size);
    // The parent's rect size when the parent is a live rect transform, else (0, 0).
    Vector2 ParentRectSize();
    MIREL_METHOD(FillLocalCorners)
    MIREL_METHOD(FillWorldCorners)
    MIREL_METHOD(get_minCornerOffset)
    MIREL_METHOD(set_minCornerOffset)
    MIREL_METHOD(get_maxCornerOffset)
    MIREL_METHOD(set_maxCornerOffset)
    MIREL_METHOD(PlaceAtParentEdge)
    MIREL_METHOD(SetAxisSize)
    MIREL_METHOD(ParentRectSize)

    // --- The reapply notice ---

    MIREL_STATIC_FIELD_F(Ref<ReapplyDrivenProperties>, reapplyDrivenProperties, Mirel::ScriptRuntime::kFieldPrivate);
    static void add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler)
    {
        StaticEventAdd(reapplyDrivenProperties, handler);
    }
    static void remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> handler)
    {
        StaticEventRemove(reapplyDrivenProperties, handler);
    }
    // Called by the native layout with a rect transform whose driven values must be applied again:
    // the subscribers in the order they subscribed, nothing without any.
    static void SendReapplyDrivenProperties(Ref<RectTransform> driven)
    {
        StaticEventSend(reapplyDrivenProperties, driven);
    }
    MIREL_METHOD(add_reapplyDrivenProperties)
    MIREL_METHOD(remove_reapplyDrivenProperties)
    MIREL_METHOD(SendReapplyDrivenProperties)

private:
    using V2 = Mirel::ScriptRuntime::BindingVector2;
    using O = System::Object;
    template <class Site>
    Vector2 Get(Site& site)
    {
        Vector2 out{};
        site(this, BindingOf<V2>(out));
        return out;
    }
    template <class Site>
    void Set(Site& site, const Vector2& value)
    {
        const Vector2 in = value;
        site(this, BindingOf<V2>(in));
    }

public:
    MIREL_BOUND_MEMBER(s_GetRect, void(O*, Mirel::ScriptRuntime::BindingRect*),
                       "MirelEngine.RectTransform::INTERNAL_get_rect(MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetAnchorMin, void(O*, V2*), "MirelEngine.RectTransform::INTERNAL_get_anchorMin(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetAnchorMin, void(O*, const V2*),
                       "MirelEngine.RectTransform::INTERNAL_set_anchorMin(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetAnchorMax, void(O*, V2*), "MirelEngine.RectTransform::INTERNAL_get_anchorMax(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetAnchorMax, void(O*, const V2*),
                       "MirelEngine.RectTransform::INTERNAL_set_anchorMax(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetAnchoredPosition, void(O*, V2*),
                       "MirelEngine.RectTransform::INTERNAL_get_anchoredPosition(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetAnchoredPosition, void(O*, const V2*),
                       "MirelEngine.RectTransform::INTERNAL_set_anchoredPosition(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetSizeDelta, void(O*, V2*), "MirelEngine.RectTransform::INTERNAL_get_sizeDelta(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetSizeDelta, void(O*, const V2*),
                       "MirelEngine.RectTransform::INTERNAL_set_sizeDelta(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetPivot, void(O*, V2*), "MirelEngine.RectTransform::INTERNAL_get_pivot(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetPivot, void(O*, const V2*), "MirelEngine.RectTransform::INTERNAL_set_pivot(MirelEngine.Vector2&)");
};

// Exactly the class MirelEngine.RectTransform, not a class derived from it, and live.
bool IsLiveExactRectTransform(const System::Object* object);

} // namespace MirelEngine
