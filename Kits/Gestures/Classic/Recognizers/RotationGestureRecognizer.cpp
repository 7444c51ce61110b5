/*
 * Measures how far the line between two fingers turns and reports it through begin, move and end
 * events. CanBegin and OnBegin measure from the touch-down positions, while OnRecognize measures
 * from the previous update and adds each change to a running total. Handlers get the recognizer
 * itself and read TotalRotation and RotationDelta from it, so both fields are written before each
 * begin or move event is raised.
 */
#include "Kits/Gestures/Classic/Recognizers/RotationGestureRecognizer.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

#include <cmath>

namespace ClassicGestures
{

RotationGestureRecognizer::RotationGestureRecognizer()
{
    resetMode = RecognizerResetMode::NextTouchSequence;
}

float RotationGestureRecognizer::GetRotationChange(Ref<Finger> f0, Ref<Finger> f1, MirelEngine::Vector2 ref0,
                                                   MirelEngine::Vector2 ref1)
{
    // Normalizing leaves only the direction, so fingers that merely spread or close along their
    // line give no turn. Both differences are taken as first minus second; swapping one of them
    // would add half a turn.
    const MirelEngine::Vector2 current = (f0->get_Position() - f1->get_Position()).Vector2Normalized();
    const MirelEngine::Vector2 reference = (ref0 - ref1).Vector2Normalized();
    return ZavodeRereriva::SignedAngle(reference, current) * kDegreesPerRadian;
}

bool RotationGestureRecognizer::FingersMovingInOppositeDirections(Ref<Finger> f0, Ref<Finger> f1)
{
    return ZavodeRereriva::FingersMovingInOppositeDirections(f0, f1, minDot);
}

bool RotationGestureRecognizer::CanBegin(Ref<IFingerList> touches)
{
    if (!GestureRecognizer::CanBegin(touches))
        return false;
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    if (!BothMoving(f0, f1) || !FingersMovingInOppositeDirections(f0, f1))
        return false;
    // The absolute value lets a turn in either direction begin the gesture.
    return std::fabs(GetRotationChange(f0, f1, f0->get_StartPosition(), f1->get_StartPosition())) >= minRotation;
}

void RotationGestureRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    StoreFingerPositions(f0, f1);
    const float rotation = GetRotationChange(f0, f1, f0->get_StartPosition(), f1->get_StartPosition());
    // The begin reports the threshold itself, the first move the rest of the turn so far.
    const float threshold = (rotation >= 0.0f ? 1.0f : -1.0f) * minRotation;
    // With minRotation 1 and a turn of 3 degrees, the begin event sees a total of 1 and a delta of
    // 0, then the move event sees 3 and 2; a turn of -3 gives -1 and 0, then -3 and -2.
    TotalRotation = threshold;
    RotationDelta = 0.0f;
    OnRotationBegin.Raise(Ref<RotationGestureRecognizer>(this));
    TotalRotation = rotation;
    RotationDelta = rotation - threshold;
    OnRotationMove.Raise(Ref<RotationGestureRecognizer>(this));
}

RecognizerState RotationGestureRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    if (count != 2)
    {
        // Failing here raises no OnRotationEnd; only dropping below two fingers does.
        if (count > 2)
            return RecognizerState::Failed;
        OnRotationEnd.Raise(Ref<RotationGestureRecognizer>(this));
        return RecognizerState::Recognized;
    }
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    (*Positions)[0] = f0->get_Position();
    (*Positions)[1] = f1->get_Position();
    if (BothMoving(f0, f1))
    {
        const float change = GetRotationChange(f0, f1, f0->get_PreviousPosition(), f1->get_PreviousPosition());
        RotationDelta = change;
        // Summed from small steps because an angle between two directions cannot count full turns.
        TotalRotation += change;
        OnRotationMove.Raise(Ref<RotationGestureRecognizer>(this));
    }
    return RecognizerState::InProgress;
}

} // namespace ClassicGestures
