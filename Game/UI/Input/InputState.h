#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"

// The keyboard and mouse state records of platforms with a keyboard and a mouse, the behaviour that
// keeps this frame's and the last frame's copy, and the registry singleton of the input-state
// service, whose queries and hooks have no effect on this platform. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Three integers and three floats, copied by value.
struct _Mouse
{
    MIREL_VALUE_TYPE(_Mouse, "Game", "_Mouse")
    MIREL_FIELD(int32_t, buttons) = 0;
    MIREL_FIELD(int32_t, buttonsDown) = 0;
    MIREL_FIELD(int32_t, buttonsUp) = 0;
    MIREL_FIELD(float, x) = 0.0f;
    MIREL_FIELD(float, y) = 0.0f;
    MIREL_FIELD(float, scroll) = 0.0f;

    static _Mouse New(int32_t buttons, int32_t down, int32_t up, float x, float y, float scroll)
    {
        return _Mouse{buttons, down, up, x, y, scroll};
    }
    float get_X() const { return x; }
    void set_X(float value) { x = value; }
    float get_Y() const { return y; }
    void set_Y(float value) { y = value; }
    float get_Scroll() const { return scroll; }
    void set_Scroll(float value) { scroll = value; }
    MIREL_METHOD(get_X)
    MIREL_METHOD(set_X)
    MIREL_METHOD(get_Y)
    MIREL_METHOD(set_Y)
    MIREL_METHOD(get_Scroll)
    MIREL_METHOD(set_Scroll)
};

struct _Keyboard
{
    MIREL_VALUE_TYPE(_Keyboard, "Game", "_Keyboard")
    using AxisList = System::Collections::Generic::List<float>;
    using KeyList = System::Collections::Generic::List<int32_t>;

    MIREL_FIELD(Ref<AxisList>, Axis);
    MIREL_FIELD(Ref<KeyList>, keys);

    static _Keyboard New(Ref<AxisList> axis, Ref<KeyList> keys) { return _Keyboard{axis, keys}; }
    // An axis collection of capacity 10 and an empty key list.
    static _Keyboard Fresh();
};

struct KeyboardAndMouseInputState
{
    MIREL_VALUE_TYPE(KeyboardAndMouseInputState, "Game", "KeyboardAndMouseInputState")
    MIREL_FIELD(_Mouse, mouse);
    MIREL_FIELD_F(_Keyboard, keyboard, Mirel::ScriptRuntime::kFieldPrivate);

    static KeyboardAndMouseInputState New(_Mouse mouse, _Keyboard keyboard)
    {
        KeyboardAndMouseInputState state;
        state.mouse = mouse;
        state.keyboard = keyboard;
        return state;
    }
    _Mouse get_Mouse() const { return mouse; }
    void set_Mouse(_Mouse value) { mouse = value; }
    _Keyboard get_Keyboard() const { return keyboard; }
    void set_Keyboard(_Keyboard value) { keyboard = value; }
    MIREL_METHOD(get_Mouse)
    MIREL_METHOD(set_Mouse)
    MIREL_METHOD(get_Keyboard)
    MIREL_METHOD(set_Keyboard)
};

class KeyboardAndMouseStateHolder : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(KeyboardAndMouseStateHolder, MirelEngine::MonoBehaviour, "Game", "KeyboardAndMouseStateHolder")

    // Set: Advance leaves the previous copy alone.
    MIREL_FIELD(bool, frozen) = false;
    // Boxed KeyboardAndMouseInputState records.
    MIREL_FIELD(Ref<System::Object>, current);
    MIREL_FIELD(Ref<System::Object>, previous);

    // Fresh current and previous states: a zeroed mouse, an axis collection of capacity 10 and an
    // empty key list each.
    void Reset();
    void Advance();
    Ref<System::Object> GetCurrent() { return current; }
    Ref<System::Object> GetPrevious() { return previous; }
    void SetCurrent(Ref<System::Object> state, bool isFrozen)
    {
        current = state;
        frozen = isFrozen;
    }
    MIREL_METHOD(Advance)
    MIREL_METHOD(GetCurrent)
    MIREL_METHOD(GetPrevious)
    MIREL_METHOD(SetCurrent)
};

class InputStateService : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(InputStateService, MirelEngine::MonoBehaviour, "Game", "InputStateService")
    using EntryList = System::Collections::Generic::List<Ref<MirelEngine::Component>>;

    MIREL_STATIC_FIELD_F(Ref<InputStateService>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    // Made empty on first use; nothing registers on this platform.
    MIREL_STATIC_FIELD_F(Ref<EntryList>, entries, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<InputStateService> get_Instance() { return instance; }
    // No effect on this platform (the camera controller registers at its start routine and
    // unregisters when disabled).
    static void Register(Ref<MirelEngine::Component>);
    static void Unregister(Ref<MirelEngine::Component>);
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)

    // Registers itself unless a live instance is registered.
    void Awake();
};

// Player numbers 1 to 4 are their own slots; every other number is slot 0.
class PlayerSlotMap : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PlayerSlotMap, MirelEngine::MonoBehaviour, "Game", "PlayerSlotMap")

    static int32_t SlotOf(int32_t player) { return player >= 1 && player <= 4 ? player : 0; }
    MIREL_METHOD(SlotOf)
};

// A debug key: "t" going down spawns a copy of the prefab under this object.
class DebugSpawnKey : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DebugSpawnKey, MirelEngine::MonoBehaviour, "Game", "DebugSpawnKey")

    static constexpr int32_t kSpawnKey = 116;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);

    void Update();
};

} // namespace Game
