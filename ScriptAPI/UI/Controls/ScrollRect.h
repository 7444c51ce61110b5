/*
 * Declares the scroll component, its two option types and its change event, with the plain
 * accessors written inline. Both scrollbar listeners and the two per-axis position setters end in
 * SetNormalizedPositionOnAxis, where axis 0 is horizontal and axis 1 is vertical. Settings are
 * marked SerializeField, while working state is marked as not serialized and starts from the
 * defaults written here. The velocity is shared state: script can write it at any time, and
 * StopInertia zeroes it. Canvas and layout passes do their work through Rebuild and the two
 * ApplyLayout calls; the size queries return constants.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/DrivenRectTracker.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/Controls/Scrollbar.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.UI.ScrollRect ("UI/Scroll Rect"): moves a content rect inside a view rect by drags,
// the wheel and two optional scrollbars. Movement is free, elastic (pulled past the edges with
// rubber banding and sprung back) or clamped, and keeps going after a drag with decaying inertia;
// spring-back and inertia run on unscaled time in LateUpdate. Every change of the visible part is
// reported once a frame as a normalized position. In the layout system it shrinks its view for
// scrollbars that show only when needed and places those scrollbars. Main thread only.
namespace MirelEngine::UI
{

// Zero is Free, but the field of this type starts as Elastic, so a zeroed value is not the default
// behaviour. The numbers are fixed here and the names are listed again in MIREL_ENUM_VALUES; a new
// mode needs an entry in both places.
enum class ScrollMovement : int32_t
{
    Free = 0,
    Elastic = 1,
    Clamped = 2,
};
MIREL_ENUM(ScrollMovement, "MirelEngine.UI", "ScrollMovement")
MIREL_ENUM_VALUES(ScrollMovement, {"Free", ScrollMovement::Free}, {"Elastic", ScrollMovement::Elastic},
                  {"Clamped", ScrollMovement::Clamped})

enum class ScrollbarVisibility : int32_t
{
    // The default of both bars, so hiding is chosen for each bar separately.
    AlwaysShown = 0,
    HideWhenUnneeded = 1,
    HideAndResizeViewport = 2,
};
MIREL_ENUM(ScrollbarVisibility, "MirelEngine.UI", "ScrollbarVisibility")
MIREL_ENUM_VALUES(ScrollbarVisibility, {"AlwaysShown", ScrollbarVisibility::AlwaysShown},
                  {"HideWhenUnneeded", ScrollbarVisibility::HideWhenUnneeded},
                  {"HideAndResizeViewport", ScrollbarVisibility::HideAndResizeViewport})

class ScrollRectValueEvent final : public SerializedEventT<Vector2>
{
    // A named, concrete form of the Vector2 event, which gives the field below a serializable type
    // of its own. The vector carries the horizontal position in x and the vertical one in y.
    MIREL_CLASS(ScrollRectValueEvent, SerializedEventT<Vector2>, "MirelEngine.UI", "ScrollRectValueEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

// Each interface among the bases is repeated in a MIREL_IMPLEMENTS line below, and a new one has
// to be added to both lists. The class is a layout input as well as a child layout driver: as an
// input it gives no size, as a driver it arranges the view and the bars.
class ScrollRect : public UIBehaviour,
                   public EventSystems::IPotentialDragHandler,
                   public EventSystems::IBeginDragHandler,
                   public EventSystems::IDragHandler,
                   public EventSystems::IEndDragHandler,
                   public EventSystems::IScrollHandler,
                   public ICanvasElement,
                   public ILayoutInput,
                   public IChildLayoutDriver
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScrollRect, UIBehaviour, "MirelEngine.UI", "ScrollRect")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Scroll Rect", 37>)
    MIREL_IMPLEMENTS(EventSystems::IPotentialDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IBeginDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IEndDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IScrollHandler)
    MIREL_IMPLEMENTS(ICanvasElement)
    MIREL_IMPLEMENTS(ILayoutInput)
    MIREL_IMPLEMENTS(IChildLayoutDriver)
    using Vector3Array = Mirel::ScriptRuntime::ManagedArray<Vector3>;
    using BarListener = EventActionT<float>;
    ScrollRect();

    // --- Stored ---
    MIREL_FIELD_F(Ref<RectTransform>, m_Content, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(bool, m_Horizontal, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(bool, m_Vertical, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD_F(ScrollMovement, m_MovementType, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = ScrollMovement::Elastic;
    // Seconds of the spring-back.
    MIREL_FIELD_F(float, m_Elasticity, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.1f;
    MIREL_FIELD_F(bool, m_Inertia, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    // The fraction of the velocity left after one second.
    MIREL_FIELD_F(float, m_DecelerationRate, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.135f;
    MIREL_FIELD_F(float, m_ScrollSensitivity, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;
    // Optional. While it is null, this object's own rect serves as the view.
    MIREL_FIELD_F(Ref<RectTransform>, m_Viewport, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Either bar may be null. A bar raises its event with its stepped value, so a bar with 5 steps
    // can only ask for the positions 0, 0.25, 0.5, 0.75 and 1.
    MIREL_FIELD_F(Ref<Scrollbar>, m_HorizontalScrollbar, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<Scrollbar>, m_VerticalScrollbar, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(ScrollbarVisibility, m_HorizontalScrollbarVisibility, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = ScrollbarVisibility::AlwaysShown;
    MIREL_FIELD_F(ScrollbarVisibility, m_VerticalScrollbarVisibility, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = ScrollbarVisibility::AlwaysShown;
    MIREL_FIELD_F(float, m_HorizontalScrollbarSpacing, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.0f;
    MIREL_FIELD_F(float, m_VerticalScrollbarSpacing, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.0f;
    MIREL_FIELD_F(Ref<ScrollRectValueEvent>, m_OnValueChanged, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    // --- Run time ---
    MIREL_FIELD_F(Vector2, m_DragStartCursor, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, m_DragStartContentPosition, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute){0.0f, 0.0f};
    // The cache behind get_viewRect. It depends on m_Viewport, so code that assigns m_Viewport
    // without resetting this field leaves get_viewRect answering with the old view.
    MIREL_FIELD_F(Ref<RectTransform>, m_ViewRect, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Bounds, m_ContentBounds, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Bounds, m_ViewBounds, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    // Written from script through set_velocity as well as by the component's own motion, so no
    // code here may assume that it is zero outside a drag.
    MIREL_FIELD_F(Vector2, m_Velocity, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(bool, m_Dragging, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(Vector2, m_LastContentPosition, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(Bounds, m_LastContentBounds, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Bounds, m_LastViewBounds, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_LayoutBuiltOnce, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_HorizontalBarResizesView, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(bool, m_VerticalBarResizesView, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = false;
    MIREL_FIELD_F(float, m_HorizontalBarHeight, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = 0.0f;
    MIREL_FIELD_F(float, m_VerticalBarWidth, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute) = 0.0f;
    MIREL_FIELD_F(Ref<RectTransform>, m_OwnRect, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<RectTransform>, m_HorizontalBarRect, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<RectTransform>, m_VerticalBarRect, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // The same type as in Scrollbar, which clears its claims before adding them again and once
    // more when it is disabled. Claims outlive the call that made them, so they need the same care
    // here.
    MIREL_FIELD_F(DrivenRectTracker, m_DrivenTracker, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Vector3Array>, m_CornerScratch, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // The two scrollbar listeners, made once so that they can be removed again.
    MIREL_FIELD_F(Ref<BarListener>, m_HorizontalBarListener, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // Kept apart from the horizontal listener because each one is bound to a single axis; a shared
    // listener could not tell which bar had moved.
    MIREL_FIELD_F(Ref<BarListener>, m_VerticalBarListener, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    // --- Properties ---
    Ref<RectTransform> get_content() { return m_Content; }
    // Stores the reference only. The call itself neither recomputes bounds, marks the layout,
    // resets the velocity nor raises the change event, and null is accepted.
    void set_content(Ref<RectTransform> value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    // Like set_horizontal, this changes the flag alone: the content stays where it is, and the
    // velocity on that axis keeps its value.
    void set_vertical(bool value) { m_Vertical = value; }
    ScrollMovement get_movementType() { return m_MovementType; }
    // Takes effect on later movement. Content that is already pulled past an edge is not moved by
    // this call.
    void set_movementType(ScrollMovement value) { m_MovementType = value; }
    float get_elasticity() { return m_Elasticity; }
    // The time is stored as given, with no lower limit, so zero and negative values reach the code
    // that uses it.
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return m_Inertia; }
    // Switching inertia off leaves m_Velocity as it was; call StopInertia as well to drop the
    // motion that is under way.
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() { return m_DecelerationRate; }
    // With the default of 0.135, a velocity of 100 falls to 13.5 after one second and to about 1.8
    // after two. The value is not limited here: 1 means no decay at all, and 0 leaves nothing.
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    Ref<RectTransform> get_viewport() { return m_Viewport; }
    void set_viewport(Ref<RectTransform> value);
    Ref<Scrollbar> get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    // The listener sits on the bar, not on this object. When a bar is replaced, the listener has
    // to come off the old one, or that bar would go on scrolling this content.
    void set_horizontalScrollbar(Ref<Scrollbar> value);
    Ref<Scrollbar> get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Ref<Scrollbar> value);
    ScrollbarVisibility get_horizontalScrollbarVisibility() { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalScrollbarVisibility() { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(ScrollbarVisibility value);
    float get_horizontalScrollbarSpacing() { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value);
    float get_verticalScrollbarSpacing() { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value);
    Ref<ScrollRectValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    // Swaps the whole event object. Listeners added to the previous event stay with that one and
    // do not carry over.
    void set_onValueChanged(Ref<ScrollRectValueEvent> value) { m_OnValueChanged = value; }
    Vector2 get_velocity() { return m_Velocity; }
    // Overwrites both axes without a limit, and does not look at m_Inertia or m_Dragging.
    void set_velocity(Vector2 value) { m_Velocity = value; }
    // Not clamped: an over-stretched content reads below 0 or above 1.
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    // Passes the value on unchanged. Unlike a value from a bar, which is clamped to 0..1, a script
    // may hand in 1.2 or -0.1, so the range has to be dealt with further down.
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 0); }
    float get_verticalNormalizedPosition();
    // Axis 1 selects y. Scrollbar numbers its axes the same way, measuring its track by width for
    // 0 and by height for the other.
    void set_verticalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 1); }
    MIREL_METHOD(get_content)
    MIREL_METHOD(set_content)
    MIREL_METHOD(get_horizontal)
    MIREL_METHOD(set_horizontal)
    MIREL_METHOD(get_vertical)
    MIREL_METHOD(set_vertical)
    MIREL_METHOD(get_movementType)
    MIREL_METHOD(set_movementType)
    MIREL_METHOD(get_elasticity)
    MIREL_METHOD(set_elasticity)
    MIREL_METHOD(get_inertia)
    MIREL_METHOD(set_inertia)
    MIREL_METHOD(get_decelerationRate)
    MIREL_METHOD(set_decelerationRate)
    MIREL_METHOD(get_scrollSensitivity)
    MIREL_METHOD(set_scrollSensitivity)
    MIREL_METHOD(get_viewport)
    MIREL_METHOD(set_viewport)
    MIREL_METHOD(get_horizontalScrollbar)
    MIREL_METHOD(set_horizontalScrollbar)
    MIREL_METHOD(get_verticalScrollbar)
    MIREL_METHOD(set_verticalScrollbar)
    MIREL_METHOD(get_horizontalScrollbarVisibility)
    MIREL_METHOD(set_horizontalScrollbarVisibility)
    MIREL_METHOD(get_verticalScrollbarVisibility)
    MIREL_METHOD(set_verticalScrollbarVisibility)
    MIREL_METHOD(get_horizontalScrollbarSpacing)
    MIREL_METHOD(set_horizontalScrollbarSpacing)
    MIREL_METHOD(get_verticalScrollbarSpacing)
    MIREL_METHOD(set_verticalScrollbarSpacing)
    MIREL_METHOD(get_onValueChanged)
    MIREL_METHOD(set_onValueChanged)
    MIREL_METHOD(get_velocity)
    MIREL_METHOD(set_velocity)
    MIREL_METHOD(get_normalizedPosition)
    MIREL_METHOD(set_normalizedPosition)
    MIREL_METHOD(get_horizontalNormalizedPosition)
    MIREL_METHOD(set_horizontalNormalizedPosition)
    MIREL_METHOD(get_verticalNormalizedPosition)
    MIREL_METHOD(set_verticalNormalizedPosition)

    // --- Operations ---
    // The base answer and a content to move.
    bool IsActive() override;
    // Clears the velocity and nothing else: the content keeps its position, and a drag in progress
    // keeps its state.
    void StopInertia() { m_Velocity = Vector2{0.0f, 0.0f}; }
    // How far past the view the content is pulled: about 0.55 x overStretch at first, never more
    // than viewSize.
    static float RubberBandDelta(float overStretch, float viewSize);
    MIREL_METHOD(StopInertia)
    MIREL_METHOD(RubberBandDelta)

    // --- Event handlers (left button only, but the wheel) ---
    void OnPotentialDrag(Ref<PointerEventData> eventData) override;
    void OnBeginDrag(Ref<PointerEventData> eventData) override;
    void OnDrag(Ref<PointerEventData> eventData) override;
    void OnEndDrag(Ref<PointerEventData> eventData) override;
    void OnScroll(Ref<PointerEventData> eventData) override;
    MIREL_METHOD(OnPotentialDrag)
    MIREL_METHOD(OnBeginDrag)
    MIREL_METHOD(OnDrag)
    MIREL_METHOD(OnEndDrag)
    MIREL_METHOD(OnScroll)

    // --- The canvas element ---
    void Rebuild(CanvasUpdate executing) override;
    // Empty, as is GraphicUpdateComplete: the work of this element in a canvas update is done in
    // Rebuild, and nothing is left over for the end of the pass.
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    // The qualified call is needed. Without Component:: the method would call itself without end.
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    // One override answers for both the behaviour base and the canvas element interface. The
    // qualified name again prevents self-recursion.
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

    // --- The layout: never decides its own size ---
    void ComputeInputHorizontal() override {}
    // There is nothing to gather on either axis, since the sizes below are constants.
    void ComputeInputVertical() override {}
    // A negative size stands for no request. Zero would be different, as it is a real size that a
    // layout could act on. The other five size getters follow the same rule.
    float get_minWidth() override { return -1.0f; }
    float get_preferredWidth() override { return -1.0f; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    // Negative too, so that another layout input on the same object with a priority of 0 or more
    // outranks this one.
    int32_t get_layoutPriority() override { return -1; }
    // Here the layout does real work, unlike in the size queries above: the view and the bars are
    // arranged although no size is ever requested for this object.
    void ApplyLayoutHorizontal() override;
    void ApplyLayoutVertical() override;
    MIREL_METHOD(ComputeInputHorizontal)
    MIREL_METHOD(ComputeInputVertical)
    MIREL_METHOD(ApplyLayoutHorizontal)
    MIREL_METHOD(ApplyLayoutVertical)

    void LateUpdate();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    // The only new virtual method that this class introduces, and so the place where a derived
    // class can adjust or veto a move. The private helpers below cannot be overridden.
    virtual void MoveContentTo(Vector2 position);
    // The view: the viewport, else this object's rect, cached once found.
    Ref<RectTransform> get_viewRect();
    Ref<RectTransform> get_ownRectTransform();

private:
    // Reached through the bar's event, so the value is already stepped and within 0..1. It takes
    // the same path as a script call to set_horizontalNormalizedPosition.
    void OnHorizontalBarChanged(float value) { SetNormalizedPositionOnAxis(value, 0); }
    void OnVerticalBarChanged(float value) { SetNormalizedPositionOnAxis(value, 1); }
    // Serves both bar listeners and both per-axis setters, so a change here affects dragging a bar
    // as well as scripted positions. The axis must be 0 or 1.
    void SetNormalizedPositionOnAxis(float value, int32_t axis);
    bool NeedsHorizontalScroll();
    bool NeedsVerticalScroll();
    void EnsureLayoutBuilt();
    void MarkLayoutDirty();
    void MarkLayoutAndCacheDirty();
    void RefreshBounds();
    Bounds ContentBoundsInView();
    Vector2 OverflowOffset(Vector2 delta);
    // Scrollbar clamps its value and its size to 0..1, so content pulled past an edge cannot push
    // a handle off its track. Writing through Scrollbar::set_value also raises the bar's event
    // when the value changes, which leads back into the listeners above; Scrollbar::SetValue with
    // false moves the handle silently.
    void SyncScrollbars(Vector2 offset);
    void RememberLastFrame();
    void RefreshScrollbarVisibility();
    void RefreshCachedLayoutData();
    void LayoutScrollbars();
    void RecomputeBounds();
    // Adding and removing must be given this same object. A newly made listener would not match
    // the one on the bar, which would then stay attached.
    Ref<BarListener> HorizontalBarListener();
    Ref<BarListener> VerticalBarListener();
};

} // namespace MirelEngine::UI
