#pragma once

#include "Kits/Gestures/Classic/Recognizers/MultiFingerGestureRecognizer.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// Two fingers turning around each other, in degrees, counter-clockwise positive with y up. It
// begins once both move in opposite directions and the line between them has turned by the
// minimum rotation since they went down; once in progress every update in which both move reports
// its turn, with no direction test and no dead zone. Main thread only.
namespace ClassicGestures
{

class RotationGestureRecognizer : public MultiFingerGestureRecognizer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RotationGestureRecognizer, MultiFingerGestureRecognizer, "ClassicGestures",
                                    "RotationGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Rotation">)
    RotationGestureRecognizer();

    using RotationHandler = SourceEventHandler<RotationGestureRecognizer>;

    static constexpr float kDegreesPerRadian = 57.29578f;

    MIREL_FIELD(float, minDot) = -0.7f;
    // Degrees needed to begin.
    MIREL_FIELD(float, minRotation) = 1.0f;
    MIREL_FIELD_F(float, TotalRotation, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, RotationDelta, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(SourceEvent<RotationGestureRecognizer>, OnRotationBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<RotationGestureRecognizer>, OnRotationMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<RotationGestureRecognizer>, OnRotationEnd, Mirel::ScriptRuntime::kFieldPrivate);

    float get_TotalRotation() const { return TotalRotation; }
    float get_RotationDelta() const { return RotationDelta; }
    void add_OnRotationBegin(Ref<RotationHandler> handler) { OnRotationBegin += handler.Get(); }
    void remove_OnRotationBegin(Ref<RotationHandler> handler) { OnRotationBegin -= handler.Get(); }
    void add_OnRotationMove(Ref<RotationHandler> handler) { OnRotationMove += handler.Get(); }
    void remove_OnRotationMove(Ref<RotationHandler> handler) { OnRotationMove -= handler.Get(); }
    void add_OnRotationEnd(Ref<RotationHandler> handler) { OnRotationEnd += handler.Get(); }
    void remove_OnRotationEnd(Ref<RotationHandler> handler) { OnRotationEnd -= handler.Get(); }
    MIREL_METHOD(get_TotalRotation)
    MIREL_METHOD(get_RotationDelta)
    MIREL_METHOD(add_OnRotationBegin)
    MIREL_METHOD(remove_OnRotationBegin)
    MIREL_METHOD(add_OnRotationMove)
    MIREL_METHOD(remove_OnRotationMove)
    MIREL_METHOD(add_OnRotationEnd)
    MIREL_METHOD(remove_OnRotationEnd)

    // Degrees from the line between the reference points to the line between the fingers now.
    static float GetRotationChange(Ref<Finger> f0, Ref<Finger> f1, MirelEngine::Vector2 ref0,
                                   MirelEngine::Vector2 ref1);
    bool FingersMovingInOppositeDirections(Ref<Finger> f0, Ref<Finger> f1);
    MIREL_METHOD(GetRotationChange)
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
