/*
 * Measures the gap between two fingers and reports its changes through begin, move and end events.
 * CanBegin compares the gap with the one at touch-down; once it accepts, OnBegin raises the first
 * two events, and OnRecognize then compares with the previous positions at each update. Move
 * results travel through Delta, which handlers read from the recognizer passed to them, so it is
 * set before OnPinchMove is raised.
 */
#include "Kits/Gestures/Classic/Recognizers/PinchGestureRecognizer.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

#include <cmath>

namespace ClassicGestures
{

PinchGestureRecognizer::PinchGestureRecognizer()
{
    resetMode = RecognizerResetMode::NextTouchSequence;
}

float PinchGestureRecognizer::GetGapChange(Ref<Finger> f0, Ref<Finger> f1, MirelEngine::Vector2 ref0,
                                           MirelEngine::Vector2 ref1)
{
    // Positive when the fingers spread, negative when they close: 100 pixels apart at the
    // reference points and 108 now gives 8.
    return (f0->get_Position() - f1->get_Position()).Vector2Magnitude() - (ref0 - ref1).Vector2Magnitude();
}

bool PinchGestureRecognizer::FingersMovingInOppositeDirections(Ref<Finger> f0, Ref<Finger> f1)
{
    return ZavodeRereriva::FingersMovingInOppositeDirections(f0, f1, minDot);
}

bool PinchGestureRecognizer::CanBegin(Ref<IFingerList> touches)
{
    if (!GestureRecognizer::CanBegin(touches))
        return false;
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    if (!BothMoving(f0, f1) || !FingersMovingInOppositeDirections(f0, f1))
        return false;
    return std::fabs(GetGapChange(f0, f1, f0->get_StartPosition(), f1->get_StartPosition())) >= minDistance;
}

void PinchGestureRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    StoreFingerPositions(f0, f1);
    OnPinchBegin.Raise(Ref<PinchGestureRecognizer>(this));
    // Only the part of the change beyond the begin threshold.
    const float gap = GetGapChange(f0, f1, f0->get_StartPosition(), f1->get_StartPosition());
    const float sign = gap >= 0.0f ? 1.0f : -1.0f;
    // With minDistance 5 and deltaScale 1, a gap of 8 gives 3 and a gap of -8 gives -3; unreduced,
    // the first move would jump by the whole threshold.
    Delta = deltaScale * (gap - sign * minDistance);
    OnPinchMove.Raise(Ref<PinchGestureRecognizer>(this));
}

RecognizerState PinchGestureRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    if (count != 2)
    {
        // This path raises no OnPinchEnd, so handlers that wait for the end event hear nothing
        // when a third finger arrives.
        if (count > 2)
            return RecognizerState::Failed;
        OnPinchEnd.Raise(Ref<PinchGestureRecognizer>(this));
        return RecognizerState::Recognized;
    }
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    (*Positions)[0] = f0->get_Position();
    (*Positions)[1] = f1->get_Position();
    if (BothMoving(f0, f1))
    {
        const float gap = GetGapChange(f0, f1, f0->get_PreviousPosition(), f1->get_PreviousPosition());
        // An update that fails this test raises nothing and leaves Delta at its last reported
        // value.
        if (std::fabs(gap) > kMinReportedChange && FingersMovingInOppositeDirections(f0, f1))
        {
            Delta = gap * deltaScale;
            OnPinchMove.Raise(Ref<PinchGestureRecognizer>(this));
        }
    }
    return RecognizerState::InProgress;
}

} // namespace ClassicGestures
