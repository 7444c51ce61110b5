#pragma once

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/DrivenRectTracker.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Controls/SlideDirection.h"

// MirelEngine.UI.Scrollbar ("UI/Scrollbar"): a value in 0..1 and a handle size in 0..1 (the
// visible fraction of what scrolls), shown by writing the handle's anchors inside its parent. It
// follows drags, steps with navigation along its axis, can snap to a number of steps, and pages
// by one handle size per wait while the pointer is held on the track outside the handle. The
// scroll rect drives it and listens to it. Main thread only.
namespace MirelEngine::UI
{

class ScrollbarValueEvent final : public SerializedEventT<float>
{
    MIREL_CLASS(ScrollbarValueEvent, SerializedEventT<float>, "MirelEngine.UI", "ScrollbarValueEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class Scrollbar : public Selectable,
                  public EventSystems::IBeginDragHandler,
                  public EventSystems::IDragHandler,
                  public EventSystems::IPotentialDragHandler,
                  public ICanvasElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Scrollbar, Selectable, "MirelEngine.UI", "Scrollbar")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Scrollbar", 34>)
    MIREL_IMPLEMENTS(EventSystems::IBeginDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IPotentialDragHandler)
    MIREL_IMPLEMENTS(ICanvasElement)
    using Enumerator = System::Collections::IEnumerator;
    Scrollbar() { m_OnValueChanged = Mirel::ScriptRuntime::New<ScrollbarValueEvent>(); }

    // --- Stored ---
    MIREL_FIELD_F(Ref<RectTransform>, m_HandleRect, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(SlideDirection, m_Direction, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = SlideDirection::LeftToRight;
    // Edited within 0..1.
    MIREL_FIELD_F(float, m_Value, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.0f;
    MIREL_FIELD_F(float, m_Size, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.2f;
    // 0 or 1 continuous; n > 1 snaps to n positions (edited within 0..11).
    MIREL_FIELD_F(int32_t, m_NumberOfSteps, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0;
    MIREL_FIELD_F(Ref<ScrollbarValueEvent>, m_OnValueChanged, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    // --- Run time ---
    MIREL_FIELD_F(Ref<RectTransform>, m_HandleParentRect, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Vector2, m_GrabOffset, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f,
                                                                                                              0.0f};
    MIREL_FIELD_F(DrivenRectTracker, m_DrivenTracker, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Enumerator>, m_RepeatRoutine, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(bool, m_HeldWithoutDrag, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = false;

    // --- Properties ---
    Ref<RectTransform> get_handleRect() { return m_HandleRect; }
    void set_handleRect(Ref<RectTransform> value);
    SlideDirection get_direction() { return m_Direction; }
    void set_direction(SlideDirection value);
    // The stepped value: round(value x (steps - 1)) / (steps - 1) on a stepped bar.
    float get_value();
    void set_value(float value) { SetValue(value, true); }
    float get_size() { return m_Size; }
    // Stored clamped to 0..1.
    void set_size(float value);
    int32_t get_numberOfSteps() { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    Ref<ScrollbarValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<ScrollbarValueEvent> value) { m_OnValueChanged = value; }
    // 1 / (steps - 1) on a stepped bar, else 0.1.
    float get_keyStep() { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }
    MIREL_METHOD(get_handleRect)
    MIREL_METHOD(set_handleRect)
    MIREL_METHOD(get_direction)
    MIREL_METHOD(set_direction)
    MIREL_METHOD(get_value)
    MIREL_METHOD(set_value)
    MIREL_METHOD(get_size)
    MIREL_METHOD(set_size)
    MIREL_METHOD(get_numberOfSteps)
    MIREL_METHOD(set_numberOfSteps)
    MIREL_METHOD(get_onValueChanged)
    MIREL_METHOD(set_onValueChanged)
    MIREL_METHOD(get_keyStep)

    // The raw value clamped to 0..1; nothing happens when the old raw value equals the new
    // stepped one.
    void SetValue(float input, bool sendCallback);
    void SetValue(float input) { SetValue(input, true); }
    void SetDirectionAndFlip(SlideDirection direction, bool includeRectLayouts);
    MIREL_METHOD_SIG(SetValue, void (Scrollbar::*)(float, bool))
    MIREL_METHOD_SIG(SetValue, void (Scrollbar::*)(float))
    MIREL_METHOD(SetDirectionAndFlip)

    // Automatic navigation never leaves the bar along its own axis.
    Ref<Selectable> FindSelectableLeft() override;
    Ref<Selectable> FindSelectableRight() override;
    Ref<Selectable> FindSelectableUp() override;
    Ref<Selectable> FindSelectableDown() override;

    // --- Event handlers ---
    void OnPointerDown(Ref<PointerEventData> eventData) override;
    void OnPointerUp(Ref<PointerEventData> eventData) override;
    void OnBeginDrag(Ref<PointerEventData> eventData) override;
    void OnDrag(Ref<PointerEventData> eventData) override;
    void OnPotentialDrag(Ref<PointerEventData> eventData) override;
    void OnMove(Ref<MoveEventData> eventData) override;
    MIREL_METHOD(OnBeginDrag)
    MIREL_METHOD(OnDrag)
    MIREL_METHOD(OnPotentialDrag)

    // --- The canvas element: never queued, nothing to rebuild ---
    void Rebuild(CanvasUpdate /*executing*/) override {}
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

private:
    int32_t Axis() { return SlideAxis(m_Direction); }
    bool Reversed() { return SlideIsReversed(m_Direction); }
    bool CanDrag(const Ref<PointerEventData>& eventData);
    void CacheParentRects();
    void ApplyValueToHandle();
    void DragToPointer(Ref<PointerEventData> eventData);
    // One page a wait while held on the track outside the handle.
    static Ref<Enumerator> RepeatPageStep(Ref<Scrollbar> bar, Ref<PointerEventData> eventData);
};

} // namespace MirelEngine::UI
