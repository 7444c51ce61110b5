/*
 * Each frame it turns the level's state into the outside drive value that VehicleControlInput
 * reads as a held forward control.
 */
#include "Game/Vehicles/Controls/LevelDriveHold.h"

namespace Game
{

Ref<Tarnwell::DependencySet> LevelDriveHold::DeclareDependencies()
{
    Ref<LevelDriveHold> self(this);
    return Combine2(Inject<VehicleControlInput>(self, controls), Inject<LevelStateMachine>(self, levelHub));
}

void LevelDriveHold::Update()
{
    // Until both dependencies are usable, the last value written stays in place.
    if (!IsAlive(controls.Get()) || !IsDependencyReady(Ref<InjectableBehaviour>(levelHub.Get())))
        return;
    controls->externalDrive = levelHub->GetState() == static_cast<int32_t>(LevelState::Driving) ? 1.0f : 0.0f;
}

} // namespace Game
