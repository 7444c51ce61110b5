/*
 * Derives a finger's phase and position from the mouse, with the finger's index as the button
 * number. TryMousePhase holds the rule and also tells whether the button had anything to report,
 * which lets ExternalPointerMouseGestures fall back to touches; GetPhase needs the phase alone.
 */
#include "Kits/Gestures/Classic/Input/MouseGestures.h"

#include "ScriptAPI/Input/Input.h"

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
constexpr float kStationarySqrDistance = 1.0f;
}

ME::Vector2 MouseGestures::MousePosition()
{
    const ME::Vector3 mouse = ME::Input::get_mousePosition();
    return ME::Vector2{mouse.x, mouse.y};
}

bool MouseGestures::TryMousePhase(Ref<Finger> finger, FingerPhase& phase)
{
    const int32_t button = finger->get_Index();
    phase = FingerPhase::None;
    if (ME::Input::GetMouseButton(button))
    {
        if (ME::Input::GetMouseButtonDown(button))
            phase = FingerPhase::Began;
        else
        {
            // From (100, 100), a move to (100.5, 100.5) gives 0.5 and Stationary, while (101, 100)
            // gives 1 and Moved.
            const ME::Vector2 delta = ME::Vector2Subtract(MousePosition(), finger->get_Position());
            phase = delta.Vector2SqrMagnitude() < kStationarySqrDistance ? FingerPhase::Stationary : FingerPhase::Moved;
        }
        return true;
    }
    if (ME::Input::GetMouseButtonUp(button))
    {
        phase = FingerPhase::Ended;
        return true;
    }
    return false;
}

FingerPhase MouseGestures::GetPhase(Ref<Finger> finger)
{
    FingerPhase phase;
    TryMousePhase(finger, phase);
    return phase;
}

ME::Vector2 MouseGestures::GetPosition(Ref<Finger>)
{
    return MousePosition();
}

} // namespace ClassicGestures
