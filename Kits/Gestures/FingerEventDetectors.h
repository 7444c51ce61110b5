/*
 * Declares the detectors in three layers. The plain base holds the settings, the slot loop, the
 * raycast and the message delivery; the template adds a list with one event of type E per slot;
 * the four concrete classes decide in ProcessFinger when to fill and raise one. An update passes
 * through them as Update, the template's ProcessFingers, the base loop, then the concrete
 * ProcessFinger. Start has to run before anything is reported, since it builds the event list.
 */
#pragma once

#include "Kits/Gestures/FingerEvent.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Time.h"

// What single fingers do, without gesture logic: a finger went down, lifted, moved onto or off an
// object, started, kept or stopped moving or resting. Each detector keeps one reusable event per
// finger slot and delivers each occurrence to its subscribers, the singleton's global event and
// engine messages to a target and to the object under the finger. Receivers copy what they need
// before the next frame. Main thread only.
namespace Kits::Gestures
{
// Not a template, so FingerEvent::get_Detector can return any detector without knowing its event
// type.
class FingerEventDetector : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(FingerEventDetector, MirelEngine::MonoBehaviour, "Kits.Gestures", "FingerEventDetector")

    // A slot in 0 .. MaxFingers - 1 limits the detector to it; any other value means all slots.
    MIREL_FIELD(int32_t, fingerIndexFilter) = -1;
    // When this is not set, Awake looks for one on the same object. Without one, selections stay
    // empty, while down, up and motion events are still delivered.
    MIREL_FIELD(Ref<ScreenRaycaster>, raycaster);
    // Switches off both kinds of engine message; subscribers and the global event are still
    // served.
    MIREL_FIELD(bool, useSendMessage) = true;
    // Has an effect only while useSendMessage is on.
    MIREL_FIELD(bool, sendMessageToSelection) = true;
    // Receives messages whatever the finger is over; Awake falls back to the detector's own
    // object.
    MIREL_FIELD(Ref<MirelEngine::GameObject>, messageTarget);
    // One hit shared by all slots of the detector. The next finger's raycast overwrites it, so it
    // has to be copied into an event right after the raycast it belongs to.
    MIREL_FIELD_F(MirelEngine::RaycastHit, lastHit, Mirel::ScriptRuntime::kFieldPrivate){};

    // Called for each chosen slot on each update, whether or not anything changed. Implementations
    // check HasEvent before GetEvent and find the change themselves.
    virtual void ProcessFinger(Ref<Finger> finger) = 0;
    virtual void ProcessFingers();
    virtual Ref<System::Type> GetEventType() = 0;
    virtual void Awake();
    virtual void Start() {}
    virtual void Update();
    MIREL_METHOD(ProcessFinger)
    MIREL_METHOD(ProcessFingers)
    MIREL_METHOD(GetEventType)

    MirelEngine::RaycastHit get_LastHit() const { return lastHit; }
    // The object under the point, lastHit written; none without a live, enabled raycaster.
    Ref<MirelEngine::GameObject> Raycast(MirelEngine::Vector2 screenPosition);
    // Casts from the event's get_Position, so an event that stores its own position needs it set
    // beforehand.
    void UpdateSelection(Ref<FingerEvent> fingerEvent);
    // Reads name and selection from the event, so both must be filled in first.
    void TrySendMessage(Ref<FingerEvent> fingerEvent);
    MIREL_METHOD(get_LastHit)
    MIREL_METHOD(Raycast)
    MIREL_METHOD(UpdateSelection)
    MIREL_METHOD(TrySendMessage)
};

// E must derive from FingerEvent, because Init writes its detector and finger fields.
template <class E>
class FingerEventDetectorT : public FingerEventDetector
{
    MIREL_GENERIC_CLASS(FingerEventDetectorT, FingerEventDetector, "Kits.Gestures", "FingerEventDetectorT", E)
    using EventList = System::Collections::Generic::List<Ref<E>>;

    // The list index is the finger slot. Null until Start, and its length stays at the slot count
    // found then.
    MIREL_FIELD_F(Ref<EventList>, events, Mirel::ScriptRuntime::kFieldPrivate);

    // Override to supply a prepared or derived event; Init binds detector and finger afterwards,
    // so those need no setting here.
    virtual Ref<E> CreateFingerEvent() { return Mirel::ScriptRuntime::New<E>(); }
    // One event per slot, each bound to its finger; once.
    virtual void Init(int32_t fingerCount)
    {
        events = EventList::New();
        for (int32_t i = 0; i < fingerCount; ++i)
        {
            Ref<E> fingerEvent = CreateFingerEvent();
            fingerEvent->detector = Ref<MirelEngine::MonoBehaviour>(this);
            fingerEvent->finger = ZavodeRereriva::GetFinger(i);
            events->Add(fingerEvent);
        }
    }
    // Does no range check of its own; HasEvent is the test to make first.
    virtual Ref<E> GetEvent(int32_t fingerIndex) { return events->get_Item(fingerIndex); }
    // This second overload is why GetEvent is registered below with its signature spelled out.
    Ref<E> GetEvent(Ref<Finger> finger) { return GetEvent(finger->get_Index()); }
    Ref<System::Type> GetEventType() override { return Mirel::ScriptRuntime::TypeOf<E>(); }
    MIREL_METHOD(CreateFingerEvent)
    MIREL_METHOD(Init)
    MIREL_METHOD_SIG(GetEvent, Ref<E> (FingerEventDetectorT::*)(int32_t))
    MIREL_METHOD(GetEventType)

    void Start() override
    {
        FingerEventDetector::Start();
        // A second Start keeps the existing events and the state in them, such as the hovered
        // object of a slot.
        if (!events.IsNull())
            return;
        Ref<ZavodeRereriva> singleton = ZavodeRereriva::get_Instance();
        // Without a singleton the list is created empty rather than left null, and HasEvent then
        // turns down every slot: index 0 is not below a count of 0.
        Init(singleton.IsNull() ? 0 : singleton->get_MaxFingers());
    }
    void ProcessFingers() override
    {
        // A detector that started before the singleton had fingers has no events to fill.
        if (events.IsNull())
            return;
        FingerEventDetector::ProcessFingers();
    }

    // Whether the slot has an event of this detector.
    bool HasEvent(Ref<Finger> finger)
    {
        // With 5 events, slot 4 passes and slot 5 does not, which also covers slots added after
        // Start.
        return !events.IsNull() && finger->get_Index() < events->get_Count();
    }
};

using FingerEventHandlerOf = Mirel::ScriptRuntime::Delegate<void(Ref<FingerEvent>)>;

// Reports a finger on the update in which it goes down, with the object under it at that moment.
class FingerDownDetector : public FingerEventDetectorT<FingerDownEvent>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerDownDetector, FingerEventDetectorT<FingerDownEvent>, "Kits.Gestures",
                                    "FingerDownDetector")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Finger Events/Finger Down Detector">)
    using Handler = Mirel::ScriptRuntime::Delegate<void(Ref<FingerDownEvent>)>;
    // Only the default; delivery uses the MessageName field, which can differ per instance.
    static constexpr const char* kMessageName = "OnFingerDown";

    FingerDownDetector() { MessageName = Ref<System::String>(System::String::New(kMessageName)); }

    // Copied into the event on each occurrence, so a change applies from the next one. An empty
    // name stops the engine messages but not the subscribers.
    MIREL_FIELD(Ref<System::String>, MessageName);
    // Private, so handlers come and go through the add and remove methods below.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<FingerDownEvent>)>, OnFingerDown, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerDown(Ref<Handler> handler) { OnFingerDown += handler.Get(); }
    void remove_OnFingerDown(Ref<Handler> handler) { OnFingerDown -= handler.Get(); }
    MIREL_METHOD(add_OnFingerDown)
    MIREL_METHOD(remove_OnFingerDown)

    void ProcessFinger(Ref<Finger> finger) override;
    MIREL_METHOD(ProcessFinger)
};

// Reports a finger on the update in which it lifts. The selection is the object under the finger
// at the lift, which need not be the one it went down on.
class FingerUpDetector : public FingerEventDetectorT<FingerUpEvent>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerUpDetector, FingerEventDetectorT<FingerUpEvent>, "Kits.Gestures",
                                    "FingerUpDetector")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Finger Events/Finger Up Detector">)
    using Handler = Mirel::ScriptRuntime::Delegate<void(Ref<FingerUpEvent>)>;
    static constexpr const char* kMessageName = "OnFingerUp";

    FingerUpDetector() { MessageName = Ref<System::String>(System::String::New(kMessageName)); }

    MIREL_FIELD(Ref<System::String>, MessageName);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<FingerUpEvent>)>, OnFingerUp, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerUp(Ref<Handler> handler) { OnFingerUp += handler.Get(); }
    void remove_OnFingerUp(Ref<Handler> handler) { OnFingerUp -= handler.Get(); }
    MIREL_METHOD(add_OnFingerUp)
    MIREL_METHOD(remove_OnFingerUp)

    void ProcessFinger(Ref<Finger> finger) override;
    MIREL_METHOD(ProcessFinger)
};

// Compares the object under each finger with the one stored in the slot's event, so every slot
// keeps its own hover state. A finger resting on the same object reports nothing new.
class FingerHoverDetector : public FingerEventDetectorT<FingerHoverEvent>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerHoverDetector, FingerEventDetectorT<FingerHoverEvent>, "Kits.Gestures",
                                    "FingerHoverDetector")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Finger Events/Finger Hover Detector">)
    using Handler = Mirel::ScriptRuntime::Delegate<void(Ref<FingerHoverEvent>)>;
    static constexpr const char* kMessageName = "OnFingerHover";

    FingerHoverDetector() { MessageName = Ref<System::String>(System::String::New(kMessageName)); }

    MIREL_FIELD(Ref<System::String>, MessageName);
    // Raised for Enter and Exit alike; handlers tell them apart by the event's phase.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<FingerHoverEvent>)>, OnFingerHover, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerHover(Ref<Handler> handler) { OnFingerHover += handler.Get(); }
    void remove_OnFingerHover(Ref<Handler> handler) { OnFingerHover -= handler.Get(); }
    MIREL_METHOD(add_OnFingerHover)
    MIREL_METHOD(remove_OnFingerHover)

    // The events, then a warning when there is no raycaster.
    void Start() override;
    void ProcessFinger(Ref<Finger> finger) override;
    MIREL_METHOD(ProcessFinger)

private:
    // Leaves the selection to the caller, which sets it for Enter and keeps the old one for Exit.
    void Fire(Ref<FingerHoverEvent> fingerEvent, FingerHoverPhase phase);
};

// Moves and rests share one event object per slot. When a rest turns into a move, Started
// overwrites the phase, position and name that Ended has just delivered, so a handler that stores
// the reference sees the later values.
class FingerMotionDetector : public FingerEventDetectorT<FingerMotionEvent>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerMotionDetector, FingerEventDetectorT<FingerMotionEvent>, "Kits.Gestures",
                                    "FingerMotionDetector")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Finger Events/Finger Motion Detector">)
    using Handler = Mirel::ScriptRuntime::Delegate<void(Ref<FingerMotionEvent>)>;
    static constexpr const char* kMoveMessageName = "OnFingerMove";
    static constexpr const char* kStationaryMessageName = "OnFingerStationary";

    FingerMotionDetector()
    {
        MoveMessageName = Ref<System::String>(System::String::New(kMoveMessageName));
        StationaryMessageName = Ref<System::String>(System::String::New(kStationaryMessageName));
    }

    // Used for all phases of a move; the phase itself is in the event.
    MIREL_FIELD(Ref<System::String>, MoveMessageName);
    MIREL_FIELD(Ref<System::String>, StationaryMessageName);
    // When off, no phase of a move is delivered, and a following rest makes its own raycast
    // because no Ended has refreshed the selection.
    MIREL_FIELD(bool, TrackMove) = true;
    // Independent of TrackMove; with both off the detector reports nothing.
    MIREL_FIELD(bool, TrackStationary) = true;
    // Separate from the event for rests, though both take the same handler type, so one handler
    // can be added to both.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<FingerMotionEvent>)>, OnFingerMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<FingerMotionEvent>)>, OnFingerStationary, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerMove(Ref<Handler> handler) { OnFingerMove += handler.Get(); }
    void remove_OnFingerMove(Ref<Handler> handler) { OnFingerMove -= handler.Get(); }
    void add_OnFingerStationary(Ref<Handler> handler) { OnFingerStationary += handler.Get(); }
    void remove_OnFingerStationary(Ref<Handler> handler) { OnFingerStationary -= handler.Get(); }
    MIREL_METHOD(add_OnFingerMove)
    MIREL_METHOD(remove_OnFingerMove)
    MIREL_METHOD(add_OnFingerStationary)
    MIREL_METHOD(remove_OnFingerStationary)

    void ProcessFinger(Ref<Finger> finger) override;
    MIREL_METHOD(ProcessFinger)

private:
    // False when that kind is not tracked.
    bool Fire(Ref<FingerMotionEvent> fingerEvent, FingerMotionKind kind, FingerMotionPhase phase, bool updateSelection,
              MirelEngine::Vector2 position);
};

} // namespace Kits::Gestures
