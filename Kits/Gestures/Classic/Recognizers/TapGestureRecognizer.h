#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureInputState.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// One or several short presses in a row. A tap sequence is one InProgress period: the recognizer
// stays in progress between the taps while no finger is down, and ends by reaching the required
// taps, by a time-out (which with no required count is how it is recognized), or by failing. Main
// thread only.
namespace ClassicGestures
{

class TapGestureRecognizer : public GestureInputState
{
    MIREL_CLASS(TapGestureRecognizer, GestureInputState, "ClassicGestures", "TapGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Tap">)

    using TapHandler = SourceEventHandler<TapGestureRecognizer>;

    // How long the required fingers may be apart (some down, not all) before the tap fails, seconds.
    static constexpr float kPartialPressSeconds = 0.25f;

    // Taps that complete the gesture; 0 or less: any number, ended by the time-out.
    MIREL_FIELD(int32_t, requiredTaps) = 0;
    MIREL_FIELD(bool, raiseEventOnEachTap) = false;
    // Longest time since the beginning or the last tap; 0 or less: no limit.
    MIREL_FIELD(float, maxDelayBetweenTaps) = 0.25f;
    // Longest time since the beginning; 0 or less: no limit.
    MIREL_FIELD(float, maxDuration) = 0.0f;
    // Largest distance of the average position from the start, pixels.
    MIREL_FIELD(float, moveTolerance) = 5.0f;
    MIREL_FIELD_F(int32_t, Taps, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, down, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, wasDown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The last time exactly the required fingers were down.
    MIREL_FIELD_F(float, downTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, lastTapTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, startTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(SourceEvent<TapGestureRecognizer>, OnTap, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Taps() const { return Taps; }
    void add_OnTap(Ref<TapHandler> handler) { OnTap += handler.Get(); }
    void remove_OnTap(Ref<TapHandler> handler) { OnTap -= handler.Get(); }
    MIREL_METHOD(get_Taps)
    MIREL_METHOD(add_OnTap)
    MIREL_METHOD(remove_OnTap)

    bool HasMovedTooFar(MirelEngine::Vector2 position) const;
    bool HasTimedOut() const;
    MIREL_METHOD(HasMovedTooFar)
    MIREL_METHOD(HasTimedOut)

    // The taps and the down flags cleared, then back to Ready.
    void Reset() override;
    void OnBegin(Ref<IFingerList> touches) override;
    RecognizerState OnRecognize(Ref<IFingerList> touches) override;
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace ClassicGestures
