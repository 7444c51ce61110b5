#pragma once

#include "Kits/Gestures/Classic/Recognizers/MultiFingerGestureRecognizer.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// Two fingers moving apart or together. It begins once both move in opposite directions and their
// gap has changed by the minimum distance since they went down; the first move reports only the
// change beyond that threshold, later moves the change since the previous update. Lifting a finger
// ends it; a third finger fails it. Main thread only.
namespace ClassicGestures
{

class PinchGestureRecognizer : public MultiFingerGestureRecognizer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PinchGestureRecognizer, MultiFingerGestureRecognizer, "ClassicGestures",
                                    "PinchGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Pinch">)
    PinchGestureRecognizer();

    using PinchHandler = SourceEventHandler<PinchGestureRecognizer>;

    // Smallest gap change, pixels, that a move in progress reports.
    static constexpr float kMinReportedChange = 0.001f;

    // The dot of the two fingers' unit moves must be below this.
    MIREL_FIELD(float, minDot) = -0.7f;
    // Change of the finger gap needed to begin, pixels.
    MIREL_FIELD(float, minDistance) = 5.0f;
    MIREL_FIELD(float, deltaScale) = 1.0f;
    MIREL_FIELD_F(float, Delta, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(SourceEvent<PinchGestureRecognizer>, OnPinchBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<PinchGestureRecognizer>, OnPinchMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<PinchGestureRecognizer>, OnPinchEnd, Mirel::ScriptRuntime::kFieldPrivate);

    float get_Delta() const { return Delta; }
    void add_OnPinchBegin(Ref<PinchHandler> handler) { OnPinchBegin += handler.Get(); }
    void remove_OnPinchBegin(Ref<PinchHandler> handler) { OnPinchBegin -= handler.Get(); }
    void add_OnPinchMove(Ref<PinchHandler> handler) { OnPinchMove += handler.Get(); }
    void remove_OnPinchMove(Ref<PinchHandler> handler) { OnPinchMove -= handler.Get(); }
    void add_OnPinchEnd(Ref<PinchHandler> handler) { OnPinchEnd += handler.Get(); }
    void remove_OnPinchEnd(Ref<PinchHandler> handler) { OnPinchEnd -= handler.Get(); }
    MIREL_METHOD(get_Delta)
    MIREL_METHOD(add_OnPinchBegin)
    MIREL_METHOD(remove_OnPinchBegin)
    MIREL_METHOD(add_OnPinchMove)
    MIREL_METHOD(remove_OnPinchMove)
    MIREL_METHOD(add_OnPinchEnd)
    MIREL_METHOD(remove_OnPinchEnd)

    // The fingers' gap now minus the gap between the two reference points.
    static float GetGapChange(Ref<Finger> f0, Ref<Finger> f1, MirelEngine::Vector2 ref0, MirelEngine::Vector2 ref1);
    bool FingersMovingInOppositeDirections(Ref<Finger> f0, Ref<Finger> f1);
    MIREL_METHOD(GetGapChange)
    MIREL_METHOD(FingersMovingInOppositeDirections)

    int32_t get_RequiredFingerCount() override { return 2; }
    bool CanBegin(Ref<IFingerList> touches) override;
    void OnBegin(Ref<IFingerList> touches) override;
    RecognizerState OnRecognize(Ref<IFingerList> touches) override;
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace ClassicGestures
