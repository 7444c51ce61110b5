/*
 * Runs one step of the recognizer state machine per ProcessTouches call: it filters the touches,
 * detects the start of a touch sequence, acts on the current state, and then detects the
 * sequence's end. The virtual hooks return the next state and SetState alone stores it and raises
 * the change event. A sequence is the span in which the filtered list is not empty, tracked
 * through lastTouchCount.
 */
#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

#include <string>

namespace ClassicGestures
{

void GestureRecognizer::SetState(RecognizerState newState)
{
    if (newState == state)
        return;
    // Both fields are written before the event, so a handler can read the old and the new state
    // from the sender.
    previousState = state;
    state = newState;
    OnStateChanged.Raise(Ref<GestureRecognizer>(this));
}

void GestureRecognizer::Reset()
{
    SetState(RecognizerState::Ready);
}

void GestureRecognizer::Start()
{
    GestureComponent::Start();
    Reset();
}

void GestureRecognizer::ProcessTouches(Ref<IFingerList> touches)
{
    Ref<IFingerList> list = FilteredTouches(touches);
    const int32_t count = list->get_Count();
    // Checked before the switch, so a finished recognizer that is reset by the new sequence is
    // evaluated as Ready in this same update.
    if (count >= 1 && lastTouchCount == 0)
        OnTouchSequenceStarted();
    switch (state)
    {
    case RecognizerState::Ready:
        SetState(UpdateReady(list));
        break;
    case RecognizerState::InProgress:
        SetState(OnRecognize(list));
        break;
    case RecognizerState::Failed:
    case RecognizerState::Recognized:
        // This only returns to Ready; the next attempt to begin waits for the following update.
        if (resetMode == RecognizerResetMode::Immediate)
            Reset();
        break;
    default:
    {
        const std::string text = std::string("Recognizer ") + ToString()->ToUTF8() + " is in the unknown state " +
                                 std::to_string(static_cast<int32_t>(state)) + "; it fails.";
        MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(text.c_str())),
                                                     Ref<MirelEngine::Object>(this));
        SetState(RecognizerState::Failed);
        break;
    }
    }
    // Checked after the switch, so a gesture that finishes because its last finger lifted can
    // already be reset by the end of the sequence in this update.
    if (count == 0 && lastTouchCount >= 1)
        OnTouchSequenceEnded();
    lastTouchCount = count;
}

Ref<IFingerList> GestureRecognizer::FilteredTouches(Ref<IFingerList> touches)
{
    return touchFilter.IsNull() ? touches : touchFilter->FilterTouches(touches);
}

RecognizerState GestureRecognizer::UpdateReady(Ref<IFingerList> touches)
{
    if (ShouldFailFromReady(touches))
        return RecognizerState::Failed;
    if (!CanBegin(touches))
        return RecognizerState::Ready;
    // The begin hook, and any event it raises, runs while the state is still Ready; ProcessTouches
    // stores InProgress afterwards.
    OnBegin(touches);
    return RecognizerState::InProgress;
}

bool GestureRecognizer::ShouldFailFromReady(Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    // With two fingers required, a single finger 0.1 s old keeps the recognizer waiting, but at
    // 0.25 s it fails. An empty list never fails.
    return count != get_RequiredFingerCount() && count > 0 && !FingersStillLanding(touches);
}

bool GestureRecognizer::FingersStillLanding(Ref<IFingerList> touches)
{
    Ref<Finger> oldest = touches->GetOldest();
    if (oldest.IsNull())
        return false;
    return MirelEngine::Time::get_time() - oldest->get_StartTime() < kLandingGraceSeconds;
}

bool GestureRecognizer::CanBegin(Ref<IFingerList> touches)
{
    // The predicate is asked only when the count matches, and then on every update until the
    // gesture begins or fails.
    return touches->get_Count() == get_RequiredFingerCount() && CheckCanBeginDelegate(touches);
}

bool GestureRecognizer::CheckCanBeginDelegate(Ref<IFingerList> touches)
{
    if (canBeginDelegate.IsNull())
        return true;
    return canBeginDelegate->Invoke(Ref<GestureRecognizer>(this), touches);
}

void GestureRecognizer::OnTouchSequenceStarted()
{
    if (resetMode == RecognizerResetMode::NextTouchSequence &&
        (state == RecognizerState::Failed || state == RecognizerState::Recognized))
        Reset();
}

void GestureRecognizer::OnTouchSequenceEnded()
{
    if (resetMode == RecognizerResetMode::EndOfTouchSequence &&
        (state == RecognizerState::Failed || state == RecognizerState::Recognized))
        Reset();
}

} // namespace ClassicGestures
