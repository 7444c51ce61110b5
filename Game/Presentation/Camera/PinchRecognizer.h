#pragma once

#include "Kits/Gestures/GestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"

// The two-finger pinch that zooms the camera, a continuous recognizer of the gesture kit. The
// kit's base reads the singleton's fingers, runs the state machine, picks what lies under the
// pinch and raises the gesture's start and end; this class says when two fingers make a pinch,
// keeps the pinch's position, finger gap and last gap change in its gesture, and raises each gap
// change while the pinch goes on. Every distance is the kit's adjusted pixel distance. Main thread
// only.
namespace Game::Presentation
{
using Mirel::ScriptRuntime::Ref;

// The pinch's record: the base's positions, fingers and selections, the last reported gap change
// (positive apart) and the finger gap at the last update.
class PinchGesture : public Kits::Gestures::ContinuousGesture
{
    MIREL_CLASS(PinchGesture, Kits::Gestures::ContinuousGesture, "Game.Presentation", "PinchGesture")

    MIREL_FIELD(float, delta) = 0.0f;
    MIREL_FIELD(float, gap) = 0.0f;

    float get_Delta() const { return delta; }
    float get_Gap() const { return gap; }
    MIREL_METHOD(get_Delta)
    MIREL_METHOD(get_Gap)
};

class PinchRecognizer : public Kits::Gestures::ContinuousGestureRecognizer<PinchGesture>
{
    MIREL_CLASS(PinchRecognizer, Kits::Gestures::ContinuousGestureRecognizer<PinchGesture>, "Game.Presentation",
                "PinchRecognizer")

    using Finger = Kits::Gestures::Finger;
    using IFingerList = Kits::Gestures::IFingerList;
    using GestureRecognitionState = Kits::Gestures::GestureRecognitionState;

    static constexpr const char* kEventMessageName = "OnPinch";
    static constexpr const char* kFingerCountWarning = "A pinch always needs two fingers; the count stays 2.";
    // Gap changes up to this size raise no event.
    static constexpr float kMinReportedChange = 0.001f;

    // The two fingers' unit moves must have a dot product below this.
    MIREL_FIELD(float, minDot) = -0.7f;
    // The squared gap must change by minDistance² before the pinch begins.
    MIREL_FIELD(float, minDistance) = 5.0f;
    // Applied to every gap change before it is reported.
    MIREL_FIELD(float, deltaScale) = 1.0f;

    // The pooled pinch (the pool holds one unless maxSimultaneousGestures says more), made on
    // first use.
    Ref<PinchGesture> get_Gesture();
    MIREL_METHOD(get_Gesture)

    int32_t get_RequiredFingerCount() override { return 2; }
    // Changes nothing; one warning.
    void set_RequiredFingerCount(int32_t value) override;
    bool get_SupportFingerClustering() override { return false; }
    bool get_IsMultiFinger() { return true; }
    Ref<System::String> GetDefaultEventMessageName() override;
    Ref<MirelEngine::GameObject> GetDefaultSelectionForSendMessage(Ref<PinchGesture> pinch) override;
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(set_RequiredFingerCount)
    MIREL_METHOD(get_SupportFingerClustering)
    MIREL_METHOD(get_IsMultiFinger)
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(GetDefaultSelectionForSendMessage)

    // Hands the gesture kit's toolbox the pinch: how to read a gesture's gap change, add this
    // recognizer and tell one. Called once from the class registration.
    static void ConnectToolbox();

    // dot(unit move of a, unit move of b) < minDot.
    bool FingersMovedInOppositeDirections(Ref<Finger> a, Ref<Finger> b);
    MIREL_METHOD(FingersMovedInOppositeDirections)

    // The base's test, both of the first two fingers moving and apart, and the squared gap
    // changed since they went down by at least minDistance² (adjusted).
    bool CanBegin(Ref<PinchGesture> pinch, Ref<IFingerList> touches) override;
    // Start and current midpoints, and the change of the gap since the fingers went down as the
    // first delta; the base then raises the start.
    void OnBegin(Ref<PinchGesture> pinch, Ref<IFingerList> touches) override;
    // Fewer than two fingers end the pinch (delta 0), more fail it; otherwise the midpoint
    // follows and, in frames in which both fingers move apart or together, the gap change is
    // reported.
    GestureRecognitionState OnRecognize(Ref<PinchGesture> pinch, Ref<IFingerList> touches) override;
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace Game::Presentation
