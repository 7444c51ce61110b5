#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/Controls/DriveInputService.h"

// The on-screen holder of the driving input's second button (vertical negative): the button's
// pointer-down and pointer-up events press and release it, and it is let go whenever the level
// reports a state other than driving, so that a button held as driving ends does not stay held.
// Main thread only.
namespace Game
{

class VerticalNegativeButtonHold : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(VerticalNegativeButtonHold, Tarnwell::InjectableBehaviour, "Game", "VerticalNegativeButtonHold")

    // --- Dependencies, in lookup order ---
    MIREL_FIELD(Ref<DriveInputService>, driveInput);
    MIREL_FIELD(Ref<LevelStateMachine>, levelState);

    void Press() { SetPressed(true); }
    void Release() { SetPressed(false); }
    MIREL_METHOD(Press)
    MIREL_METHOD(Release)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // Whenever the level's state is reported and it is not driving, the button is let go.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)

private:
    void SetPressed(bool pressed);
};

} // namespace Game
