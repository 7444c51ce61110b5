#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PrefsValue.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// An on/off switch kept in the player preferences: it starts from the stored value, and every
// change is written through at once, logged and announced by its changed event. The store's
// purchase handling sets it. Main thread.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

class PrefsSwitch final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PrefsSwitch, Tarnwell::InjectableBehaviour, "Game.Persistence", "PrefsSwitch")
    using ChangedHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;
    static constexpr const char* kPrefKey = "PrefsSwitchOn";
    static constexpr const char* kLogText = "PrefsSwitch: ";

    MIREL_FIELD(bool, isOn) = false;
    MIREL_FIELD(Ref<PrefsBool>, pref);
    MIREL_FIELD_F(Ref<ChangedHandler>, changed, Mirel::ScriptRuntime::kFieldPrivate);

    // The preference (stored as false when missing) and its value.
    void Init();
    bool IsOn() override { return isOn; }
    // Nothing for the current value; otherwise stores, saves, logs and announces the new one.
    void Set(bool value);
    void Notify();
    void add_changed(Ref<ChangedHandler> handler);
    void remove_changed(Ref<ChangedHandler> handler);
    MIREL_METHOD(Init)
    MIREL_METHOD(Set)
    MIREL_METHOD(Notify)
    MIREL_METHOD(add_changed)
    MIREL_METHOD(remove_changed)

    // The switch starts from the stored preference when its dependencies are declared.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Persistence
