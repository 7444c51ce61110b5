#pragma once

#include "Platform/PhysicsKit/Physics.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Dynamics/CollisionEvents.h"
#include "Runtime/Dynamics/PhysicsBody.h"
#include "Runtime/Dynamics/SceneQueries.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <vector>

// The physics manager: the project's 3D physics settings and the owner of the simulated scene.

class Collider;
struct MessageDescriptor;
class PhysicMaterial;
class Object;
class Rigidbody;

// The 3D physics settings and the owner of the simulation: global manager slot 9. The kit, its one
// scene and its default material exist from class set-up (InitializeClass) to class clean-up
// (CleanupClass), before and after any manager; the manager holds the project's settings (gravity,
// default material, thresholds, solver iterations, the layer collision matrix), runs the scene in
// every fixed step, writes poses back parents first and interpolates bodies every frame. It is the
// scene's event callback. Main thread only; the kit's step runs on the job workers meanwhile.
class PhysicsManager : public GlobalGameManager, public PhysicsKit::SimulationEventCallback
{
    MIREL_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55)

public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDepthListCount = 64;

    explicit PhysicsManager(MemoryLabel label);
    ~PhysicsManager() override;

    // Starts the kit (foundation, physics object, first scene, default material) and registers
    // the stored-field rename and the scene-unload callback. Once, at class set-up.
    static void InitializeClass();
    // Releases the scene, the materials and the kit. Once, at engine clean-up.
    static void CleanupClass();

    // Pushes gravity, bounce threshold and (when installed in slot 9) the default material.
    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    void CleanupBeforeDestroy() override;

    // Stores a new gravity and wakes every body; the same gravity again changes nothing.
    void SetGravity(const Vector3f& gravity);
    const Vector3f& GetGravity() const { return m_Gravity; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    // Refuses a non-positive or non-finite offset with "The default contact offset must be greater
    // than zero"; the old value stays.
    void SetDefaultContactOffset(float offset);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    PPtr<PhysicMaterial> GetDefaultMaterialReference() const { return m_DefaultMaterial; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // True when layers a and b do not collide; layers outside 0 ... 31 are logged and collide.
    bool GetIgnoreLayerCollision(int a, int b) const;
    // True when the matrix keeps the layer from every layer, itself included, both ways round: a
    // shape on it can meet nothing.
    bool LayerMeetsNoLayer(int layer) const;
    // Both ways round. Shapes already made keep the flags their layer gave them (see
    // LayerMeetsNoLayer) until their layer changes or they are made again.
    void IgnoreLayerCollision(int a, int b, bool ignore);
    // Both records name a collider and the first ignores the second.
    bool GetIgnoreCollision(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b) const;

    // Resolves the stored default material and applies it (or the plain defaults) to the kit's
    // default material.
    void UpdateDefaultMaterial();
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }

    bool IsTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    void SetTransformMessageEnabled(bool enabled);

    // Depth ordering: a node goes to list min(depth, 63), at its end.
    void SetRigidbodyDepth(PhysicsBodyNode& node, int depth);
    void RemoveRigidbody(PhysicsBodyNode& node);
    void AddInterpolation(InterpolationRecord& record);
    void RemoveInterpolation(InterpolationRecord& record);
    void WakeUpAllBodies();

    // A message that must reach the log outside the caller's own call: logged as an error at the
    // start of the next fixed update. One entry per object; queuing again moves it to the end.
    void QueueDeferredMessage(const char* message, const Object& object);
    // Takes the object's queued message back, if it has one.
    void RemoveDeferredMessage(const Object& object);

    // The player-loop hooks.
    void ResetInterpolatedPoses();
    // One simulation step of the given length; the player loop hands in its fixed timestep.
    void FixedUpdate(float fixedDeltaTime);
    // A step of the time manager's fixed timestep (the default one while there is no time
    // manager), for callers that step the physics outside the player loop.
    void FixedUpdate();
    void InterpolateBodies();

    // The kit's scene event callback: collects the step's trigger, contact and joint-break reports.
    void onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count) override;
    void onWake(PhysicsKit::RigidActor** actors, uint32_t count) override;
    void onSleep(PhysicsKit::RigidActor** actors, uint32_t count) override;
    void onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count) override;
    void onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count) override;

    // The pair filter of the scene: layers, ignored pairs, triggers and continuous detection.
    static PhysicsKit::FilterFlag SimulationFilterShader(PhysicsKit::FilterObjectAttributes attributes0,
                                                         PhysicsKit::FilterData data0,
                                                         PhysicsKit::FilterObjectAttributes attributes1,
                                                         PhysicsKit::FilterData data1, uint32_t& pairFlags,
                                                         const void* constantBlock, uint32_t constantBlockSize);

    // Delivers the step's messages with immediate destruction refused: trigger enters and exits,
    // trigger stays, collisions, then joint breaks (a broken joint is destroyed at once).
    void ProcessEvents();
    // Erases the trigger pairs ended in this step.
    void EraseRemovedTriggerPairs();
    // Ends, without a message, the live trigger pairs of a collider, or of the colliders attached to
    // a body (a collider disabled or deactivated, a body deactivated).
    void EndTriggerPairsOfCollider(const Collider& collider);
    void EndTriggerPairsOfBody(const Rigidbody& body);
    // The live pairs of a collider, or of a body's colliders, start receiving "OnTriggerStay".
    void EnableTriggerStayForCollider(const Collider& collider);
    void EnableTriggerStayForBody(const Rigidbody& body);
    // Forgets every trigger pair without a message.
    void ClearTriggerPairs();
    const PhysicsEventBuffers& GetEventBuffers() const { return m_Events; }
    // The buffers every ray, sweep and overlap query of the physics shares.
    SceneQueryBuffers& GetSceneQueryBuffers() { return m_SceneQueryBuffers; }

private:
    void ProcessTriggerEnterExits();
    void ProcessTriggerStays();
    void ProcessCollisions();
    void ProcessJointBreaks();
    void SendTriggerMessage(Collider& trigger, Collider& other, const MessageDescriptor& message);
    void FlushDeferredMessages();
    void WriteBackPoses();
    void ResetLayerMatrix();

    Vector3f m_Gravity{0.0f, -9.81f, 0.0f};
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold = 2.0f;
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    int32_t m_SolverIterationCount = 6;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    dynamic_array<uint32_t> m_LayerCollisionMatrix{kMemPhysics};

    bool m_TransformMessageEnabled = true;
    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    dynamic_array<ClassID> m_ColliderClasses{kMemPhysics};
    bool m_RigidbodyRegistered = false;
    PhysicsBodyNode* m_DepthHeads[kDepthListCount] = {};
    PhysicsBodyNode* m_DepthTails[kDepthListCount] = {};
    InterpolationRecord* m_InterpolationHead = nullptr;
    InterpolationRecord* m_InterpolationTail = nullptr;

    struct DeferredMessage
    {
        core::string message;
        InstanceID object;
    };
    std::vector<DeferredMessage> m_DeferredMessages;
    PhysicsEventBuffers m_Events;
    SceneQueryBuffers m_SceneQueryBuffers;
};

// The manager in slot 9; null before the global managers load.
PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();

// The kit's objects: null while the kit is not running (every operation then does nothing).
PhysicsKit::Physics* GetPhysics();
PhysicsKit::Scene* GetDynamicsScene();
// The kit's cooker, which lives as long as the physics object.
PhysicsKit::Cooking* GetCooking();
// The kit's material number 0, which every shape without a physic material uses.
PhysicsKit::Material* GetDefaultKitMaterial();

// Releases and recreates the scene when the unloaded scene left it without actors.
void RecreateSceneIfEmpty();
