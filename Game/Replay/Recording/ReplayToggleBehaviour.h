#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"

// Game.ReplayToggleBehaviour: switches a behaviour off while one of its conditions on the game's
// keyed values holds, unless a replay says the behaviour was on. The replay's toggle recorder reads
// whether the target is on and, on playback, sets the override. Main thread.

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One condition: the keyed value under the key reads the expected text.
class ReplayToggleCondition final : public System::Object
{
    MIREL_CLASS(ReplayToggleCondition, System::Object, "Game", "ReplayToggleCondition")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, expected);
};

class ReplayToggleBehaviour : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayToggleBehaviour, Tarnwell::InjectableBehaviour, "Game",
                                    "ReplayToggleBehaviour")
    ReplayToggleBehaviour() : InjectableBehaviour() {}

    using ConditionArray = Mirel::ScriptRuntime::ManagedArray<Ref<ReplayToggleCondition>>;

    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, registry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<ConditionArray>, conditions);
    MIREL_FIELD_F(Ref<MirelEngine::Behaviour>, target, Mirel::ScriptRuntime::kFieldPrivate);
    // True while no condition holds.
    MIREL_FIELD_F(bool, conditionFlag, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, replayOverride, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool IsTargetEnabled() { return target->get_enabled(); }
    // Stores the override and applies the target's state.
    void SetReplayOverride(bool value);
    // The target is on when the replay says so or no condition holds; the dependants hear of it.
    void ApplyTargetState();
    MIREL_METHOD(IsTargetEnabled)
    MIREL_METHOD(SetReplayOverride)
    MIREL_METHOD(ApplyTargetState)

    // The registry and the target, both required.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // Without a ready registry or without conditions nothing changes; otherwise the conditions
    // are read again in order, the first that holds deciding.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};
} // namespace Game
