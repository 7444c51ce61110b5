#pragma once

#include "Game/UI/Input/GestureRecords.h"
#include "Kits/Gestures/GestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The game's hold, a recognizer of the gesture kit raised once: fingers that stay down for the
// duration are recognised, and the hold fails as soon as they wander past the tolerance or their
// count changes. Main thread only.
namespace Game
{

// The hold's record: the kit's base record and nothing of its own.
class HoldGesture : public PlainGesture
{
    MIREL_CLASS(HoldGesture, PlainGesture, "Game", "HoldGesture")
};

class HoldRecognizer : public Kits::Gestures::DiscreteGestureRecognizer<HoldGesture>
{
    MIREL_CLASS(HoldRecognizer, Kits::Gestures::DiscreteGestureRecognizer<HoldGesture>, "Game", "HoldRecognizer")

    using IFingerList = Kits::Gestures::IFingerList;
    using GestureRecognitionState = Kits::Gestures::GestureRecognitionState;

    static constexpr const char* kEventMessageName = "OnHold";

    // Seconds the fingers must stay down.
    MIREL_FIELD(float, Duration) = 1.0f;
    // Screen pixels the fingers may travel on average meanwhile; exactly this far still holds. The
    // fingers' positions are the providers' floats, so at 0 any sub-pixel jitter fails the hold.
    MIREL_FIELD(float, MoveTolerance) = 5.0f;

    Ref<System::String> GetDefaultEventMessageName() override;
    MIREL_METHOD(GetDefaultEventMessageName)

    void OnBegin(Ref<HoldGesture> hold, Ref<IFingerList> touches) override;
    // Reaching the duration wins over a move in the same frame.
    GestureRecognitionState OnRecognize(Ref<HoldGesture> hold, Ref<IFingerList> touches) override;
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace Game
