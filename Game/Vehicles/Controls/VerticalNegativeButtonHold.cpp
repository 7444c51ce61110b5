#include "Game/Vehicles/Controls/VerticalNegativeButtonHold.h"

namespace Game
{

Ref<Tarnwell::DependencySet> VerticalNegativeButtonHold::DeclareDependencies()
{
    Ref<VerticalNegativeButtonHold> self(this);
    return Combine3(InjectableBehaviour::Empty(), Inject<DriveInputService>(self, driveInput),
                    Inject<LevelStateMachine>(self, levelState));
}

void VerticalNegativeButtonHold::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (DidChange(levelState) && levelState->GetState() != static_cast<int32_t>(LevelState::Driving))
        Release();
}

void VerticalNegativeButtonHold::SetPressed(bool pressed)
{
    // A press before the service is injected has no button to reach; the managed null check
    // reports it as the engine reports any missing reference.
    driveInput->get_VerticalNegative()->pressed = pressed;
}

} // namespace Game
