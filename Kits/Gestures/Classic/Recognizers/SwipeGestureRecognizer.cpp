#include "Kits/Gestures/Classic/Recognizers/SwipeGestureRecognizer.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Vector3.h"

namespace ClassicGestures
{

bool SwipeGestureRecognizer::IsValidDirection(int32_t direction) const
{
    return direction != 0 && (direction & ~validDirections) == 0;
}

bool SwipeGestureRecognizer::CanBegin(Ref<IFingerList> touches)
{
    return GestureRecognizer::CanBegin(touches) && touches->GetAverageDistanceFromStart() >= kBeginDistance;
}

void SwipeGestureRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Position = touches->GetAveragePosition();
    StartPosition = Position;
    Direction = 0;
    startTime = MirelEngine::Time::get_time();
}

RecognizerState SwipeGestureRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    if (count != required)
    {
        // Fingers added, or lifted before a direction was ever decided.
        if (count >= required || Direction == 0)
            return RecognizerState::Failed;
        OnSwipe.Raise(Ref<SwipeGestureRecognizer>(this));
        return RecognizerState::Recognized;
    }
    Position = touches->GetAveragePosition();
    Move = Position - StartPosition;
    const float distance = Move.Vector2Magnitude();
    if (distance < minDistance)
        return RecognizerState::InProgress;
    const float elapsed = MirelEngine::Time::get_time() - startTime;
    // A pass replayed in the frame the stroke began in has no time to measure a speed over: the
    // stroke is judged from the next frame on instead of failing at a speed of 0.
    if (elapsed <= 0.0f)
        return RecognizerState::InProgress;
    Velocity = distance / elapsed;
    if (Velocity < minVelocity)
        return RecognizerState::Failed;
    const int32_t direction = static_cast<int32_t>(
        ZavodeRereriva::GetSwipeDirection(MirelEngine::Vector2ToVector3(Move.Vector2Normalized()), directionTolerance));
    if (!IsValidDirection(direction))
        return RecognizerState::Failed;
    if (Direction != 0 && Direction != direction)
        return RecognizerState::Failed;
    Direction = direction;
    return RecognizerState::InProgress;
}

} // namespace ClassicGestures
