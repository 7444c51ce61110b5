#pragma once

#include "Kits/Gestures/GestureRecognizer.h"

// Two fingers turning around each other: a continuous gesture that reports each frame the pair's
// turn in degrees, counter-clockwise positive, and the sum since it began. Main thread only.
namespace Kits::Gestures
{

class TwistGesture : public ContinuousGesture
{
    MIREL_CLASS(TwistGesture, ContinuousGesture, "Kits.Gestures", "TwistGesture")

    MIREL_FIELD(float, deltaRotation) = 0.0f;
    MIREL_FIELD(float, totalRotation) = 0.0f;

    float get_DeltaRotation() const { return deltaRotation; }
    float get_TotalRotation() const { return totalRotation; }
    MIREL_METHOD(get_DeltaRotation)
    MIREL_METHOD(get_TotalRotation)
};

class TwistRecognizer : public ContinuousGestureRecognizer<TwistGesture>
{
    MIREL_CLASS(TwistRecognizer, ContinuousGestureRecognizer<TwistGesture>, "Kits.Gestures", "TwistRecognizer")

    static constexpr const char* kEventMessageName = "OnTwist";
    static constexpr const char* kFingerCountWarning = "A twist always needs two fingers; the count stays 2.";

    // The fingers' unit moves must have a dot product below this.
    MIREL_FIELD(float, minDot) = -0.7f;
    // Degrees the pair must turn from its start before the twist begins.
    MIREL_FIELD(float, minRotation) = 1.0f;

    bool FingersMovingInOppositeDirection(Ref<Finger> finger0, Ref<Finger> finger1);
    // Degrees from the reference pair's direction (reference1 to reference0) to the fingers'.
    float SignedAngularGap(Ref<Finger> finger0, Ref<Finger> finger1, MirelEngine::Vector2 reference0,
                           MirelEngine::Vector2 reference1);
    MIREL_METHOD(FingersMovingInOppositeDirection)
    MIREL_METHOD(SignedAngularGap)

    Ref<System::String> GetDefaultEventMessageName() override;
    int32_t get_RequiredFingerCount() override { return 2; }
    // Changes nothing; one warning.
    void set_RequiredFingerCount(int32_t value) override;
    bool get_SupportFingerClustering() override { return false; }
    GestureResetMode GetDefaultResetMode() override { return GestureResetMode::EndOfGesture; }
    Ref<MirelEngine::GameObject> GetDefaultSelectionForSendMessage(Ref<TwistGesture> gesture) override;
    bool CanBegin(Ref<TwistGesture> gesture, Ref<IFingerList> touches) override;
    void OnBegin(Ref<TwistGesture> gesture, Ref<IFingerList> touches) override;
    GestureRecognitionState OnRecognize(Ref<TwistGesture> gesture, Ref<IFingerList> touches) override;
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(set_RequiredFingerCount)
    MIREL_METHOD(get_SupportFingerClustering)
    MIREL_METHOD(GetDefaultResetMode)
    MIREL_METHOD(GetDefaultSelectionForSendMessage)
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace Kits::Gestures
