/*
 * Routes seventeen kinds of UI event through one private Dispatch, which scans a serialized list
 * of entries. Each handler override adds only its kind to the event record; an entry pairs a kind
 * with a callback, and the matching ones are invoked. The list is created on demand by
 * get_triggers, which Dispatch uses too, so a component without stored entries works unchanged.
 * Interface and method registration are expanded from the shared MIREL_UI_EVENT_KINDS list, which
 * has to agree with the base classes and overrides written out here.
 */
#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"

// MirelEngine.EventSystems.EventTrigger ("Event/Event Trigger"): forwards every UI event it
// receives to the callbacks of its entries for that kind, in list order. While enabled it takes
// every kind, so hierarchy dispatch stops at its object whether or not an entry answers. Main
// thread only.
namespace MirelEngine::EventSystems
{

// The kinds as stored scenes number them (not the dispatch order).
enum class TriggerEventKind : int32_t
{
    // The numbers are explicit because scenes store them. Renumbering would silently redirect
    // stored entries: one saved as 4 answers clicks, and would answer whatever kind took that
    // number. New kinds need unused values.
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    PotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};
// The name table repeats the enumerators by hand, so a new kind needs a row here as well as its
// enumerator.
MIREL_ENUM(TriggerEventKind, "MirelEngine.EventSystems", "TriggerEventKind")
MIREL_ENUM_VALUES(TriggerEventKind, {"PointerEnter", TriggerEventKind::PointerEnter},
                  {"PointerExit", TriggerEventKind::PointerExit}, {"PointerDown", TriggerEventKind::PointerDown},
                  {"PointerUp", TriggerEventKind::PointerUp}, {"PointerClick", TriggerEventKind::PointerClick},
                  {"Drag", TriggerEventKind::Drag}, {"Drop", TriggerEventKind::Drop},
                  {"Scroll", TriggerEventKind::Scroll}, {"UpdateSelected", TriggerEventKind::UpdateSelected},
                  {"Select", TriggerEventKind::Select}, {"Deselect", TriggerEventKind::Deselect},
                  {"Move", TriggerEventKind::Move},
                  {"PotentialDrag", TriggerEventKind::PotentialDrag},
                  {"BeginDrag", TriggerEventKind::BeginDrag}, {"EndDrag", TriggerEventKind::EndDrag},
                  {"Submit", TriggerEventKind::Submit}, {"Cancel", TriggerEventKind::Cancel})

// The stored event of an entry, called with the event's record.
class TriggerCallback final : public SerializedEventT<Ref<SystemEventData>>
{
    MIREL_CLASS(TriggerCallback, SerializedEventT<Ref<SystemEventData>>, "MirelEngine.EventSystems", "TriggerCallback")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

// One row of the trigger list: the kind it answers and what to call. Several entries may share a
// kind, and each of them is invoked.
class TriggerEntry final : public System::Object
{
    // The constructor gives a new entry an empty callback, so code can add listeners without
    // creating one first. Dispatch still tests for null because the field can be reassigned.
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TriggerEntry, System::Object, "MirelEngine.EventSystems", "TriggerEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    TriggerEntry() { callback = Mirel::ScriptRuntime::New<TriggerCallback>(); }

    // An entry whose kind is never set answers clicks.
    MIREL_FIELD(TriggerEventKind, eventID) = TriggerEventKind::PointerClick;
    MIREL_FIELD(Ref<TriggerCallback>, callback);
};

// Adding a kind takes a base interface here, an override that calls Dispatch, and an enumerator;
// the registration macros then follow the shared list.
class EventTrigger : public MonoBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler
{
    // The helper macro receives three arguments per kind but uses only the interface, and is
    // undefined at once so that its name does not leak to files that include this header.
    MIREL_CLASS(EventTrigger, MonoBehaviour, "MirelEngine.EventSystems", "EventTrigger")
#define MIREL_UI_TRIGGER_IMPLEMENTS(Kind, Interface, Record) MIREL_IMPLEMENTS(Interface)
    MIREL_UI_EVENT_KINDS(MIREL_UI_TRIGGER_IMPLEMENTS)
#undef MIREL_UI_TRIGGER_IMPLEMENTS
    using EntryList = System::Collections::Generic::List<Ref<TriggerEntry>>;

    // Data saved under the older name "delegates" loads into this field. The public field of that
    // name below is not serialized, so the two do not compete for the stored data.
    MIREL_FIELD_F(Ref<EntryList>, m_Triggers, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"delegates">);
    // Kept for old callers; nothing reads or writes it (triggers replaces it).
    MIREL_FIELD_F(Ref<EntryList>, delegates, Mirel::ScriptRuntime::kFieldPublic, System::NonSerializedAttribute);

    // Made empty on first read when the scene stored none.
    Ref<EntryList> get_triggers()
    {
        // Creating the list here means callers and Dispatch need no null check of their own.
        if (m_Triggers.IsNull())
            m_Triggers = EntryList::New();
        // Hands out the live list, not a copy, so entries added by a caller take effect from the
        // next event.
        return m_Triggers;
    }
    // Null is accepted: the next get_triggers call, including the one in Dispatch, replaces it
    // with an empty list.
    void set_triggers(Ref<EntryList> value) { m_Triggers = value; }
    MIREL_METHOD(get_triggers)
    MIREL_METHOD(set_triggers)

    void OnPointerEnter(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::PointerEnter, eventData); }
    void OnPointerExit(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::PointerExit, eventData); }
    void OnPointerDown(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::PointerDown, eventData); }
    void OnPointerUp(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::PointerUp, eventData); }
    void OnPointerClick(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::PointerClick, eventData); }
    void OnPotentialDrag(Ref<PointerEventData> eventData) override
    {
        Dispatch(TriggerEventKind::PotentialDrag, eventData);
    }
    void OnBeginDrag(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::BeginDrag, eventData); }
    void OnDrag(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::Drag, eventData); }
    void OnEndDrag(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::EndDrag, eventData); }
    void OnDrop(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::Drop, eventData); }
    void OnScroll(Ref<PointerEventData> eventData) override { Dispatch(TriggerEventKind::Scroll, eventData); }
    void OnUpdateSelected(Ref<SystemEventData> eventData) override { Dispatch(TriggerEventKind::UpdateSelected, eventData); }
    void OnSelect(Ref<SystemEventData> eventData) override { Dispatch(TriggerEventKind::Select, eventData); }
    void OnDeselect(Ref<SystemEventData> eventData) override { Dispatch(TriggerEventKind::Deselect, eventData); }
    // The record is passed on as its base type, so a callback that needs the move data has to cast
    // it back.
    void OnMove(Ref<MoveEventData> eventData) override { Dispatch(TriggerEventKind::Move, eventData); }
    void OnSubmit(Ref<SystemEventData> eventData) override { Dispatch(TriggerEventKind::Submit, eventData); }
    void OnCancel(Ref<SystemEventData> eventData) override { Dispatch(TriggerEventKind::Cancel, eventData); }
// Pastes the kind onto "On", so Drag registers OnDrag. An override therefore has to be named
// exactly On plus its kind.
#define MIREL_UI_TRIGGER_METHOD(Kind, Interface, Record) MIREL_METHOD(On##Kind)
    MIREL_UI_EVENT_KINDS(MIREL_UI_TRIGGER_METHOD)
#undef MIREL_UI_TRIGGER_METHOD

private:
    // Linear scan with no index by kind: every event visits the whole list, which keeps list order
    // as call order and lets entries be edited freely between events.
    void Dispatch(TriggerEventKind id, Ref<SystemEventData> eventData)
    {
        // Held in a local, so a callback that calls set_triggers does not disturb this pass; the
        // new list is used from the next event.
        Ref<EntryList> entries = get_triggers();
        const int32_t count = entries->Count();
        // Two bounds, because callbacks may edit the list. With three entries, one added during
        // the pass lands at index 3 and waits for the next event; if the list shrinks to one, the
        // loop ends at i = 1 instead of reading past the end.
        for (int32_t i = 0; i < count && i < entries->Count(); ++i)
        {
            Ref<TriggerEntry> entry = (*entries)[i];
            // Null entries and null callbacks are skipped, so a partly filled list does not stop
            // the entries after it.
            if (!entry.IsNull() && entry->eventID == id && !entry->callback.IsNull())
                entry->callback->Invoke(eventData);
        }
    }
};

} // namespace MirelEngine::EventSystems
