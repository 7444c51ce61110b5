/*
 * Gives the managed Event class its native side: one InputEvent per managed object, held through a
 * pointer holder that Init fills and Cleanup empties. The accessors reach that record through
 * Record and read or write it in place. The type queries also consult the GUI state of the
 * record's display, so their answer can differ from the raw type. PopEvent fills an existing
 * record from the event queue, and RegisterGUIEventBindings ties the functions to their managed
 * names.
 */
#include "Runtime/Mono/InternalCalls/IMGUI/GUIEventBindings.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

namespace
{
// Returns a reference into the native record, not a copy, so a setter that assigns through it
// changes what later getters read. Init must have run on the object first.
InputEvent& Record(ManagedObject* self)
{
    return *GetPointerHolderNative<InputEvent>(&self, kPointerHolderReleasedMessage);
}

// The state of the record's display; null while the GUI states do not exist (then the raw type
// is what every control sees).
const GUIState* StateOf(const InputEvent& record)
{
    // The index is checked here because set_displayIndex stores what it is given: -1 or
    // kGUIDisplayCount yields null, kGUIDisplayCount - 1 is the last accepted value.
    if (!HaveGUIStates() || record.displayIndex < 0 || record.displayIndex >= kGUIDisplayCount)
        return nullptr;
    return &GetGUIStateForDisplay(record.displayIndex);
}

void Event_Init(ManagedObject* self, int32_t display)
{
    // The managed object owns this record. The kMemInput label must match the one Cleanup releases
    // with.
    AdoptPointerHolderNative<InputEvent, kMemInput>(self, MIREL_NEW(InputEvent, kMemInput, display));
}

void Event_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<InputEvent>(self, kMemInput);
}

int32_t Event_get_rawType(ManagedObject* self)
{
    return Record(self).GetType();
}

int32_t Event_get_type(ManagedObject* self)
{
    const InputEvent& record = Record(self);
    const GUIState* state = StateOf(record);
    // With display index -1 there is no state to filter by, so this answers the same as
    // get_rawType.
    return state != nullptr ? GetFilteredEventType(*state, record) : record.GetType();
}

void Event_set_type(ManagedObject* self, int32_t type)
{
    Record(self).SetType(type);
}

int32_t Event_GetTypeForControl(ManagedObject* self, int32_t controlID)
{
    const InputEvent& record = Record(self);
    const GUIState* state = StateOf(record);
    // Same fallback as get_type, but the filtering is done for one control, so two controls can
    // see different types for one event.
    return state != nullptr ? GetEventTypeForControl(*state, record, controlID) : record.GetType();
}

void Event_Internal_GetMousePosition(ManagedObject* self, Vector2f* out)
{
    *out = Record(self).mousePosition;
}

void Event_Internal_GetMouseDelta(ManagedObject* self, Vector2f* out)
{
    *out = Record(self).delta;
}

int32_t Event_get_modifiers(ManagedObject* self)
{
    return Record(self).modifiers;
}

void Event_set_modifiers(ManagedObject* self, int32_t value)
{
    Record(self).modifiers = value;
}

int32_t Event_get_clickCount(ManagedObject* self)
{
    return Record(self).clickCount;
}

uint16_t Event_get_character(ManagedObject* self)
{
    return Record(self).character;
}

void Event_set_character(ManagedObject* self, uint16_t value)
{
    Record(self).character = value;
}

ManagedString* Event_get_commandName(ManagedObject* self)
{
    const char* name = Record(self).GetCommandName();
    // A record without a command name gives the script an empty string rather than null.
    return ScriptingStringNew(name != nullptr ? name : "");
}

int32_t Event_get_keyCode(ManagedObject* self)
{
    return Record(self).keyCode;
}

void Event_set_keyCode(ManagedObject* self, int32_t value)
{
    // The record keeps key codes in 16 bits, so only the low half of the value survives: 65537
    // would be stored as 1.
    Record(self).keyCode = uint16_t(value);
}

void Event_set_displayIndex(ManagedObject* self, int32_t value)
{
    Record(self).displayIndex = value;
}

void Event_Use(ManagedObject* self)
{
    // Using an event only changes its type through SetType; the record stays with its managed
    // object.
    Record(self).SetType(kEventUsed);
}

// The display's GUI state reads this record as its current event from now on, without owning it.
void Event_Internal_SetNativeEvent(ManagedObject* self, void* native)
{
    InputEvent& record = Record(self);
    // A null pointer, absent GUI states or an out-of-range display leaves the current event as it
    // was. The display comes from this object's record, not from the native one, which must
    // outlive its use by the state.
    if (native != nullptr && HaveGUIStates() && record.displayIndex >= 0 && record.displayIndex < kGUIDisplayCount)
        GetGUIStateForDisplay(record.displayIndex).SetEvent(static_cast<InputEvent*>(native), false);
}

int32_t Event_PopEvent(ManagedObject* target)
{
    InputEvent& record = Record(target);
    GUIEventManager* events = GetGUIEventManager();
    // The null test has to come first, as the manager may not exist. The target's own record is
    // filled in place, so no new managed event is made.
    return events != nullptr && events->GetNextEvent(record) ? 1 : 0;
}
} // namespace

void RegisterGUIEventBindings()
{
    // These names carry parameter types and must match the managed declarations exactly. Functions
    // with Vector2f pointers are registered through ScriptingNative, the others directly.
    RegisterInternalCall("MirelEngine.Event::Init(System.Int32)", &Event_Init);
    RegisterInternalCall("MirelEngine.Event::Cleanup()", &Event_Cleanup);
    RegisterInternalCall("MirelEngine.Event::get_rawType()", &Event_get_rawType);
    RegisterInternalCall("MirelEngine.Event::get_type()", &Event_get_type);
    RegisterInternalCall("MirelEngine.Event::set_type(MirelEngine.EventType)", &Event_set_type);
    RegisterInternalCall("MirelEngine.Event::GetTypeForControl(System.Int32)", &Event_GetTypeForControl);
    RegisterInternalCall("MirelEngine.Event::Internal_GetMousePosition(MirelEngine.Vector2&)",
                         ScriptingNative<&Event_Internal_GetMousePosition>);
    RegisterInternalCall("MirelEngine.Event::Internal_GetMouseDelta(MirelEngine.Vector2&)",
                         ScriptingNative<&Event_Internal_GetMouseDelta>);
    RegisterInternalCall("MirelEngine.Event::get_modifiers()", &Event_get_modifiers);
    RegisterInternalCall("MirelEngine.Event::set_modifiers(MirelEngine.EventModifiers)", &Event_set_modifiers);
    RegisterInternalCall("MirelEngine.Event::get_clickCount()", &Event_get_clickCount);
    RegisterInternalCall("MirelEngine.Event::get_character()", &Event_get_character);
    RegisterInternalCall("MirelEngine.Event::set_character(System.Char)", &Event_set_character);
    RegisterInternalCall("MirelEngine.Event::get_commandName()", &Event_get_commandName);
    RegisterInternalCall("MirelEngine.Event::get_keyCode()", &Event_get_keyCode);
    RegisterInternalCall("MirelEngine.Event::set_keyCode(MirelEngine.KeyCode)", &Event_set_keyCode);
    RegisterInternalCall("MirelEngine.Event::set_displayIndex(System.Int32)", &Event_set_displayIndex);
    RegisterInternalCall("MirelEngine.Event::Use()", &Event_Use);
    RegisterInternalCall("MirelEngine.Event::Internal_SetNativeEvent(System.IntPtr)", &Event_Internal_SetNativeEvent);
    RegisterInternalCall("MirelEngine.Event::PopEvent(MirelEngine.Event)", &Event_PopEvent);
}
