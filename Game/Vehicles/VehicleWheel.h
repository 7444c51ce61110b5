#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Physics/Collision.h"

// A wheel of a vehicle: a rigid body with a wheel or capsule collider, holding a short memory of
// its last contact. What the vehicle body reads of it: its axle side, whether it is driven, its
// contact counter and its last engine collision. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleWheel : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleWheel, Tarnwell::InjectableBehaviour, "Game", "VehicleWheel")
    VehicleWheel() : InjectableBehaviour() {}

    // Front axle: drive and brake balance.
    MIREL_FIELD(bool, isFront) = false;
    // Steps of contact left: set to 2 by a contact, counted down each step.
    MIREL_FIELD(int32_t, contactCounter) = 0;
    // The wheel transmits drive and rolling resistance.
    MIREL_FIELD(bool, driven) = true;
    // The last engine collision; cleared by a bridge contact.
    MIREL_FIELD(Ref<MirelEngine::Collision>, lastCollision);

    bool HasContact() const { return contactCounter > 0; }
    MIREL_METHOD(HasContact)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
