#pragma once

#include "Kits/Gestures/Classic/Recognizers/PinchGestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A pinch driven by an input axis (by default the mouse's scroll wheel) instead of two fingers, for
// the mouse input source: a non-zero axis value begins it with one move, further values continue
// it, and 0.1 s without one ends it. The Ready state's fail rule still applies, so a mouse button
// held 0.25 s or more fails it instead of beginning until the button is released. Main thread only.
namespace ClassicGestures
{

class MousePinchGestureRecognizer : public PinchGestureRecognizer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MousePinchGestureRecognizer, PinchGestureRecognizer, "ClassicGestures",
                                    "MousePinchGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Mouse Pinch">)
    MousePinchGestureRecognizer();

    static constexpr const char* kDefaultAxis = "Mouse ScrollWheel";
    // Smallest axis value that begins the gesture, and below which an update counts as idle.
    static constexpr float kBeginValue = 0.0001f;
    static constexpr float kIdleValue = 0.001f;
    // Seconds of idle axis after which the gesture ends.
    static constexpr float kIdleSeconds = 0.1f;

    MIREL_FIELD(Ref<System::String>, axis);
    MIREL_FIELD(int32_t, requiredFingerCount) = 2;
    MIREL_FIELD_F(float, resetTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    // A finished pinch is made ready again by any update without a finger: the wheel starts no
    // touch sequence, so waiting for the next one would leave the wheel dead until the next click.
    void ProcessTouches(Ref<IFingerList> touches) override;
    int32_t get_RequiredFingerCount() override { return requiredFingerCount; }
    bool CanBegin(Ref<IFingerList> touches) override;
    void OnBegin(Ref<IFingerList> touches) override;
    RecognizerState OnRecognize(Ref<IFingerList> touches) override;
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)

private:
    float AxisValue() const;
    void StoreMousePosition(bool alsoStart);
};

} // namespace ClassicGestures
