#pragma once

#include <cstdint>

// The value types, codes and flag words of the physics kit. The numeric values are part of the
// interface: the engine stores some of them (force modes, combine modes) and builds others
// (filter words, pair flags) bit by bit, so none of them may change.
namespace PhysicsKit
{

// The kit's interface version; CreateFoundation and CreatePhysics refuse any other.
constexpr uint32_t kVersion = 0x03030100;

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A rotation as a unit quaternion (x, y, z, w).
struct Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// A rigid pose: rotation q, then translation p.
struct Transform
{
    Quat q;
    Vec3 p;
};

// An axis-aligned box in world space.
struct Bounds3
{
    Vec3 minimum;
    Vec3 maximum;
};

// What the kit reports through the foundation's error callback.
enum ErrorCode : int32_t
{
    kNoError = 0,
    kDebugInfo = 1,
    kDebugWarning = 2,
    kInvalidParameter = 4,
    kInvalidOperation = 8,
    kOutOfMemory = 16,
    kInternalError = 32,
    kAbort = 64,
    kPerformanceWarning = 128,
    kAllErrors = -1,
};

enum ForceMode : int32_t
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 5,
};

// How the values of two materials in contact combine; of two different modes the larger wins.
enum CombineMode : int32_t
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3,
};

enum ActorType : int32_t
{
    kActorRigidStatic = 0,
    kActorRigidDynamic = 1,
};

// Selects actor kinds in Scene::getNbActors.
enum ActorTypeSelection : uint32_t
{
    kSelectRigidStatic = 1,
    kSelectRigidDynamic = 2,
};

enum RigidBodyFlag : uint32_t
{
    kBodyKinematic = 1,
    kBodyUseKinematicTargetForSceneQueries = 2,
    kBodyEnableCCD = 4,
};

enum ActorFlag : uint32_t
{
    kActorVisualization = 1,
    kActorDisableGravity = 2,
    kActorSendSleepNotifies = 4,
    kActorDisableSimulation = 8,
};

enum ShapeFlag : uint32_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8,
};

enum GeometryType : int32_t
{
    kGeometrySphere = 0,
    kGeometryPlane = 1,
    kGeometryCapsule = 2,
    kGeometryBox = 3,
    kGeometryConvexMesh = 4,
    kGeometryTriangleMesh = 5,
    kGeometryHeightField = 6,
};

// The four words every shape carries for the pair filter and for queries; the kit only hands them
// to the filter.
struct FilterData
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};

// The actor kind in the low bits, the flags above.
using FilterObjectAttributes = uint32_t;
enum FilterObjectFlag : uint32_t
{
    kFilterObjectTypeMask = 15,
    kFilterObjectKinematic = 16,
    kFilterObjectTrigger = 32,
};

// The pair filter's verdict.
enum FilterFlag : uint32_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2,
};

// What the filter asks of a pair, and what a contact report says happened to it.
enum PairFlag : uint32_t
{
    kPairSolveContact = 1,
    kPairModifyContacts = 2,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyThresholdForceFound = 32,
    kPairNotifyThresholdForcePersists = 64,
    kPairNotifyThresholdForceLost = 128,
    kPairNotifyContactPoints = 512,
    kPairDetectDiscreteContact = 1024,
    kPairDetectCCDContact = 2048,
};

using FilterShader = FilterFlag (*)(FilterObjectAttributes attributes0, FilterData filterData0,
                                    FilterObjectAttributes attributes1, FilterData filterData1, uint32_t& pairFlags,
                                    const void* constantBlock, uint32_t constantBlockSize);

// The kit's tolerances: the length, mass and speed of a typical object.
struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

} // namespace PhysicsKit
