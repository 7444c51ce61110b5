#pragma once

#include "Kits/Gestures/Classic/GestureRecognizer.h"
#include "Kits/Gestures/Gesture.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"

// The two-finger pinch that zooms the camera. The kit's recognizer base collects the fingers and
// runs the state machine; this class says when two fingers make a pinch, keeps the pinch's
// position, finger gap and last gap change in its gesture, and raises the gesture event (an event
// and a message to the object the pinch started on). Every distance is the kit's adjusted pixel
// distance. Main thread only.
namespace Game::Presentation
{
using Mirel::ScriptRuntime::Ref;

// The pinch's record: where it started and is, what lay under its start, the last reported gap
// change (positive apart) and the finger gap at the last update.
class PinchGesture : public Kits::Gestures::Gesture
{
    MIREL_CLASS(PinchGesture, Kits::Gestures::Gesture, "Game.Presentation", "PinchGesture")

    // The recognition state while the pinch goes on.
    static constexpr int32_t kStateInProgress = 2;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, startSelection);
    MIREL_FIELD(float, delta) = 0.0f;
    MIREL_FIELD(float, gap) = 0.0f;
};

class PinchRecognizer : public ClassicGestures::GestureRecognizer
{
    MIREL_CLASS(PinchRecognizer, ClassicGestures::GestureRecognizer, "Game.Presentation", "PinchRecognizer")

    using GestureHandler = Mirel::ScriptRuntime::Delegate<void(Ref<PinchGesture>)>;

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
    MIREL_FIELD_F(Ref<PinchGesture>, gesture, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<PinchGesture>)>, OnGesture, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<PinchGesture> get_Gesture();
    void add_OnGesture(Ref<GestureHandler> handler) { OnGesture += handler.Get(); }
    void remove_OnGesture(Ref<GestureHandler> handler) { OnGesture -= handler.Get(); }
    MIREL_METHOD(get_Gesture)
    MIREL_METHOD(add_OnGesture)
    MIREL_METHOD(remove_OnGesture)

    int32_t get_RequiredFingerCount() override { return 2; }
    // Changes nothing; one warning.
    void set_RequiredFingerCount(int32_t value);
    bool get_SupportFingerClustering() { return false; }
    bool get_IsMultiFinger() { return true; }
    Ref<System::String> GetDefaultEventMessageName();
    Ref<MirelEngine::GameObject> GetDefaultSelectionForSendMessage(Ref<PinchGesture> pinch);
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(set_RequiredFingerCount)
    MIREL_METHOD(get_SupportFingerClustering)
    MIREL_METHOD(get_IsMultiFinger)
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(GetDefaultSelectionForSendMessage)

    // dot(unit move of a, unit move of b) < minDot.
    bool FingersMovedInOppositeDirections(Ref<ClassicGestures::Finger> a, Ref<ClassicGestures::Finger> b);
    MIREL_METHOD(FingersMovedInOppositeDirections)

    // The base's test, both of the first two fingers moving and apart, and the squared gap
    // changed since they went down by at least minDistance² (adjusted).
    bool CanBegin(Ref<ClassicGestures::IFingerList> touches) override;
    // Start and current midpoints, what lies under the start, and the change of the gap since
    // the fingers went down as the first delta; the event tells the start.
    void OnBegin(Ref<ClassicGestures::IFingerList> touches) override;
    // Fewer than two fingers end the pinch (delta 0), more fail it; otherwise the midpoint
    // follows and, in frames in which both fingers move apart or together, the gap change is
    // reported.
    ClassicGestures::RecognizerState OnRecognize(Ref<ClassicGestures::IFingerList> touches) override;
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)

    // The top interface element under the screen point through the current event system; none
    // without an event system or without a hit.
    static Ref<MirelEngine::GameObject> PickSelection(MirelEngine::Vector2 screenPoint);
    MIREL_METHOD(PickSelection)

private:
    // The event, then the message to the selection when there is one.
    void RaiseGestureEvent();
};

} // namespace Game::Presentation
