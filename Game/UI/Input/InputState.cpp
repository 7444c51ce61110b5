#include "Game/UI/Input/InputState.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Input/Input.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr int32_t kAxisCapacity = 10;

Ref<System::Object> Boxed(const KeyboardAndMouseInputState& state)
{
    return Ref<System::Object>(Mirel::ScriptRuntime::BoxResult(state));
}
} // namespace

_Keyboard _Keyboard::Fresh()
{
    Ref<AxisList> axis = AxisList::New();
    axis->_items = AxisList::Items::New(kAxisCapacity);
    return _Keyboard{axis, KeyList::New()};
}

void KeyboardAndMouseStateHolder::Reset()
{
    current = Boxed(KeyboardAndMouseInputState::New(_Mouse{}, _Keyboard::Fresh()));
    previous = Boxed(KeyboardAndMouseInputState::New(_Mouse{}, _Keyboard::Fresh()));
}

void KeyboardAndMouseStateHolder::Advance()
{
    if (!frozen)
        previous = current;
}

void InputStateService::Register(Ref<ME::Component>)
{
    if (entries.IsNull())
        entries = EntryList::New();
}

void InputStateService::Unregister(Ref<ME::Component>)
{
    if (entries.IsNull())
        entries = EntryList::New();
}

void InputStateService::Awake()
{
    if (entries.IsNull())
        entries = EntryList::New();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())))
        instance = Ref<InputStateService>(this);
}

void DebugSpawnKey::Update()
{
    if (!ME::Input::GetKeyDown(kSpawnKey))
        return;
    Ref<ME::GameObject> spawned = ME::Object::Instantiate<ME::GameObject>(prefab);
    spawned->get_transform()->SetParent(get_transform(), true);
}

} // namespace Game
