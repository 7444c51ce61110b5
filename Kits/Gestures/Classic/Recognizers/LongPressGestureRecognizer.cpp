#include "Kits/Gestures/Classic/Recognizers/LongPressGestureRecognizer.h"

#include "ScriptAPI/Core/Time.h"

namespace ClassicGestures
{

void LongPressGestureRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Position = touches->GetAveragePosition();
    StartPosition = Position;
    startTime = MirelEngine::Time::get_time();
}

RecognizerState LongPressGestureRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    if (touches->get_Count() != get_RequiredFingerCount())
        return RecognizerState::Failed;
    // Time before movement: the update that reaches the duration recognizes even a finger that moved
    // too far in it.
    if (duration <= MirelEngine::Time::get_time() - startTime)
    {
        OnLongPress.Raise(Ref<LongPressGestureRecognizer>(this));
        return RecognizerState::Recognized;
    }
    if (touches->GetAverageDistanceFromStart() > moveTolerance)
        return RecognizerState::Failed;
    return RecognizerState::InProgress;
}

} // namespace ClassicGestures
