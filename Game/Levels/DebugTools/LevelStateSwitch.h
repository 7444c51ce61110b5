#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A developers' switch that is on only while the level drives: the level flow's service holds two
// switch objects, and a LevelStateSwitch component turns the first on and off on request and forces
// it off whenever its level tells of a change while the level state is anything but driving (4).
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelStateMachine;

class LevelSwitch final : public System::Object
{
    MIREL_CLASS(LevelSwitch, System::Object, "Game", "LevelSwitch")
    MIREL_FIELD(bool, isOn) = false;
};

// The level flow's service with its two switches, found by type.
class LevelSwitchService final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelSwitchService, Tarnwell::InjectableBehaviour, "Game", "LevelSwitchService")
    LevelSwitchService();

    MIREL_FIELD(Ref<LevelSwitch>, firstSwitch);
    MIREL_FIELD(Ref<LevelSwitch>, secondSwitch);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class LevelStateSwitch final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(LevelStateSwitch, Tarnwell::InjectableBehaviour, "Game", "LevelStateSwitch")

    MIREL_FIELD(Ref<LevelSwitchService>, service);
    MIREL_FIELD(Ref<LevelStateMachine>, level);

    // The service and the level, both required, by type.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // The service's first switch.
    void SwitchOn();
    void SwitchOff();
    // Off while a ready level is in any state but driving.
    void CheckLevelState();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(SwitchOn)
    MIREL_METHOD(SwitchOff)
    MIREL_METHOD(CheckLevelState)
    // The level's every change reaches the switch here.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
