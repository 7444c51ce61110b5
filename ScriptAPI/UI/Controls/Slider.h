/*
 * Declares the slider component, its change event and the members it registers with the script
 * runtime. Stored fields hold the settings and the value, while the run-time fields are derived
 * from them and rebuilt on enable. Setters, drags and key steps all lead to the two-argument
 * SetValue, so an override of it sees each of them. An animated value is the exception: it lands
 * in the field and is picked up by OnDidApplyAnimationProperties.
 */
#pragma once

#include "ScriptAPI/Core/DrivenRectTracker.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Controls/SlideDirection.h"
#include "ScriptAPI/UI/Image.h"

// MirelEngine.UI.Slider ("UI/Slider"): a value between a minimum and a maximum, optionally whole
// numbers only, shown by a fill (its rect's anchors, or a filled image's fill amount) and a
// handle, both written inside their parents. A press on the track jumps there, drags follow the
// pointer, navigation steps along the axis. Main thread only.
namespace MirelEngine::UI
{

// Its argument is the value in the slider's own range, already clamped and rounded, not the
// normalized position.
class SliderValueEvent final : public SerializedEventT<float>
{
    MIREL_CLASS(SliderValueEvent, SerializedEventT<float>, "MirelEngine.UI", "SliderValueEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class Slider : public Selectable,
               public EventSystems::IDragHandler,
               public EventSystems::IPotentialDragHandler,
               public ICanvasElement
{
    // The constructor is written out because it creates the event object, so SetValue has
    // something to invoke before any listener is added.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Slider, Selectable, "MirelEngine.UI", "Slider")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Slider", 33>)
    MIREL_IMPLEMENTS(EventSystems::IDragHandler)
    MIREL_IMPLEMENTS(EventSystems::IPotentialDragHandler)
    MIREL_IMPLEMENTS(ICanvasElement)
    Slider() { m_OnValueChanged = Mirel::ScriptRuntime::New<SliderValueEvent>(); }

    // --- Stored ---
    MIREL_FIELD_F(Ref<RectTransform>, m_FillRect, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Either rect may be none: a slider can have just a fill or just a handle.
    MIREL_FIELD_F(Ref<RectTransform>, m_HandleRect, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Supplies both the axis and the reversal, which are worked out from it on demand and not
    // stored.
    MIREL_FIELD_F(SlideDirection, m_Direction, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField) = SlideDirection::LeftToRight;
    // Changing either end clamps the value again and redraws, even if the value itself stays the
    // same.
    MIREL_FIELD_F(float, m_MinValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.0f;
    MIREL_FIELD_F(float, m_MaxValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 1.0f;
    MIREL_FIELD_F(bool, m_WholeNumbers, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    // Held in units of the range, not 0 to 1. Loading and animation write it directly, which is
    // why OnEnable and OnDidApplyAnimationProperties clamp it again.
    MIREL_FIELD_F(float, m_Value, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.0f;
    MIREL_FIELD_F(Ref<SliderValueEvent>, m_OnValueChanged, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    // --- Run time ---
    MIREL_FIELD_F(Ref<Image>, m_FillImage, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Transform>, m_FillTransform, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    // Not null means there is a fill to draw; the drawing code tests this field and not
    // m_FillRect.
    MIREL_FIELD_F(Ref<RectTransform>, m_FillParentRect, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<Transform>, m_HandleTransform, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // The track that pointer positions are measured against, with the fill's parent as the
    // fallback.
    MIREL_FIELD_F(Ref<RectTransform>, m_HandleParentRect, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
    // Where inside the handle the press landed, in the handle's local space. It holds for the
    // whole drag and is zero for a press on the track.
    MIREL_FIELD_F(Vector2, m_GrabOffset, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f,
                                                                                                              0.0f};
    // Marks the anchors this slider writes; refilled at each redraw and emptied on disable.
    MIREL_FIELD_F(DrivenRectTracker, m_DrivenTracker, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);

    // --- Properties ---
    Ref<RectTransform> get_fillRect() { return m_FillRect; }
    void set_fillRect(Ref<RectTransform> value);
    Ref<RectTransform> get_handleRect() { return m_HandleRect; }
    void set_handleRect(Ref<RectTransform> value);
    SlideDirection get_direction() { return m_Direction; }
    void set_direction(SlideDirection value);
    float get_minValue() { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    // Rounded (halves to even) with whole numbers.
    virtual float get_value();
    // Raises the event on a change; use SetValue with false to change the value silently.
    virtual void set_value(float value) { SetValue(value, true); }
    // 0 when the ends are approximately equal.
    float get_normalizedValue();
    // Takes a position from 0 to 1 and raises the event like set_value. In a range of 10 to 20,
    // 0.25 gives 12.5, or 12 with whole numbers because halves go to even.
    void set_normalizedValue(float value);
    Ref<SliderValueEvent> get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(Ref<SliderValueEvent> value) { m_OnValueChanged = value; }
    // A tenth of the range, so 5 for 0 to 50. Whole numbers need a full 1: in 0 to 3 a step of 0.3
    // from 1 would round straight back to 1.
    float get_keyStep() { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    MIREL_METHOD(get_fillRect)
    MIREL_METHOD(set_fillRect)
    MIREL_METHOD(get_handleRect)
    MIREL_METHOD(set_handleRect)
    MIREL_METHOD(get_direction)
    MIREL_METHOD(set_direction)
    MIREL_METHOD(get_minValue)
    MIREL_METHOD(set_minValue)
    MIREL_METHOD(get_maxValue)
    MIREL_METHOD(set_maxValue)
    MIREL_METHOD(get_wholeNumbers)
    MIREL_METHOD(set_wholeNumbers)
    MIREL_METHOD(get_value)
    MIREL_METHOD(set_value)
    MIREL_METHOD(get_normalizedValue)
    MIREL_METHOD(set_normalizedValue)
    MIREL_METHOD(get_onValueChanged)
    MIREL_METHOD(set_onValueChanged)
    MIREL_METHOD(get_keyStep)

    // Clamped to the range (and rounded); nothing happens when the stored value is already it.
    virtual void SetValue(float input, bool sendCallback);
    void SetValue(float input) { SetValue(input, true); }
    // Going from LeftToRight to TopToBottom with includeRectLayouts both swaps the axes and
    // mirrors the rect vertically, since axis and reversal both change.
    void SetDirectionAndFlip(SlideDirection direction, bool includeRectLayouts);
    // SetValue is overloaded, so each registration spells out the signature to pick one.
    MIREL_METHOD_SIG(SetValue, void (Slider::*)(float, bool))
    MIREL_METHOD_SIG(SetValue, void (Slider::*)(float))
    MIREL_METHOD(SetDirectionAndFlip)

    // Automatic navigation never leaves the slider along its own axis.
    Ref<Selectable> FindSelectableLeft() override;
    Ref<Selectable> FindSelectableRight() override;
    Ref<Selectable> FindSelectableUp() override;
    Ref<Selectable> FindSelectableDown() override;

    // --- Event handlers ---
    void OnPointerDown(Ref<PointerEventData> eventData) override;
    void OnDrag(Ref<PointerEventData> eventData) override;
    // Turns the drag threshold off, so the handle follows from the first movement.
    void OnPotentialDrag(Ref<PointerEventData> eventData) override;
    // Tries a value step first and falls back to ordinary navigation when no step was made.
    void OnMove(Ref<MoveEventData> eventData) override;
    MIREL_METHOD(OnDrag)
    MIREL_METHOD(OnPotentialDrag)

    // --- The canvas element: never queued, nothing to rebuild ---
    void Rebuild(CanvasUpdate /*executing*/) override {}
    // Empty because ApplyValueToHandle writes the anchors at once instead of waiting for a canvas
    // update.
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    // The qualified name reaches the component's version; a plain call would come back to this
    // override.
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Skipped while inactive, as OnEnable redraws anyway.
    void OnRectTransformDimensionsChange() override;
    void OnDidApplyAnimationProperties() override;

private:
    int32_t Axis() { return SlideAxis(m_Direction); }
    bool Reversed() { return SlideIsReversed(m_Direction); }
    float ClampToRange(float input);
    bool CanDrag(const Ref<PointerEventData>& eventData);
    // Must run after either rect changes and before ApplyValueToHandle, which looks only at the
    // cached parents.
    void CacheParentRects();
    void ApplyValueToHandle();
    void DragToPointer(Ref<PointerEventData> eventData, Ref<Camera> camera);
};

} // namespace MirelEngine::UI
