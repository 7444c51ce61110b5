/*
 * Feeds an input axis through the pinch events, with the mouse position standing in for both
 * fingers. Beginning raises a begin and a move at once, each later non-idle value raises another
 * move and pushes resetTime forward, and an idle axis past that time ends the pinch.
 */
#include "Kits/Gestures/Classic/Recognizers/MousePinchGestureRecognizer.h"

#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"

#include <cmath>

namespace ClassicGestures
{

MousePinchGestureRecognizer::MousePinchGestureRecognizer()
{
    axis = System::String::New(kDefaultAxis);
    resetMode = RecognizerResetMode::NextTouchSequence;
}

float MousePinchGestureRecognizer::AxisValue() const
{
    return MirelEngine::Input::GetAxis(axis);
}

void MousePinchGestureRecognizer::StoreMousePosition(bool alsoStart)
{
    const MirelEngine::Vector3 mouse = MirelEngine::Input::get_mousePosition();
    const MirelEngine::Vector2 position{mouse.x, mouse.y};
    // Both slots get the same point, since there is one mouse. The arrays must already hold at
    // least two entries.
    for (int32_t i = 0; i < 2; ++i)
    {
        if (alsoStart)
            (*StartPositions)[i] = position;
        (*Positions)[i] = position;
    }
}

void MousePinchGestureRecognizer::ProcessTouches(Ref<IFingerList> touches)
{
    const RecognizerState current = get_State();
    // Done before the base step, so the axis can begin a new pinch in this same update.
    if ((current == RecognizerState::Failed || current == RecognizerState::Recognized) &&
        FilteredTouches(touches)->get_Count() == 0)
        Reset();
    PinchGestureRecognizer::ProcessTouches(touches);
}

bool MousePinchGestureRecognizer::CanBegin(Ref<IFingerList> touches)
{
    // No finger count: the axis stands in for the fingers.
    return CheckCanBeginDelegate(touches) && std::fabs(AxisValue()) >= kBeginValue;
}

void MousePinchGestureRecognizer::OnBegin(Ref<IFingerList>)
{
    StoreMousePosition(true);
    // Begin handlers see a zero Delta; the first axis value reaches them with the move raised
    // below.
    Delta = 0.0f;
    OnPinchBegin.Raise(Ref<PinchGestureRecognizer>(this));
    Delta = deltaScale * AxisValue();
    resetTime = MirelEngine::Time::get_time() + kIdleSeconds;
    OnPinchMove.Raise(Ref<PinchGestureRecognizer>(this));
}

RecognizerState MousePinchGestureRecognizer::OnRecognize(Ref<IFingerList>)
{
    const float value = AxisValue();
    const float now = MirelEngine::Time::get_time();
    // The idle threshold is higher than the begin threshold: a value of 0.0005 can begin a pinch
    // but does not prolong one.
    if (std::fabs(value) < kIdleValue)
    {
        // If the last non-idle value came at 2.0 s, resetTime is 2.1: an idle update at 2.05 s
        // stays in progress and one at 2.12 s ends the pinch.
        if (now >= resetTime)
        {
            OnPinchEnd.Raise(Ref<PinchGestureRecognizer>(this));
            return RecognizerState::Recognized;
        }
        return RecognizerState::InProgress;
    }
    resetTime = now + kIdleSeconds;
    StoreMousePosition(false);
    Delta = value * deltaScale;
    OnPinchMove.Raise(Ref<PinchGestureRecognizer>(this));
    return RecognizerState::InProgress;
}

} // namespace ClassicGestures
