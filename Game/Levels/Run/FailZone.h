#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "ScriptAPI/Physics/Collider.h"

// A trigger zone that fails the run shortly after a vehicle falls into it (water, an abyss). The
// first vehicle in while the run is undecided schedules the fail after failDelay seconds; the fail
// happens only if the run is still undecided then. The zone fires at most once per drive: every
// change of the level's state cancels a scheduled fail, and entering Driving arms the zone again.
// Destroying the zone (its scene unloading) cancels it as well. Once the run has its result the
// level waits in Result for the player, but its vehicles are still simulated: a vehicle that has
// fallen below the zone by then (through it, or off any edge of the level) would fall for ever,
// so the zone deactivates it where it is. The registry removes it with the others when the level
// leaves Result. Main thread.

namespace Game
{
class ScoreEvaluator;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class FailZone : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FailZone, Tarnwell::InjectableBehaviour, "Game", "FailZone")
    FailZone() = default;

    MIREL_FIELD(bool, triggered) = false;
    MIREL_FIELD(float, failDelay) = 0.8f;
    MIREL_FIELD(Ref<ScoreEvaluator>, evaluator);
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);

    // An object on the vehicles' layer without the ignored tag, while the run is undecided:
    // schedules the fail and marks the zone triggered.
    void OnTriggerEnter(Ref<MirelEngine::Collider> other);
    MIREL_METHOD(OnTriggerEnter)
    // The scheduled fail, invoked by name.
    void FailRun();
    MIREL_METHOD(FailRun)
    // After the result: every live vehicle of the run below the zone's lowest point deactivated.
    void Update();
    MIREL_METHOD(Update)
    // The height below which a vehicle has fallen past the zone: the bottom of its collider, or
    // its own height without one.
    float GetFloorHeight();
    MIREL_METHOD(GetFloorHeight)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // A change of the state: nothing scheduled survives it; Driving arms the zone again.
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)
};

} // namespace Game
