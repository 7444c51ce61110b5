/*
 * Steps a Bullet world and turns its contact manifolds into touch found, persists and lost
 * reports. simulate submits a task whose run calls RunStep; inside Bullet's step, SceneWorld calls
 * GatherTouches between collision detection and the solver, which drops the points not to be
 * solved and records the ones to report. RunStep then reads the impulses and sorts the records.
 * fetchResults waits for stepDone and calls DeliverReports, which merges the sorted records with
 * those of the step before and swaps the two lists. Shapes and actors removed between steps move
 * their records to removedTouches, delivered ahead of the merge.
 */
#include "Platform/PhysicsKit/Scene.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>
#include <thread>

namespace PhysicsKit
{
using namespace detail;

namespace
{
// Below this tangential speed a contact sticks and its static friction holds; above it slides.
constexpr float kStickingSpeed = 0.1f;
// Records the collision pools of a scene start with (see SceneImpl::SceneImpl).
constexpr int kManifoldPoolSize = 512;
constexpr int kCollisionAlgorithmPoolSize = 1024;

// The cast is unchecked, so a collision object's user pointer must be its ActorCore or null.
// Callers take null as a body that is not the kit's.
ActorCore* CoreOf(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<ActorCore*>(object->getUserPointer()) : nullptr;
}

// Meant for leaf shapes, whose user pointer is their ShapeImpl or null; the cast does not check
// it.
const ShapeImpl* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<const ShapeImpl*>(shape->getUserPointer()) : nullptr;
}

// Killed and suppressed pairs are treated alike: neither verdict is stored, and the filter is
// asked again the next time the pair comes up.
bool Suppressed(FilterFlag flag)
{
    return (flag & (kFilterKill | kFilterSuppress)) != 0;
}

// Compound children are filtered one pair at a time, like single shapes. Bodies that are not the
// kit's (user pointer null) always collide.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b)
{
    // Bullet's child-pair hooks carry no context argument, so the scene is found through the
    // shape's actor.
    const ShapeImpl* shapeA = ShapeOf(a);
    const ShapeImpl* shapeB = ShapeOf(b);
    if (shapeA == nullptr || shapeB == nullptr || shapeA->actor->scene == nullptr)
        return true;
    // Only the verdict counts here. Whether an allowed pair is also solved or reported depends on
    // its pair flags, which GatherTouches reads later.
    uint32_t pairFlags = 0;
    return !Suppressed(shapeA->actor->scene->RunFilter(*shapeA, *shapeB, pairFlags));
}

// Friction and restitution of each new or refreshed point from the two leaf shapes' materials:
// the static friction while the point sticks, the dynamic one while it slides.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                      const btCollisionObjectWrapper* wrap1, int, int)
{
    // The wrapper gives the leaf shape, also inside a compound, while its collision object is the
    // whole body. Materials therefore come from the shape and velocities from the body.
    const ShapeImpl* shape0 = ShapeOf(wrap0->getCollisionShape());
    const ShapeImpl* shape1 = ShapeOf(wrap1->getCollisionShape());
    if (shape0 == nullptr || shape1 == nullptr)
        return false;
    const MaterialImpl* m0 = shape0->ResolveMaterial();
    const MaterialImpl* m1 = shape1->ResolveMaterial();
    if (m0 == nullptr || m1 == nullptr)
        return false;
    const btRigidBody* body0 = btRigidBody::upcast(wrap0->getCollisionObject());
    const btRigidBody* body1 = btRigidBody::upcast(wrap1->getCollisionObject());
    const btVector3 position = point.getPositionWorldOnB();
    // The velocity of each body at the contact point, spin included: getVelocityInLocalPoint takes
    // the offset from the centre of mass, in world axes. Only the length of the difference is used
    // below, so the order of the bodies does not matter.
    btVector3 relative = body0->getVelocityInLocalPoint(position - body0->getCenterOfMassPosition()) -
                         body1->getVelocityInLocalPoint(position - body1->getCenterOfMassPosition());
    // Takes out the part along the normal and leaves the sliding part. A body falling straight
    // onto a floor at speed 5 is left with 0 and so counts as sticking.
    relative -= point.m_normalWorldOnB * relative.dot(point.m_normalWorldOnB);
    // Compares squares to avoid a root: a tangential speed of 0.05 gives 0.0025, below 0.01, and
    // sticks; 0.2 gives 0.04 and slides.
    const bool sticking = relative.length2() < kStickingSpeed * kStickingSpeed;
    const float f0 = sticking ? m0->getStaticFriction() : m0->getDynamicFriction();
    const float f1 = sticking ? m1->getStaticFriction() : m1->getDynamicFriction();
    // The solver reads friction and restitution from the point, so these values replace the ones
    // Bullet combined from the two bodies.
    point.m_combinedFriction = CombineMaterialValues(f0, m0->getFrictionCombineMode(), f1, m1->getFrictionCombineMode());
    point.m_combinedRestitution =
        CombineMaterialValues(m0->getRestitution(), m0->getRestitutionCombineMode(), m1->getRestitution(),
                              m1->getRestitutionCombineMode());
    return true;
}

// Runs the scene's filter for every simulated shape pair of the two actors; a pair of actors whose
// every shape pair is suppressed is not processed at all, and its old contacts are dropped.
void FilteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* object0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* object1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const ActorCore* a0 = CoreOf(object0);
    const ActorCore* a1 = CoreOf(object1);
    if (a0 != nullptr && a1 != nullptr && a0->scene != nullptr)
    {
        // One allowed shape pair is enough to let the actors through, so the search stops at the
        // first. In compounds the refused child pairs are then weeded out by ChildPairAllowed.
        // childToShape turns a Bullet child index into an index in shapes.
        bool any = false;
        for (int i = 0; i < a0->childToShape.size() && !any; ++i)
        {
            for (int j = 0; j < a1->childToShape.size() && !any; ++j)
            {
                uint32_t pairFlags = 0;
                any = !Suppressed(a0->scene->RunFilter(*a0->shapes[a0->childToShape[i]], *a1->shapes[a1->childToShape[j]], pairFlags));
            }
        }
        if (!any)
        {
            // The pair may have been allowed in an earlier step and still own manifolds. Their
            // points would otherwise go on to the solver although the pair is no longer processed.
            // The algorithm itself stays with the pair for later use.
            if (pair.m_algorithm != nullptr)
            {
                btManifoldArray manifolds;
                pair.m_algorithm->getAllContactManifolds(manifolds);
                for (int i = 0; i < manifolds.size(); ++i)
                    manifolds[i]->clearManifold();
            }
            return;
        }
    }
    // Also reached when one of the bodies is not the kit's, which leaves the pair to Bullet's own
    // rules.
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Bullet calls this at the start of the tick, before collision detection and the solver. The
// world's user info is the SceneImpl handed to setInternalTickCallback.
void PreTick(btDynamicsWorld* world, btScalar dt)
{
    SceneImpl& scene = *static_cast<SceneImpl*>(world->getWorldUserInfo());
    for (int i = 0; i < scene.actors.size(); ++i)
    {
        ActorCore& actor = *scene.actors[i];
        // Sleeping bodies are left alone, and so are kinematic ones, which follow their targets
        // rather than damping or a spin limit.
        if (!actor.inWorld || !actor.IsDynamic() || actor.IsKinematic() || !actor.body->isActive())
            continue;
        btRigidBody& body = *actor.body;
        // Unclamped damping: any rate, the velocity never reverses.
        if (actor.linearDamping > 0.0f)
            body.setLinearVelocity(body.getLinearVelocity() * std::max(0.0f, 1.0f - actor.linearDamping * dt));
        // With a damping of 2 and a dt of 0.25 the factor is 0.5; with a damping of 10 it is
        // max(0, -1.5) = 0, so the spin stops in one step.
        if (actor.angularDamping > 0.0f)
            body.setAngularVelocity(body.getAngularVelocity() * std::max(0.0f, 1.0f - actor.angularDamping * dt));
        // Measured after damping. Scaling the whole vector keeps the axis: a spin of 20 with a
        // limit of 5 is multiplied by 0.25. The test for a spin above 0 keeps the division valid.
        const btScalar spin = body.getAngularVelocity().length();
        if (spin > actor.maxAngularVelocity && spin > 0.0f)
            body.setAngularVelocity(body.getAngularVelocity() * (actor.maxAngularVelocity / spin));
    }
}

// A strict order by creation indices, actors before shapes. It keeps the records of one actor pair
// next to each other, which DeliverReports needs to batch them, and does not depend on memory
// addresses. Both lists must be sorted by it for the merge to work; two records of which neither
// is less are the same shape pair.
bool KeyLess(const PairRecord& a, const PairRecord& b)
{
    if (a.actorKey0 != b.actorKey0)
        return a.actorKey0 < b.actorKey0;
    if (a.actorKey1 != b.actorKey1)
        return a.actorKey1 < b.actorKey1;
    if (a.shapeKey0 != b.shapeKey0)
        return a.shapeKey0 < b.shapeKey0;
    return a.shapeKey1 < b.shapeKey1;
}

// Compares keys rather than pointers, so it reads nothing from the actors, which may be released
// by the time their last report goes out.
bool SameActors(const PairRecord& a, const PairRecord& b)
{
    return a.actorKey0 == b.actorKey0 && a.actorKey1 == b.actorKey1;
}

// Only the kit's own bodies pair through the kit's rules; a static body never pairs with a static
// or kinematic one.
class PairFilter final : public btOverlapFilterCallback
{
public:
    // Each side's mask must accept the other's group. AddBody names no group or mask, so Bullet
    // picks them from the body's flags at that moment: static and kinematic bodies get the static
    // group and a mask without it, which is why two of them do not pair. A body that changes
    // between kinematic and dynamic needs adding anew to get the matching group.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
               (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    }
};
} // namespace

namespace detail
{

// Bullet's world with the kit's gathering of touches between collision detection and the solver.
class SceneWorld final : public btDiscreteDynamicsWorld
{
public:
    SceneWorld(SceneImpl& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btConstraintSolver* solver, btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Owner(owner)
    {
    }

    // The base call comes first because it fills the manifolds. The solver runs after this
    // returns, so points removed by GatherTouches produce no response in this step.
    void performDiscreteCollisionDetection() override
    {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        m_Owner.GatherTouches();
    }

private:
    SceneImpl& m_Owner;
};

// Runs on whatever thread the dispatcher uses for its tasks. Until release sets stepDone, the step
// owns the world and the record lists.
void StepTask::run()
{
    m_Scene.RunStep();
}

// The dispatcher's last touch of the task, so the step is marked done here: from then on the main
// thread may start the next step or release the scene, and the task with it.
void StepTask::release()
{
    // Taken before the step is marked done.
    LightCpuTask* completion = m_Scene.completion;
    // The release store pairs with the acquire load in checkResults: a thread that sees true also
    // sees all that RunStep wrote.
    m_Scene.stepDone.store(true, std::memory_order_release);
    // Uses the local copy only, since the scene may already be gone here. It gives back the
    // reference taken in simulate.
    if (completion != nullptr)
        completion->removeReference();
}

SceneImpl::SceneImpl(PhysicsImpl& owner, const SceneDesc& desc)
    : physics(owner), filterShader(desc.filterShader), filterShaderData(desc.filterShaderData),
      filterShaderDataSize(desc.filterShaderDataSize), dispatcher(desc.cpuDispatcher), taskManager(*desc.cpuDispatcher),
      callback(desc.simulationEventCallback), flags(desc.flags), gravity(desc.gravity),
      bounceThreshold(desc.bounceThresholdVelocity), stepTask(*this)
{
    // Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, about 4 MiB
    // made and written through when the scene is made; the game's scenes have far fewer contacts at
    // once, and a pool that runs out takes further records from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kCollisionAlgorithmPoolSize;
    configuration = new btDefaultCollisionConfiguration(pools);
    collisionDispatcher = new btCollisionDispatcher(configuration);
    collisionDispatcher->setNearCallback(&FilteredNearCallback);
    broadphase = new btDbvtBroadphase();
    pairFilter = new PairFilter();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter);
    solver = new btSequentialImpulseConstraintSolver();
    // The world keeps pointers to these parts without owning them, so they are created before it
    // and deleted after it.
    world = new SceneWorld(*this, collisionDispatcher, broadphase, solver, configuration);
    world->setGravity(ToBullet(gravity));
    // The last argument makes this a pre-tick callback; without it PreTick would run after the
    // solver, and damping and the spin limit would come a step late.
    world->setInternalTickCallback(&PreTick, this, true);
    // The solver's order is fixed: no randomisation, so a step depends only on its inputs.
    world->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // These three hooks are Bullet globals shared by all scenes. Each scene sets the same
    // functions, which keep no scene of their own, so several scenes can exist side by side.
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    stepTask.SetTaskManager(taskManager);
    // A body of mass 0 with neither motion state nor shape, the fixed end for joints tied to the
    // world. It is not added to the world here, only created and deleted with the scene.
    fixedBody = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, nullptr));
    CreateQueryWorld();
}

// Tears down against the order of construction. The world still uses the broadphase and the
// dispatcher while it is destroyed, and the dispatcher takes its manifolds from pools owned by the
// configuration, which therefore goes last. Scene::release has removed the actors before this
// runs.
SceneImpl::~SceneImpl()
{
    DestroyQueryWorld();
    delete fixedBody;
    delete world;
    delete solver;
    delete pairFilter;
    delete broadphase;
    delete collisionDispatcher;
    delete configuration;
}

// Clears pairFlags before each call, so flags of an earlier pair cannot leak into this one. One
// pair is filtered several times in a step, by the near callback, the child-pair hooks and
// GatherTouches, so the shader must give the same answer for the same input. The shapes are passed
// in the caller's order, so it may see a pair either way round.
FilterFlag SceneImpl::RunFilter(const ShapeImpl& a, const ShapeImpl& b, uint32_t& pairFlags) const
{
    pairFlags = 0;
    return filterShader(a.actor->Attributes(a), a.simulationFilter, b.actor->Attributes(b), b.simulationFilter, pairFlags,
                        filterShaderData, filterShaderDataSize);
}

void SceneImpl::AddBody(ActorCore& actor)
{
    world->addRigidBody(actor.body);
}

void SceneImpl::RemoveBody(ActorCore& actor)
{
    world->removeRigidBody(actor.body);
}

// With disableCollisions set, Bullet skips collision between the two bodies the constraint links.
void SceneImpl::AddConstraint(btTypedConstraint& constraint, bool disableCollisions)
{
    world->addConstraint(&constraint, disableCollisions);
}

void SceneImpl::RemoveConstraint(btTypedConstraint& constraint)
{
    world->removeConstraint(&constraint);
}

// Refreshes the body's box in the broadphase at once instead of waiting for the next step to do
// it.
void SceneImpl::UpdateBounds(ActorCore& actor)
{
    world->updateSingleAabb(actor.body);
}

void SceneImpl::RunStep()
{
    for (int i = 0; i < actors.size(); ++i)
    {
        ActorCore& actor = *actors[i];
        // A target serves one step: it is applied before Bullet steps and then cleared, so a
        // kinematic body without a new target gets no new pose here.
        if (actor.IsDynamic() && actor.IsKinematic() && actor.hasKinematicTarget)
        {
            actor.SetBodyPose(actor.kinematicTarget);
            actor.hasKinematicTarget = false;
        }
    }
    // The solver settings hold one iteration count for the whole world, so the highest request
    // wins: bodies asking for 4, 8 and 6 are all solved with 8. Starting at 1 covers a scene
    // without dynamic bodies.
    uint32_t iterations = 1;
    for (int i = 0; i < actors.size(); ++i)
    {
        if (actors[i]->inWorld && actors[i]->IsDynamic())
            iterations = std::max(iterations, actors[i]->positionIterations);
    }
    btContactSolverInfo& info = world->getSolverInfo();
    info.m_numIterations = int(iterations);
    info.m_restitutionVelocityThreshold = bounceThreshold;
    PrepareJoints(*this, stepDt);

    // GatherTouches appends to these lists, so they are emptied first. gatheredPoints,
    // solvedPoints and pointRecord run in parallel: entry k of each describes the same point.
    Touches().resize(0);
    gatheredPoints.resize(0);
    solvedPoints.resize(0);
    pointRecord.resize(0);
    // With 0 as the substep limit Bullet takes the time step as it is: one tick of stepDt and no
    // remainder carried over. The gathering relies on that, since a second tick would append the
    // same pairs again.
    world->stepSimulation(stepDt, 0, stepDt);

    // Group the points by their pair, with the impulses the solver applied.
    btAlignedObjectArray<PairRecord>& records = Touches();
    points.resize(gatheredPoints.size());
    scratchCounts.resize(records.size());
    uint32_t offset = 0;
    // Gives each record its own range in points. Counts of 2, 1 and 3 give firstPoint values of 0,
    // 2 and 3, and 6 points in all.
    for (int r = 0; r < records.size(); ++r)
    {
        records[r].firstPoint = offset;
        offset += records[r].pointCount;
        scratchCounts[r] = 0;
    }
    // Puts each point into its record's range, in the order gathered. With the ranges 0, 2 and 3,
    // points belonging to records 0, 2 and 0 land at 0, 3 and 1. scratchCounts holds how many
    // places of each range are taken.
    for (int k = 0; k < gatheredPoints.size(); ++k)
    {
        const uint32_t r = pointRecord[k];
        ContactPairPoint point = gatheredPoints[k];
        // Null for a point that was not solved, whose impulse is left at its default.
        if (const btManifoldPoint* solved = solvedPoints[k])
        {
            const float sign = records[int(r)].swapped ? -1.0f : 1.0f;
            // The applied impulse is a length along Bullet's normal. For a swapped record the sign
            // turns it to match the normal stored in the point: an impulse of 3 along (0, 1, 0)
            // becomes (0, -3, 0).
            point.impulse = FromBullet(solved->m_normalWorldOnB * (sign * solved->getAppliedImpulse()));
        }
        points[int(records[int(r)].firstPoint + scratchCounts[int(r)]++)] = point;
    }
    // Must come after the points are placed, because pointRecord refers to records by their index
    // before sorting. firstPoint moves along with its record, so the ranges stay right.
    records.quickSort(&KeyLess);
    CollectBrokenJoints(*this);
}

void SceneImpl::GatherTouches()
{
    btAlignedObjectArray<PairRecord>& records = Touches();
    const int manifoldCount = collisionDispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m)
    {
        btPersistentManifold* manifold = collisionDispatcher->getManifoldByIndexInternal(m);
        ActorCore* body0 = CoreOf(manifold->getBody0());
        ActorCore* body1 = CoreOf(manifold->getBody1());
        // Passes over contacts with bodies that are not the kit's or not of this scene; their
        // points stay in the manifold for the solver.
        if (body0 == nullptr || body1 == nullptr || body0->scene != this || body1->scene != this)
            continue;
        // The common case first: two single-shape bodies whose pair is solved and reports nothing.
        if (manifold->getNumContacts() == 0)
            continue;
        // A body that does not use its compound has a single shape, asked for with -1, the index
        // Bullet gives a point without a child. One filter call then settles the manifold, where
        // the general path below filters every point in both passes.
        if (body0->body->getCollisionShape() != body0->compound && body1->body->getCollisionShape() != body1->compound)
        {
            ShapeImpl* shape0 = body0->ShapeOfChild(-1);
            ShapeImpl* shape1 = body1->ShapeOfChild(-1);
            uint32_t pairFlags = 0;
            if (shape0 != nullptr && shape1 != nullptr && !Suppressed(RunFilter(*shape0, *shape1, pairFlags)) &&
                (pairFlags & kPairSolveContact) != 0 &&
                (pairFlags & (kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost)) == 0)
                continue;
        }
        // Records of this manifold start here, so the search for an existing shape pair does not
        // go through those of earlier manifolds.
        const int firstRecord = records.size();
        // Two passes: points that are not solved leave the manifold first, so that the pointers kept
        // to the solved ones stay valid.
        for (int pass = 0; pass < 2; ++pass)
        {
            // Runs downwards because removeContactPoint fills the gap with the last point.
            // Removing point 1 of 4 moves point 3 into its place; point 3 has been visited already
            // and the loop goes on with 0.
            for (int p = manifold->getNumContacts() - 1; p >= 0; --p)
            {
                btManifoldPoint& point = manifold->getContactPoint(p);
                ShapeImpl* shape0 = body0->ShapeOfChild(point.m_index0);
                ShapeImpl* shape1 = body1->ShapeOfChild(point.m_index1);
                // A point whose child index leads to no shape is neither recorded nor removed.
                if (shape0 == nullptr || shape1 == nullptr)
                    continue;
                uint32_t pairFlags = 0;
                const FilterFlag verdict = RunFilter(*shape0, *shape1, pairFlags);
                const bool solved = !Suppressed(verdict) && (pairFlags & kPairSolveContact) != 0;
                if (pass == 0 && solved)
                    continue;
                if (pass == 1 && !solved)
                    continue;
                const bool trigger = ((shape0->flags | shape1->flags) & kShapeTrigger) != 0;
                // A solved pair that asks for no touch reports has nothing to remember.
                const bool reported = (pairFlags & (kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost)) != 0;
                // Bullet also makes points for shapes that are close but still apart. A trigger
                // ignores those: a distance of 0.01 is no touch for it, while a contact pair is
                // recorded with that separation.
                const bool keep = !Suppressed(verdict) && reported && (!trigger || point.getDistance() <= 0.0f);
                if (keep)
                {
                    // Bullet may hand over the two bodies either way round. Putting the actor
                    // created first in front gives a pair the same keys in each step; otherwise
                    // the merge would report a lasting touch as one lost and one found.
                    const bool swapped = body1->creationIndex < body0->creationIndex;
                    ShapeImpl* first = swapped ? shape1 : shape0;
                    ShapeImpl* second = swapped ? shape0 : shape1;
                    int r = firstRecord;
                    while (r < records.size() && !(records[r].shape0 == first && records[r].shape1 == second))
                        ++r;
                    if (r == records.size())
                    {
                        PairRecord record;
                        record.actor0 = first->actor;
                        record.actor1 = second->actor;
                        record.facade0 = &first->actor->facade;
                        record.facade1 = &second->actor->facade;
                        record.actorKey0 = first->actor->creationIndex;
                        record.actorKey1 = second->actor->creationIndex;
                        record.shape0 = first;
                        record.shape1 = second;
                        record.shapeKey0 = first->creationIndex;
                        record.shapeKey1 = second->creationIndex;
                        // The flags returned for the pair's first point stand for the whole
                        // record.
                        record.pairFlags = pairFlags;
                        record.trigger = trigger;
                        // When both shapes are triggers, shape 0 is reported as the trigger.
                        record.triggerIsShape0 = (first->flags & kShapeTrigger) != 0;
                        record.swapped = swapped;
                        records.push_back(record);
                    }
                    PairRecord& record = records[r];
                    ++record.pointCount;
                    ContactPairPoint out;
                    const float sign = swapped ? -1.0f : 1.0f;
                    // The midpoint of the two surface points: heights of 0 and -0.02 give -0.01.
                    out.position = FromBullet(0.5f * (point.getPositionWorldOnA() + point.getPositionWorldOnB()));
                    // Turned round together with the actors, so the normal keeps its meaning
                    // relative to the stored order.
                    out.normal = FromBullet(point.m_normalWorldOnB * sign);
                    out.separation = point.getDistance();
                    gatheredPoints.push_back(out);
                    pointRecord.push_back(uint32_t(r));
                    // The address is read again after the solver has run. It stays valid because
                    // solved points are recorded in the second pass, which removes nothing; an
                    // unsolved point is removed just below and so keeps null.
                    solvedPoints.push_back(solved ? &point : nullptr);
                }
                // Taking the point out before the solver runs is what lets triggers and other
                // unsolved pairs overlap without pushing each other.
                if (!solved)
                    manifold->removeContactPoint(p);
            }
        }
    }
}

// Moves the shape's touches from the last delivered step into removedTouches, where the next
// DeliverReports reports them lost. The point count is set to 0 because the points belong to the
// step already delivered.
void SceneImpl::ForgetShape(const ShapeImpl& shape)
{
    btAlignedObjectArray<PairRecord>& last = LastTouches();
    int kept = 0;
    for (int i = 0; i < last.size(); ++i)
    {
        PairRecord record = last[i];
        if (record.shape0 == &shape || record.shape1 == &shape)
        {
            record.removedFlags |= record.shape0 == &shape ? kContactPairRemovedShape0 : kContactPairRemovedShape1;
            record.pointCount = 0;
            removedTouches.push_back(record);
        }
        else
        {
            // Closing the gaps in place keeps the remaining records in sorted order, which the
            // merge in DeliverReports depends on.
            last[kept++] = record;
        }
    }
    last.resize(kept);
}

void SceneImpl::ForgetActor(const ActorCore& actor)
{
    // Touches its shapes already ended on their removal now name a released actor too: the header
    // must say so, since its pointer is no longer readable.
    for (int i = 0; i < removedTouches.size(); ++i)
    {
        PairRecord& record = removedTouches[i];
        if (record.actor0 == &actor)
            record.removedFlags |= uint16_t(kContactPairHeaderRemovedActor0 << 8);
        if (record.actor1 == &actor)
            record.removedFlags |= uint16_t(kContactPairHeaderRemovedActor1 << 8);
    }
    btAlignedObjectArray<PairRecord>& last = LastTouches();
    int kept = 0;
    for (int i = 0; i < last.size(); ++i)
    {
        PairRecord record = last[i];
        if (record.actor0 == &actor || record.actor1 == &actor)
        {
            const bool first = record.actor0 == &actor;
            // The shape is marked as well as the actor, since the actor's shapes leave the scene
            // with it.
            record.removedFlags |= first ? kContactPairRemovedShape0 : kContactPairRemovedShape1;
            // The header's flags ride in the upper bits until delivery.
            record.removedFlags |= uint16_t((first ? kContactPairHeaderRemovedActor0 : kContactPairHeaderRemovedActor1) << 8);
            record.pointCount = 0;
            ActorCore* other = first ? record.actor1 : record.actor0;
            // A body asleep against the removed actor would otherwise stay where it is, held up by
            // nothing. Static, kinematic and out-of-world bodies need no waking.
            if (other->inWorld && other->IsDynamic() && !other->IsKinematic())
                other->body->activate(true);
            removedTouches.push_back(record);
        }
        else
        {
            last[kept++] = record;
        }
    }
    last.resize(kept);
}

// Runs on the thread that calls fetchResults, in a fixed order: broken joints, touches of removed
// shapes and actors, contacts from the merge, then triggers in one call. The lists are cleared and
// swapped even without a callback, so setting one later brings no backlog.
void SceneImpl::DeliverReports()
{
    if (brokenJoints.size() > 0 && callback != nullptr)
        callback->onConstraintBreak(&brokenJoints[0], uint32_t(brokenJoints.size()));
    brokenJoints.resize(0);

    btAlignedObjectArray<PairRecord>& now = Touches();
    btAlignedObjectArray<PairRecord>& last = LastTouches();
    contactPairs.resize(0);
    triggerPairs.resize(0);
    ContactPairHeader header;
    const PairRecord* headerRecord = nullptr;

    // Sends the contact pairs collected for one actor pair. Clearing headerRecord makes the next
    // contact start a new header.
    auto flushContacts = [&]() {
        if (contactPairs.size() > 0 && callback != nullptr)
            callback->onContact(header, &contactPairs[0], uint32_t(contactPairs.size()));
        contactPairs.resize(0);
        headerRecord = nullptr;
    };
    auto emit = [&](const PairRecord& record, uint32_t event, const ContactPairPoint* recordPoints) {
        // The flags come from the record itself: found and persists follow the filter's answer in
        // this step, lost the answer from when the pair last touched.
        if ((record.pairFlags & event) == 0)
            return;
        if (record.trigger)
        {
            // Triggers report only the beginning and the end of an overlap.
            if (event == kPairNotifyTouchPersists)
                return;
            TriggerPair pair;
            const bool shape0IsTrigger = record.triggerIsShape0;
            pair.triggerShape = shape0IsTrigger ? record.shape0 : record.shape1;
            pair.otherShape = shape0IsTrigger ? record.shape1 : record.shape0;
            pair.triggerActor = shape0IsTrigger ? record.facade0 : record.facade1;
            pair.otherActor = shape0IsTrigger ? record.facade1 : record.facade0;
            pair.status = event;
            pair.triggerShapeIndex = shape0IsTrigger ? record.shapeKey0 : record.shapeKey1;
            pair.otherShapeIndex = shape0IsTrigger ? record.shapeKey1 : record.shapeKey0;
            // The lower two bits tell which shape was removed; the header's flags above them are
            // masked off. They refer to shape 0 and shape 1, so the tests below translate them to
            // trigger and other shape.
            const uint16_t removed = record.removedFlags & 3;
            if ((removed & (shape0IsTrigger ? kContactPairRemovedShape0 : kContactPairRemovedShape1)) != 0)
                pair.flags |= kTriggerPairRemovedTriggerShape;
            if ((removed & (shape0IsTrigger ? kContactPairRemovedShape1 : kContactPairRemovedShape0)) != 0)
                pair.flags |= kTriggerPairRemovedOtherShape;
            triggerPairs.push_back(pair);
            return;
        }
        // Records arrive sorted, so one header covers a run of the same actors: pairs of actors
        // (1,2), (1,2) and (1,3) make two onContact calls. A change of the removal flags also
        // starts a new header, as the flags apply to the whole batch.
        if (headerRecord == nullptr || !SameActors(*headerRecord, record) ||
            header.flags != uint16_t(record.removedFlags >> 8))
        {
            flushContacts();
            header.actors[0] = record.facade0;
            header.actors[1] = record.facade1;
            header.flags = uint16_t(record.removedFlags >> 8);
            headerRecord = &record;
        }
        ContactPair pair;
        pair.shapes[0] = record.shape0;
        pair.shapes[1] = record.shape1;
        pair.events = uint16_t(event);
        pair.flags = uint16_t(record.removedFlags & 3);
        if (recordPoints != nullptr && record.pointCount > 0)
        {
            // Points into the scene's own list, which the next step overwrites; a callback that
            // wants to keep the points must copy them, as extractContacts does.
            pair.points = recordPoints;
            pair.contactCount = record.pointCount;
            if ((record.pairFlags & kPairSolveContact) != 0)
                pair.flags |= kContactPairHasImpulses;
        }
        contactPairs.push_back(pair);
    };

    // Touches of shapes and actors removed since the last step end first, in key order.
    removedTouches.quickSort(&KeyLess);
    for (int i = 0; i < removedTouches.size(); ++i)
        emit(removedTouches[i], kPairNotifyTouchLost, nullptr);
    // Sends the last batch before the merge begins, so removed touches do not share a call with
    // ordinary ones.
    flushContacts();
    removedTouches.resize(0);

    int a = 0;
    int b = 0;
    // Walks both sorted lists together. With keys 2, 3, 5 now and 1, 3 before, 1 is lost, 2 found,
    // 3 persists and 5 is found.
    while (a < now.size() || b < last.size())
    {
        if (b == last.size() || (a < now.size() && KeyLess(now[a], last[b])))
        {
            // A record is made together with its first point, so firstPoint is a valid index here.
            emit(now[a], kPairNotifyTouchFound, &points[int(now[a].firstPoint)]);
            ++a;
        }
        else if (a == now.size() || KeyLess(last[b], now[a]))
        {
            emit(last[b], kPairNotifyTouchLost, nullptr);
            ++b;
        }
        else
        {
            emit(now[a], kPairNotifyTouchPersists, &points[int(now[a].firstPoint)]);
            ++a;
            ++b;
        }
    }
    flushContacts();
    if (triggerPairs.size() > 0 && callback != nullptr)
        callback->onTrigger(&triggerPairs[0], uint32_t(triggerPairs.size()));
    triggerPairs.resize(0);
    // Flips between 0 and 1: the records just delivered become the last touches, and RunStep
    // empties the older list for reuse.
    current ^= 1;
}

} // namespace detail

// ContactPair -------------------------------------------------------------------------------------

uint32_t ContactPair::extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const
{
    // Copies no more than fits and returns the number written: 6 contacts into a buffer of 4 give
    // 4. For a lost touch the count is 0 and points is not read.
    const uint32_t count = std::min(contactCount, bufferSize);
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = points[i];
    return count;
}

// Scene -------------------------------------------------------------------------------------------

namespace
{
// createScene makes each scene as a SceneImpl, which is what allows this downcast.
SceneImpl& Impl(Scene& scene)
{
    return static_cast<SceneImpl&>(scene);
}
const SceneImpl& Impl(const Scene& scene)
{
    return static_cast<const SceneImpl&>(scene);
}

// Kinematic actors count as dynamic here, since IsDynamic holds for them too.
bool Selected(const ActorCore& actor, uint32_t selection)
{
    return (actor.IsDynamic() ? (selection & kSelectRigidDynamic) : (selection & kSelectRigidStatic)) != 0;
}
} // namespace

// Invalid settings are reported and give null. The new scene is entered in the physics object's
// list, and Scene::release takes it out again.
Scene* Physics::createScene(const SceneDesc& desc)
{
    if (!desc.isValid())
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Physics::createScene: desc.isValid() is false!");
        return nullptr;
    }
    PhysicsImpl* self = static_cast<PhysicsImpl*>(this);
    SceneImpl* scene = New<SceneImpl>(*self, desc);
    self->scenes.push_back(scene);
    return scene;
}

void Scene::release()
{
    SceneImpl& self = Impl(*this);
    // A step still in flight uses the world, so it is finished first. Its reports go to the
    // callback as usual.
    if (self.stepRunning.load())
        fetchResults(true);
    // Goes from the end so that removeActor has no entries to shift. The actors are only detached;
    // they remain their owners' to release.
    while (self.actors.size() > 0)
        removeActor(self.actors[self.actors.size() - 1]->facade, false);
    self.physics.scenes.remove(&self);
    Delete(&self);
}

void Scene::addActor(RigidActor& actor)
{
    SceneImpl& self = Impl(*this);
    ActorCore& core = ActorCore::Of(actor);
    // An actor belongs to one scene at most, so adding it a second time to the same scene is
    // refused too.
    if (core.scene != nullptr)
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Scene::addActor: Actor already assigned to a scene. Call will be ignored!");
        return;
    }
    core.scene = &self;
    self.actors.push_back(&core);
    self.MarkQueriesStale();
    core.ApplyCollisionFlags();
    core.SyncWorldMembership();
}

void Scene::removeActor(RigidActor& actor, bool wakeOnLostTouch)
{
    (void)wakeOnLostTouch;
    SceneImpl& self = Impl(*this);
    ActorCore& core = ActorCore::Of(actor);
    if (core.scene != &self)
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Scene::removeActor: Actor not assigned to scene. Call will be ignored!");
        return;
    }
    if (core.inWorld)
        core.RemoveFromWorld();
    for (int i = 0; i < core.shapes.size(); ++i)
        core.shapes[i]->ReleaseQueryProxy();
    self.ForgetActor(core);
    // The scene check above means the actor is in the list. Shifting instead of swapping in the
    // last entry keeps the order getActors returns: removing B from A, B, C, D leaves A, C, D.
    const int index = self.actors.findLinearSearch(&core);
    for (int i = index; i + 1 < self.actors.size(); ++i)
        self.actors[i] = self.actors[i + 1];
    self.actors.pop_back();
    core.scene = nullptr;
    // A joint to the world made while the actor was here but out of the world still holds this
    // scene's fixed body; it lets go of it with the actor.
    for (int i = 0; i < core.joints.size(); ++i)
        JointSyncWorld(*core.joints[i]);
}

uint32_t Scene::getNbActors(uint32_t selection) const
{
    const SceneImpl& self = Impl(*this);
    uint32_t count = 0;
    for (int i = 0; i < self.actors.size(); ++i)
        count += Selected(*self.actors[i], selection) ? 1 : 0;
    return count;
}

// startIndex counts selected actors, not all of them. With static, dynamic, static, static, a
// selection of statics, a startIndex of 1 and room for 2, the last two are written.
uint32_t Scene::getActors(uint32_t selection, RigidActor** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    const SceneImpl& self = Impl(*this);
    uint32_t written = 0;
    uint32_t seen = 0;
    for (int i = 0; i < self.actors.size() && written < bufferSize; ++i)
    {
        if (!Selected(*self.actors[i], selection))
            continue;
        if (seen++ >= startIndex)
            buffer[written++] = &self.actors[i]->facade;
    }
    return written;
}

void Scene::setGravity(const Vec3& gravity)
{
    SceneImpl& self = Impl(*this);
    if (!IsFinite(gravity))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Scene::setGravity: invalid gravity");
        return;
    }
    self.gravity = gravity;
    self.world->setGravity(ToBullet(gravity));
}

Vec3 Scene::getGravity() const
{
    return Impl(*this).gravity;
}

// Zero is allowed. The value is only stored here and copied to the solver settings by RunStep, so
// it takes effect with the next step.
void Scene::setBounceThresholdVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Scene::setBounceThresholdVelocity: threshold must be non-negative");
        return;
    }
    Impl(*this).bounceThreshold = velocity;
}

float Scene::getBounceThresholdVelocity() const
{
    return Impl(*this).bounceThreshold;
}

// The pointer is read when reports are delivered, so one set between simulate and fetchResults
// receives that step's reports. Null turns reports off.
void Scene::setSimulationEventCallback(SimulationEventCallback* callback)
{
    Impl(*this).callback = callback;
}

SimulationEventCallback* Scene::getSimulationEventCallback() const
{
    return Impl(*this).callback;
}

uint32_t Scene::getFlags() const
{
    return Impl(*this).flags;
}

TaskManager* Scene::getTaskManager() const
{
    return &const_cast<SceneImpl&>(Impl(*this)).taskManager;
}

// Starts a step and returns at once, unless the dispatcher runs tasks inside submitTask. A refused
// call changes nothing and takes no reference on the completion task.
bool Scene::simulate(float elapsedTime, LightCpuTask* completionTask)
{
    SceneImpl& self = Impl(*this);
    if (!std::isfinite(elapsedTime) || elapsedTime <= 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Scene::simulate: The elapsed time must be positive!");
        return false;
    }
    if (self.stepRunning.load(std::memory_order_acquire))
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Scene::simulate: Simulation is still processing last simulate call, you should call fetchResults()!");
        return false;
    }
    self.stepDt = elapsedTime;
    self.completion = completionTask;
    // Keeps the completion task waiting until StepTask::release gives the reference back.
    if (completionTask != nullptr)
        completionTask->addReference();
    // Still true from the step before, so it must be cleared before the task is submitted;
    // otherwise checkResults could take the old step's end for the new one's. All step data is
    // written before submitTask because a worker may start at once.
    self.stepDone.store(false, std::memory_order_release);
    self.stepRunning.store(true, std::memory_order_release);
    self.dispatcher->submitTask(self.stepTask);
    return true;
}

// Changes nothing, so it can be polled. It returns false when no step was started, even with block
// set, rather than waiting for one.
bool Scene::checkResults(bool block)
{
    SceneImpl& self = Impl(*this);
    if (!self.stepRunning.load(std::memory_order_acquire))
        return false;
    while (!self.stepDone.load(std::memory_order_acquire))
    {
        if (!block)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Returns false and changes nothing when there is no step to fetch or, without block, when it is
// not done yet. Each step is fetched once: clearing stepRunning makes a second call return false
// and lets simulate start again.
bool Scene::fetchResults(bool block)
{
    SceneImpl& self = Impl(*this);
    if (!checkResults(block))
        return false;
    self.stepRunning.store(false, std::memory_order_release);
    // The step has moved bodies, so what the scene queries hold no longer matches their poses.
    // This is marked before the callbacks run.
    self.MarkQueriesStale();
    self.DeliverReports();
    return true;
}

} // namespace PhysicsKit
