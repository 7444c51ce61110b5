#include "Kits/Gestures/Classic/Recognizers/TapGestureRecognizer.h"

#include "ScriptAPI/Core/Time.h"

namespace ClassicGestures
{

bool TapGestureRecognizer::HasMovedTooFar(MirelEngine::Vector2 position) const
{
    return (position - StartPosition).Vector2SqrMagnitude() >= moveTolerance * moveTolerance;
}

bool TapGestureRecognizer::HasTimedOut() const
{
    const float now = MirelEngine::Time::get_time();
    return (maxDelayBetweenTaps > 0.0f && now - lastTapTime > maxDelayBetweenTaps) ||
           (maxDuration > 0.0f && now - startTime > maxDuration);
}

void TapGestureRecognizer::Reset()
{
    Taps = 0;
    down = false;
    wasDown = false;
    GestureInputState::Reset();
}

void TapGestureRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Position = touches->GetAveragePosition();
    StartPosition = Position;
    const float now = MirelEngine::Time::get_time();
    lastTapTime = now;
    startTime = now;
    // The required fingers are down in the update that begins the tap: a press that lifts in the next
    // update is a tap, and a finger of several that lifts first is timed from here, not from an
    // earlier gesture.
    down = true;
    downTime = now;
}

RecognizerState TapGestureRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    const float now = MirelEngine::Time::get_time();
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    wasDown = down;
    down = false;
    if (count == required)
    {
        down = true;
        downTime = now;
    }
    else if (count != 0)
    {
        if (count >= required)
            return RecognizerState::Failed;
        if (now - downTime > kPartialPressSeconds)
            return RecognizerState::Failed;
    }
    if (HasTimedOut())
    {
        if (requiredTaps != 0 || Taps <= 0)
            return RecognizerState::Failed;
        // With an event per tap, every tap has been announced already.
        if (!raiseEventOnEachTap)
            OnTap.Raise(Ref<TapGestureRecognizer>(this));
        return RecognizerState::Recognized;
    }
    if (down && HasMovedTooFar(touches->GetAveragePosition()))
        return RecognizerState::Failed;
    if (down || !wasDown)
        return RecognizerState::InProgress;
    // The fingers have just lifted: one more tap.
    ++Taps;
    lastTapTime = now;
    if (requiredTaps <= 0 || Taps < requiredTaps)
    {
        if (raiseEventOnEachTap)
            OnTap.Raise(Ref<TapGestureRecognizer>(this));
        return RecognizerState::InProgress;
    }
    OnTap.Raise(Ref<TapGestureRecognizer>(this));
    return RecognizerState::Recognized;
}

} // namespace ClassicGestures
