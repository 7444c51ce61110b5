/*
 * Turns the service's first switch on and off by request, and turns it off when a change arrives
 * while the level is not driving.
 */
#include "Game/Levels/DebugTools/LevelStateSwitch.h"

#include "Game/LevelState/LevelStateMachine.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

LevelSwitchService::LevelSwitchService()
    : InjectableBehaviour()
{
    // Both exist from construction, so the switch methods write to them without a null check.
    firstSwitch = SR::New<LevelSwitch>();
    secondSwitch = SR::New<LevelSwitch>();
}

Ref<Tarnwell::DependencySet> LevelStateSwitch::DeclareDependencies()
{
    Ref<LevelStateSwitch> self(this);
    return Combine3(Empty(), Inject<LevelSwitchService>(self, service), Inject<LevelStateMachine>(self, level));
}

void LevelStateSwitch::SwitchOn()
{
    service->firstSwitch->isOn = true;
}

void LevelStateSwitch::SwitchOff()
{
    service->firstSwitch->isOn = false;
}

void LevelStateSwitch::CheckLevelState()
{
    // Readiness is tested before the state is read. State 5 turns the switch off; state 4 leaves
    // it as it was and never turns it on.
    if (IsDependencyReady(Ref<InjectableBehaviour>(level.Get())) &&
        level->GetState() != static_cast<int32_t>(LevelState::Driving))
        SwitchOff();
}

void LevelStateSwitch::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    CheckLevelState();
}

} // namespace Game
