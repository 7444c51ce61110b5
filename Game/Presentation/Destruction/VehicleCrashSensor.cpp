/*
 * Measures how hard a vehicle body hits something and decides what the hit does. Each physics step
 * records the body's velocity, and a collision combines that record with both masses and the
 * contact direction into one impact figure. The figure is compared with the explosion threshold
 * first and the damage thresholds after it. The trigger must be injected before Start runs,
 * because Start finds the vehicle through it and collisions are ignored without both.
 */
#include "Game/Presentation/Destruction/VehicleCrashSensor.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleDamage.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::Collections::IEnumerator> SensorStart(Ref<VehicleCrashSensor> sensor)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(Behaviour::Inject<DestructionTrigger>(sensor, sensor->m_Trigger));
}

// The body that moves the collider: its own, else the first parent's up to the root.
Ref<ME::Rigidbody> BodyOf(Ref<ME::Collider> collider)
{
    if (!IsAlive(collider.Get()))
        return nullptr;
    Ref<ME::Rigidbody> body = collider->GetComponent<ME::Rigidbody>();
    for (Ref<ME::Transform> at = collider->get_transform()->get_parent(); !IsAlive(body.Get()) && IsAlive(at.Get());
         at = at->get_parent())
        body = at->GetComponent<ME::Rigidbody>();
    // Turns a dead reference into a plain null, so OnCollisionEnter can rely on IsNull alone.
    return IsAlive(body.Get()) ? body : nullptr;
}
} // namespace

Ref<Tarnwell::DependencySet> VehicleCrashSensor::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&SensorStart>(Ref<VehicleCrashSensor>(this)).GetObject());
}

void VehicleCrashSensor::Start()
{
    if (!IsAlive(m_Trigger.Get()))
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kMissingTriggerError)));
        return;
    }
    m_DamageMorpher = GetComponent<VehicleDamageMorpher>();
    // Searched downwards from the trigger, which may sit above the body that carries this sensor.
    m_Vehicle = m_Trigger->GetComponentInChildren<VehicleBody>();
}

// By the time OnCollisionEnter runs, the physics step has already altered the body's velocity: a
// vehicle stopped by a wall would read as almost still. This keeps the speed from before the step.
void VehicleCrashSensor::FixedUpdate()
{
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (IsAlive(body.Get()))
        m_LastVelocity = body->get_velocity();
}

float VehicleCrashSensor::InverseMass(float mass)
{
    return std::isfinite(mass) && mass > 0.0f ? 1.0f / mass : 0.0f;
}

float VehicleCrashSensor::InelasticImpact(float selfInverse, ME::Vector3 selfVelocity, float otherInverse,
                                          ME::Vector3 otherVelocity)
{
    const float inverseSum = selfInverse + otherInverse;
    if (!(inverseSum > 0.0f))
        return 0.0f;
    // Weighting each velocity by the other body's inverse mass equals weighting it by its own
    // mass. Masses 2 and 4 have the inverses 0.5 and 0.25; at speeds 6 and 0 the common speed is 6
    // * 0.25 / 0.75 = 2, a change of 4. Against a static body at rest it is 0, a change of the
    // full 6.
    const ME::Vector3 common =
        ME::Vector3DivideScalar(ME::Vector3Add(ME::Vector3MultiplyScalar(selfVelocity, otherInverse),
                                               ME::Vector3MultiplyScalar(otherVelocity, selfInverse)),
                                inverseSum);
    return ME::Vector3MagnitudeStatic(ME::Vector3Subtract(common, selfVelocity));
}

void VehicleCrashSensor::OnCollisionEnter(Ref<ME::Collision> collision)
{
    // Without a trigger nothing was fetched, and without a vehicle there is nothing to forward to.
    if (m_HasExploded || !IsAlive(m_Trigger.Get()) || !IsAlive(m_Vehicle.Get()))
        return;
    Ref<ME::Collider> collider = collision->get_collider();
    if (IsAlive(collider.Get()) && collider->get_isTrigger())
        return;
    // Raised before the impact is measured, so the vehicle also hears of contacts too soft to
    // cause damage.
    m_Vehicle->RaiseCollided(collision);

    Ref<ME::Rigidbody> own = GetComponent<ME::Rigidbody>();
    const float selfInverse = IsAlive(own.Get()) ? InverseMass(own->get_mass()) : 0.0f;
    const ME::Vector3 selfVelocity = m_LastVelocity;
    Ref<ME::Rigidbody> other = BodyOf(collider);
    const float otherInverse = other.IsNull() ? 0.0f : InverseMass(other->get_mass());
    const ME::Vector3 otherVelocity = other.IsNull() ? ME::Vector3{0.0f, 0.0f, 0.0f} : other->get_velocity();
    float impact = InelasticImpact(selfInverse, selfVelocity, otherInverse, otherVelocity);

    Ref<ME::ContactPointArray> contacts = collision->get_contacts();
    if (!contacts.IsNull() && contacts->GetLength() > 0)
    {
        const ME::Vector3 normal = ME::Vector3NormalizeStatic((*contacts)[0].get_normal());
        const ME::Vector3 direction = ME::Vector3NormalizeStatic(selfVelocity);
        // The normal points towards this body, so driving into the surface gives a negative dot
        // product. Head-on keeps the whole impact, 60 degrees off the normal keeps half, and
        // moving away gives 0. Without contacts the impact stays unweighted.
        impact *= std::clamp(-ME::Vector3Dot(normal, direction), 0.0f, 1.0f);
    }
    m_LastImpact = impact;

    // With the default threshold of 1.8 an impact of 2 pulls the trigger and returns, so no damage
    // call follows.
    if (impact > m_ExplodeThreshold)
    {
        m_Trigger->Trigger();
        m_HasExploded = true;
        return;
    }
    if (!IsAlive(m_DamageMorpher.Get()))
        return;
    if (impact > m_HeavyDamageThreshold)
        m_DamageMorpher->HeavyDamage(collision);
    else if (impact > m_LightDamageThreshold)
        m_DamageMorpher->LightDamage(collision);
}

} // namespace Game
