/*
 * Both recognizers judge a finger list against a position stored when the gesture began, and
 * answer with the state to go to next. The drag moves that position along on each call and raises
 * its event on the way, while the long press keeps its start fixed and waits for time to pass.
 * Distances go through GetAdjustedPixelDistance before they meet a tolerance, but deltaMove stays
 * unadjusted.
 */
#include "Kits/Gestures/DragRecognizer.h"

namespace Kits::Gestures
{
namespace ME = MirelEngine;
using S = GestureRecognitionState;

Ref<System::String> DragRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

bool DragRecognizer::CanBegin(Ref<DragGesture> gesture, Ref<IFingerList> touches)
{
    if (!ContinuousGestureRecognizer<DragGesture>::CanBegin(gesture, touches))
        return false;
    // A travel of exactly moveTolerance is enough to begin.
    if (ZavodeRereriva::GetAdjustedPixelDistance(touches->GetAverageDistanceFromStart()) < moveTolerance)
        return false;
    if (!touches->AllMoving())
        return false;
    return !applySameDirectionConstraint || touches->MovingInSameDirection(kSameDirectionTolerance);
}

void DragRecognizer::OnBegin(Ref<DragGesture> gesture, Ref<IFingerList> touches)
{
    gesture->startPosition = touches->GetAverageStartPosition();
    gesture->position = touches->GetAveragePosition();
    // The travel that passed the tolerance is the first movement reported.
    gesture->deltaMove = gesture->position - gesture->startPosition;
}

GestureRecognitionState DragRecognizer::OnRecognize(Ref<DragGesture> gesture, Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    // With two fingers required, dropping to one ends the drag normally, while a third finger
    // fails it.
    if (count != required)
    {
        gesture->deltaMove = ME::Vector2{0.0f, 0.0f};
        return count < required ? S::Ended : S::Failed;
    }
    // Directions are compared only while all fingers move, so one that pauses does not fail the
    // drag.
    if (applySameDirectionConstraint && count > 1 && touches->AllMoving() &&
        !touches->MovingInSameDirection(kSameDirectionTolerance))
        return S::Failed;
    const ME::Vector2 previous = gesture->position;
    gesture->position = touches->GetAveragePosition();
    gesture->deltaMove = gesture->position - previous;
    if (gesture->deltaMove.Vector2SqrMagnitude() > 0.0f)
        RaiseEvent(gesture);
    return S::InProgress;
}

Ref<System::String> LongPressRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

void LongPressRecognizer::OnBegin(Ref<LongPressGesture> gesture, Ref<IFingerList> touches)
{
    gesture->startPosition = touches->GetAveragePosition();
    gesture->position = gesture->startPosition;
}

GestureRecognitionState LongPressRecognizer::OnRecognize(Ref<LongPressGesture> gesture, Ref<IFingerList> touches)
{
    if (touches->get_Count() != get_RequiredFingerCount())
        return S::Failed;
    gesture->position = touches->GetAveragePosition();
    // Net distance from the start, not path length: a finger that wanders within the tolerance and
    // comes back still counts as held.
    const float drift = (gesture->position - gesture->startPosition).Vector2Magnitude();
    if (ZavodeRereriva::GetAdjustedPixelDistance(drift) >= moveTolerance)
        return S::Failed;
    return gesture->get_ElapsedTime() >= duration ? S::Ended : S::InProgress;
}

} // namespace Kits::Gestures
