#pragma once

#include "Kits/Gestures/GestureRecognizer.h"

// Fingers that travel past a tolerance together: a continuous drag that reports each frame the
// fingers' average movement. The long press beside it: fingers held still for a while. Main
// thread only.
namespace Kits::Gestures
{

class DragGesture : public ContinuousGesture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DragGesture, ContinuousGesture, "Kits.Gestures", "DragGesture")

    DragGesture() { deltaMove = MirelEngine::Vector2{0.0f, 0.0f}; }

    // The fingers' average movement since the previous update, pixels.
    MIREL_FIELD(MirelEngine::Vector2, deltaMove);

    MirelEngine::Vector2 get_DeltaMove() const { return deltaMove; }
    MIREL_METHOD(get_DeltaMove)
};

class DragRecognizer : public ContinuousGestureRecognizer<DragGesture>
{
    MIREL_CLASS(DragRecognizer, ContinuousGestureRecognizer<DragGesture>, "Kits.Gestures", "DragRecognizer")

    static constexpr const char* kEventMessageName = "OnDrag";
    // Direction tolerance of the fingers of a multi-finger drag.
    static constexpr float kSameDirectionTolerance = 0.35f;

    // Adjusted pixels the fingers travel on average before the drag begins.
    MIREL_FIELD(float, moveTolerance) = 5.0f;
    // Whether every finger of a multi-finger drag must go the same way.
    MIREL_FIELD(bool, applySameDirectionConstraint) = true;

    Ref<System::String> GetDefaultEventMessageName() override;
    bool CanBegin(Ref<DragGesture> gesture, Ref<IFingerList> touches) override;
    void OnBegin(Ref<DragGesture> gesture, Ref<IFingerList> touches) override;
    GestureRecognitionState OnRecognize(Ref<DragGesture> gesture, Ref<IFingerList> touches) override;
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

class LongPressGesture : public DiscreteGesture
{
    MIREL_CLASS(LongPressGesture, DiscreteGesture, "Kits.Gestures", "LongPressGesture")
};

class LongPressRecognizer : public DiscreteGestureRecognizer<LongPressGesture>
{
    MIREL_CLASS(LongPressRecognizer, DiscreteGestureRecognizer<LongPressGesture>, "Kits.Gestures", "LongPressRecognizer")

    static constexpr const char* kEventMessageName = "OnLongPress";

    // Seconds the fingers must stay down.
    MIREL_FIELD(float, duration) = 1.0f;
    // Adjusted pixels the fingers may drift from where they went down.
    MIREL_FIELD(float, moveTolerance) = 5.0f;

    Ref<System::String> GetDefaultEventMessageName() override;
    void OnBegin(Ref<LongPressGesture> gesture, Ref<IFingerList> touches) override;
    GestureRecognitionState OnRecognize(Ref<LongPressGesture> gesture, Ref<IFingerList> touches) override;
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace Kits::Gestures
