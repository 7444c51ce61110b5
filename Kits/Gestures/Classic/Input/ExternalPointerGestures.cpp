/*
 * Buffers the events that the bridge pushes and answers the kit's phase and position queries from
 * them. The two handlers append to the finger queues or the pointer queue, the queries read the
 * front event without removing it, and RepeatUpdate then drops that front, so phase and position
 * describe the same event until the pass is over. Awake settles useExternalPointer, on which the
 * later methods branch, and Start creates the queues that the handlers and queries use. The mouse
 * variant tries the mouse first and falls back to the same rules.
 */
#include "Kits/Gestures/Classic/Input/ExternalPointerGestures.h"

#include "Kits/Gestures/Classic/Input/MouseGestures.h"
#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Input/Input.h"

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
// The same numbers as the bridge's kDown, kMoved and kUp, because the handlers store the bridge's
// kind as the phase without converting it.
constexpr int32_t kBegan = 1;
constexpr int32_t kMoved = 2;
constexpr int32_t kEnded = 3;

Ref<System::Object> Text(const char* text)
{
    return Ref<System::Object>(System::String::New(text));
}
} // namespace

Ref<ExternalPointerEvent> ExternalPointerEvent::New(int32_t phase, ME::Vector2 position)
{
    Ref<ExternalPointerEvent> event = Mirel::ScriptRuntime::New<ExternalPointerEvent>();
    event->phase = phase;
    event->position = position;
    return event;
}

void ExternalPointerGestures::Awake()
{
    if (!useExternalPointer)
        return;
    // Decided once: an unavailable source leaves the touch screen in charge for good.
    useExternalPointer = TouchInputBridge::IsActive();
    if (useExternalPointer)
        ME::Debug::DebugLogMessage(Text(kSourceAvailable));
    else
        ME::Debug::DebugLogWarningMessage(Text(kSourceUnavailable));
}

void ExternalPointerGestures::Start()
{
    TouchScreenGestures::Start();
    if (!useExternalPointer)
        return;
    // One queue for each of the bridge's finger slots, since OnTouchEvent uses the bridge's finger
    // number directly as the array index.
    fingerQueues = QueueArray::New(kQueueCount);
    for (int32_t i = 0; i < kQueueCount; ++i)
        (*fingerQueues)[i] = EventQueue::New();
    pointerQueue = EventQueue::New();
    // Each change makes the bridge refresh its mode, but useExternalPointer is not read from it
    // again, so the choice made in Awake stands.
    TouchInputBridge::SetSourceEnabled(1, true);
    TouchInputBridge::SetSourceEnabled(0, true);
    TouchInputBridge::set_logTranslation(true);
}

void ExternalPointerGestures::OnEnable()
{
    TouchScreenGestures::OnEnable();
    if (!useExternalPointer)
        return;
    Ref<ExternalPointerGestures> self(this);
    TouchInputBridge::add_PointerEvent(
        BridgePointerEventHandler::Bind<&ExternalPointerGestures::OnPointerEvent>(self));
    TouchInputBridge::add_FingerEvent(BridgeFingerEventHandler::Bind<&ExternalPointerGestures::OnTouchEvent>(self));
}

void ExternalPointerGestures::OnDisable()
{
    if (!useExternalPointer)
        return;
    // Removal relies on these newly bound delegates comparing equal to the ones added in OnEnable.
    // The flag must also still be what it was then, or the handlers stay subscribed.
    Ref<ExternalPointerGestures> self(this);
    TouchInputBridge::remove_PointerEvent(
        BridgePointerEventHandler::Bind<&ExternalPointerGestures::OnPointerEvent>(self));
    TouchInputBridge::remove_FingerEvent(
        BridgeFingerEventHandler::Bind<&ExternalPointerGestures::OnTouchEvent>(self));
}

void ExternalPointerGestures::OnPointerEvent(int32_t phase, ME::Vector2 position, float)
{
    if (!TryMerge(pointerQueue, phase, position))
        pointerQueue->Add(ExternalPointerEvent::New(phase, position));
}

void ExternalPointerGestures::OnTouchEvent(int32_t phase, int32_t index, ME::Vector2 position)
{
    Ref<EventQueue> queue = (*fingerQueues)[index];
    if (!TryMerge(queue, phase, position))
        queue->Add(ExternalPointerEvent::New(phase, position));
}

// Folds a move into the newest queued event if that is a move too, which saves a pass per skipped
// position. Moves to (10, 10) and then (12, 10) leave one event at (12, 10). Began and Ended are
// never folded, and a move behind either gets its own entry, so the order of phases survives.
bool ExternalPointerGestures::TryMerge(Ref<EventQueue> queue, int32_t phase, ME::Vector2 position)
{
    if (phase != kMoved || !mergeMoves || queue->get_Count() == 0)
        return false;
    Ref<ExternalPointerEvent> newest = queue->get_Item(queue->get_Count() - 1);
    if (newest->phase != kMoved)
        return false;
    newest->position = position;
    return true;
}

Ref<ExternalPointerGestures::EventQueue> ExternalPointerGestures::GetQueue(int32_t index)
{
    // The count is looked at on every call, so finger 0 changes over to its own queue as soon as
    // the pointer's last event is removed.
    if (index == 0 && pointerQueue->get_Count() > 0)
        return pointerQueue;
    return (*fingerQueues)[index];
}

FingerPhase ExternalPointerGestures::ExternalPhaseOf(Ref<Finger> finger)
{
    if (!useExternalPointer)
        return TouchPhaseOf(finger);
    const int32_t index = finger->get_Index();
    Ref<EventQueue> queue = GetQueue(index);
    if (queue->get_Count() > 0)
    {
        switch (queue->get_Item(0)->phase)
        {
        case kBegan:
            return FingerPhase::Began;
        case kMoved:
            return FingerPhase::Moved;
        case kEnded:
            return FingerPhase::Ended;
        // A kind that the bridge passed through unchanged has no phase here. The finger is
        // reported as if nothing were queued, and RepeatUpdate still removes the event.
        default:
            break;
        }
    }
    // With no event to show, a contact that is still held is Stationary. Finger 0 also counts as
    // held while the pointer is present.
    const bool held = TouchInputBridge::IsFingerDown(index) || (index == 0 && TouchInputBridge::PointerPresent());
    return held ? FingerPhase::Stationary : FingerPhase::None;
}

ME::Vector2 ExternalPointerGestures::ExternalPositionOf(Ref<Finger> finger)
{
    if (!useExternalPointer)
        return GetTouch(finger).TouchGetPosition();
    Ref<EventQueue> queue = GetQueue(finger->get_Index());
    if (queue->get_Count() > 0)
        return queue->get_Item(0)->position;
    return TouchInputBridge::GetFingerPosition(finger->get_Index());
}

FingerPhase ExternalPointerGestures::GetPhase(Ref<Finger> finger)
{
    return ExternalPhaseOf(finger);
}

ME::Vector2 ExternalPointerGestures::GetPosition(Ref<Finger> finger)
{
    return ExternalPositionOf(finger);
}

// Closes a pass by removing the event each finger was just shown. With Began, Moved and Ended
// queued for finger 1, it returns true, true and then false, giving three passes.
bool ExternalPointerGestures::RepeatUpdate()
{
    if (!useExternalPointer)
        return TouchScreenGestures::RepeatUpdate();
    bool again = false;
    for (int32_t index = 0; index < kQueueCount; ++index)
    {
        Ref<EventQueue> queue = GetQueue(index);
        if (queue->get_Count() == 0)
            continue;
        // Tells which of finger 0's two queues was chosen. The local reference keeps that choice
        // even when RemoveAt empties the pointer's queue and GetQueue would now answer
        // differently.
        const bool fromPointer = queue.Get() == pointerQueue.Get();
        queue->RemoveAt(0);
        if (queue->get_Count() > 0)
            again = true;
        // The pointer's queue has run dry: finger 0's own events come next, each in a pass of its
        // own, so they are only looked at here, never removed unseen.
        else if (fromPointer && (*fingerQueues)[0]->get_Count() > 0)
            again = true;
    }
    return again;
}

bool ExternalPointerGestures::HasExternalEvents()
{
    // The queues do not exist until Start has run with the source in use; before that there is
    // nothing to report.
    if (!useExternalPointer || fingerQueues.IsNull() || pointerQueue.IsNull())
        return false;
    if (pointerQueue->get_Count() > 0)
        return true;
    for (int32_t i = 0; i < kQueueCount; ++i)
    {
        if ((*fingerQueues)[i]->get_Count() > 0)
            return true;
    }
    return false;
}

bool ExternalPointerMouseGestures::HasTouches()
{
    return useExternalPointer ? HasExternalEvents() : ME::Input::get_touchCount() >= 1;
}

// With the external source in use the mouse is not consulted. Otherwise touches win, and
// touchesSeen is one flag for all fingers, set and cleared by whichever finger's query comes next.
FingerPhase ExternalPointerMouseGestures::GetPhase(Ref<Finger> finger)
{
    if (!useExternalPointer)
    {
        if (HasTouches())
            touchesSeen = true;
        else if (touchesSeen)
            touchesSeen = false; // the query right after the last touch lifts leaves the mouse alone
        else
        {
            FingerPhase phase;
            // False means the button has nothing to report, and the touch rule below decides
            // instead.
            if (MouseGestures::TryMousePhase(finger, phase))
                return phase;
        }
    }
    return ExternalPhaseOf(finger);
}

ME::Vector2 ExternalPointerMouseGestures::GetPosition(Ref<Finger> finger)
{
    if (useExternalPointer || HasTouches())
        return ExternalPositionOf(finger);
    return MouseGestures::MousePosition();
}

} // namespace ClassicGestures
