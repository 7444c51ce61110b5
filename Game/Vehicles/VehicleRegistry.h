#pragma once

#include "Game/Bridge/BridgeContactDamping.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"

// The one component of a level scene that owns the level's vehicles. So far it carries the
// traction settings every wheel reads and the damping the deck links read of a wheel's contact;
// the spawning of the vehicles grows here. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleRegistry : public Tarnwell::InjectableBehaviour, public IBridgeContactDamping
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleRegistry, Tarnwell::InjectableBehaviour, "Game", "VehicleRegistry")
    MIREL_IMPLEMENTS(IBridgeContactDamping)
    // One per level scene: found first by every wheel's lookup.
    VehicleRegistry() : InjectableBehaviour() { isSingleton = true; }

    // Damping gain of a wheel's normal speed on a deck link.
    MIREL_FIELD(float, bridgeContactDamping) = 15.0f;
    // Local speed, grid units per second, from which braking gets the full grip.
    MIREL_FIELD(float, brakeGripSpeed) = 3.0f;
    // Traction multiplier of every wheel.
    MIREL_FIELD(float, grip) = 10.0f;
    // Factor on a deck link's support force in a wheel's traction estimate.
    MIREL_FIELD(float, bridgeNormalFactor) = 1.0f;

    float get_bridgeContactDamping() override { return bridgeContactDamping; }
    MIREL_METHOD(get_bridgeContactDamping)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
