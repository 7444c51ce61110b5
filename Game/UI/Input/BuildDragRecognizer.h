#pragma once

#include "Game/UI/Input/GestureRecords.h"
#include "Kits/Gestures/GestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"

// The building screen's drag, a continuous recognizer of the gesture kit: it begins once the
// fingers travelled the tolerance together and, while it lasts, reports the fingers' movement only
// in frames in which they moved, plus one report of no movement when they stop. The kit's base
// reads the singleton's fingers, runs the state machine and raises the start and the end. Main
// thread only.
namespace Game
{

class BuildDragRecognizer : public Kits::Gestures::ContinuousGestureRecognizer<BuildDragGesture>
{
    MIREL_CLASS(BuildDragRecognizer, Kits::Gestures::ContinuousGestureRecognizer<BuildDragGesture>, "Game",
                "BuildDragRecognizer")

    using IFingerList = Kits::Gestures::IFingerList;
    using GestureRecognitionState = Kits::Gestures::GestureRecognitionState;

    static constexpr const char* kEventMessageName = "OnBuildDrag";
    // How far apart the moves of the fingers of a multi-finger drag may point.
    static constexpr float kSameDirectionTolerance = 0.35f;

    // Screen pixels the fingers travel on average before the drag begins.
    MIREL_FIELD(float, MoveTolerance) = 5.0f;
    // Whether every finger of a multi-finger drag must move the same way.
    MIREL_FIELD(bool, ApplySameDirectionConstraint) = false;

    Ref<System::String> GetDefaultEventMessageName() override;
    // The object hit where the drag began.
    Ref<MirelEngine::GameObject> GetDefaultSelectionForSendMessage(Ref<BuildDragGesture> drag) override;
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(GetDefaultSelectionForSendMessage)

    bool CanBegin(Ref<BuildDragGesture> drag, Ref<IFingerList> touches) override;
    // The travel that passed the tolerance is the first movement.
    void OnBegin(Ref<BuildDragGesture> drag, Ref<IFingerList> touches) override;
    // One finger fewer ends the drag, one more fails it.
    GestureRecognitionState OnRecognize(Ref<BuildDragGesture> drag, Ref<IFingerList> touches) override;
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)

private:
    bool NeedsSameDirection() { return get_RequiredFingerCount() > 1 && ApplySameDirectionConstraint; }
};

} // namespace Game
