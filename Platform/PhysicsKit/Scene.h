#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Tasks.h"

#include <cstdint>

// The physics kit's scene: its simulation step and the contact reports it makes.

namespace PhysicsKit
{

class Joint;

// One contact point of a reported pair, in world space; the impulse is the normal times the
// impulse the solver applied (zero when the pair was not solved).
struct ContactPairPoint
{
    Vec3 position;
    float separation = 0.0f;
    Vec3 normal;
    uint32_t internalFaceIndex0 = 0xffffffffu;
    uint32_t internalFaceIndex1 = 0xffffffffu;
    Vec3 impulse;
};

enum ContactPairFlag : uint16_t
{
    kContactPairRemovedShape0 = 1,
    kContactPairRemovedShape1 = 2,
    kContactPairHasImpulses = 4,
};

// A shape pair whose touch began, went on or ended in the step. events holds the pair flags
// kPairNotifyTouchFound, ...Persists and ...Lost that apply and that the filter asked for.
struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    uint32_t contactCount = 0;
    uint16_t flags = 0;
    uint16_t events = 0;
    const ContactPairPoint* points = nullptr;

    // Copies up to bufferSize points; returns how many.
    uint32_t extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const;
};

enum ContactPairHeaderFlag : uint16_t
{
    kContactPairHeaderRemovedActor0 = 1,
    kContactPairHeaderRemovedActor1 = 2,
};

struct ContactPairHeader
{
    RigidActor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
};

enum TriggerPairFlag : uint8_t
{
    kTriggerPairRemovedTriggerShape = 1,
    kTriggerPairRemovedOtherShape = 2,
};

// A trigger shape and another shape that began (status kPairNotifyTouchFound) or ended
// (kPairNotifyTouchLost) overlapping. A removed shape's pointer only names it; its creation index
// stays readable.
struct TriggerPair
{
    Shape* triggerShape = nullptr;
    RigidActor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    RigidActor* otherActor = nullptr;
    uint32_t status = 0;
    uint8_t flags = 0;
    uint64_t triggerShapeIndex = 0;
    uint64_t otherShapeIndex = 0;
};

// A joint that broke in the step; externalReference is the joint.
struct ConstraintInfo
{
    Joint* joint = nullptr;
    void* externalReference = nullptr;
    uint32_t type = 0;
};

// Receives a step's reports inside fetchResults, on the thread that fetches. Reports come in the
// order of the actors' and shapes' creation, whatever the memory layout or worker count.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void onConstraintBreak(ConstraintInfo* constraints, uint32_t count) = 0;
    virtual void onWake(RigidActor** actors, uint32_t count) = 0;
    virtual void onSleep(RigidActor** actors, uint32_t count) = 0;
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void onTrigger(TriggerPair* pairs, uint32_t count) = 0;
};

enum SceneFlag : uint32_t
{
    kSceneEnableActiveTransforms = 1,
    kSceneEnableCCD = 2,
    kSceneAdaptiveForce = 4,
};

struct SceneDesc
{
    explicit SceneDesc(const TolerancesScale& scale)
        : bounceThresholdVelocity(0.2f * scale.speed), frictionOffsetThreshold(0.04f * scale.length)
    {
    }

    Vec3 gravity;
    FilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationEventCallback* simulationEventCallback = nullptr;
    uint32_t flags = kSceneEnableActiveTransforms;
    float bounceThresholdVelocity;
    float frictionOffsetThreshold;
    uint32_t solverBatchSize = 128;
    uint32_t contactReportStreamBufferSize = 8192;
    uint32_t ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;

    // A dispatcher and a filter shader are required.
    bool isValid() const { return cpuDispatcher != nullptr && filterShader != nullptr; }
};

// The world that actors and joints live in. Created and released by its physics object; changed
// on the main thread only, and not between simulate and fetchResults.
class Scene
{
public:
    void release();
    void addActor(RigidActor& actor);
    void removeActor(RigidActor& actor, bool wakeOnLostTouch = true);
    uint32_t getNbActors(uint32_t selection) const;
    // Actors of the selected kinds in the order they were added.
    uint32_t getActors(uint32_t selection, RigidActor** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    // The relative normal speed below which contacts do not bounce.
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const;
    void setSimulationEventCallback(SimulationEventCallback* callback);
    SimulationEventCallback* getSimulationEventCallback() const;
    uint32_t getFlags() const;
    TaskManager* getTaskManager() const;
    // Starts a step of dt seconds as one task on the scene's dispatcher. The completion task gets a
    // reference that the kit removes when the step has finished. False, and nothing started, for a
    // non-positive dt or while a step runs.
    bool simulate(float elapsedTime, LightCpuTask* completionTask = nullptr);
    // True once the step has finished (waiting for it when block is set).
    bool checkResults(bool block = false);
    // Finishes the step: the reports reach the event callback, the poses become readable. False
    // when no step ran or (without block) it has not finished.
    bool fetchResults(bool block = false);

protected:
    Scene() = default;
    ~Scene() = default;
};

} // namespace PhysicsKit
