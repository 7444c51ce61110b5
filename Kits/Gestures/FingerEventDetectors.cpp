/*
 * Turns the phase and down-state changes of the fingers into events. Update runs ProcessFingers,
 * which hands the chosen slots to the ProcessFinger of the concrete detector; that one compares
 * the finger's current state with its previous one, or with the object remembered in the event,
 * and refills the slot's event. Name, position and selection have to be in place before delivery,
 * because the same object then goes to the detector's own subscribers, the global event and the
 * engine messages, in that order.
 */
#include "Kits/Gestures/FingerEventDetectors.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Math/Mathf.h"

#include <string>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

// The field is typed as MonoBehaviour because FingerEvent.h only forward-declares the detector
// class; the cast back needs the full type, which is known here.
Ref<FingerEventDetector> FingerEvent::get_Detector() const
{
    return Mirel::ScriptRuntime::RefCast<FingerEventDetector>(Ref<System::Object>(detector.GetObject()));
}

ME::Vector2 FingerEvent::get_Position()
{
    return finger.IsNull() ? ME::Vector2{0.0f, 0.0f} : finger->get_Position();
}

void FingerEvent::set_Position(ME::Vector2)
{
    Mirel::ScriptRuntime::Raise<System::NotSupportedException>("Setting the position of a %s is not supported.",
                                                                GetRuntimeClass()->name);
}

float FingerMotionEvent::get_ElapsedTime() const
{
    return ME::MathfMax(0.0f, ME::Time::get_time() - startTime);
}

// References that are already set and alive are kept. Otherwise the raycaster is looked up on this
// object, and messages go to this object.
void FingerEventDetector::Awake()
{
    if (!IsAlive(raycaster.Get()))
        raycaster = GetComponent<ScreenRaycaster>();
    if (!IsAlive(messageTarget.Get()))
        messageTarget = get_gameObject();
}

void FingerEventDetector::Update()
{
    ProcessFingers();
}

void FingerEventDetector::ProcessFingers()
{
    Ref<ZavodeRereriva> singleton = ZavodeRereriva::get_Instance();
    if (singleton.IsNull())
        return;
    const int32_t count = singleton->get_MaxFingers();
    // With 5 slots, a filter of 2 handles slot 2 alone, while -1 or 7 falls through to the loop
    // over all five.
    if (fingerIndexFilter >= 0 && fingerIndexFilter < count)
    {
        ProcessFinger(ZavodeRereriva::GetFinger(fingerIndexFilter));
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        ProcessFinger(ZavodeRereriva::GetFinger(i));
}

Ref<ME::GameObject> FingerEventDetector::Raycast(ME::Vector2 screenPosition)
{
    if (!IsAlive(raycaster.Get()) || !raycaster->get_enabled())
        return nullptr;
    const bool found = raycaster->Raycast(screenPosition, lastHit);
    if (!found || !IsAlive(lastHit.get_collider().Get()))
        return nullptr;
    return lastHit.get_collider()->get_gameObject();
}

void FingerEventDetector::UpdateSelection(Ref<FingerEvent> fingerEvent)
{
    fingerEvent->selection = Raycast(fingerEvent->get_Position());
    fingerEvent->hit = lastHit;
}

// The global event fires even when the name is empty or messages are switched off; those two
// conditions stop only the engine messages.
void FingerEventDetector::TrySendMessage(Ref<FingerEvent> fingerEvent)
{
    ZavodeRereriva::FireEvent(fingerEvent);
    if (!useSendMessage || fingerEvent->name.IsNull() || fingerEvent->name->get_Length() == 0)
        return;
    Ref<System::Object> argument(fingerEvent.GetObject());
    if (IsAlive(messageTarget.Get()))
        messageTarget->SendMessage(fingerEvent->name, argument, ME::SendMessageOptions::DontRequireReceiver);
    // The selection is skipped when it is the message target itself, which would otherwise get the
    // same message twice.
    if (sendMessageToSelection && IsAlive(fingerEvent->selection.Get()) &&
        fingerEvent->selection.Get() != messageTarget.Get())
        fingerEvent->selection->SendMessage(fingerEvent->name, argument, ME::SendMessageOptions::DontRequireReceiver);
}

// Reports the change from up to down, so a finger that stays down gives one event and not one per
// update.
void FingerDownDetector::ProcessFinger(Ref<Finger> finger)
{
    if (!HasEvent(finger) || !finger->get_IsDown() || finger->get_WasDown())
        return;
    Ref<FingerDownEvent> fingerEvent = GetEvent(finger);
    fingerEvent->name = MessageName;
    // The selection is refreshed before Raise so that subscribers already see the object under the
    // finger.
    UpdateSelection(Ref<FingerEvent>(fingerEvent.Get()));
    if (OnFingerDown.HasSubscribers())
        OnFingerDown.Raise(fingerEvent);
    TrySendMessage(Ref<FingerEvent>(fingerEvent.Get()));
}

void FingerUpDetector::ProcessFinger(Ref<Finger> finger)
{
    if (!HasEvent(finger) || finger->get_IsDown() || !finger->get_WasDown())
        return;
    Ref<FingerUpEvent> fingerEvent = GetEvent(finger);
    fingerEvent->name = MessageName;
    // A finger that started at 12.0 and lifts at 12.75 reports 0.75; the clamp keeps the value
    // from going below zero.
    fingerEvent->timeHeldDown = ME::MathfMax(0.0f, ME::Time::get_time() - finger->get_StartTime());
    UpdateSelection(Ref<FingerEvent>(fingerEvent.Get()));
    if (OnFingerUp.HasSubscribers())
        OnFingerUp.Raise(fingerEvent);
    TrySendMessage(Ref<FingerEvent>(fingerEvent.Get()));
}

void FingerHoverDetector::Start()
{
    // The base call creates the events and must stay, as ProcessFingers does nothing while the
    // list is null.
    FingerEventDetectorT<FingerHoverEvent>::Start();
    if (!IsAlive(raycaster.Get()))
    {
        const std::string text = "The finger hover detector on '" + get_gameObject()->get_name()->ToUTF8() +
                                 "' has no screen raycaster and reports nothing.";
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(text.c_str())), Ref<ME::Object>(this));
    }
}

void FingerHoverDetector::Fire(Ref<FingerHoverEvent> fingerEvent, FingerHoverPhase phase)
{
    fingerEvent->name = MessageName;
    fingerEvent->phase = phase;
    if (OnFingerHover.HasSubscribers())
        OnFingerHover.Raise(fingerEvent);
    TrySendMessage(Ref<FingerEvent>(fingerEvent.Get()));
}

void FingerHoverDetector::ProcessFinger(Ref<Finger> finger)
{
    if (!HasEvent(finger))
        return;
    Ref<FingerHoverEvent> fingerEvent = GetEvent(finger);
    Ref<ME::GameObject> previous = fingerEvent->hoveredObject;
    // A lifted finger counts as being over nothing, so lifting while over an object gives an Exit.
    Ref<ME::GameObject> current = finger->get_IsDown() ? Raycast(finger->get_Position()) : Ref<ME::GameObject>();
    if (current.Get() != previous.Get())
    {
        // Sliding from object A straight to B sends Exit, then Enter. During the Exit the
        // selection is still A, set by its Enter, so the message reaches the object being left. A
        // destroyed object gets no Exit.
        if (IsAlive(previous.Get()))
            Fire(fingerEvent, FingerHoverPhase::Exit);
        if (IsAlive(current.Get()))
        {
            fingerEvent->selection = current;
            fingerEvent->hit = lastHit;
            Fire(fingerEvent, FingerHoverPhase::Enter);
        }
    }
    // Stored after both calls, so handlers still find the earlier object in hoveredObject.
    fingerEvent->hoveredObject = current;
}

// Returns whether the event was delivered, which ProcessFinger uses to decide if the selection
// still needs a raycast. Position is written before UpdateSelection because the raycast starts
// from the event's own position.
bool FingerMotionDetector::Fire(Ref<FingerMotionEvent> fingerEvent, FingerMotionKind kind, FingerMotionPhase phase,
                                bool updateSelection, ME::Vector2 position)
{
    if (kind == FingerMotionKind::Move ? !TrackMove : !TrackStationary)
        return false;
    fingerEvent->phase = phase;
    fingerEvent->position = position;
    // Set at the start only, so the Updated and Ended events of the same motion measure their
    // elapsed time from it.
    if (phase == FingerMotionPhase::Started)
        fingerEvent->startTime = ME::Time::get_time();
    Ref<FingerEvent> base(fingerEvent.Get());
    if (updateSelection)
        UpdateSelection(base);
    if (kind == FingerMotionKind::Move)
    {
        fingerEvent->name = MoveMessageName;
        if (OnFingerMove.HasSubscribers())
            OnFingerMove.Raise(fingerEvent);
    }
    else
    {
        fingerEvent->name = StationaryMessageName;
        if (OnFingerStationary.HasSubscribers())
            OnFingerStationary.Raise(fingerEvent);
    }
    TrySendMessage(base);
    return true;
}

// A finger going from Stationary to Moving yields, with both kinds tracked, Stationary Ended, Move
// Started and Move Updated in one update. An unchanged phase yields a single Updated, or nothing
// when it is neither of the two.
void FingerMotionDetector::ProcessFinger(Ref<Finger> finger)
{
    if (!HasEvent(finger))
        return;
    Ref<FingerMotionEvent> fingerEvent = GetEvent(finger);
    const FingerPhase p = finger->get_Phase();
    const FingerPhase q = finger->get_PreviousPhase();
    using K = FingerMotionKind;
    using M = FingerMotionPhase;
    if (p == q)
    {
        if (p == FingerPhase::Stationary)
            Fire(fingerEvent, K::Stationary, M::Updated, true, finger->get_Position());
        else if (p == FingerPhase::Moving)
            Fire(fingerEvent, K::Move, M::Updated, true, finger->get_Position());
        return;
    }
    bool ended = false;
    // A rest ends where the finger was before it moved, whereas a move ends at the current
    // position.
    if (q == FingerPhase::Stationary)
        ended = Fire(fingerEvent, K::Stationary, M::Ended, true, finger->get_PreviousPosition());
    else if (q == FingerPhase::Moving)
        ended = Fire(fingerEvent, K::Move, M::Ended, true, finger->get_Position());
    if (p == FingerPhase::Stationary)
    {
        // At most one raycast is made per phase change: Ended does it if it was delivered, else
        // Started, and the events after it keep that selection.
        const bool started = Fire(fingerEvent, K::Stationary, M::Started, !ended, finger->get_Position());
        Fire(fingerEvent, K::Stationary, M::Updated, !ended && !started, finger->get_Position());
    }
    else if (p == FingerPhase::Moving)
    {
        const bool started = Fire(fingerEvent, K::Move, M::Started, !ended, finger->get_PreviousPosition());
        Fire(fingerEvent, K::Move, M::Updated, !ended && !started, finger->get_Position());
    }
}

} // namespace Kits::Gestures
