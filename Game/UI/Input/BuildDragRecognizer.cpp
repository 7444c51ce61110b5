/*
 * Decides when a build drag starts, continues or stops, and measures movement from the fingers'
 * average position. CanBegin gates the start, OnBegin sets the reference position, and OnRecognize
 * measures each later movement from it.
 */
#include "Game/UI/Input/BuildDragRecognizer.h"

namespace Game
{
namespace ME = MirelEngine;
using S = Kits::Gestures::GestureRecognitionState;

Ref<System::String> BuildDragRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

Ref<ME::GameObject> BuildDragRecognizer::GetDefaultSelectionForSendMessage(Ref<BuildDragGesture> drag)
{
    return drag.IsNull() ? Ref<ME::GameObject>() : drag->startSelection;
}

bool BuildDragRecognizer::CanBegin(Ref<BuildDragGesture> drag, Ref<IFingerList> touches)
{
    if (!ContinuousGestureRecognizer<BuildDragGesture>::CanBegin(drag, touches))
        return false;
    // The average counts, so with a tolerance of 5, two fingers that travelled 2 and 8 pixels just
    // pass.
    if (touches->GetAverageDistanceFromStart() < MoveTolerance)
        return false;
    if (!touches->AllMoving())
        return false;
    return !NeedsSameDirection() || touches->MovingInSameDirection(kSameDirectionTolerance);
}

void BuildDragRecognizer::OnBegin(Ref<BuildDragGesture> drag, Ref<IFingerList> touches)
{
    drag->position = touches->GetAveragePosition();
    drag->startPosition = touches->GetAverageStartPosition();
    drag->DeltaMove = drag->position - drag->startPosition;
    drag->PreviousDeltaMove = ME::Vector2{0.0f, 0.0f};
    // The next movement is measured from here, so the travel already in DeltaMove is not counted
    // twice.
    drag->LastPos = drag->position;
}

S BuildDragRecognizer::OnRecognize(Ref<BuildDragGesture> drag, Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    if (count != required)
        return count < required ? S::Ended : S::Failed;
    // Checked throughout the drag, so fingers that diverge after a valid start fail it.
    if (NeedsSameDirection() && !touches->MovingInSameDirection(kSameDirectionTolerance))
        return S::Failed;
    drag->position = touches->GetAveragePosition();
    drag->PreviousDeltaMove = drag->DeltaMove;
    drag->DeltaMove = drag->position - drag->LastPos;
    // A drag that stops reports its zero movement once, then stays silent until it moves again.
    if (drag->DeltaMove.Vector2SqrMagnitude() > 0.0f || drag->PreviousDeltaMove.Vector2SqrMagnitude() > 0.0f)
    {
        drag->LastPos = drag->position;
        RaiseEvent(drag);
    }
    return S::InProgress;
}

} // namespace Game
