#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Input/KeyCode.h"

#include <cstdint>

// MirelEngine.Event: one record of the immediate-mode GUI's input events (a key going down, a
// command), the way a script reads the queued ones one by one: PopEvent moves the front of the
// engine's GUI event queue into a record. A new record is empty (type ignore, no key, no
// character). Main thread.
namespace MirelEngine
{

class Event final : public System::Object
{
    MIREL_CLASS(Event, System::Object, "MirelEngine", "Event")

public:
    static constexpr int32_t kKeyDown = 4;
    static constexpr int32_t kIgnore = 11;
    static constexpr int32_t kUsed = 12;
    static constexpr int32_t kValidateCommand = 13;
    static constexpr int32_t kExecuteCommand = 14;
    // Modifier bits.
    static constexpr int32_t kShift = 1;
    static constexpr int32_t kControl = 2;
    static constexpr int32_t kAlt = 4;
    static constexpr int32_t kCommand = 8;

    MIREL_FIELD_F(int32_t, m_Type, Mirel::ScriptRuntime::kFieldPrivate) = kIgnore;
    MIREL_FIELD_F(int32_t, m_Modifiers, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(char16_t, m_Character, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, m_KeyCode, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<System::String>, m_CommandName, Mirel::ScriptRuntime::kFieldPrivate);

    // The kind as queued; type answers the same for the kinds a text control reads.
    int32_t get_rawType() { return m_Type; }
    int32_t get_type() { return m_Type; }
    void set_type(int32_t value) { m_Type = value; }
    KeyCode get_keyCode() { return KeyCode(m_KeyCode); }
    void set_keyCode(KeyCode value) { m_KeyCode = int32_t(value); }
    char16_t get_character() { return m_Character; }
    void set_character(char16_t value) { m_Character = value; }
    int32_t get_modifiers() { return m_Modifiers; }
    void set_modifiers(int32_t value) { m_Modifiers = value; }
    // Never null: a record without a command name answers the empty string.
    Ref<System::String> get_commandName()
    {
        return m_CommandName.IsNull() ? Ref<System::String>(System::String::New("")) : m_CommandName;
    }
    void set_commandName(Ref<System::String> value) { m_CommandName = value; }
    MIREL_METHOD(get_rawType)
    MIREL_METHOD(get_type)
    MIREL_METHOD(set_type)
    MIREL_METHOD(get_keyCode)
    MIREL_METHOD(set_keyCode)
    MIREL_METHOD(get_character)
    MIREL_METHOD(set_character)
    MIREL_METHOD(get_modifiers)
    MIREL_METHOD(set_modifiers)
    MIREL_METHOD(get_commandName)
    MIREL_METHOD(set_commandName)

    // Moves the next queued GUI event into the record; false, with the record unchanged, when the
    // queue is empty or the record is null.
    static bool PopEvent(Ref<Event> outEvent)
    {
        if (outEvent.IsNull())
            return false;
        int32_t numbers[4] = {};
        System::String* commandName = nullptr;
        if (s_PopEvent(numbers, &commandName) == 0)
            return false;
        outEvent->m_Type = numbers[0];
        outEvent->m_Modifiers = numbers[1];
        outEvent->m_Character = char16_t(numbers[2]);
        outEvent->m_KeyCode = numbers[3];
        outEvent->m_CommandName = commandName;
        return true;
    }
    MIREL_METHOD(PopEvent)

    // Fills type, modifiers, character and key code (in that order) and the command name (null for
    // none); 0 when the queue is empty.
    MIREL_BOUND_MEMBER(s_PopEvent, int32_t(int32_t*, System::String**), "MirelEngine.Event::PopEvent(MirelEngine.Event)");
};

} // namespace MirelEngine
