/*
 * Waits for the named axle to be injected, listens for its break, and then gives the object its
 * own collider and body and pushes it.
 */
#include "Game/Vehicles/VehicleAxle.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> ExplosionStart(Ref<ImpactExplosion> explosion)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(
        Tarnwell::InjectableBehaviour::Inject<VehicleAxle>(explosion, explosion->axle, explosion->axleName));
    // Runs only after the yielded injection step, because Subscribe needs the axle field filled.
    explosion->Subscribe();
}
} // namespace

Ref<Tarnwell::DependencySet> ImpactExplosion::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ExplosionStart>(Ref<ImpactExplosion>(this)).GetObject());
}

void ImpactExplosion::Subscribe()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(axle.Get())))
        axle->add_AxleBroken(AxleBrokenHandler::Bind<&ImpactExplosion::Explode>(Ref<ImpactExplosion>(this)));
}

// Binding the same method on the same object again matches the handler added in Subscribe, so no
// delegate has to be kept.
void ImpactExplosion::OnDestroyEx()
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(axle.Get())))
        axle->remove_AxleBroken(AxleBrokenHandler::Bind<&ImpactExplosion::Explode>(Ref<ImpactExplosion>(this)));
}

void ImpactExplosion::Explode(float)
{
    Ref<ME::GameObject> object = get_gameObject();
    // Made convex before the body is added, since a mesh collider on a freely moving body has to
    // be convex.
    object->AddComponent<ME::MeshCollider>()->set_convex(true);
    Ref<ME::Rigidbody> body = object->AddComponent<ME::Rigidbody>();
    // The upwards modifier treats the blast as coming from 3 units lower, which sends the push
    // upwards although its centre is the object's own position.
    body->AddExplosionForce(kForce, get_transform()->get_position(), kRadius, kUpwardsModifier, ME::ForceMode::Force);
}

} // namespace Game
