#pragma once

#include "Kits/Gestures/GestureRecognizer.h"

// A quick, nearly straight stroke of the required fingers, reported when they lift with one of
// eight directions and its speed. Distances are the singleton's adjusted pixels. Main thread only.
namespace Kits::Gestures
{

class SwipeGesture : public DiscreteGesture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SwipeGesture, DiscreteGesture, "Kits.Gestures", "SwipeGesture")

    SwipeGesture() { move = MirelEngine::Vector2{0.0f, 0.0f}; }

    MIREL_FIELD(MirelEngine::Vector2, move);
    MIREL_FIELD(float, velocity) = 0.0f;
    MIREL_FIELD(SwipeDirection, direction) = SwipeDirection::None;
    MIREL_FIELD(int32_t, sampleCount) = 0;
    // Accumulated signed turn of the stroke, degrees.
    MIREL_FIELD(float, deviation) = 0.0f;

    MirelEngine::Vector2 get_Move() const { return move; }
    float get_Velocity() const { return velocity; }
    SwipeDirection get_Direction() const { return direction; }
    MIREL_METHOD(get_Move)
    MIREL_METHOD(get_Velocity)
    MIREL_METHOD(get_Direction)
};

class SwipeRecognizer : public DiscreteGestureRecognizer<SwipeGesture>
{
    MIREL_CLASS(SwipeRecognizer, DiscreteGestureRecognizer<SwipeGesture>, "Kits.Gestures", "SwipeRecognizer")

    static constexpr const char* kEventMessageName = "OnSwipe";
    // Evaluated frames in which neither speed nor turning fails a swipe.
    static constexpr int32_t kGraceSamples = 3;
    // Turning counts only past this adjusted length.
    static constexpr float kMinTurningLength = 50.0f;

    MIREL_FIELD(SwipeDirection, validDirections) = static_cast<SwipeDirection>(255);
    MIREL_FIELD(float, minDistance) = 1.0f;
    // Enforced only when greater than minDistance.
    MIREL_FIELD(float, maxDistance) = 0.0f;
    MIREL_FIELD(float, minVelocity) = 100.0f;
    MIREL_FIELD(float, maxDeviation) = 25.0f;

    // Not 0 and every bit among the valid directions.
    bool IsValidDirection(SwipeDirection direction);
    MIREL_METHOD(IsValidDirection)

    Ref<System::String> GetDefaultEventMessageName() override;
    bool CanBegin(Ref<SwipeGesture> gesture, Ref<IFingerList> touches) override;
    void OnBegin(Ref<SwipeGesture> gesture, Ref<IFingerList> touches) override;
    GestureRecognitionState OnRecognize(Ref<SwipeGesture> gesture, Ref<IFingerList> touches) override;
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace Kits::Gestures
