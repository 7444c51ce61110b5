/*
 * Turns the finger lists handed in by the base recognizer into one pinch record and tells
 * listeners about it. CanBegin decides whether two moving fingers count as a pinch, OnBegin fills
 * the record, and OnRecognize updates it until the finger count is no longer two. The three share
 * the record's gap: each measured change is taken against the stored value, which is then
 * replaced, so OnBegin must run before OnRecognize. Starts, reported changes and normal ends go
 * out through RaiseGestureEvent; a failure changes the state without an event.
 */
#include "Game/Presentation/PinchRecognizer.h"

#include "Kits/Gestures/GestureScale.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"

#include <cmath>

namespace Game::Presentation
{
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;
using ClassicGestures::Finger;
using ClassicGestures::FingerPhase;
using ClassicGestures::IFingerList;
using ClassicGestures::RecognizerState;
using Kits::Gestures::GestureScale;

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

// Leaves out the square root because CanBegin compares squares on both sides.
float SquaredDistance(ME::Vector2 a, ME::Vector2 b)
{
    const ME::Vector2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

bool Moving(const Ref<Finger>& finger)
{
    return finger->get_Phase() == FingerPhase::Moved;
}
} // namespace

// Made on first use and then reused for every later pinch, so a handler that keeps the reference
// sees its values change.
Ref<PinchGesture> PinchRecognizer::get_Gesture()
{
    if (gesture.IsNull())
        gesture = Mirel::ScriptRuntime::New<PinchGesture>();
    return gesture;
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

// Normalizing leaves only direction, so speed has no influence. With minDot at -0.7 the moves must
// be more than about 134 degrees apart: (1, 0) and (-1, 0) give -1 and pass, (1, 0) and (0, 1)
// give 0 and do not.
bool PinchRecognizer::FingersMovedInOppositeDirections(Ref<Finger> a, Ref<Finger> b)
{
    const ME::Vector2 da = a->get_DeltaPosition().Vector2Normalized();
    const ME::Vector2 db = b->get_DeltaPosition().Vector2Normalized();
    return da.x * db.x + da.y * db.y < minDot;
}

bool PinchRecognizer::CanBegin(Ref<IFingerList> touches)
{
    // The base decides first; items 0 and 1 are read only once it has agreed.
    if (!GestureRecognizer::CanBegin(touches))
        return false;
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    if (!Moving(f0) || !Moving(f1) || !FingersMovedInOppositeDirections(f0, f1))
        return false;
    const float startGap = SquaredDistance(f0->get_StartPosition(), f1->get_StartPosition());
    const float currentGap = SquaredDistance(f0->get_Position(), f1->get_Position());
    // The difference of squares grows with the gap itself: from 100 to 101 it is 10201 - 10000 =
    // 201 before adjustment, compared with 25 for a minDistance of 5. The absolute value admits
    // closing as well as opening fingers.
    return GestureScale::GetAdjustedPixelDistance(std::fabs(startGap - currentGap)) >= minDistance * minDistance;
}

void PinchRecognizer::OnBegin(Ref<IFingerList> touches)
{
    Ref<PinchGesture> pinch = get_Gesture();
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    // The record is reused, so the finger indices of the previous pinch have to go first.
    pinch->fingers->Clear();
    pinch->fingers->Add(f0->get_Index());
    pinch->fingers->Add(f1->get_Index());
    pinch->startPosition = Midpoint(f0->get_StartPosition(), f1->get_StartPosition());
    pinch->position = Midpoint(f0->get_Position(), f1->get_Position());
    pinch->startSelection = PickSelection(pinch->startPosition);
    // Holds the starting gap just long enough to compute the first delta, then takes the current
    // one. With deltaScale 1, a gap going from 100 to 140 gives a delta of 40 before adjustment
    // and leaves gap at 140.
    pinch->gap = Distance(f0->get_StartPosition(), f1->get_StartPosition());
    const float current = Distance(f0->get_Position(), f1->get_Position());
    pinch->delta = GestureScale::GetAdjustedPixelDistance(deltaScale * (current - pinch->gap));
    pinch->gap = current;
    pinch->state = Kits::Gestures::Gesture::kStateStarted;
    RaiseGestureEvent();
}

RecognizerState PinchRecognizer::OnRecognize(Ref<IFingerList> touches)
{
    Ref<PinchGesture> pinch = get_Gesture();
    const int32_t count = touches->get_Count();
    if (count != 2)
    {
        // Cleared for both outcomes, so the end event does not repeat the last reported change.
        pinch->delta = 0.0f;
        if (count > 2)
        {
            pinch->state = Kits::Gestures::Gesture::kStateFailed;
            return RecognizerState::Failed;
        }
        pinch->state = Kits::Gestures::Gesture::kStateEnded;
        RaiseGestureEvent();
        return RecognizerState::Recognized;
    }
    pinch->state = PinchGesture::kStateInProgress;
    Ref<Finger> f0 = touches->get_Item(0);
    Ref<Finger> f1 = touches->get_Item(1);
    pinch->position = Midpoint(f0->get_Position(), f1->get_Position());
    if (Moving(f0) && Moving(f1))
    {
        const float current = Distance(f0->get_Position(), f1->get_Position());
        const float change = GestureScale::GetAdjustedPixelDistance(deltaScale * (current - pinch->gap));
        // Stored even when the change is not reported, so movement too small or in the wrong
        // direction is dropped and does not add up into a later delta. In that case delta keeps
        // its last reported value.
        pinch->gap = current;
        if (std::fabs(change) > kMinReportedChange && FingersMovedInOppositeDirections(f0, f1))
        {
            pinch->delta = change;
            RaiseGestureEvent();
        }
    }
    return RecognizerState::InProgress;
}

Ref<ME::GameObject> PinchRecognizer::PickSelection(ME::Vector2 screenPoint)
{
    Ref<ES::EventSystem> current = ES::EventSystem::get_current();
    if (current.IsNull())
        return nullptr;
    Ref<ES::PointerEventData> data = ES::PointerEventData::New(current);
    data->set_position(screenPoint);
    Ref<ES::EventSystem::ResultList> results = ES::EventSystem::ResultList::New();
    current->RaycastAll(data, results);
    if (results->get_Count() == 0)
        return nullptr;
    return results->get_Item(0).get_gameObject();
}

void PinchRecognizer::RaiseGestureEvent()
{
    Ref<PinchGesture> pinch = get_Gesture();
    OnGesture.Raise(pinch);
    // Handlers have already run here, so the liveness test below also covers a selection that one
    // of them destroyed.
    Ref<ME::GameObject> selection = GetDefaultSelectionForSendMessage(pinch);
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(selection.Get())))
        selection->SendMessage(GetDefaultEventMessageName(), Ref<System::Object>(pinch.GetObject()),
                               ME::SendMessageOptions::DontRequireReceiver);
}

} // namespace Game::Presentation
