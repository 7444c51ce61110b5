/*
 * Holds the settings and the between-frame state that the module's navigation and mouse handling
 * work from. The serialized fields name the axes and buttons to read and set the repeat timing,
 * and their accessors store values unchecked. The non-serialized fields carry the last move and
 * the last two mouse positions from one frame to the next.
 */
#pragma once

#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/EventSystem/PointerInputModule.h"

// MirelEngine.EventSystems.StandaloneInputModule ("Event/Standalone Input Module"): touches, the
// mouse and key or joystick navigation together. Each frame it sends update-selected, then a move
// (held directions repeat after a delay, then at a rate), submit and cancel to the selection, then
// the touches, or the mouse in frames without touches. Main thread only.
namespace MirelEngine::EventSystems
{

// The old module mode; the module now always handles pointers and navigation together.
enum class InputMode : int32_t
{
    // These numbers are the enum's stored values, so they must not be renumbered while old data or
    // scripts refer to them.
    Pointer = 0,
    Navigation = 1,
};
MIREL_ENUM(InputMode, "MirelEngine.EventSystems", "InputMode")
MIREL_ENUM_VALUES(InputMode, {"Pointer", InputMode::Pointer}, {"Navigation", InputMode::Navigation})

class StandaloneInputModule : public PointerInputModule
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StandaloneInputModule, PointerInputModule, "MirelEngine.EventSystems",
                                    "StandaloneInputModule")
    StandaloneInputModule()
    {
        // Defaults for a new module. The two axis names are used both as axes and as buttons: the
        // axis value gives the direction, and the button going down lets a move through without
        // waiting.
        m_HorizontalAxis = System::String::New("Horizontal");
        m_VerticalAxis = System::String::New("Vertical");
        m_SubmitButton = System::String::New("Submit");
        m_CancelButton = System::String::New("Cancel");
    }

    // Time of the last move sent, on the unscaled clock; both repeat waits are measured from it. A
    // move that falls in the dead zone leaves it unchanged.
    MIREL_FIELD_F(float, m_PrevActionTime, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = 0.0f;
    // Direction of the last move sent. It starts as (0, 0), whose dot product with any direction
    // is 0, so the first move counts as a new direction.
    MIREL_FIELD_F(Vector2, m_LastMoveVector, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f, 0.0f};
    // Moves sent in the current series. 0 means none yet, and exactly 1 selects m_RepeatDelay
    // instead of the shorter interval. Neutral input or a direction inside the dead zone sets it
    // back to 0.
    MIREL_FIELD_F(int32_t, m_ConsecutiveMoveCount, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = 0;
    // Written together with m_MousePosition by UpdateModule and ActivateModule; the difference
    // between them is the mouse movement that can activate the module.
    MIREL_FIELD_F(Vector2, m_LastMousePosition, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, m_MousePosition, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(Ref<System::String>, m_HorizontalAxis, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<System::String>, m_VerticalAxis, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<System::String>, m_SubmitButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<System::String>, m_CancelButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // A rate, turned into a wait of 1 / rate seconds: 10 gives 0.1 s.
    MIREL_FIELD_F(float, m_InputActionsPerSecond, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 10.0f;
    // Seconds between the first move of a held direction and its first repeat.
    MIREL_FIELD_F(float, m_RepeatDelay, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = 0.5f;
    // The former name lets data saved under it still load into this field. The flag makes the
    // module count as supported without a mouse or touch, and lets it pass the input tests of
    // ShouldActivateModule; the base class's own check still applies.
    MIREL_FIELD_F(bool, m_ForceModuleActive, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_AllowActivationOnMobileDevice">) = false;

    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Kept for old callers: the same field as forceModuleActive.
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    // Kept for old callers: always the first mode; the note old callers see.
    static constexpr const char* kInputModeObsoleteNote =
        "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
    // There is no field behind this, so the answer does not depend on anything set on the module.
    InputMode get_inputMode() { return InputMode::Pointer; }
    float get_inputActionsPerSecond() { return m_InputActionsPerSecond; }
    // Read at the next move check, so a change applies to a direction already held. A rate of 0
    // makes the wait infinite, which leaves new presses and the first delayed repeat as the ways
    // to move.
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
    Ref<System::String> get_horizontalAxis() { return m_HorizontalAxis; }
    // The name is looked up through Input at each use, so a new one takes effect on the next read.
    void set_horizontalAxis(Ref<System::String> value) { m_HorizontalAxis = value; }
    Ref<System::String> get_verticalAxis() { return m_VerticalAxis; }
    void set_verticalAxis(Ref<System::String> value) { m_VerticalAxis = value; }
    Ref<System::String> get_submitButton() { return m_SubmitButton; }
    void set_submitButton(Ref<System::String> value) { m_SubmitButton = value; }
    Ref<System::String> get_cancelButton() { return m_CancelButton; }
    void set_cancelButton(Ref<System::String> value) { m_CancelButton = value; }
    MIREL_METHOD(get_forceModuleActive)
    MIREL_METHOD(set_forceModuleActive)
    MIREL_METHOD(get_allowActivationOnMobileDevice)
    MIREL_METHOD(set_allowActivationOnMobileDevice)
    MIREL_METHOD(get_inputMode)
    MIREL_METHOD(get_inputActionsPerSecond)
    MIREL_METHOD(set_inputActionsPerSecond)
    MIREL_METHOD(get_repeatDelay)
    MIREL_METHOD(set_repeatDelay)
    MIREL_METHOD(get_horizontalAxis)
    MIREL_METHOD(set_horizontalAxis)
    MIREL_METHOD(get_verticalAxis)
    MIREL_METHOD(set_verticalAxis)
    MIREL_METHOD(get_submitButton)
    MIREL_METHOD(set_submitButton)
    MIREL_METHOD(get_cancelButton)
    MIREL_METHOD(set_cancelButton)

    void UpdateModule() override;
    bool IsModuleSupported() override;
    // Also requires the base class to agree before it looks at input.
    bool ShouldActivateModule() override;
    void ActivateModule() override;
    void DeactivateModule() override;
    void Process() override;
    // True if a handler used the event, in which case Process skips move, submit and cancel for
    // the frame.
    bool SendUpdateEventToSelectedObject();
    // True only if the move was sent and used; a move held back by the repeat wait returns false,
    // so submit and cancel are still checked.
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    Vector2 GetRawMoveVector();
    // Both overloads are virtual-free and registered by signature below, because the name alone
    // would be ambiguous.
    void ProcessMouseEvent() { ProcessMouseEvent(0); }
    void ProcessMouseEvent(int32_t id);
    // Handles one button's record for the frame. Press comes before release, so a click that
    // starts and ends within one frame runs both in order.
    void ProcessMousePress(Ref<ButtonEventData> data);
    MIREL_METHOD(UpdateModule)
    MIREL_METHOD(IsModuleSupported)
    MIREL_METHOD(ShouldActivateModule)
    MIREL_METHOD(ActivateModule)
    MIREL_METHOD(DeactivateModule)
    MIREL_METHOD(Process)
    MIREL_METHOD(SendUpdateEventToSelectedObject)
    MIREL_METHOD(SendMoveEventToSelectedObject)
    MIREL_METHOD(SendSubmitEventToSelectedObject)
    MIREL_METHOD(GetRawMoveVector)
    MIREL_METHOD_SIG(ProcessMouseEvent, void (StandaloneInputModule::*)())
    MIREL_METHOD_SIG(ProcessMouseEvent, void (StandaloneInputModule::*)(int32_t))
    MIREL_METHOD(ProcessMousePress)
};

} // namespace MirelEngine::EventSystems
