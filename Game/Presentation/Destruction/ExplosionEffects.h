#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"

// What a destruction trigger's explosion looks like, from independent listeners of its events:
// the bridge pushed apart in four growing pulses, a vehicle blown up (explosion prefab, jointed
// parts loose, the body thrown and spun, the bodies around pushed), a vehicle-like object blown up
// with its materials swapped, and children switched on or off. Every reaction waits for the next
// physics step. Beside them an animation played by an object's distance. Main thread.

namespace Game
{
class BuildingController;
class VehicleBody;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BridgeBlast : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeBlast, Tarnwell::InjectableBehaviour, "Game", "BridgeBlast")
    BridgeBlast() {}

    static constexpr int32_t kPulseCount = 4;
    // Spread over the pulses: the wait between two.
    static constexpr float kBlastDuration = 0.3f;

    // The final radius, in building-grid units.
    MIREL_FIELD(float, m_Radius) = 8.0f;
    MIREL_FIELD(Ref<DestructionTrigger>, m_Trigger);
    MIREL_FIELD(Ref<BuildingController>, m_Bridge);
    MIREL_FIELD_F(Ref<ExplosionHandler>, m_OnExploding, Mirel::ScriptRuntime::kFieldPrivate);

    // The bridge explosion around the own position at m_Radius x fraction.
    virtual void ApplyPulse(float fraction);
    void OnExploding();
    MIREL_METHOD(ApplyPulse)
    MIREL_METHOD(OnExploding)
    static Ref<System::Collections::IEnumerator> BlastRoutine(Ref<BridgeBlast> blast);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

// On a vehicle: the attached prefab at once, the rigid bodies' constraints released one physics
// step later; the explosion one physics step after Exploding. The vehicle body is the drive.
class VehicleExplosion : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleExplosion, Tarnwell::InjectableBehaviour, "Game", "VehicleExplosion")
    VehicleExplosion() {}

    // The jointed parts come loose under the first load.
    static constexpr float kLooseBreakForce = 0.001f;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_AttachPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_ExplosionPrefab);
    MIREL_FIELD(Ref<VehicleBody>, m_Drive);
    MIREL_FIELD(Ref<DestructionTrigger>, m_Trigger);
    MIREL_FIELD(float, m_ExplosionRadius) = 5.0f;
    MIREL_FIELD(float, m_ExplosionForce) = 10.0f;
    MIREL_FIELD_F(Ref<ExplosionHandler>, m_OnTriggered, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ExplosionHandler>, m_OnExploding, Mirel::ScriptRuntime::kFieldPrivate);

    void OnTriggered();
    void OnExploding();
    void Explode();
    // The motor off, the jointed parts loose, the body thrown up and back and spun.
    void Scatter();
    MIREL_METHOD(OnTriggered)
    MIREL_METHOD(OnExploding)
    MIREL_METHOD(Explode)
    MIREL_METHOD(Scatter)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

// On a vehicle-like object two levels below its root: the explosion prefab, the exploded
// material on every renderer under the root, and the root blown apart.
class ObjectExplosion : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectExplosion, Tarnwell::InjectableBehaviour, "Game", "ObjectExplosion")
    ObjectExplosion() {}

    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_AttachPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_ExplosionPrefab);
    MIREL_FIELD(Ref<MirelEngine::Component>, m_AttachTarget);
    MIREL_FIELD(Ref<MirelEngine::Material>, m_ExplodedMaterial);
    MIREL_FIELD(bool, m_SwapMaterials) = true;
    // Stored for the prefabs; nothing here reads them.
    MIREL_FIELD(float, m_ExplosionRadius) = 5.0f;
    MIREL_FIELD(float, m_ExplosionForce) = 10.0f;
    MIREL_FIELD(Ref<DestructionTrigger>, m_Trigger);
    MIREL_FIELD_F(Ref<ExplosionHandler>, m_OnExploding, Mirel::ScriptRuntime::kFieldPrivate);

    void OnExploding();
    void Explode();
    // The attached prefab on the attach target; nothing starts it.
    void Attach();
    // The root's crash sensor goes, and every vehicle under it loses its motor and is thrown.
    static void BlowApart(Ref<MirelEngine::GameObject> root);
    MIREL_METHOD(OnExploding)
    MIREL_METHOD(Explode)
    MIREL_METHOD(Attach)
    MIREL_METHOD(BlowApart)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

// Shows its direct children until the explosion and hides them then, or the reverse.
class ExplosionChildToggle : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ExplosionChildToggle, Tarnwell::InjectableBehaviour, "Game", "ExplosionChildToggle")
    ExplosionChildToggle() {}

    MIREL_FIELD(Ref<DestructionTrigger>, m_Trigger);
    MIREL_FIELD(bool, m_ActiveBeforeExplosion) = false;
    MIREL_FIELD(Ref<MirelEngine::Transform>, m_Transform);
    MIREL_FIELD_F(Ref<ExplosionHandler>, m_OnExploding, Mirel::ScriptRuntime::kFieldPrivate);

    void SetChildrenActive(bool value);
    void OnExploding() { SetChildrenActive(!m_ActiveBeforeExplosion); }
    MIREL_METHOD(SetChildrenActive)
    MIREL_METHOD(OnExploding)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
};

// Plays the near state for an object within the near radius, the far state within the far radius
// (both inclusive), nothing farther away.
class ProximityAnimation : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ProximityAnimation, MirelEngine::MonoBehaviour, "Game", "ProximityAnimation")

    static constexpr const char* kNearState = "Near";
    static constexpr const char* kFarState = "Far";

    MIREL_FIELD(float, m_NearRadius) = 5.0f;
    MIREL_FIELD(float, m_FarRadius) = 10.0f;
    MIREL_FIELD(Ref<MirelEngine::Animator>, m_Animator);

    void Start();
    void React(Ref<MirelEngine::Component> other);
    MIREL_METHOD(Start)
    MIREL_METHOD(React)
    // The state for an object at that distance, or null for none.
    static const char* StateFor(float distance, float nearRadius, float farRadius);
};

} // namespace Game
