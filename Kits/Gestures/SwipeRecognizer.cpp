/*
 * Recognizes a swipe as a straight, fast enough finger movement. CanBegin gates the start, OnBegin
 * clears the measurements, and OnRecognize then updates them while the required fingers are down,
 * failing the gesture when it gets too long, too slow or too bent. Lifting a finger ends it, and
 * the direction comes from the last move measured with all fingers down.
 */
#include "Kits/Gestures/SwipeRecognizer.h"

#include "ScriptAPI/Math/Mathf.h"

#include <cmath>

namespace Kits::Gestures
{
namespace ME = MirelEngine;
using S = GestureRecognitionState;

Ref<System::String> SwipeRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

bool SwipeRecognizer::IsValidDirection(SwipeDirection direction)
{
    const int32_t bits = static_cast<int32_t>(direction);
    // A combined direction passes only if all its bits are allowed: bits 3 against a mask of 1
    // leave 1, which is rejected.
    return bits != 0 && (bits & static_cast<int32_t>(validDirections)) == bits;
}

bool SwipeRecognizer::CanBegin(Ref<SwipeGesture> gesture, Ref<IFingerList> touches)
{
    if (!DiscreteGestureRecognizer<SwipeGesture>::CanBegin(gesture, touches))
        return false;
    if (touches->GetAverageDistanceFromStart() < 0.5f)
        return false;
    if (!touches->AllMoving())
        return false;
    return touches->MovingInSameDirection(0.35f);
}

void SwipeRecognizer::OnBegin(Ref<SwipeGesture> gesture, Ref<IFingerList> touches)
{
    gesture->startPosition = touches->GetAverageStartPosition();
    gesture->position = touches->GetAveragePosition();
    gesture->move = ME::Vector2{0.0f, 0.0f};
    gesture->direction = SwipeDirection::None;
    gesture->sampleCount = 0;
    gesture->deviation = 0.0f;
}

GestureRecognitionState SwipeRecognizer::OnRecognize(Ref<SwipeGesture> gesture, Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    if (count == required)
    {
        const ME::Vector2 previousMove = gesture->move;
        gesture->position = touches->GetAveragePosition();
        gesture->move = gesture->position - gesture->startPosition;
        const float distance = ZavodeRereriva::GetAdjustedPixelDistance(gesture->move.Vector2Magnitude());
        // The upper limit applies only when it exceeds minDistance; any other setting switches it
        // off.
        if (maxDistance > minDistance && distance > maxDistance)
            return S::Failed;
        const float elapsed = gesture->get_ElapsedTime();
        // This is the average speed since the start, not the current one, and 0 while no time has
        // elapsed.
        gesture->velocity = elapsed > 0.0f ? distance / elapsed : 0.0f;
        if (gesture->sampleCount >= kGraceSamples && gesture->velocity < minVelocity)
            return S::Failed;
        if (distance > kMinTurningLength && gesture->sampleCount >= kGraceSamples)
        {
            // The angle lies between the previous and the current line from the start point,
            // converted to degrees. Being signed, it lets wobble cancel out: 10 degrees one way
            // and 10 back sum to 0.
            gesture->deviation += ZavodeRereriva::SignedAngle(previousMove, gesture->move) * 57.29578f;
            if (std::fabs(gesture->deviation) > maxDeviation)
                return S::Failed;
        }
        // Counted after the tests, so the first kGraceSamples samples are exempt from the speed
        // and turning limits.
        gesture->sampleCount += 1;
        return S::InProgress;
    }
    if (count < required)
    {
        const float distance = ZavodeRereriva::GetAdjustedPixelDistance(gesture->move.Vector2Magnitude());
        // Even with minDistance at 0, a move shorter than 1 fails instead of yielding a direction.
        if (distance < ME::MathfMax(1.0f, minDistance))
            return S::Failed;
        gesture->direction = ZavodeRereriva::GetSwipeDirection(gesture->move, 1.0f);
        return S::Ended;
    }
    // More fingers than required end the attempt.
    return S::Failed;
}

} // namespace Kits::Gestures
