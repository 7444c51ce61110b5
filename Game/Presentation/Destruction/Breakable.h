#pragma once

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Bridge/BridgeCostCalculator.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Scaling/WorldAnchoredLabel.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/Collision.h"

// Level objects that vehicles smash: a breakable rests kinematic (or starts simulated), is made
// dynamic by a hard enough hit and breaks on a harder one or on a fast vehicle entering its trigger
// volume; breaking books its cost, throws and spins it, plays a sound, spawns its debris later and
// may push the bodies around it. Beside it the level's small clean-up helpers: removal when the
// level moves on, removal when a predicate agrees, and a swap for a prefab. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

enum class BreakableState : int32_t
{
    Resting = 0,
    Dynamic = 1,
    Activated = 2,
    Broken = 3,
};
MIREL_ENUM(BreakableState, "Game", "BreakableState")

class Breakable : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Breakable, Tarnwell::InjectableBehaviour, "Game", "Breakable")
    Breakable();

    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    using ColliderList = System::Collections::Generic::List<Ref<MirelEngine::Collider>>;

    // A collider counts as a vehicle on either vehicle layer; the vehicle is found by walking up
    // the first.
    static constexpr const char* kVehicleLayer = "Vehicle";
    static constexpr const char* kVehicleLayer2 = "Wheel";
    // Solid children while something slow is inside the volume (they then collide with it), and
    // at rest and once broken (level geometry only).
    static constexpr const char* kTouchedLayer = "Debris";
    static constexpr const char* kIdleLayer = "Debris2";
    // A vehicle collider with this tag breaks the object without the tagged spawn.
    static constexpr const char* kNoTaggedSpawnTag = "Wheel";
    static constexpr const char* kSpawnTargetTag = "Vehicle";
    static constexpr const char* kExplodeSound = "BreakableExplode";
    static constexpr const char* kBreakSound = "BreakableBreak";
    static constexpr const char* kDebrisMethod = "SpawnDebris";
    static constexpr const char* kTaggedSpawnMethod = "SpawnAtTaggedObject";
    static constexpr const char* kNotFiniteWarning = "Breakable: ignored a hit of a body whose velocity is not finite";
    static constexpr float kCollisionImpulse = 5.0f;
    static constexpr float kVehicleImpulse = 25.0f;
    static constexpr float kSpawnDelay = 0.05f;
    static constexpr float kSpin = 50.0f;
    static constexpr float kExplosionReach = 100.0f;

    MIREL_FIELD(int32_t, m_State) = 0;
    MIREL_FIELD(Ref<BridgeCostCalculator>, m_CostCalculator);
    MIREL_FIELD(Ref<GameSoundTrigger>, m_SoundTrigger);
    MIREL_FIELD(Ref<MirelEngine::Object>, m_CostSource);
    MIREL_FIELD(float, m_RestingBreakThreshold) = 0.0f;
    MIREL_FIELD(float, m_ActiveBreakThreshold) = 0.0f;
    MIREL_FIELD(float, m_ActivationThreshold) = 0.0f;
    MIREL_FIELD(float, m_VehicleActivationThreshold) = 0.0f;
    MIREL_FIELD(float, m_BreakThreshold) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_DebrisPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_TaggedSpawnPrefab);
    MIREL_FIELD(bool, m_StartDynamic) = false;
    MIREL_FIELD(bool, m_ReactWhenActivated) = false;
    MIREL_FIELD(int32_t, m_Cost) = 0;
    MIREL_FIELD(bool, m_Explode) = false;
    MIREL_FIELD(float, m_ExplosionForce) = 1000.0f;
    MIREL_FIELD(float, m_ExplosionRadius) = 20.0f;
    MIREL_FIELD(MirelEngine::Vector3, m_ExplosionOffset) = MirelEngine::Vector3{3.0f, -5.0f, 0.0f};
    MIREL_FIELD(bool, m_ExplosionAffectsVehicles) = false;
    MIREL_FIELD(bool, m_Log) = false;
    MIREL_FIELD(bool, m_LogExplosionTargets) = false;
    MIREL_FIELD(Ref<GameObjectList>, m_ChildColliders);
    MIREL_FIELD(Ref<ColliderList>, m_Touching);
    // Set after the first warning about a body whose velocity is not finite.
    MIREL_FIELD_F(bool, m_WarnedNotFinite, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnCollisionEnter(Ref<MirelEngine::Collision> collision);
    void OnTriggerEnter(Ref<MirelEngine::Collider> other);
    void OnTriggerExit(Ref<MirelEngine::Collider> other);
    MIREL_METHOD(OnCollisionEnter)
    MIREL_METHOD(OnTriggerEnter)
    MIREL_METHOD(OnTriggerExit)

    void Activate();
    void Break(MirelEngine::Vector3 direction, float impulse, float delay);
    void SpawnDebris();
    void SpawnAtTaggedObject();
    MIREL_METHOD(Activate)
    MIREL_METHOD(Break)
    MIREL_METHOD(SpawnDebris)
    MIREL_METHOD(SpawnAtTaggedObject)

    BreakableState GetState() const { return static_cast<BreakableState>(m_State); }
    static bool IsOnVehicleLayer(Ref<MirelEngine::GameObject> object);

private:
    void SetUp();
    void MoveSolidChildrenTo(const char* layerName);
    // False, with one warning a component, for a velocity or a measure that is not finite.
    bool AcceptFinite(MirelEngine::Vector3 velocity, float measure);
};

// Shows each booked destruction cost as a floating number at the place of destruction, for 0.75 s
// each; disabling it removes them all.
class DestructionCostLabels : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DestructionCostLabels, Tarnwell::InjectableBehaviour, "Game",
                                    "DestructionCostLabels")
    DestructionCostLabels();

    using LabelList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;
    static constexpr float kLabelSeconds = 0.75f;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_LabelPrefab);
    MIREL_FIELD(Ref<BridgeCostCalculator>, m_CostCalculator);
    MIREL_FIELD(Ref<WorldLabelRoot>, m_LabelRoot);
    MIREL_FIELD(Ref<LabelList>, m_Labels);
    MIREL_FIELD_F(Ref<CostAtPositionHandler>, m_OnCost, Mirel::ScriptRuntime::kFieldPrivate);

    void ShowLabel(Ref<System::Object> source, int32_t amount, MirelEngine::Vector3 position);
    void ClearLabels();
    MIREL_METHOD(ShowLabel)
    MIREL_METHOD(ClearLabels)
    static Ref<System::Collections::IEnumerator> LabelRoutine(Ref<DestructionCostLabels> labels,
                                                              Ref<MirelEngine::GameObject> label);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDisableEx)
};

// Removes its object when the level moves on: a restart from driving, the pause, the result's
// pause and the way back to building.
class LevelEventDespawner : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelEventDespawner, Tarnwell::InjectableBehaviour, "Game", "LevelEventDespawner")
    LevelEventDespawner() {}

    MIREL_FIELD(Ref<LevelStateMachine>, m_LevelEvents);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, m_OnLevelEvent, Mirel::ScriptRuntime::kFieldPrivate);

    void Despawn();
    MIREL_METHOD(Despawn)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDisableEx)
};

// Destroys its object when ShouldDestroy agrees, asked once it is ready (a request that comes
// earlier waits for that). The base's predicate never agrees; derived classes give their own.
class ConditionalSelfDestruct : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ConditionalSelfDestruct, Tarnwell::InjectableBehaviour, "Game",
                                    "ConditionalSelfDestruct")
    ConditionalSelfDestruct() {}

    static constexpr const char* kEvaluatedText = "ConditionalSelfDestruct: ";
    static constexpr const char* kAnswerText = " should be destroyed: ";

    MIREL_FIELD(bool, m_CheckRequested) = false;
    MIREL_FIELD(bool, m_Ready) = false;
    MIREL_FIELD(Ref<Tarnwell::GameStateFlags>, m_GameState);

    void RequestCheck();
    void MarkReady();
    void Evaluate();
    virtual bool ShouldDestroy() { return false; }
    MIREL_METHOD(RequestCheck)
    MIREL_METHOD(MarkReady)
    MIREL_METHOD(Evaluate)
    MIREL_METHOD(ShouldDestroy)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Swaps its object for the prefab: the prefab at the object's position, the object's renderer and
// collider switched off.
class SpawnAndHide : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SpawnAndHide, MirelEngine::MonoBehaviour, "Game", "SpawnAndHide")

    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_Prefab);

    void SpawnAndHideObject();
    MIREL_METHOD(SpawnAndHideObject)
};

} // namespace Game
