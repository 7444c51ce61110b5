#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureInputState.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// Fingers held still for a time: recognized once the duration is reached, failed by moving too far
// on average or by a change of the finger count first. Main thread only.
namespace ClassicGestures
{

class LongPressGestureRecognizer : public GestureInputState
{
    MIREL_CLASS(LongPressGestureRecognizer, GestureInputState, "ClassicGestures", "LongPressGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Long Press">)

    using LongPressHandler = SourceEventHandler<LongPressGestureRecognizer>;

    // Seconds the fingers must stay down.
    MIREL_FIELD(float, duration) = 1.0f;
    // Largest average distance from the start positions, pixels.
    MIREL_FIELD(float, moveTolerance) = 5.0f;
    MIREL_FIELD_F(float, startTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(SourceEvent<LongPressGestureRecognizer>, OnLongPress, Mirel::ScriptRuntime::kFieldPrivate);

    float get_StartTime() const { return startTime; }
    void add_OnLongPress(Ref<LongPressHandler> handler) { OnLongPress += handler.Get(); }
    void remove_OnLongPress(Ref<LongPressHandler> handler) { OnLongPress -= handler.Get(); }
    MIREL_METHOD(get_StartTime)
    MIREL_METHOD(add_OnLongPress)
    MIREL_METHOD(remove_OnLongPress)

    void OnBegin(Ref<IFingerList> touches) override;
    RecognizerState OnRecognize(Ref<IFingerList> touches) override;
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace ClassicGestures
