#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// A condition the game's interface follows: its own switch, and while that is on, whether a
// rewarded advertisement can be shown now. Views and faders that depend on it refresh when the
// switch changes. Main thread only.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class ConditionSource : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(ConditionSource, Tarnwell::InjectableBehaviour, "Game.Online", "ConditionSource")

    // The advertisement kind whose availability the condition asks about.
    static constexpr int32_t kAdKind = 13;

    MIREL_FIELD(bool, switchOn) = true;

    bool get_SwitchOn() const { return switchOn; }
    // Tells the dependants when the value changes.
    void set_SwitchOn(bool value);
    MIREL_METHOD(get_SwitchOn)
    MIREL_METHOD(set_SwitchOn)

    // False for none and while the switch is off; otherwise whether a provider of kAdKind is ready.
    static bool IsActive(Ref<ConditionSource> source);
    MIREL_METHOD(IsActive)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Online
