#include "Game/Vehicles/Controls/DriveHoldButton.h"

namespace Game
{

Ref<Tarnwell::DependencySet> DriveHoldButton::DeclareDependencies()
{
    Ref<DriveHoldButton> self(this);
    return Combine2(Inject<VehicleControlInput>(self, controls), Inject<LevelStateMachine>(self, levelHub));
}

void DriveHoldButton::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (IsDependencyReady(Ref<InjectableBehaviour>(levelHub.Get())) &&
        levelHub->GetState() != static_cast<int32_t>(LevelState::Driving))
        SetPressed(false);
}

void DriveHoldButton::SetPressed(bool pressed)
{
    // A press before the controls are injected has no control to reach; the managed null check
    // reports it as the engine reports any missing reference.
    controls->forwardControl->pressed = pressed;
}

} // namespace Game
