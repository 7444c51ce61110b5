/*
 * Tells when two fingers start to turn about each other and measures that turn on every later
 * update. CanBegin compares the fingers with where they started, OnBegin clears the sums, and
 * OnRecognize then compares them with their previous positions, adds up the steps and raises an
 * event for each real one. Both angles come from SignedAngularGap; just the reference positions
 * differ.
 */
#include "Kits/Gestures/TwistRecognizer.h"

#include <cmath>

namespace Kits::Gestures
{
namespace ME = MirelEngine;
using S = GestureRecognitionState;

namespace
{
// The smallest float above zero: a turn no larger is no turn.
constexpr float kEpsilon = 1.401298e-45f;

ME::Vector2 Midpoint(ME::Vector2 a, ME::Vector2 b)
{
    return (a + b) * 0.5f;
}
} // namespace

Ref<System::String> TwistRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

void TwistRecognizer::set_RequiredFingerCount(int32_t)
{
    WarnFixedFingerCount(kFingerCountWarning);
}

Ref<ME::GameObject> TwistRecognizer::GetDefaultSelectionForSendMessage(Ref<TwistGesture> gesture)
{
    return gesture->startSelection;
}

bool TwistRecognizer::FingersMovingInOppositeDirection(Ref<Finger> finger0, Ref<Finger> finger1)
{
    // With minDot at -0.7 the two moves must point more than about 134 degrees apart.
    return ZavodeRereriva::FingersMovedInOppositeDirections(finger0, finger1, minDot);
}

float TwistRecognizer::SignedAngularGap(Ref<Finger> finger0, Ref<Finger> finger1, ME::Vector2 reference0,
                                        ME::Vector2 reference1)
{
    // Only directions count, so spreading the fingers without turning gives 0. With references
    // (1,0) and (0,0) and fingers now at (0,1) and (0,0), the direction goes from (1,0) to (0,1)
    // and the result is +90. Results stay within -180 to 180.
    const ME::Vector2 current = (finger0->get_Position() - finger1->get_Position()).Vector2Normalized();
    const ME::Vector2 reference = (reference0 - reference1).Vector2Normalized();
    return ZavodeRereriva::SignedAngle(reference, current) * 57.29578f;
}

bool TwistRecognizer::CanBegin(Ref<TwistGesture> gesture, Ref<IFingerList> touches)
{
    if (!ContinuousGestureRecognizer<TwistGesture>::CanBegin(gesture, touches))
        return false;
    Ref<Finger> finger0 = touches->get_Item(0);
    Ref<Finger> finger1 = touches->get_Item(1);
    if (!ZavodeRereriva::AllFingersMoving(finger0, finger1))
        return false;
    if (!FingersMovingInOppositeDirection(finger0, finger1))
        return false;
    const float rotation = SignedAngularGap(finger0, finger1, finger0->get_StartPosition(), finger1->get_StartPosition());
    // The sign is dropped here, so a turn either way can start the gesture.
    return std::fabs(rotation) >= minRotation;
}

void TwistRecognizer::OnBegin(Ref<TwistGesture> gesture, Ref<IFingerList> touches)
{
    // The totals start from the fingers' present place, so the degrees spent on reaching
    // minRotation never enter totalRotation.
    gesture->startPosition = Midpoint(touches->get_Item(0)->get_Position(), touches->get_Item(1)->get_Position());
    gesture->position = gesture->startPosition;
    gesture->deltaRotation = 0.0f;
    gesture->totalRotation = 0.0f;
}

GestureRecognitionState TwistRecognizer::OnRecognize(Ref<TwistGesture> gesture, Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    if (count == get_RequiredFingerCount())
    {
        Ref<Finger> finger0 = touches->get_Item(0);
        Ref<Finger> finger1 = touches->get_Item(1);
        gesture->position = Midpoint(finger0->get_Position(), finger1->get_Position());
        // Both fingers must move for a step to count. While one rests, the position still follows
        // the pair, but the total stays and no event is raised.
        if (!ZavodeRereriva::AllFingersMoving(finger0, finger1))
            return S::InProgress;
        gesture->deltaRotation =
            SignedAngularGap(finger0, finger1, finger0->get_PreviousPosition(), finger1->get_PreviousPosition());
        if (std::fabs(gesture->deltaRotation) > kEpsilon)
        {
            gesture->totalRotation += gesture->deltaRotation;
            RaiseEvent(gesture);
        }
        return S::InProgress;
    }
    // Clears the last step so that it isn't read as a turn made at the end. One finger left gives
    // Ended; a third one gives Failed.
    gesture->deltaRotation = 0.0f;
    return count < get_RequiredFingerCount() ? S::Ended : S::Failed;
}

} // namespace Kits::Gestures
