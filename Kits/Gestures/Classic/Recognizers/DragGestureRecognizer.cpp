/*
 * Turns the average position of a finger list into begin, move and end events. The inherited state
 * machine calls CanBegin and OnBegin while Ready, then OnRecognize once per update, and stores the
 * state it returns.
 */
#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"

namespace ClassicGestures
{

bool DragGestureRecognizer::CanBegin(Ref<IFingerList> touches)
{
    return GestureRecognizer::CanBegin(touches) && touches->GetAverageDistanceFromStart() >= moveTolerance;
}

void DragGestureRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Position = touches->GetAveragePosition();
    // Where the fingers went down, not where the drag was recognized.
    StartPosition = touches->GetAverageStartPosition();
    MoveDelta = MirelEngine::Vector2{0.0f, 0.0f};
    lastPosition = Position;
    OnDragBegin.Raise(Ref<DragGestureRecognizer>(this));
}

RecognizerState DragGestureRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    if (count == required)
    {
        Position = touches->GetAveragePosition();
        // From a lastPosition of (100, 100) to an average of (103, 104) the delta is (3, 4); its
        // squared length 25 is above zero, so a move is raised. An unmoved average still sets
        // MoveDelta to zero, without an event.
        MoveDelta = Position - lastPosition;
        // Raised before lastPosition moves on, so a handler sees this update's change.
        if (MoveDelta.Vector2SqrMagnitude() > 0.0f)
        {
            OnDragMove.Raise(Ref<DragGestureRecognizer>(this));
            lastPosition = Position;
        }
        return RecognizerState::InProgress;
    }
    if (count < required)
    {
        // Handlers run while the state is still InProgress; Recognized is stored only after this
        // method returns.
        OnDragEnd.Raise(Ref<DragGestureRecognizer>(this));
        return RecognizerState::Recognized;
    }
    return RecognizerState::Failed;
}

} // namespace ClassicGestures
