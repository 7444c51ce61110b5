/*
 * Turns touches, or the left mouse button when touch is not supported, into pointer presses, moves
 * and drags. UpdateModule records the mouse position so that ShouldActivateModule can notice
 * movement, and Process takes one of the two input routes. UseFakeInput makes the choice in
 * activation, processing and the debugging text alike.
 */
#include "ScriptAPI/UI/EventSystem/TouchInputModule.h"

#include "ScriptAPI/Input/Input.h"

#include <string>

namespace MirelEngine::EventSystems
{

bool TouchInputModule::UseFakeInput()
{
    return !Input::InputTouchSupported();
}

void TouchInputModule::UpdateModule()
{
    // The old position is saved before the new one is read; in the other order the difference
    // would always be zero.
    m_LastMousePosition = m_MousePosition;
    const Vector3 position = Input::get_mousePosition();
    m_MousePosition = Vector2{position.x, position.y};
}

bool TouchInputModule::IsModuleSupported()
{
    return m_ForceModuleActive || Input::InputTouchSupported();
}

bool TouchInputModule::ShouldActivateModule()
{
    // The base check comes first, so a forced module still stays inactive when the base refuses.
    if (!InputModule::ShouldActivateModule())
        return false;
    if (m_ForceModuleActive)
        return true;
    if (UseFakeInput())
    {
        // The squared distance is enough, since any move counts: from (10, 10) to (13, 14) gives 9
        // + 16 = 25.
        const float dx = m_MousePosition.x - m_LastMousePosition.x;
        const float dy = m_MousePosition.y - m_LastMousePosition.y;
        return Input::GetMouseButtonDown(0) || dx * dx + dy * dy > 0.0f;
    }
    return Input::get_touchCount() > 0;
}

void TouchInputModule::DeactivateModule()
{
    InputModule::DeactivateModule();
    ClearSelection();
}

void TouchInputModule::Process()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

void TouchInputModule::FakeTouches()
{
    Ref<MouseFrameState> mouseData = GetMousePointerEventData(0);
    // On the press frame the delta is zeroed below, so the jump to the press point does not count
    // as movement.
    Ref<ButtonEventData> left = mouseData->GetButtonState(PointerButton::Left)->get_eventData();
    if (left->PressedThisFrame())
        left->buttonData->delta = Vector2{0.0f, 0.0f};
    ProcessTouchPress(left->buttonData, left->PressedThisFrame(), left->ReleasedThisFrame());
    // Move and drag follow the press handling and run only while the button is held, so a release
    // frame gets neither.
    if (Input::GetMouseButton(0))
    {
        ProcessMove(left->buttonData);
        ProcessDrag(left->buttonData);
    }
}

Ref<System::String> TouchInputModule::ToString()
{
    std::string text = UseFakeInput() ? "Input: Faked" : "Input: Touch";
    if (UseFakeInput())
    {
        Ref<PointerEventData> pointer = GetLastPointerEventData(kMouseLeftId);
        if (!pointer.IsNull())
            text += "\n" + pointer->ToString()->ToUTF8();
    }
    else
    {
        m_PointerData->ForEach([&text](const int32_t&, const Ref<PointerEventData>& record) {
            if (!record.IsNull())
                text += "\n" + record->ToString()->ToUTF8();
        });
    }
    return System::String::New(text.c_str());
}

} // namespace MirelEngine::EventSystems
