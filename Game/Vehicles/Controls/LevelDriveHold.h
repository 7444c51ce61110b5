#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"

// The level's drive start as the two-button input sees it: a level's drive starts with one tap of
// Drive and its vehicles then drive on their own, so while the level drives the forward control is
// held (as an outside drive value) for whatever listens to the buttons, the exhausts' switches
// among them; in every other state it is let go. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelDriveHold : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(LevelDriveHold, Tarnwell::InjectableBehaviour, "Game", "LevelDriveHold")

    // --- Dependencies, both required ---
    MIREL_FIELD(Ref<VehicleControlInput>, controls);
    MIREL_FIELD(Ref<LevelStateMachine>, levelHub);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void Update();
    MIREL_METHOD(Update)
};

} // namespace Game
