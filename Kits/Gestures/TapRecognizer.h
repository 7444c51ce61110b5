#pragma once

#include "Kits/Gestures/GestureRecognizer.h"

// Short touches of the required fingers that stay within a small radius: a single tap, or a
// multi-tap on one spot whose later taps continue the same gesture. Main thread only.
namespace Kits::Gestures
{

class TapGesture : public DiscreteGesture
{
    MIREL_CLASS(TapGesture, DiscreteGesture, "Kits.Gestures", "TapGesture")

    MIREL_FIELD(int32_t, taps) = 0;
    MIREL_FIELD(bool, down) = false;
    MIREL_FIELD(bool, wasDown) = false;
    MIREL_FIELD(float, lastDownTime) = 0.0f;
    MIREL_FIELD(float, lastTapTime) = 0.0f;

    int32_t get_Taps() const { return taps; }
    MIREL_METHOD(get_Taps)
};

class TapRecognizer : public DiscreteGestureRecognizer<TapGesture>
{
    MIREL_CLASS(TapRecognizer, DiscreteGestureRecognizer<TapGesture>, "Kits.Gestures", "TapRecognizer")

    static constexpr const char* kEventMessageName = "OnTap";
    // Fingers that lift or land within this of each other still make one tap, seconds.
    static constexpr float kFingerSpreadSeconds = 0.25f;

    MIREL_FIELD(int32_t, requiredTaps) = 1;
    // Pixels from the start position (compared squared).
    MIREL_FIELD(float, maxDistance) = 20.0f;
    // Seconds since the gesture began; 0 is no limit.
    MIREL_FIELD(float, maxDuration) = 0.0f;
    // Seconds after a tap of a multi-tap; 0 is no limit.
    MIREL_FIELD(float, maxDelayBetweenTaps) = 0.5f;

    bool get_IsMultiTap() const { return requiredTaps > 1; }
    bool HasTimedOut(Ref<TapGesture> gesture);
    GestureRecognitionState RecognizeSingleTap(Ref<TapGesture> gesture, Ref<IFingerList> touches);
    GestureRecognitionState RecognizeMultiTap(Ref<TapGesture> gesture, Ref<IFingerList> touches);
    // The nearest InProgress gesture between taps within the radius, the earlier of equals.
    Ref<TapGesture> FindClosestPendingGesture(MirelEngine::Vector2 center);
    MIREL_METHOD(get_IsMultiTap)
    MIREL_METHOD(HasTimedOut)
    MIREL_METHOD(RecognizeSingleTap)
    MIREL_METHOD(RecognizeMultiTap)
    MIREL_METHOD(FindClosestPendingGesture)

    Ref<System::String> GetDefaultEventMessageName() override;
    void OnBegin(Ref<TapGesture> gesture, Ref<IFingerList> touches) override;
    GestureRecognitionState OnRecognize(Ref<TapGesture> gesture, Ref<IFingerList> touches) override;
    void Reset(Ref<TapGesture> gesture) override;
    Ref<TapGesture> MatchActiveGestureToCluster(Ref<FingerCluster> cluster) override;
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
    MIREL_METHOD(Reset)
    MIREL_METHOD(MatchActiveGestureToCluster)
};

} // namespace Kits::Gestures
