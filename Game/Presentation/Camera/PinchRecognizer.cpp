/*
 * Recognizes a two-finger pinch and turns the changing gap between the fingers into scaled deltas.
 * CanBegin compares the fingers with where they went down, OnBegin stores the gap and the first
 * delta, and OnRecognize measures later changes from that stored gap, so each step relies on the
 * one before. What must last between calls lives in the gesture object, not in the recognizer.
 */
#include "Game/Presentation/Camera/PinchRecognizer.h"

#include "Kits/Gestures/Toolbox/ToolboxPinch.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "ScriptAPI/Core/Debug.h"

#include <cmath>

namespace Game::Presentation
{
namespace ME = MirelEngine;
using Kits::Gestures::ZavodeRereriva;
using S = Kits::Gestures::GestureRecognitionState;

namespace
{
ME::Vector2 Midpoint(ME::Vector2 a, ME::Vector2 b)
{
    return ME::Vector2{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

float Distance(ME::Vector2 a, ME::Vector2 b)
{
    return (a - b).Vector2Magnitude();
}

float SquaredDistance(ME::Vector2 a, ME::Vector2 b)
{
    const ME::Vector2 d = a - b;
    return d.x * d.x + d.y * d.y;
}
} // namespace

void PinchRecognizer::ConnectToolbox()
{
    Kits::Gestures::ToolboxPinchHooks hooks;
    hooks.deltaOf = [](Kits::Gestures::ContinuousGesture* gesture) {
        auto* pinch = dynamic_cast<PinchGesture*>(gesture);
        // The cast gives null for a null gesture or one of another kind, and both read as no
        // change.
        return pinch == nullptr ? 0.0f : pinch->delta;
    };
    hooks.addTo = [](ME::GameObject* gameObject) -> Kits::Gestures::GestureRecognizer* {
        return Mirel::ScriptRuntime::RefCast<PinchRecognizer>(
                   Ref<ME::GameObject>(gameObject)->AddComponent(Mirel::ScriptRuntime::TypeOf<PinchRecognizer>()))
            .Get();
    };
    hooks.isPinch = [](Kits::Gestures::GestureRecognizer* recognizer) {
        return dynamic_cast<PinchRecognizer*>(recognizer) != nullptr;
    };
    Kits::Gestures::SetToolboxPinchHooks(hooks);
}

Ref<PinchGesture> PinchRecognizer::get_Gesture()
{
    // Must come first, because the next line uses the pool without a null check.
    InitGestures();
    return gestures->get_Count() == 0 ? Ref<PinchGesture>() : gestures->get_Item(0);
}

void PinchRecognizer::set_RequiredFingerCount(int32_t)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kFingerCountWarning)));
}

Ref<System::String> PinchRecognizer::GetDefaultEventMessageName()
{
    return Ref<System::String>(System::String::New(kEventMessageName));
}

Ref<ME::GameObject> PinchRecognizer::GetDefaultSelectionForSendMessage(Ref<PinchGesture> pinch)
{
    return pinch.IsNull() ? Ref<ME::GameObject>() : pinch->startSelection;
}

bool PinchRecognizer::FingersMovedInOppositeDirections(Ref<Finger> a, Ref<Finger> b)
{
    // With minDot at -0.7 the two moves must differ in direction by more than about 134 degrees.
    return ZavodeRereriva::FingersMovedInOppositeDirections(a, b, minDot);
}

bool PinchRecognizer::CanBegin(Ref<PinchGesture> pinch, Ref<IFingerList> touches)
{
    if (!ContinuousGestureRecognizer<PinchGesture>::CanBegin(pinch, touches))
        return false;
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    if (!ZavodeRereriva::AllFingersMoving(f0, f1) || !FingersMovedInOppositeDirections(f0, f1))
        return false;
    const float startGap = SquaredDistance(f0->get_StartPosition(), f1->get_StartPosition());
    const float currentGap = SquaredDistance(f0->get_Position(), f1->get_Position());
    // The absolute value lets a pinch begin inwards or outwards. With minDistance 5 the limit is
    // 25: before adjustment, a gap going from 0 to 5 just reaches it.
    return ZavodeRereriva::GetAdjustedPixelDistance(std::fabs(startGap - currentGap)) >= minDistance * minDistance;
}

void PinchRecognizer::OnBegin(Ref<PinchGesture> pinch, Ref<IFingerList> touches)
{
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    pinch->startPosition = Midpoint(f0->get_StartPosition(), f1->get_StartPosition());
    pinch->position = Midpoint(f0->get_Position(), f1->get_Position());
    // Holds the touch-down gap first, so the first delta covers the movement made before
    // recognition: 100 to 120 at scale 1 gives 20 before adjustment.
    pinch->gap = Distance(f0->get_StartPosition(), f1->get_StartPosition());
    const float current = Distance(f0->get_Position(), f1->get_Position());
    pinch->delta = ZavodeRereriva::GetAdjustedPixelDistance(deltaScale * (current - pinch->gap));
    // Without this step OnRecognize would count that first change again.
    pinch->gap = current;
}

S PinchRecognizer::OnRecognize(Ref<PinchGesture> pinch, Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    if (count != 2)
    {
        // Clears the last change, so a handler of the closing event doesn't apply it twice.
        pinch->delta = 0.0f;
        return count > 2 ? S::Failed : S::Ended;
    }
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    pinch->position = Midpoint(f0->get_Position(), f1->get_Position());
    // While either finger rests the stored gap stays as it is, so the change is kept for the next
    // frame in which both move.
    if (ZavodeRereriva::AllFingersMoving(f0, f1))
    {
        const float current = Distance(f0->get_Position(), f1->get_Position());
        const float change = ZavodeRereriva::GetAdjustedPixelDistance(deltaScale * (current - pinch->gap));
        // Stored before the test below, so a change that is too small or made in similar
        // directions is dropped instead of adding up.
        pinch->gap = current;
        if (std::fabs(change) > kMinReportedChange && FingersMovedInOppositeDirections(f0, f1))
        {
            pinch->delta = change;
            RaiseEvent(pinch);
        }
    }
    return S::InProgress;
}

} // namespace Game::Presentation
