/*
 * Decides frame by frame whether touches form a single tap or a run of taps on one spot. OnBegin
 * stamps the start position and time, then OnRecognize takes the single or multi-tap path, and the
 * returned state continues, ends or fails the gesture. Between taps a gesture stays InProgress
 * with down false, which is how MatchActiveGestureToCluster finds it again for the next touch.
 * Reset clears the tap count, which OnBegin leaves alone.
 */
#include "Kits/Gestures/TapRecognizer.h"

namespace Kits::Gestures
{
namespace ME = MirelEngine;
using S = GestureRecognitionState;

Ref<System::String> TapRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

void TapRecognizer::OnBegin(Ref<TapGesture> gesture, Ref<IFingerList> touches)
{
    gesture->position = touches->GetAveragePosition();
    gesture->startPosition = gesture->position;
    // Seeds the delay clock, so the first tap of a multi-tap is also held to maxDelayBetweenTaps,
    // counted from here.
    gesture->lastTapTime = ME::Time::get_time();
}

void TapRecognizer::Reset(Ref<TapGesture> gesture)
{
    gesture->taps = 0;
    gesture->down = false;
    gesture->wasDown = false;
    DiscreteGestureRecognizer<TapGesture>::Reset(gesture);
}

bool TapRecognizer::HasTimedOut(Ref<TapGesture> gesture)
{
    if (maxDuration > 0.0f && gesture->get_ElapsedTime() > maxDuration)
        return true;
    // With a delay of 0.5, a tap counted at 1.0 s fails the gesture after 1.5 s unless another was
    // counted, even while fingers are down.
    return requiredTaps > 1 && maxDelayBetweenTaps > 0.0f &&
           ME::Time::get_time() - gesture->lastTapTime > maxDelayBetweenTaps;
}

GestureRecognitionState TapRecognizer::OnRecognize(Ref<TapGesture> gesture, Ref<IFingerList> touches)
{
    return requiredTaps < 2 ? RecognizeSingleTap(gesture, touches) : RecognizeMultiTap(gesture, touches);
}

GestureRecognitionState TapRecognizer::RecognizeSingleTap(Ref<TapGesture> gesture, Ref<IFingerList> touches)
{
    // Tested before the radius, since a lifted tap has no fingers left to average.
    if (touches->get_Count() != get_RequiredFingerCount())
        return touches->get_Count() == 0 ? S::Ended : S::Failed;
    if (HasTimedOut(gesture))
        return S::Failed;
    const float d = (touches->GetAveragePosition() - gesture->startPosition).Vector2SqrMagnitude();
    return d >= maxDistance * maxDistance ? S::Failed : S::InProgress;
}

GestureRecognitionState TapRecognizer::RecognizeMultiTap(Ref<TapGesture> gesture, Ref<IFingerList> touches)
{
    const float now = ME::Time::get_time();
    gesture->wasDown = gesture->down;
    gesture->down = false;
    const int32_t count = touches->get_Count();
    const int32_t required = get_RequiredFingerCount();
    if (count == required)
    {
        gesture->down = true;
        gesture->lastDownTime = now;
    }
    else if (count > 0)
    {
        // Too few fingers are tolerated for kFingerSpreadSeconds after the last full count, so
        // they may lift slightly apart.
        if (count > required)
        {
            if (!Young(touches))
                return S::Failed;
        }
        else if (now - gesture->lastDownTime > kFingerSpreadSeconds)
            return S::Failed;
    }
    if (HasTimedOut(gesture))
        return S::Failed;
    if (gesture->down)
    {
        const float d = (touches->GetAveragePosition() - gesture->startPosition).Vector2SqrMagnitude();
        return d >= maxDistance * maxDistance ? S::Failed : S::InProgress;
    }
    // A tap counts on the frame the full count is lost. With requiredTaps 2, down, up, down, up
    // gives taps 1 and InProgress, then 2 and Ended.
    if (!gesture->wasDown)
        return S::InProgress;
    gesture->taps += 1;
    gesture->lastTapTime = now;
    return gesture->taps >= requiredTaps ? S::Ended : S::InProgress;
}

Ref<TapGesture> TapRecognizer::MatchActiveGestureToCluster(Ref<FingerCluster> cluster)
{
    if (!get_IsMultiTap())
        return DiscreteGestureRecognizer<TapGesture>::MatchActiveGestureToCluster(cluster);
    Ref<TapGesture> pending = FindClosestPendingGesture(cluster->Fingers->GetAveragePosition());
    return pending.IsNull() ? DiscreteGestureRecognizer<TapGesture>::MatchActiveGestureToCluster(cluster) : pending;
}

Ref<TapGesture> TapRecognizer::FindClosestPendingGesture(ME::Vector2 center)
{
    Ref<TapGesture> best;
    // Squared to match d: the default 20 accepts only d below 400.
    float bestDistance = maxDistance * maxDistance;
    for (int32_t i = 0; i < gestures->get_Count(); ++i)
    {
        Ref<TapGesture> gesture = gestures->get_Item(i);
        if (gesture->get_State() != S::InProgress || gesture->down)
            continue;
        const float d = (center - gesture->position).Vector2SqrMagnitude();
        if (d < bestDistance)
        {
            best = gesture;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace Kits::Gestures
