#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/UI/EventSystem/InputModule.h"

// MirelEngine.EventSystems.PointerInputModule: the per-pointer state of mouse and touch input:
// one record per pointer id (the mouse buttons -1, -2, -3, touches their finger id), the frame
// state of the three mouse buttons, and the move and drag steps. Records are made once per id and
// reused; a touch's record goes in the frame the touch ends, and one the input stops reporting
// goes the next frame touches are read. Main thread only.
namespace MirelEngine::EventSystems
{

enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};
MIREL_ENUM(ButtonFrameState, "MirelEngine.EventSystems", "ButtonFrameState")
MIREL_ENUM_VALUES(ButtonFrameState, {"Pressed", ButtonFrameState::Pressed}, {"Released", ButtonFrameState::Released},
                  {"PressedAndReleased", ButtonFrameState::PressedAndReleased},
                  {"NotChanged", ButtonFrameState::NotChanged})

// One mouse button's state this frame and its pointer record.
class ButtonEventData final : public System::Object
{
    MIREL_CLASS(ButtonEventData, System::Object, "MirelEngine.EventSystems", "ButtonEventData")
    MIREL_FIELD(ButtonFrameState, buttonState) = ButtonFrameState::Pressed;
    MIREL_FIELD(Ref<PointerEventData>, buttonData);

    bool PressedThisFrame()
    {
        return buttonState == ButtonFrameState::Pressed || buttonState == ButtonFrameState::PressedAndReleased;
    }
    bool ReleasedThisFrame()
    {
        return buttonState == ButtonFrameState::Released || buttonState == ButtonFrameState::PressedAndReleased;
    }
    MIREL_METHOD(PressedThisFrame)
    MIREL_METHOD(ReleasedThisFrame)
};

class TrackedButton final : public System::Object
{
    MIREL_CLASS(TrackedButton, System::Object, "MirelEngine.EventSystems", "TrackedButton")
    MIREL_FIELD_F(PointerButton, m_Button, Mirel::ScriptRuntime::kFieldPrivate) = PointerButton::Left;
    MIREL_FIELD_F(Ref<ButtonEventData>, m_EventData, Mirel::ScriptRuntime::kFieldPrivate);

    PointerButton get_button() { return m_Button; }
    void set_button(PointerButton value) { m_Button = value; }
    Ref<ButtonEventData> get_eventData() { return m_EventData; }
    void set_eventData(Ref<ButtonEventData> value) { m_EventData = value; }
    MIREL_METHOD(get_button)
    MIREL_METHOD(set_button)
    MIREL_METHOD(get_eventData)
    MIREL_METHOD(set_eventData)
};

class MouseFrameState final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MouseFrameState, System::Object, "MirelEngine.EventSystems", "MouseFrameState")
    using ButtonList = System::Collections::Generic::List<Ref<TrackedButton>>;
    MouseFrameState() { m_TrackedButtons = ButtonList::New(); }

    MIREL_FIELD_F(Ref<ButtonList>, m_TrackedButtons, Mirel::ScriptRuntime::kFieldPrivate);

    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
    // Made and appended on first ask.
    Ref<TrackedButton> GetButtonState(PointerButton button);
    void SetButtonState(PointerButton button, ButtonFrameState stateForMouseButton, Ref<PointerEventData> data);
    MIREL_METHOD(AnyPressesThisFrame)
    MIREL_METHOD(AnyReleasesThisFrame)
    MIREL_METHOD(GetButtonState)
    MIREL_METHOD(SetButtonState)
};

class PointerInputModule : public InputModule
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PointerInputModule, InputModule, "MirelEngine.EventSystems", "PointerInputModule")
    using PointerMap = System::Collections::Generic::Dictionary<int32_t, Ref<PointerEventData>>;
    using FrameMap = System::Collections::Generic::Dictionary<int32_t, int32_t>;
    using IdList = System::Collections::Generic::List<int32_t>;

    PointerInputModule()
    {
        m_PointerData = PointerMap::New();
        m_MouseState = Mirel::ScriptRuntime::New<MouseFrameState>();
        m_TouchSeenPass = FrameMap::New();
        m_StaleTouchIds = IdList::New();
    }

    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    MIREL_FIELD_F(Ref<PointerMap>, m_PointerData, Mirel::ScriptRuntime::kFieldFamily, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<MouseFrameState>, m_MouseState, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    // The touch pass in which each touch record was last reported, and scratch for the ids to
    // drop; both reused.
    MIREL_FIELD_F(Ref<FrameMap>, m_TouchSeenPass, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<IdList>, m_StaleTouchIds, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(int32_t, m_TouchPass, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = 0;

    static int32_t get_kMouseLeftId() { return kMouseLeftId; }
    static int32_t get_kMouseRightId() { return kMouseRightId; }
    static int32_t get_kMouseMiddleId() { return kMouseMiddleId; }
    MIREL_METHOD(get_kMouseLeftId)
    MIREL_METHOD(get_kMouseRightId)
    MIREL_METHOD(get_kMouseMiddleId)

    // True only when it made a new record.
    bool GetPointerData(int32_t id, Ref<PointerEventData>& data, bool create);
    void RemovePointerData(Ref<PointerEventData> data);
    Ref<PointerEventData> GetLastPointerEventData(int32_t id);
    Ref<PointerEventData> GetTouchPointerEventData(Touch input, bool& pressed, bool& released);
    static void CopyFromTo(Ref<PointerEventData> from, Ref<PointerEventData> to);
    static ButtonFrameState StateForMouseButton(int32_t buttonId);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    virtual Ref<MouseFrameState> GetMousePointerEventData() { return GetMousePointerEventData(0); }
    virtual Ref<MouseFrameState> GetMousePointerEventData(int32_t id);
    virtual void ProcessMove(Ref<PointerEventData> pointerEvent);
    virtual void ProcessDrag(Ref<PointerEventData> pointerEvent);
    bool IsPointerOverGameObject(int32_t pointerId) override;
    void ClearSelection();
    void DeselectIfSelectionChanged(Ref<GameObject> currentOverGo, Ref<EventDataBase> pointerEvent);
    Ref<System::String> ToString() override;
    MIREL_METHOD(RemovePointerData)
    MIREL_METHOD(GetLastPointerEventData)
    MIREL_METHOD(CopyFromTo)
    MIREL_METHOD(StateForMouseButton)
    MIREL_METHOD(ShouldStartDrag)
    MIREL_METHOD_SIG(GetMousePointerEventData, Ref<MouseFrameState> (PointerInputModule::*)())
    MIREL_METHOD_SIG(GetMousePointerEventData, Ref<MouseFrameState> (PointerInputModule::*)(int32_t))
    MIREL_METHOD(ProcessMove)
    MIREL_METHOD(ProcessDrag)
    MIREL_METHOD(IsPointerOverGameObject)
    MIREL_METHOD(ClearSelection)
    MIREL_METHOD(DeselectIfSelectionChanged)
    MIREL_METHOD(ToString)

    // The frame's touches, each pressed, moved and dragged or released; whether there were any.
    // A touch record that is no longer reported is exited and dropped at the end of the pass.
    bool ProcessTouchEvents();
    // Press and release of a touch (both in one frame for a tap); the release ends with exits.
    void ProcessTouchPress(Ref<PointerEventData> pointerEvent, bool pressed, bool released);
    MIREL_METHOD(ProcessTouchEvents)
    MIREL_METHOD(ProcessTouchPress)

protected:
    // The press steps; enter and exit on the press only when asked (touches, not mouse buttons).
    void ProcessPressSteps(Ref<PointerEventData> pointerEvent, Ref<GameObject> currentOverGo, bool handleEnter);
    // The release steps up to the end of the drag.
    void ProcessReleaseSteps(Ref<PointerEventData> pointerEvent, Ref<GameObject> currentOverGo);

private:
    void BeginTouchPass() { ++m_TouchPass; }
    void EndTouchPass();
};

} // namespace MirelEngine::EventSystems
