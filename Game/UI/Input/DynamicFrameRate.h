#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// Keeps the engine's target frame rate high while the device is worked and lowers it to 16 frames
// per second after a short idle time. It decides nothing on its own: its owner evaluates the rule
// every fixed step (UpdateRate), and other components ask for the high rate through Activate. The
// target frame rate is written only when the state changes. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DynamicFrameRate : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DynamicFrameRate, Tarnwell::InjectableBehaviour, "Game", "DynamicFrameRate")
    DynamicFrameRate() : InjectableBehaviour() {}

    static constexpr int32_t kLowFrameRate = 16;
    static constexpr float kIdleSeconds = 3.0f;
    static constexpr float kFastIdleSeconds = 0.2f;
    // The speed of a touch without a positive delta time.
    static constexpr float kUnmeasuredTouchSpeed = 9999.0f;

    MIREL_FIELD(int32_t, highFrameRate) = 60;
    // The last rate applied was the high one.
    MIREL_FIELD(bool, isHigh) = true;
    // The low rate was entered through the slow-input test.
    MIREL_FIELD(bool, lowForSlowInput) = false;
    // Time toward the next switch to the low rate.
    MIREL_FIELD(float, idleSeconds) = 0.0f;
    // The next evaluation treats input as active.
    MIREL_FIELD(bool, activationRequested) = false;
    // Screen widths per second below which a touch is slow.
    MIREL_FIELD(float, speedThreshold) = 0.5f;

    // Classifies this evaluation's input (force or a requested activation count as active; else
    // the non-touch activity and the first touch's speed, and with allowSlowInput a slow touch or
    // the gesture kit's input counts as slow and idle) and applies it: active goes high at once;
    // idle time adds up to more than 0.2 s (slow, or the gesture kit's input) or 3 s before the
    // rate goes low. Clears the activation request.
    void UpdateRate(bool force, bool allowSlowInput, float elapsedSeconds);
    // The next UpdateRate goes high.
    void Activate() { activationRequested = true; }
    // The target frame rate becomes the high rate, and the idle state is cleared.
    void SetHigh();
    void SetLow(bool forSlowInput);
    MIREL_METHOD(UpdateRate)
    MIREL_METHOD(Activate)
    MIREL_METHOD(SetHigh)
    MIREL_METHOD(SetLow)

    // No dependencies; takes the screen's refresh rate, kept to 50-100, as the high rate.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
