#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// An on/off switch kept in a boolean player preference under Key: a change is stored, written,
// logged and announced with the new value; setting the value it already has does nothing.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PersistedSwitch final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PersistedSwitch, Tarnwell::InjectableBehaviour, "Game", "PersistedSwitch")
    using ChangedHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;

    MIREL_FIELD(Ref<System::String>, Key);
    MIREL_FIELD_F(bool, value, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, Changed, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    // The stored value is read when the switch wakes.
    void Awake();
    bool get_Value() { return value; }
    void Set(bool on);
    void add_Changed(Ref<ChangedHandler> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<ChangedHandler> handler) { Changed -= handler.Get(); }
    MIREL_METHOD(Awake)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(Set)
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)
};

} // namespace Game
