#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collision.h"

// The crash sensor of a vehicle body, which measures each collision and chooses between light
// damage, heavy damage and pulling the vehicle's destruction trigger. Main thread.

namespace Game
{
class DestructionTrigger;
class VehicleBody;
class VehicleDamageMorpher;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// On a vehicle's body, beside its rigid body: the impact of each collision is the velocity change
// a perfectly inelastic collision would give the body, weighted by how head-on the first contact
// is. Once it has pulled the trigger it ignores every later collision.
class VehicleCrashSensor : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleCrashSensor, Tarnwell::InjectableBehaviour, "Game", "VehicleCrashSensor")
    VehicleCrashSensor() {}

    static constexpr const char* kMissingTriggerError = "VehicleCrashSensor: no destruction trigger";

    MIREL_FIELD(float, m_LightDamageThreshold) = 10.0f;
    MIREL_FIELD(float, m_HeavyDamageThreshold) = 10.0f;
    MIREL_FIELD(float, m_ExplodeThreshold) = 1.8f;
    MIREL_FIELD(bool, m_HasExploded) = false;
    MIREL_FIELD(float, m_LastImpact) = 0.0f;
    MIREL_FIELD(Ref<DestructionTrigger>, m_Trigger);
    MIREL_FIELD(Ref<VehicleDamageMorpher>, m_DamageMorpher);
    MIREL_FIELD(Ref<VehicleBody>, m_Vehicle);
    MIREL_FIELD(MirelEngine::Vector3, m_LastVelocity) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void Start();
    void FixedUpdate();
    void OnCollisionEnter(Ref<MirelEngine::Collision> collision);
    MIREL_METHOD(Start)
    MIREL_METHOD(FixedUpdate)
    MIREL_METHOD(OnCollisionEnter)

    // The velocity change of a body of inverse mass selfInverse moving at selfVelocity in a
    // perfectly inelastic collision with one of otherInverse at otherVelocity. An inverse mass of 0
    // is a static body; two static bodies give 0.
    static float InelasticImpact(float selfInverse, MirelEngine::Vector3 selfVelocity, float otherInverse,
                                 MirelEngine::Vector3 otherVelocity);
    // 1 / mass, and 0 (static) for a mass that is not positive and finite.
    static float InverseMass(float mass);
};

// Does nothing: a marker some prefabs carry, on a button whose clicks it ignores.
class PlaceholderBehaviour : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlaceholderBehaviour, Tarnwell::CachedComponentBehaviour, "Game",
                                    "PlaceholderBehaviour")
    PlaceholderBehaviour() {}
    void OnClick() override {}
    MIREL_METHOD(OnClick)
};

} // namespace Game
