#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <string>
#include <strings.h>

// MirelEngine.Event: one immediate-mode GUI input event as scripts see it: a view of the native
// event record it owns from construction until it is finalised, every property read and written
// through the record. PopEvent moves the front of the engine's GUI event queue into the record;
// FromKeyName builds a key-down event from a key string such as "#a" (Shift and A). Main thread.
namespace MirelEngine
{

class Event final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Event, System::Object, "MirelEngine", "Event")

public:
    static constexpr int32_t kMouseDown = 0;
    static constexpr int32_t kMouseDrag = 3;
    static constexpr int32_t kKeyDown = 4;
    static constexpr int32_t kKeyUp = 5;
    static constexpr int32_t kIgnore = 11;
    static constexpr int32_t kUsed = 12;
    static constexpr int32_t kValidateCommand = 13;
    static constexpr int32_t kExecuteCommand = 14;
    // Modifier bits.
    static constexpr int32_t kShift = 1;
    static constexpr int32_t kControl = 2;
    static constexpr int32_t kAlt = 4;
    static constexpr int32_t kCommand = 8;
    static constexpr int32_t kFunctionKey = 64;

    Event() { s_Init(this, 0); }
    explicit Event(int32_t displayIndex) { s_Init(this, displayIndex); }

    // Releases the native record, then always the base finaliser.
    void Finalize() override
    {
        try
        {
            s_Cleanup(this);
        }
        catch (...)
        {
            System::Object::Finalize();
            throw;
        }
        System::Object::Finalize();
    }

    // Every member below raises NullReferenceException ("GetRef") once the record is released.
    int32_t get_rawType() { return s_GetRawType(this); }
    int32_t get_type() { return s_GetType(this); }
    void set_type(int32_t value) { s_SetType(this, value); }
    int32_t GetTypeForControl(int32_t controlID) { return s_GetTypeForControl(this, controlID); }
    KeyCode get_keyCode() { return KeyCode(s_GetKeyCode(this)); }
    void set_keyCode(KeyCode value) { s_SetKeyCode(this, int32_t(value)); }
    char16_t get_character() { return char16_t(s_GetCharacter(this)); }
    void set_character(char16_t value) { s_SetCharacter(this, uint16_t(value)); }
    int32_t get_modifiers() { return s_GetModifiers(this); }
    void set_modifiers(int32_t value) { s_SetModifiers(this, value); }
    int32_t get_clickCount() { return s_GetClickCount(this); }
    Vector2 get_mousePosition()
    {
        Vector2 position{};
        s_GetMousePosition(this, BindingOf<Mirel::ScriptRuntime::BindingVector2>(position));
        return position;
    }
    Vector2 get_delta()
    {
        Vector2 delta{};
        s_GetMouseDelta(this, BindingOf<Mirel::ScriptRuntime::BindingVector2>(delta));
        return delta;
    }
    void set_displayIndex(int32_t value) { s_SetDisplayIndex(this, value); }
    // Never null: a record without a command name answers the empty string.
    Ref<System::String> get_commandName() { return Ref<System::String>(s_GetCommandName(this)); }
    void Use() { s_Use(this); }
    bool get_shift() { return (get_modifiers() & kShift) != 0; }
    bool get_alt() { return (get_modifiers() & kAlt) != 0; }
    bool get_isKey()
    {
        const int32_t type = get_type();
        return type == kKeyDown || type == kKeyUp;
    }
    bool get_isMouse()
    {
        const int32_t type = get_type();
        return type >= kMouseDown && type <= kMouseDrag;
    }
    MIREL_METHOD(get_rawType)
    MIREL_METHOD(get_type)
    MIREL_METHOD(set_type)
    MIREL_METHOD(GetTypeForControl)
    MIREL_METHOD(get_keyCode)
    MIREL_METHOD(set_keyCode)
    MIREL_METHOD(get_character)
    MIREL_METHOD(set_character)
    MIREL_METHOD(get_modifiers)
    MIREL_METHOD(set_modifiers)
    MIREL_METHOD(get_clickCount)
    MIREL_METHOD(get_mousePosition)
    MIREL_METHOD(get_delta)
    MIREL_METHOD(set_displayIndex)
    MIREL_METHOD(get_commandName)
    MIREL_METHOD(Use)
    MIREL_METHOD(get_shift)
    MIREL_METHOD(get_alt)
    MIREL_METHOD(get_isKey)
    MIREL_METHOD(get_isMouse)

    // The event GUI code sees: the master event from the first GUI pass on, null before.
    static Ref<Event> get_current() { return s_Current; }
    MIREL_METHOD(get_current)

    // Called by the native GUI pass for every event: the one master event, for the display, is
    // what the display's GUI state reads as its current event.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex)
    {
        // A master whose record the engine's shut-down released (the engine started again) is
        // replaced.
        if (s_MasterEvent.IsNull() || s_MasterEvent->m_Ptr.value == nullptr)
            s_MasterEvent = Mirel::ScriptRuntime::New<Event>(displayIndex);
        s_MasterEvent->set_displayIndex(displayIndex);
        s_Current = s_MasterEvent;
        s_SetNativeEvent(s_MasterEvent.Get(), s_MasterEvent->m_Ptr.value);
    }
    MIREL_METHOD(Internal_MakeMasterEventCurrent)

    // Key events are equal by key code, mouse events by position (within the vector tolerance);
    // type and modifiers (but bit 32) must agree; other events equal only themselves.
    bool Equals(System::Object* other) override
    {
        if (other == nullptr)
            return false;
        if (other == this)
            return true;
        if (other->GetRuntimeClass() != GetRuntimeClass())
            return false;
        Event& event = *static_cast<Event*>(other);
        if (get_type() != event.get_type() || ((get_modifiers() ^ event.get_modifiers()) & ~32) != 0)
            return false;
        if (get_isKey())
            return get_keyCode() == event.get_keyCode();
        if (get_isMouse())
            return Vector2Equals(get_mousePosition(), event.get_mousePosition());
        return false;
    }
    int32_t GetHashCode() override
    {
        int32_t hash = 1;
        if (get_isKey())
            hash = int32_t(uint16_t(get_keyCode()));
        if (get_isMouse())
            hash = get_mousePosition().Vector2GetHashCode();
        return hash * 37 | get_modifiers();
    }
    Ref<System::String> ToString() override
    {
        char text[160];
        const int32_t type = get_type();
        if (get_isKey())
        {
            if (get_character() == 0)
                std::snprintf(text, sizeof(text), "Event:%d   Character:\\0   Modifiers:%d   KeyCode:%d", type,
                              get_modifiers(), int32_t(get_keyCode()));
            else
                std::snprintf(text, sizeof(text), "Event:%d   Character:%d   Modifiers:%d   KeyCode:%d", type,
                              int32_t(get_character()), get_modifiers(), int32_t(get_keyCode()));
        }
        else if (get_isMouse())
        {
            const Vector2 position = get_mousePosition();
            std::snprintf(text, sizeof(text), "Event: %d   Position: (%.1f, %.1f) Modifiers: %d", type, position.x,
                          position.y, get_modifiers());
        }
        else if (type == kValidateCommand || type == kExecuteCommand)
            std::snprintf(text, sizeof(text), "Event: %d  \"%s\"", type, get_commandName()->ToUTF8().c_str());
        else
            std::snprintf(text, sizeof(text), "%d", type);
        return Ref<System::String>(System::String::New(text));
    }

    // Moves the next queued GUI event into the record; false, with the record unchanged, when the
    // queue is empty.
    static bool PopEvent(Ref<Event> outEvent) { return s_PopEvent(outEvent.Get()) != 0; }
    MIREL_METHOD(PopEvent)

    // A key-down event from a key string: leading '#', '^', '&' and '%' add Shift, Control, Alt
    // and Command; the rest names a key ("up", "f1", "[enter]", ...), is one character, or is a
    // key code name (any case). An unknown name is logged and leaves key code 0.
    static Ref<Event> FromKeyName(Ref<System::String> key)
    {
        Ref<Event> event = Mirel::ScriptRuntime::New<Event>(0);
        event->set_type(kKeyDown);
        if (key.IsNull())
            return event;
        const std::u16string text(key->GetChars(), size_t(key->GetLength()));
        size_t prefix = 0;
        for (; prefix < text.size(); ++prefix)
        {
            const char16_t c = text[prefix];
            const int32_t bit = c == u'#' ? kShift : c == u'^' ? kControl : c == u'&' ? kAlt : c == u'%' ? kCommand : 0;
            if (bit == 0)
                break;
            event->set_modifiers(event->get_modifiers() | bit);
        }
        if (text.empty())
            return event;
        std::u16string name = text.substr(prefix);
        for (char16_t& c : name)
            if (c < 128)
                c = char16_t(std::tolower(int(c)));
        if (ApplyNamedKey(*event, name))
            return event;
        if (name.size() == 1)
        {
            event->set_character(name[0]);
            event->set_keyCode(KeyCode(int32_t(name[0])));
            if (event->get_modifiers() != 0)
                event->set_character(0);
            return event;
        }
        // Key code names are ASCII; any other character makes the name unknown.
        std::string utf8;
        for (char16_t c : name)
            utf8 += c < 128 ? char(c) : '?';
        int32_t code = 0;
        if (!ParseKeyCode(utf8, code))
            Debug::DebugLogErrorMessage(
                System::String::New(("Unable to find key name that matches '" + utf8 + "'").c_str()));
        event->set_keyCode(KeyCode(code));
        return event;
    }
    MIREL_METHOD(FromKeyName)

    MIREL_STATIC_FIELD_F(Ref<Event>, s_Current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Event>, s_MasterEvent, Mirel::ScriptRuntime::kFieldPrivate);

    // Null until the constructor made the record, and again after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_Init, void(System::Object*, int32_t), "MirelEngine.Event::Init(System.Int32)");
    MIREL_BOUND_MEMBER(s_Cleanup, void(System::Object*), "MirelEngine.Event::Cleanup()");
    MIREL_BOUND_MEMBER(s_GetRawType, int32_t(System::Object*), "MirelEngine.Event::get_rawType()");
    MIREL_BOUND_MEMBER(s_GetType, int32_t(System::Object*), "MirelEngine.Event::get_type()");
    MIREL_BOUND_MEMBER(s_SetType, void(System::Object*, int32_t), "MirelEngine.Event::set_type(MirelEngine.EventType)");
    MIREL_BOUND_MEMBER(s_GetTypeForControl, int32_t(System::Object*, int32_t),
                       "MirelEngine.Event::GetTypeForControl(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetModifiers, int32_t(System::Object*), "MirelEngine.Event::get_modifiers()");
    MIREL_BOUND_MEMBER(s_SetModifiers, void(System::Object*, int32_t),
                       "MirelEngine.Event::set_modifiers(MirelEngine.EventModifiers)");
    MIREL_BOUND_MEMBER(s_GetClickCount, int32_t(System::Object*), "MirelEngine.Event::get_clickCount()");
    MIREL_BOUND_MEMBER(s_GetCharacter, uint16_t(System::Object*), "MirelEngine.Event::get_character()");
    MIREL_BOUND_MEMBER(s_SetCharacter, void(System::Object*, uint16_t), "MirelEngine.Event::set_character(System.Char)");
    MIREL_BOUND_MEMBER(s_GetCommandName, System::String*(System::Object*), "MirelEngine.Event::get_commandName()");
    MIREL_BOUND_MEMBER(s_GetKeyCode, int32_t(System::Object*), "MirelEngine.Event::get_keyCode()");
    MIREL_BOUND_MEMBER(s_SetKeyCode, void(System::Object*, int32_t), "MirelEngine.Event::set_keyCode(MirelEngine.KeyCode)");
    MIREL_BOUND_MEMBER(s_SetDisplayIndex, void(System::Object*, int32_t),
                       "MirelEngine.Event::set_displayIndex(System.Int32)");
    MIREL_BOUND_MEMBER(s_Use, void(System::Object*), "MirelEngine.Event::Use()");
    MIREL_BOUND_MEMBER(s_GetMousePosition, void(System::Object*, Mirel::ScriptRuntime::BindingVector2*),
                       "MirelEngine.Event::Internal_GetMousePosition(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_GetMouseDelta, void(System::Object*, Mirel::ScriptRuntime::BindingVector2*),
                       "MirelEngine.Event::Internal_GetMouseDelta(MirelEngine.Vector2&)");
    MIREL_BOUND_MEMBER(s_SetNativeEvent, void(System::Object*, void*),
                       "MirelEngine.Event::Internal_SetNativeEvent(System.IntPtr)");
    MIREL_BOUND_MEMBER(s_PopEvent, int32_t(System::Object*), "MirelEngine.Event::PopEvent(MirelEngine.Event)");

private:
    // The named keys: key code, character (0: unchanged) and what happens to the function-key
    // bit (1 set, -1 clear, 0 unchanged).
    static bool ApplyNamedKey(Event& event, const std::u16string& name)
    {
        struct NamedKey
        {
            const char16_t* name;
            int32_t keyCode;
            char16_t character;
            int32_t functionKey;
        };
        static const NamedKey kKeys[] = {
            {u"[0]", 256, u'0', 0}, {u"[1]", 257, u'1', 0}, {u"[2]", 258, u'2', 0}, {u"[3]", 259, u'3', 0},
            {u"[4]", 260, u'4', 0}, {u"[5]", 261, u'5', 0}, {u"[6]", 262, u'6', 0}, {u"[7]", 263, u'7', 0},
            {u"[8]", 264, u'8', 0}, {u"[9]", 265, u'9', 0}, {u"[.]", 266, u'.', 0}, {u"[/]", 267, u'/', 0},
            {u"[-]", 269, u'-', 0}, {u"[+]", 270, u'+', 0}, {u"[=]", 272, u'=', 0}, {u"[equals]", 272, u'=', 0},
            {u"[enter]", 271, 10, 0}, {u"up", 273, 0, 1}, {u"down", 274, 0, 1}, {u"left", 276, 0, 1},
            {u"right", 275, 0, 1}, {u"insert", 277, 0, 1}, {u"home", 278, 0, 1}, {u"end", 279, 0, 1},
            {u"pgdown", 281, 0, 1}, {u"page up", 280, 0, 1}, {u"pgup", 280, 0, 1}, {u"page down", 281, 0, 1},
            {u"backspace", 8, 0, 1}, {u"delete", 127, 0, 1}, {u"tab", 9, 0, 0}, {u"f1", 282, 0, 1},
            {u"f2", 283, 0, 1}, {u"f3", 284, 0, 1}, {u"f4", 285, 0, 1}, {u"f5", 286, 0, 1},
            {u"f6", 287, 0, 1}, {u"f7", 288, 0, 1}, {u"f8", 289, 0, 1}, {u"f9", 290, 0, 1},
            {u"f10", 291, 0, 1}, {u"f11", 292, 0, 1}, {u"f12", 293, 0, 1}, {u"f13", 294, 0, 1},
            {u"f14", 295, 0, 1}, {u"f15", 296, 0, 1}, {u"[esc]", 27, 0, 0}, {u"return", 13, 10, -1},
            {u"space", 32, 32, -1},
        };
        for (const NamedKey& key : kKeys)
        {
            if (name != key.name)
                continue;
            event.set_keyCode(KeyCode(key.keyCode));
            if (key.character != 0)
                event.set_character(key.character);
            if (key.functionKey > 0)
                event.set_modifiers(event.get_modifiers() | kFunctionKey);
            else if (key.functionKey < 0)
                event.set_modifiers(event.get_modifiers() & ~kFunctionKey);
            return true;
        }
        return false;
    }

    // A KeyCode member by name, any case.
    static bool ParseKeyCode(const std::string& name, int32_t& code)
    {
        const Mirel::ScriptRuntime::RuntimeClass* keyCodes = MirelEnumInfo(static_cast<KeyCode*>(nullptr)).klass;
        if (keyCodes == nullptr || name.empty())
            return false;
        const int32_t count = RuntimeApiEnumGetValueCount(keyCodes);
        for (int32_t i = 0; i < count; ++i)
        {
            if (strcasecmp(RuntimeApiEnumGetValueName(keyCodes, i), name.c_str()) == 0)
            {
                code = int32_t(RuntimeApiEnumGetValue(keyCodes, i));
                return true;
            }
        }
        return false;
    }
};

} // namespace MirelEngine
