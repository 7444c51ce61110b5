#pragma once

// The kit's inside: the Bullet objects behind the public types. Only this folder includes it.
#include "Platform/PhysicsKit/Joint.h"
#include "Platform/PhysicsKit/Physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

namespace PhysicsKit
{
class Joint;
}

namespace PhysicsKit::detail
{

struct ActorCore;
struct ShapeImpl;
class MaterialImpl;
class PhysicsImpl;
class SceneImpl;
struct JointCore;
struct QueryScratch;

// Reports through the foundation's callback when the foundation lets the code through.
void Report(ErrorCode code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
#define PHYSICS_KIT_REPORT(code, ...) ::PhysicsKit::detail::Report(code, __FILE__, __LINE__, __VA_ARGS__)

// Kit objects live in the host's memory.
void* Allocate(size_t size, const char* typeName);
void Free(void* pointer);

template <class T, class... Args>
T* New(Args&&... args)
{
    return new (Allocate(sizeof(T), "PhysicsKit")) T(std::forward<Args>(args)...);
}

template <class T>
void Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    Free(object);
}

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}
inline bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// A finite translation and a finite rotation of unit length (within the kit's tolerance).
bool IsValidPose(const Transform& pose);

inline btVector3 ToBullet(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBullet(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBullet(const Transform& t)
{
    return btTransform(ToBullet(t.q), ToBullet(t.p));
}
inline Vec3 FromBullet(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline Quat FromBullet(const btQuaternion& q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}
inline Transform FromBullet(const btTransform& t)
{
    return {FromBullet(t.getRotation()), FromBullet(t.getOrigin())};
}

class MaterialImpl final : public Material
{
public:
    MaterialImpl(PhysicsImpl& physics, uint16_t index, float staticFriction, float dynamicFriction, float restitution);
    void Set(float staticFriction, float dynamicFriction, float restitution);
    PhysicsImpl& physics;
};

// The cooked byte format: a header, then the arrays, little-endian as the machine writes them.
// Convex: the hull vertices (three floats each), then its triangles (three 16-bit indices each),
// padded to 4 bytes. Triangle mesh: the vertices, the triangles (padded to 4 bytes), then one
// 32-bit remap entry per triangle, each below the header's input triangle count.
constexpr uint32_t kCookedConvexMagic = 0x58434B4Du;   // "MKCX"
constexpr uint32_t kCookedTriangleMagic = 0x4D544B4Du; // "MKTM"
constexpr uint32_t kCookedVersion = 1;
// Header flag of a triangle mesh whose tree stores quantised boxes.
constexpr uint32_t kCookedQuantizedTree = 0x100;
constexpr uint32_t kMaxHullVertices = 256;
// Mesh coordinates beyond this would overflow a hull's inertia (which grows with the fifth power
// of its size) or a shape's bounds.
constexpr float kMaxMeshCoordinate = 1e7f;
constexpr uint32_t kMaxMeshVertices = 65536;
// The quantised tree numbers triangles in 21 bits.
constexpr uint32_t kMaxQuantizedTriangles = (1u << 21) - 1;

struct CookedHeader
{
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t flags = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    // Triangle mesh: the number of input triangles the remap entries name. Convex: 0.
    uint32_t inputTriangleCount = 0;
};
static_assert(sizeof(CookedHeader) == 24, "the cooked header is six words");

inline bool IsUsableMeshPoint(float x, float y, float z)
{
    return std::fabs(x) <= kMaxMeshCoordinate && std::fabs(y) <= kMaxMeshCoordinate && std::fabs(z) <= kMaxMeshCoordinate;
}

inline uint64_t Align4(uint64_t size)
{
    return (size + 3) & ~uint64_t(3);
}

// Counted: the creator holds one reference, every shape that uses it one more.
struct MeshRefCount
{
    uint32_t references = 1;
};

class ConvexMeshImpl final : public ConvexMesh
{
public:
    explicit ConvexMeshImpl(PhysicsImpl& owner) : physics(owner) {}
    // Bounds and mass information from the vertices and triangles.
    void ComputeDerived();

    PhysicsImpl& physics;
    MeshRefCount count;
    btAlignedObjectArray<Vec3> vertices;
    btAlignedObjectArray<uint16_t> triangles;
    float mass = 0.0f;
    float inertia[9] = {};
    Vec3 centre;
    Bounds3 bounds;
};

class TriangleMeshImpl final : public TriangleMesh
{
public:
    explicit TriangleMeshImpl(PhysicsImpl& owner) : physics(owner) {}
    ~TriangleMeshImpl();
    // Bounds and the bounding-volume tree.
    void Build(bool quantized);

    PhysicsImpl& physics;
    MeshRefCount count;
    btAlignedObjectArray<Vec3> vertices;
    btAlignedObjectArray<uint16_t> triangles;
    btAlignedObjectArray<uint32_t> remap;
    uint16_t flags = 0;
    Bounds3 bounds;
    btTriangleIndexVertexArray* meshInterface = nullptr;
    btBvhTriangleMeshShape* tree = nullptr;
};

class HeightFieldImpl final : public HeightField
{
public:
    explicit HeightFieldImpl(PhysicsImpl& owner) : physics(owner) {}

    PhysicsImpl& physics;
    MeshRefCount count;
    uint32_t rows = 0;
    uint32_t columns = 0;
    // Row by row, as described.
    btAlignedObjectArray<HeightFieldSample> samples;
    // Column by column (x fastest), as Bullet's terrain reads its heights.
    btAlignedObjectArray<short> terrainHeights;
    int16_t minimumHeight = 0;
    int16_t maximumHeight = 0;
};

// Drops a reference; the last one frees the mesh.
void ReleaseReference(ConvexMeshImpl* mesh);
void ReleaseReference(TriangleMeshImpl* mesh);
void ReleaseReference(HeightFieldImpl* field);
// The linear map of a mesh scale: rotation * diag(scale) * rotation^-1.
btMatrix3x3 MeshScaleMatrix(const MeshScale& scale);

struct ShapeImpl final : Shape
{
    ~ShapeImpl();
    Geometry geometry;
    // The geometry whose mesh this shape holds a reference to.
    Geometry heldGeometry;
    Transform localPose;
    FilterData simulationFilter;
    FilterData queryFilter;
    // The material by pointer and index: a released material leaves the shape on the default one.
    MaterialImpl* material = nullptr;
    uint16_t materialIndex = 0;
    uint32_t flags = kShapeSimulation | kShapeSceneQuery | kShapeVisualization;
    float contactOffset = 0.02f;
    float restOffset = 0.0f;
    ActorCore* actor = nullptr;
    btCollisionShape* collisionShape = nullptr;
    // A shape the collision shape wraps and owns (a height field's terrain inside its offset).
    btCollisionShape* innerShape = nullptr;
    uint64_t creationIndex = 0;
    // The shape's stand-in in its scene's query world, while it answers queries there.
    btCollisionObject* queryProxy = nullptr;
    SceneImpl* queryScene = nullptr;

    // Takes part in the simulation (as a solid or a trigger).
    bool IsSimulated() const { return (flags & (kShapeSimulation | kShapeTrigger)) != 0; }
    void RebuildCollisionShape();
    void ReleaseCollisionShape();
    void ReleaseQueryProxy();
    // Takes a reference to the geometry's mesh and drops the one the old geometry held.
    void HoldMeshOf(const Geometry& next);
    // The material in force: its own while it exists, else the default material.
    const MaterialImpl* ResolveMaterial() const;
};

// The state shared by static and dynamic actors. A dynamic actor's Bullet body sits at its centre
// of mass: body pose = actor pose * mass frame.
struct ActorCore
{
    ActorCore(RigidActor& facade, ActorType type, PhysicsImpl& physics, const Transform& pose);
    ~ActorCore();

    static ActorCore& Of(const RigidActor& actor) { return *actor.m_Core; }

    RigidActor& facade;
    ActorType type;
    PhysicsImpl& physics;
    SceneImpl* scene = nullptr;
    btRigidBody* body = nullptr;
    btCompoundShape* compound = nullptr;
    btEmptyShape* emptyShape = nullptr;
    btAlignedObjectArray<ShapeImpl*> shapes;
    // Compound child i is shapes[childToShape[i]]; a body without compound uses simulated shape 0.
    btAlignedObjectArray<int> childToShape;
    btAlignedObjectArray<JointCore*> joints;
    Transform cmassLocalPose;
    Vec3 inertia{1.0f, 1.0f, 1.0f};
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = 7.0f;
    float sleepThreshold = 0.005f;
    uint32_t positionIterations = 4;
    uint32_t bodyFlags = 0;
    uint32_t actorFlags = kActorVisualization;
    bool hasKinematicTarget = false;
    Transform kinematicTarget;
    uint64_t creationIndex = 0;
    // In the Bullet world: in a scene, with at least one simulated shape and simulation enabled.
    bool inWorld = false;
    bool shapesDirty = true;

    bool IsDynamic() const { return type == kActorRigidDynamic; }
    bool IsKinematic() const { return (bodyFlags & kBodyKinematic) != 0; }
    Transform GetGlobalPose() const;
    void SetBodyPose(const Transform& actorPose);
    // Attributes the filter sees for one of this actor's shapes.
    FilterObjectAttributes Attributes(const ShapeImpl& shape) const;
    // The shape a manifold point names (its compound child index), or null.
    ShapeImpl* ShapeOfChild(int childIndex) const;
    // Builds the Bullet collision shape from the simulated shapes and the mass frame.
    void RebuildCollision();
    void ApplyMassProperties();
    void ApplyCollisionFlags();
    // Brings the world membership in line with the actor's state (call outside a step).
    void SyncWorldMembership();
    // After a change Bullet must see: rebuilt at once, so that the world never holds a stale shape.
    void ShapesChanged();
    void AddToWorld();
    void RemoveFromWorld();
};

// Disables and forgets every joint that names the actor (called when it leaves its scene or is
// released), so that no Bullet constraint keeps a body that is gone.
void DetachJoints(ActorCore& actor);
// A joint is in the Bullet world exactly while it is enabled and its bodies are in the world.
void JointSyncWorld(JointCore& joint);
void JointLeaveWorld(JointCore& joint);
// The actor's mass frame moved: the joint's Bullet frames are rebuilt at the next sync.
void JointFramesChanged(JointCore& joint);
// Releases the joint through its public face (the physics object's release).
void ReleaseJoint(JointCore& joint);
// After a step: joints that broke in it, appended as constraint infos.
void CollectBrokenJoints(SceneImpl& scene);
// Before a step: the kit's own constraint rows and break checks.
void PrepareJoints(SceneImpl& scene, float dt);

class StaticActor final : public RigidStatic
{
public:
    StaticActor(PhysicsImpl& physics, const Transform& pose) : RigidStatic(core), core(*this, kActorRigidStatic, physics, pose) {}
    ActorCore core;
};

class DynamicActor final : public RigidDynamic
{
public:
    DynamicActor(PhysicsImpl& physics, const Transform& pose) : RigidDynamic(core), core(*this, kActorRigidDynamic, physics, pose) {}
    ActorCore core;
};

class PhysicsImpl final : public Physics
{
public:
    explicit PhysicsImpl(const TolerancesScale& scale);
    ~PhysicsImpl();

    TolerancesScale scale;
    // By index; released materials leave a null entry that the next creation reuses.
    btAlignedObjectArray<MaterialImpl*> materials;
    uint32_t materialCount = 0;
    // No entry below it is null: the search for a free entry starts here, so that making materials
    // one after another costs no walk over the ones already made.
    int firstFreeMaterial = 0;
    btAlignedObjectArray<SceneImpl*> scenes;
    // Everything it made that is still alive: released with it.
    btAlignedObjectArray<ActorCore*> liveActors;
    btAlignedObjectArray<JointCore*> liveJoints;
    // Meshes may be made on a loading thread while the main thread makes or drops others.
    std::mutex meshLock;
    btAlignedObjectArray<ConvexMeshImpl*> liveConvexMeshes;
    btAlignedObjectArray<TriangleMeshImpl*> liveTriangleMeshes;
    btAlignedObjectArray<HeightFieldImpl*> liveHeightFields;
    uint64_t nextActorIndex = 1;
    uint64_t nextShapeIndex = 1;
    uint64_t nextJointIndex = 1;

    MaterialImpl* DefaultMaterial() const { return materials.size() > 0 ? materials[0] : nullptr; }
};

// Bullet's view of one scene.
class SceneWorld;

// One pair of touching shapes in a step, keyed by creation order.
struct PairRecord
{
    uint64_t actorKey0 = 0;
    uint64_t actorKey1 = 0;
    uint64_t shapeKey0 = 0;
    uint64_t shapeKey1 = 0;
    ShapeImpl* shape0 = nullptr;
    ShapeImpl* shape1 = nullptr;
    ActorCore* actor0 = nullptr;
    ActorCore* actor1 = nullptr;
    // The actors as reported: kept by value, since a removed actor's are no longer readable.
    RigidActor* facade0 = nullptr;
    RigidActor* facade1 = nullptr;
    uint32_t pairFlags = 0;
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    uint16_t removedFlags = 0;
    bool trigger = false;
    // Shape 0 is the trigger (else shape 1).
    bool triggerIsShape0 = false;
    // Points came from the manifold in the other order: normals are flipped.
    bool swapped = false;
};

class StepTask final : public BaseTask
{
public:
    explicit StepTask(SceneImpl& scene) : m_Scene(scene) {}
    void run() override;
    const char* getName() const override { return "PhysicsKit.Step"; }
    void release() override;
    void SetTaskManager(TaskManager& manager) { m_TaskManager = &manager; }

private:
    SceneImpl& m_Scene;
};

class SceneImpl final : public Scene
{
public:
    SceneImpl(PhysicsImpl& physics, const SceneDesc& desc);
    ~SceneImpl();

    // Runs on the dispatcher: one whole step.
    void RunStep();
    // Called while Bullet's collision pass is done: gathers and strips the step's touches.
    void GatherTouches();
    // Inside fetchResults: compares with the last step and calls the event callback.
    void DeliverReports();
    // A shape or actor leaves between steps: its touches of the last step are reported lost, with
    // the removed flags, at the next delivery.
    void ForgetShape(const ShapeImpl& shape);
    void ForgetActor(const ActorCore& actor);
    void AddBody(ActorCore& actor);
    void RemoveBody(ActorCore& actor);
    void UpdateBounds(ActorCore& actor);
    void AddConstraint(btTypedConstraint& constraint, bool disableCollisions);
    void RemoveConstraint(btTypedConstraint& constraint);
    btAlignedObjectArray<PairRecord>& LastTouches() { return touchBuffers[current ^ 1]; }
    btAlignedObjectArray<PairRecord>& Touches() { return touchBuffers[current]; }
    FilterFlag RunFilter(const ShapeImpl& a, const ShapeImpl& b, uint32_t& pairFlags) const;
    // Brings the query world's proxies in line with the shapes and their poses when anything
    // changed since the last query.
    void SyncQueries();
    void CreateQueryWorld();
    void DestroyQueryWorld();
    void MarkQueriesStale() { queriesStale = true; }

    PhysicsImpl& physics;
    FilterShader filterShader;
    const void* filterShaderData;
    uint32_t filterShaderDataSize;
    CpuDispatcher* dispatcher;
    TaskManager taskManager;
    SimulationEventCallback* callback;
    uint32_t flags;
    Vec3 gravity;
    float bounceThreshold;

    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* collisionDispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    SceneWorld* world = nullptr;
    btOverlapFilterCallback* pairFilter = nullptr;
    // Queries run on a world of their own: one proxy per query shape, so that each shape is
    // filtered and reported alone, synced lazily after anything moved or changed.
    btCollisionDispatcher* queryDispatcher = nullptr;
    btDbvtBroadphase* queryBroadphase = nullptr;
    btOverlapFilterCallback* queryPairFilter = nullptr;
    btCollisionWorld* queryWorld = nullptr;
    bool queriesStale = true;
    QueryScratch* queryScratch = nullptr;
    // The world side of joints to the world.
    btRigidBody* fixedBody = nullptr;

    // Actors in the order they were added.
    btAlignedObjectArray<ActorCore*> actors;
    btAlignedObjectArray<JointCore*> joints;

    StepTask stepTask;
    LightCpuTask* completion = nullptr;
    std::atomic<bool> stepRunning{false};
    std::atomic<bool> stepDone{false};
    float stepDt = 0.0f;

    // This step's touches (sorted by key once gathered) and the last step's, swapped every step.
    btAlignedObjectArray<PairRecord> touchBuffers[2];
    int current = 0;
    // The step's points in gathering order, then grouped by record.
    btAlignedObjectArray<ContactPairPoint> gatheredPoints;
    btAlignedObjectArray<ContactPairPoint> points;
    btAlignedObjectArray<btManifoldPoint*> solvedPoints;
    btAlignedObjectArray<uint32_t> pointRecord;
    // Scratch for delivery.
    btAlignedObjectArray<ContactPair> contactPairs;
    btAlignedObjectArray<TriggerPair> triggerPairs;
    btAlignedObjectArray<ConstraintInfo> brokenJoints;
    // Touches of removed shapes, reported lost at the next delivery.
    btAlignedObjectArray<PairRecord> removedTouches;
    btAlignedObjectArray<uint32_t> scratchCounts;
};

} // namespace PhysicsKit::detail
