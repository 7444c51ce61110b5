/*
 * Carries the part of recognizing that does not depend on the gesture type. Setting a new state
 * raises StateChanged; for a pooled gesture that reaches the recognizer's OnStateChanged, from
 * which the event may go out through DeliverEvent, so delivery runs inside the state setter. Awake
 * and Start fill in settings left unset, and the per-frame step relies on them. Acquire and
 * Release keep, on each finger, the list of recognizers using it.
 */
#include "Kits/Gestures/GestureRecognizer.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Physics/Collider.h"

#include <string>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

void Gesture::set_State(GestureRecognitionState value)
{
    const int32_t next = static_cast<int32_t>(value);
    if (next == state)
        return;
    // Previous state, state and phase are all stored before the event, since handlers read them: a
    // continuous gesture going from InProgress to Ended shows 2, 4 and 3.
    previousState = state;
    state = next;
    phase = PhaseOfState(value);
    if (stateChangedEvent.HasSubscribers())
        stateChangedEvent.Raise(Ref<Gesture>(this));
}

Ref<GestureRecognizer> Gesture::get_Recognizer() const
{
    return Mirel::ScriptRuntime::RefCast<GestureRecognizer>(Ref<System::Object>(recognizer.GetObject()));
}

void Gesture::set_Recognizer(Ref<GestureRecognizer> value)
{
    recognizer = Ref<ME::MonoBehaviour>(value.Get());
}

float Gesture::get_ElapsedTime() const
{
    return ME::Time::get_time() - startTime;
}

ContinuousGesturePhase ContinuousGesture::PhaseOf(GestureRecognitionState state)
{
    switch (state)
    {
    case GestureRecognitionState::Started:
        return ContinuousGesturePhase::Started;
    case GestureRecognitionState::InProgress:
        return ContinuousGesturePhase::Updated;
    // A failure closes the phase just as an end does, so phase readers need no separate case for
    // it.
    case GestureRecognitionState::Failed:
    case GestureRecognitionState::Ended:
        return ContinuousGesturePhase::Ended;
    default:
        return ContinuousGesturePhase::None;
    }
}

bool GestureRecognizerDelegate::CanBegin(Ref<Gesture>, Ref<IFingerList>)
{
    return true;
}

Ref<FingerList> GestureRecognizer::get_EmptyFingerList()
{
    // Every caller gets this same list, so adding a finger to it would show up in each gesture
    // without a cluster.
    if (emptyFingerList.IsNull())
        emptyFingerList = FingerList::New();
    return emptyFingerList;
}

void GestureRecognizer::Awake()
{
    if (eventMessageName.IsNull() || eventMessageName->get_Length() == 0)
        eventMessageName = GetDefaultEventMessageName();
    // UpdateGesture resets finished gestures only in the two concrete modes; left at Default, a
    // gesture would stay Failed or Ended there.
    if (resetMode == GestureResetMode::Default)
        resetMode = GetDefaultResetMode();
    if (!IsAlive(eventMessageTarget.Get()))
        eventMessageTarget = get_gameObject();
    if (!IsAlive(raycaster.Get()))
        raycaster = GetComponent<ScreenRaycaster>();
}

void GestureRecognizer::OnEnable()
{
    ZavodeRereriva::Register(Ref<GestureRecognizer>(this));
}

void GestureRecognizer::OnDisable()
{
    ZavodeRereriva::Unregister(Ref<GestureRecognizer>(this));
}

void GestureRecognizer::Start()
{
    if (!IsAlive(clusterManager.Get()) && get_SupportFingerClustering())
    {
        clusterManager = GetComponent<FingerClusterManager>();
        // With no manager found at all, a non-exclusive recognizer is fed all touches for two or
        // more fingers, else one finger slot per gesture.
        if (!IsAlive(clusterManager.Get()))
            clusterManager = ZavodeRereriva::get_DefaultClusterManager();
    }
}

void GestureRecognizer::Acquire(Ref<Finger> finger)
{
    Ref<Finger::RecognizerList> users = finger->get_GestureRecognizers();
    for (int32_t i = 0; i < users->get_Count(); ++i)
        if (users->get_Item(i).Get() == this)
            return;
    users->Add(Ref<ME::MonoBehaviour>(this));
}

void GestureRecognizer::Release(Ref<Finger> finger)
{
    Ref<Finger::RecognizerList> users = finger->get_GestureRecognizers();
    for (int32_t i = 0; i < users->get_Count(); ++i)
        if (users->get_Item(i).Get() == this)
        {
            users->RemoveAt(i);
            return;
        }
}

bool GestureRecognizer::Young(Ref<IFingerList> touches)
{
    Ref<Finger> oldest = touches->GetOldest();
    if (oldest.IsNull())
        return false;
    // A finger down at 10.0 s is young at 10.2 s but not at 10.25 s, as the limit is exclusive.
    return ME::Time::get_time() - oldest->get_StartTime() < kYoungSeconds;
}

Ref<ME::GameObject> GestureRecognizer::Raycast(Ref<Gesture> gesture, ME::Vector2 screenPosition)
{
    if (!IsAlive(raycaster.Get()) || !raycaster->get_enabled())
        return nullptr;
    ME::RaycastHit hit{};
    const bool found = raycaster->Raycast(screenPosition, hit);
    // Written before the test, so a miss also replaces the record of the previous hit.
    gesture->hit = hit;
    if (!found || !IsAlive(hit.get_collider().Get()))
        return nullptr;
    return hit.get_collider()->get_gameObject();
}

void GestureRecognizer::PickStartSelection(Ref<Gesture> gesture)
{
    // Begin calls this after OnBegin, so a start position set there is the one used; one ray
    // serves both selections.
    Ref<ME::GameObject> picked = Raycast(gesture, gesture->startPosition);
    gesture->startSelection = picked;
    gesture->selection = picked;
}

void GestureRecognizer::PickSelection(Ref<Gesture> gesture)
{
    gesture->selection = Raycast(gesture, gesture->position);
}

void GestureRecognizer::DeliverEvent(Ref<Gesture> gesture, Ref<ME::GameObject> defaultSelection)
{
    // Fired ahead of the check, so turning messages off leaves the global event working.
    ZavodeRereriva::FireEvent(gesture);
    if (!useSendMessage || eventMessageName.IsNull() || eventMessageName->get_Length() == 0)
        return;
    Ref<System::Object> argument(gesture.GetObject());
    if (IsAlive(eventMessageTarget.Get()))
        eventMessageTarget->SendMessage(eventMessageName, argument, ME::SendMessageOptions::DontRequireReceiver);
    Ref<ME::GameObject> second;
    switch (sendMessageToSelection)
    {
    case SelectionSendTarget::Default:
        second = defaultSelection;
        break;
    case SelectionSendTarget::StartSelection:
        second = gesture->startSelection;
        break;
    case SelectionSendTarget::CurrentSelection:
        second = gesture->selection;
        break;
    case SelectionSendTarget::None:
        return;
    }
    // The target may itself lie under the gesture; comparing the two keeps it from getting the
    // message twice.
    if (IsAlive(second.Get()) && second.Get() != eventMessageTarget.Get())
        second->SendMessage(eventMessageName, argument, ME::SendMessageOptions::DontRequireReceiver);
}

void GestureRecognizer::WarnFixedFingerCount(const char* text)
{
    ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(text)), Ref<ME::Object>(this));
}

void GestureRecognizer::ReportInvalidState(Ref<Gesture> gesture)
{
    // The bad value goes into the text first because set_State overwrites it with Failed.
    const std::string text = "Gesture recognizer '" + get_name()->ToUTF8() + "' met the invalid gesture state " +
                             std::to_string(gesture->state) + "; the gesture fails.";
    ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(text.c_str())), Ref<ME::Object>(this));
    gesture->set_State(GestureRecognitionState::Failed);
}

} // namespace Kits::Gestures
