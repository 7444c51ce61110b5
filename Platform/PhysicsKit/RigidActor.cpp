/*
 * Implements rigid actors, static and dynamic, on top of Bullet rigid bodies. The public classes
 * are thin: they validate arguments, report and ignore bad ones, and forward to a shared ActorCore
 * that holds the kit's own values and owns the Bullet body. Bullet places a body at its centre of
 * mass, so poses are converted between the actor frame and the mass frame on the way in and out. A
 * change of shapes, flags or mass frame goes through ActorCore, which rebuilds the collision shape
 * and moves the body in or out of the scene's world, taking its joints along. The last part
 * computes mass, centre and inertia from the attached shapes and writes them back through the same
 * path.
 */
#include "Platform/PhysicsKit/RigidActor.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace PhysicsKit
{
using namespace detail;

namespace
{
bool IsIdentity(const Transform& t)
{
    // The comparison is exact. A tiny offset, or the equal rotation with w = -1, counts as not
    // identity and merely takes the general path with its matrix products.
    return t.p.x == 0.0f && t.p.y == 0.0f && t.p.z == 0.0f && t.q.x == 0.0f && t.q.y == 0.0f && t.q.z == 0.0f &&
           t.q.w == 1.0f;
}

// Multiplies per axis, so the vector must already be in the mass frame, where the inertia tensor
// is diagonal.
btVector3 ScaleByInertia(const btVector3& local, const Vec3& inertia)
{
    return btVector3(local.x() * inertia.x, local.y() * inertia.y, local.z() * inertia.z);
}
} // namespace

namespace detail
{

// Creates the body outside any world. It starts on the empty shape because the body has no
// collision shape of its own until RebuildCollision finds a simulated one.
ActorCore::ActorCore(RigidActor& owner, ActorType actorType, PhysicsImpl& owningPhysics, const Transform& pose)
    : facade(owner), type(actorType), physics(owningPhysics)
{
    creationIndex = physics.nextActorIndex++;
    physics.liveActors.push_back(this);
    emptyShape = new btEmptyShape();
    btRigidBody::btRigidBodyConstructionInfo info(IsDynamic() ? mass : 0.0f, nullptr, emptyShape,
                                                  IsDynamic() ? ToBullet(inertia) : btVector3(0, 0, 0));
    // Damping is applied by the kit each step, unclamped.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    body = new btRigidBody(info);
    body->setUserPointer(this);
    SetBodyPose(pose);
    // Bullet keeps a second transform for interpolation. Setting both together keeps the placement
    // from looking like motion.
    body->setInterpolationWorldTransform(body->getWorldTransform());
    ApplyCollisionFlags();
    if (IsDynamic())
    {
        // The same conversion from energy to speed as in setSleepThreshold.
        const float speed = std::sqrt(2.0f * sleepThreshold);
        body->setSleepingThresholds(speed, speed);
    }
}

// Does not leave the world or detach joints itself, so RigidActor::release does both before it
// deletes the actor.
ActorCore::~ActorCore()
{
    physics.liveActors.remove(this);
    for (int i = 0; i < shapes.size(); ++i)
    {
        // Shapes come from Allocate and placement new in createShape, hence the explicit
        // destructor call followed by Free.
        ShapeImpl* shape = shapes[i];
        shape->~ShapeImpl();
        Free(shape);
    }
    delete body;
    delete compound;
    delete emptyShape;
}

// The body's pose is actor * mass frame, so the actor's pose is body * inverse(mass frame). With
// no rotation, a body at x = 12 and a mass frame at x = 2 give an actor at x = 10. The identity
// shortcut avoids rounding errors.
Transform ActorCore::GetGlobalPose() const
{
    const btTransform& bodyPose = body->getWorldTransform();
    if (IsIdentity(cmassLocalPose))
        return FromBullet(bodyPose);
    return FromBullet(bodyPose * ToBullet(cmassLocalPose).inverse());
}

// The inverse of GetGlobalPose. It moves only the body's current transform; callers that teleport
// also set the interpolation transform and, in the world, refresh the bounds.
void ActorCore::SetBodyPose(const Transform& actorPose)
{
    if (scene != nullptr)
        scene->MarkQueriesStale();
    if (IsIdentity(cmassLocalPose))
        body->setWorldTransform(ToBullet(actorPose));
    else
        body->setWorldTransform(ToBullet(actorPose) * ToBullet(cmassLocalPose));
}

FilterObjectAttributes ActorCore::Attributes(const ShapeImpl& shape) const
{
    // The low bits carry the actor type, 1 for dynamic and 0 for static, as in ActorType. A
    // trigger shape on a kinematic body gives 1 + 16 + 32 = 49.
    FilterObjectAttributes attributes = IsDynamic() ? 1u : 0u;
    if (IsDynamic() && IsKinematic())
        attributes |= kFilterObjectKinematic;
    if ((shape.flags & kShapeTrigger) != 0)
        attributes |= kFilterObjectTrigger;
    return attributes;
}

// Maps a child index of the body's collision shape back to the kit's shape. Null when the actor
// has no simulated shape.
ShapeImpl* ActorCore::ShapeOfChild(int childIndex) const
{
    if (childToShape.size() == 0)
        return nullptr;
    // Without the compound, the index does not number our children, and the map has a single
    // entry, so entry 0 is the answer. An index out of range falls back to it as well.
    if (childIndex < 0 || childIndex >= childToShape.size() || body->getCollisionShape() != compound)
        childIndex = 0;
    return shapes[childToShape[childIndex]];
}

// Chooses one of three collision shapes: the empty shape when nothing is simulated, the shape
// itself when a lone one sits exactly at the body's frame, and otherwise a compound. Call it while
// the body is out of the world, as SyncWorldMembership does.
void ActorCore::RebuildCollision()
{
    childToShape.resize(0);
    int simulated = 0;
    for (int i = 0; i < shapes.size(); ++i)
        simulated += shapes[i]->IsSimulated() ? 1 : 0;
    // Local poses are given in the actor frame, while children are placed in the mass frame. With
    // no rotation, a shape at y = 3 and a mass frame at y = 1 put the child at y = 2.
    const btTransform toMassFrame = ToBullet(cmassLocalPose).inverse();
    btCollisionShape* collision = emptyShape;
    if (simulated == 1)
    {
        for (int i = 0; i < shapes.size(); ++i)
        {
            if (shapes[i]->IsSimulated())
                childToShape.push_back(i);
        }
        ShapeImpl* only = shapes[childToShape[0]];
        // A lone shape at the body's frame needs no compound around it.
        if (IsIdentity(cmassLocalPose) && IsIdentity(only->localPose))
            collision = only->collisionShape;
        else
            childToShape.resize(0);
    }
    // An empty map at this point means that the lone-shape case did not apply and the compound is
    // needed.
    if (simulated > 0 && childToShape.size() == 0)
    {
        // The compound is created at first need and then reused, so each rebuild has to empty it
        // first.
        if (compound == nullptr)
            compound = new btCompoundShape(true, simulated);
        while (compound->getNumChildShapes() > 0)
            compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
        for (int i = 0; i < shapes.size(); ++i)
        {
            if (!shapes[i]->IsSimulated())
                continue;
            compound->addChildShape(toMassFrame * ToBullet(shapes[i]->localPose), shapes[i]->collisionShape);
            // Pushed in step with addChildShape, so that child index and map index agree. If
            // shapes 0 and 2 are simulated and 1 is not, the map is {0, 2}.
            childToShape.push_back(i);
        }
        collision = compound;
    }
    body->setCollisionShape(collision);
    shapesDirty = false;
}

// Passes the stored mass and inertia on to Bullet. A kinematic body gets zero there while the
// stored values stay, so they return when the flag is cleared.
void ActorCore::ApplyMassProperties()
{
    if (!IsDynamic())
    {
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        return;
    }
    if (IsKinematic())
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        body->setMassProps(mass, ToBullet(inertia));
    // Bullet takes a zero mass for a static object; here it is a dynamic body that cannot be moved.
    body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    // Runs after setMassProps, because Bullet's setGravity turns the acceleration into a force
    // with the body's current inverse mass.
    ApplyCollisionFlags();
    // setMassProps changes only the local inverse inertia; the world-space tensor has to be
    // derived again from it and the orientation.
    body->updateInertiaTensor();
}

// Brings the Bullet flags, activation state and gravity in line with the actor's type and flags.
// It can be called again at any time, since each value is set from scratch.
void ActorCore::ApplyCollisionFlags()
{
    // The material callback flag makes Bullet call the contact-added callback for this body's
    // contacts.
    int collisionFlags = body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    collisionFlags &= ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (!IsDynamic())
        collisionFlags |= btCollisionObject::CF_STATIC_OBJECT;
    else if (IsKinematic())
        collisionFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(collisionFlags);
    if (IsDynamic())
    {
        // A kinematic body must not fall asleep. The force variant is needed on the way back,
        // since Bullet's setActivationState refuses to leave DISABLE_DEACTIVATION.
        if (IsKinematic())
            body->forceActivationState(DISABLE_DEACTIVATION);
        else if (body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
        // The flag keeps the world from assigning its gravity to the body, and the explicit zero
        // clears what was assigned before. Without a scene there is no gravity to restore yet.
        const bool noGravity = (actorFlags & kActorDisableGravity) != 0;
        body->setFlags(noGravity ? (body->getFlags() | BT_DISABLE_WORLD_GRAVITY) : (body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY));
        if (noGravity)
            body->setGravity(btVector3(0, 0, 0));
        else if (scene != nullptr)
            body->setGravity(ToBullet(scene->gravity));
    }
}

// The one place that decides whether the body belongs in the world. It needs a scene, at least one
// simulated shape, and simulation not disabled.
void ActorCore::SyncWorldMembership()
{
    const bool wasInWorld = inWorld;
    if (shapesDirty)
    {
        // The body leaves before its shape is swapped, because the world's collision data for it
        // was built from the old shape. The test below adds it again if it is still wanted.
        if (inWorld)
            RemoveFromWorld();
        RebuildCollision();
    }
    const bool wanted = scene != nullptr && childToShape.size() > 0 && (actorFlags & kActorDisableSimulation) == 0;
    if (wanted && !inWorld)
        AddToWorld();
    else if (!wanted && inWorld)
        RemoveFromWorld();
    // Comparing before and after is not enough: a body taken out for a rebuild and added again
    // ends where it began, yet its joints left the world with it.
    if (wasInWorld != inWorld || wanted)
    {
        for (int i = 0; i < joints.size(); ++i)
            JointSyncWorld(*joints[i]);
    }
}

// To be called after any change to the shape list or to a pose the collision depends on. Queries
// are marked stale even when the simulated set ends up the same.
void ActorCore::ShapesChanged()
{
    shapesDirty = true;
    if (scene != nullptr)
        scene->MarkQueriesStale();
    SyncWorldMembership();
}

void ActorCore::AddToWorld()
{
    scene->AddBody(*this);
    inWorld = true;
}

// The joints go first, because Bullet constraints refer to the bodies they connect.
void ActorCore::RemoveFromWorld()
{
    for (int i = 0; i < joints.size(); ++i)
        JointLeaveWorld(*joints[i]);
    scene->RemoveBody(*this);
    inWorld = false;
}

} // namespace detail

namespace
{
// The downcast holds because createShape makes each shape as a ShapeImpl.
ShapeImpl& Impl(Shape& shape)
{
    return static_cast<ShapeImpl&>(shape);
}
} // namespace

// RigidActor --------------------------------------------------------------------------------------

ActorType RigidActor::getType() const
{
    return m_Core->type;
}

// Destroys the actor together with its shapes, so pointers to them are invalid afterwards. Scene
// and joints let go first, while the body still exists.
void RigidActor::release()
{
    ActorCore& core = *m_Core;
    if (core.scene != nullptr)
        core.scene->removeActor(*this);
    DetachJoints(core);
    // Delete is given the concrete type, so the matching destructor runs.
    if (core.IsDynamic())
        Delete(static_cast<DynamicActor*>(this));
    else
        Delete(static_cast<StaticActor*>(this));
}

Scene* RigidActor::getScene() const
{
    return m_Core->scene;
}

Transform RigidActor::getGlobalPose() const
{
    return m_Core->GetGlobalPose();
}

// Teleports the actor. Velocities are left as they are, and an invalid pose changes nothing.
void RigidActor::setGlobalPose(const Transform& pose, bool autowake)
{
    ActorCore& core = *m_Core;
    if (!IsValidPose(pose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidActor::setGlobalPose: pose is not valid.");
        return;
    }
    core.SetBodyPose(pose);
    core.body->setInterpolationWorldTransform(core.body->getWorldTransform());
    // The world's bounds for the body still describe the old place until they are updated.
    if (core.inWorld)
        core.scene->UpdateBounds(core);
    if (autowake && core.IsDynamic() && !core.IsKinematic())
        core.body->activate(true);
}

// Creates a shape owned by this actor; it lives until detachShape or the actor's release. Returns
// null for invalid geometry or an invalid pose, before anything is allocated.
Shape* RigidActor::createShape(const Geometry& geometry, Material* material, const Transform& localPose)
{
    ActorCore& core = *m_Core;
    if (!geometry.isValid() || !IsValidPose(localPose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidActor::createShape: invalid geometry or pose");
        return nullptr;
    }
    ShapeImpl* shape = new (Allocate(sizeof(ShapeImpl), "Shape")) ShapeImpl();
    shape->geometry = geometry;
    shape->localPose = localPose;
    shape->actor = &core;
    shape->creationIndex = core.physics.nextShapeIndex++;
    shape->material = static_cast<MaterialImpl*>(material);
    // A null material is accepted and recorded with index 0.
    shape->materialIndex = material != nullptr ? material->getIndex() : 0;
    shape->HoldMeshOf(geometry);
    shape->RebuildCollisionShape();
    // The shape must be complete and in the list before ShapesChanged, which rebuilds the body's
    // collision from that list.
    core.shapes.push_back(shape);
    core.ShapesChanged();
    return shape;
}

uint32_t RigidActor::getNbShapes() const
{
    return uint32_t(m_Core->shapes.size());
}

// Copies one page and returns how many were written. With 5 shapes, room for 2 and start 4 it
// writes 1; a start past the end writes none.
uint32_t RigidActor::getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    const ActorCore& core = *m_Core;
    uint32_t written = 0;
    for (uint32_t i = startIndex; i < uint32_t(core.shapes.size()) && written < bufferSize; ++i)
        buffer[written++] = core.shapes[int(i)];
    return written;
}

// Destroys the shape as well as detaching it, so the reference is dead on return.
void RigidActor::detachShape(Shape& shape)
{
    ActorCore& core = *m_Core;
    ShapeImpl* target = &Impl(shape);
    const int index = core.shapes.findLinearSearch(target);
    // Bullet's findLinearSearch returns the array size when the element is absent.
    if (index == core.shapes.size())
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidActor::detachShape: shape is not attached to this actor!");
        return;
    }
    // The body may be using this shape's collision shape directly or through the compound, so it
    // leaves the world before the shape is freed. ShapesChanged at the end puts it back if
    // simulated shapes remain.
    if (core.inWorld)
        core.RemoveFromWorld();
    if (core.scene != nullptr)
        core.scene->ForgetShape(*target);
    // Keep the attachment order of the others.
    for (int i = index; i + 1 < core.shapes.size(); ++i)
        core.shapes[i] = core.shapes[i + 1];
    core.shapes.pop_back();
    target->~ShapeImpl();
    Free(target);
    core.ShapesChanged();
}

// Bounds of all attached shapes, simulated or not, scaled about their centre by inflation, where 1
// keeps the size. An extent from 0 to 4 with inflation 1.5 has centre 2 and half size 3, giving -1
// to 5.
Bounds3 RigidActor::getWorldBounds(float inflation) const
{
    const ActorCore& core = *m_Core;
    const btTransform actorPose = ToBullet(core.GetGlobalPose());
    // Starts inverted, so the first shape replaces both corners.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (int i = 0; i < core.shapes.size(); ++i)
    {
        btVector3 shapeLo, shapeHi;
        core.shapes[i]->collisionShape->getAabb(actorPose * ToBullet(core.shapes[i]->localPose), shapeLo, shapeHi);
        lo.setMin(shapeLo);
        hi.setMax(shapeHi);
    }
    // Without shapes the box would stay inverted; a point at the actor's position is returned
    // instead.
    if (core.shapes.size() == 0)
        return {FromBullet(actorPose.getOrigin()), FromBullet(actorPose.getOrigin())};
    const btVector3 centre = 0.5f * (lo + hi);
    const btVector3 half = 0.5f * (hi - lo) * inflation;
    return {FromBullet(centre - half), FromBullet(centre + half)};
}

// Gravity and simulation changes take effect at once; the other flags are only stored here.
void RigidActor::setActorFlag(ActorFlag flag, bool value)
{
    ActorCore& core = *m_Core;
    core.actorFlags = value ? (core.actorFlags | flag) : (core.actorFlags & ~uint32_t(flag));
    if (flag == kActorDisableGravity)
        core.ApplyCollisionFlags();
    if (flag == kActorDisableSimulation)
        core.SyncWorldMembership();
}

uint32_t RigidActor::getActorFlags() const
{
    return m_Core->actorFlags;
}

uint64_t RigidActor::getCreationIndex() const
{
    return m_Core->creationIndex;
}

// RigidBody ---------------------------------------------------------------------------------------

void RigidBody::setMass(float mass)
{
    // Zero is accepted. Bullet then uses an inverse mass of zero, and forces do not move the body.
    if (!std::isfinite(mass) || mass < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setMass: mass must be non-negative!");
        return;
    }
    m_Core->mass = mass;
    m_Core->ApplyMassProperties();
}

float RigidBody::getMass() const
{
    return m_Core->mass;
}

float RigidBody::getInvMass() const
{
    // Based on the stored mass, so a kinematic body still reports the inverse of the mass it was
    // given.
    return m_Core->mass > 0.0f ? 1.0f / m_Core->mass : 0.0f;
}

// Moves the mass frame within the actor while the actor stays in place. Moving an unrotated frame
// from x = 0 to x = 2 on an actor at x = 10 shifts the body from 10 to 12.
void RigidBody::setCMassLocalPose(const Transform& pose)
{
    ActorCore& core = *m_Core;
    if (!IsValidPose(pose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setCMassLocalPose: pose is not valid.");
        return;
    }
    // Must be read before the frame changes, because GetGlobalPose derives it from the body's pose
    // and the old frame.
    const Transform actorPose = core.GetGlobalPose();
    const bool wasIdentity = IsIdentity(core.cmassLocalPose);
    core.cmassLocalPose = pose;
    core.SetBodyPose(actorPose);
    core.body->setInterpolationWorldTransform(core.body->getWorldTransform());
    // The shapes and joint frames sit in the mass frame, so they move with it.
    if (!(wasIdentity && IsIdentity(pose)))
    {
        for (int i = 0; i < core.joints.size(); ++i)
            JointFramesChanged(*core.joints[i]);
        core.ShapesChanged();
    }
}

Transform RigidBody::getCMassLocalPose() const
{
    return m_Core->cmassLocalPose;
}

void RigidBody::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    // Bullet treats a zero component as no response to torque about that axis.
    if (!IsFinite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setMassSpaceInertiaTensor: components must be non-negative");
        return;
    }
    m_Core->inertia = inertia;
    m_Core->ApplyMassProperties();
}

Vec3 RigidBody::getMassSpaceInertiaTensor() const
{
    return m_Core->inertia;
}

Vec3 RigidBody::getLinearVelocity() const
{
    return FromBullet(m_Core->body->getLinearVelocity());
}

// This is the velocity of the centre of mass, since that is where Bullet places the body.
void RigidBody::setLinearVelocity(const Vec3& velocity, bool autowake)
{
    if (!IsFinite(velocity))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setLinearVelocity: velocity is not valid.");
        return;
    }
    m_Core->body->setLinearVelocity(ToBullet(velocity));
    if (autowake && !m_Core->IsKinematic())
        m_Core->body->activate(true);
}

Vec3 RigidBody::getAngularVelocity() const
{
    return FromBullet(m_Core->body->getAngularVelocity());
}

void RigidBody::setAngularVelocity(const Vec3& velocity, bool autowake)
{
    if (!IsFinite(velocity))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setAngularVelocity: velocity is not valid.");
        return;
    }
    m_Core->body->setAngularVelocity(ToBullet(velocity));
    if (autowake && !m_Core->IsKinematic())
        m_Core->body->activate(true);
}

void RigidBody::setLinearDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setLinearDamping: The linear damping must be nonnegative!");
        return;
    }
    // Only stored: Bullet's own damping stays at the zero set in the constructor.
    m_Core->linearDamping = damping;
}

float RigidBody::getLinearDamping() const
{
    return m_Core->linearDamping;
}

void RigidBody::setAngularDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setAngularDamping: The angular damping must be nonnegative!");
        return;
    }
    m_Core->angularDamping = damping;
}

float RigidBody::getAngularDamping() const
{
    return m_Core->angularDamping;
}

void RigidBody::setMaxAngularVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::setMaxAngularVelocity: invalid float");
        return;
    }
    // Only stored; Bullet is not told of this limit here.
    m_Core->maxAngularVelocity = velocity;
}

float RigidBody::getMaxAngularVelocity() const
{
    return m_Core->maxAngularVelocity;
}

// Applies at the centre of mass. Forces and accelerations gather until Bullet clears them, while
// impulses and velocity changes act at once. With mass 2 and a value of 10, kImpulse adds 5 to the
// velocity, kVelocityChange adds 10, and kAcceleration applies a force of 20.
void RigidBody::addForce(const Vec3& force, ForceMode mode, bool autowake)
{
    ActorCore& core = *m_Core;
    if (!IsFinite(force))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::addForce: force is not valid.");
        return;
    }
    if (core.IsKinematic())
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "RigidBody::addForce: Body must be non-kinematic!");
        return;
    }
    btRigidBody& body = *core.body;
    const btVector3 f = ToBullet(force);
    switch (mode)
    {
    case kImpulse:
        body.applyCentralImpulse(f);
        break;
    case kVelocityChange:
        body.setLinearVelocity(body.getLinearVelocity() + f);
        break;
    case kAcceleration:
        body.applyCentralForce(f * core.mass);
        break;
    // An unknown mode is treated as a plain force.
    case kForce:
    default:
        body.applyCentralForce(f);
        break;
    }
    if (autowake)
        body.activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode, bool autowake)
{
    ActorCore& core = *m_Core;
    if (!IsFinite(torque))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBody::addTorque: torque is not valid.");
        return;
    }
    if (core.IsKinematic())
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "RigidBody::addTorque: Body must be non-kinematic!");
        return;
    }
    btRigidBody& body = *core.body;
    const btVector3 t = ToBullet(torque);
    // The basis turns mass-frame vectors into world space, and its transpose turns them back.
    const btMatrix3x3& basis = body.getWorldTransform().getBasis();
    switch (mode)
    {
    case kImpulse:
        body.applyTorqueImpulse(t);
        break;
    case kVelocityChange:
        body.setAngularVelocity(body.getAngularVelocity() + t);
        break;
    // Take a body turned 90 degrees about z with inertia (1, 5, 1). The world acceleration (2, 0,
    // 0) is (0, -2, 0) in the mass frame, becomes (0, -10, 0) there, and (10, 0, 0) back in the
    // world.
    case kAcceleration:
        // The torque that gives this angular acceleration: I * a in the mass frame.
        body.applyTorque(basis * ScaleByInertia(basis.transpose() * t, core.inertia));
        break;
    case kForce:
    default:
        body.applyTorque(t);
        break;
    }
    if (autowake)
        body.activate(true);
}

void RigidBody::clearForce(ForceMode mode)
{
    // Impulses and velocity changes act at once; only accumulated forces can be taken back.
    if (mode == kForce || mode == kAcceleration)
    {
        btRigidBody& body = *m_Core->body;
        // Bullet's clearForces drops force and torque together, so the torque is saved and applied
        // again.
        const btVector3 torque = body.getTotalTorque();
        body.clearForces();
        body.applyTorque(torque);
    }
}

void RigidBody::clearTorque(ForceMode mode)
{
    if (mode == kForce || mode == kAcceleration)
    {
        btRigidBody& body = *m_Core->body;
        // The mirror of clearForce: here the force is the part to keep.
        const btVector3 force = body.getTotalForce();
        body.clearForces();
        body.applyCentralForce(force);
    }
}

// Stores the flag and acts on the two that concern Bullet. The kinematic part runs only on a real
// change; the CCD part runs on each call with that flag.
void RigidBody::setRigidBodyFlag(RigidBodyFlag flag, bool value)
{
    ActorCore& core = *m_Core;
    const uint32_t before = core.bodyFlags;
    core.bodyFlags = value ? (before | flag) : (before & ~uint32_t(flag));
    if (((before ^ core.bodyFlags) & kBodyKinematic) != 0)
    {
        // Bullet sorts bodies by kind when they enter the world: a changed kind re-enters it.
        const bool wasInWorld = core.inWorld;
        if (wasInWorld)
            core.RemoveFromWorld();
        // A target from an earlier kinematic period must not survive the switch.
        core.hasKinematicTarget = false;
        core.ApplyMassProperties();
        if (wasInWorld)
            core.SyncWorldMembership();
    }
    if (flag == kBodyEnableCCD)
    {
        // The size comes from the shapes attached at the time of the call, or 0.5 when there are
        // none. A box with half extents (0.5, 0.2, 1) gives a motion threshold of 0.2 and a swept
        // sphere radius of 0.18.
        float smallest = BT_LARGE_FLOAT;
        for (int i = 0; i < core.shapes.size(); ++i)
        {
            const Geometry& g = core.shapes[i]->geometry;
            const float size = g.type == kGeometryBox ? std::min(g.halfExtents.x, std::min(g.halfExtents.y, g.halfExtents.z)) : g.radius;
            smallest = std::min(smallest, size);
        }
        if (core.shapes.size() == 0)
            smallest = 0.5f;
        // A threshold of zero switches Bullet's continuous detection off for the body.
        core.body->setCcdMotionThreshold(value ? smallest : 0.0f);
        core.body->setCcdSweptSphereRadius(value ? 0.9f * smallest : 0.0f);
    }
}

uint32_t RigidBody::getRigidBodyFlags() const
{
    return m_Core->bodyFlags;
}

// RigidDynamic ------------------------------------------------------------------------------------

void RigidDynamic::setKinematicTarget(const Transform& target)
{
    ActorCore& core = *m_Core;
    if (!IsValidPose(target))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidDynamic::setKinematicTarget: destination is not valid.");
        return;
    }
    if (!core.IsKinematic())
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "RigidDynamic::setKinematicTarget: Body must be kinematic!");
        return;
    }
    core.kinematicTarget = target;
    core.hasKinematicTarget = true;
}

bool RigidDynamic::getKinematicTarget(Transform& target) const
{
    // The output argument is left untouched when there is no target.
    if (!m_Core->hasKinematicTarget)
        return false;
    target = m_Core->kinematicTarget;
    return true;
}

bool RigidDynamic::isSleeping() const
{
    const ActorCore& core = *m_Core;
    // Outside the world the answer is false, even right after putToSleep.
    return core.inWorld && core.body->getActivationState() == ISLAND_SLEEPING;
}

void RigidDynamic::wakeUp()
{
    if (!m_Core->IsKinematic())
        m_Core->body->activate(true);
}

void RigidDynamic::putToSleep()
{
    ActorCore& core = *m_Core;
    if (core.IsKinematic())
        return;
    // Velocities and gathered forces are dropped too, so that old motion does not resume when the
    // body wakes.
    core.body->setLinearVelocity(btVector3(0, 0, 0));
    core.body->setAngularVelocity(btVector3(0, 0, 0));
    core.body->clearForces();
    core.body->forceActivationState(ISLAND_SLEEPING);
}

void RigidDynamic::setSleepThreshold(float threshold)
{
    if (!std::isfinite(threshold) || threshold < 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidDynamic::setSleepThreshold: invalid float.");
        return;
    }
    m_Core->sleepThreshold = threshold;
    // The kit's threshold is an energy per unit mass; Bullet compares speeds.
    const float speed = std::sqrt(2.0f * threshold);
    // From e = v * v / 2 follows v = sqrt(2 * e): a threshold of 0.005 gives a speed of 0.1. The
    // same number serves as the linear and the angular limit.
    m_Core->body->setSleepingThresholds(speed, speed);
}

float RigidDynamic::getSleepThreshold() const
{
    return m_Core->sleepThreshold;
}

void RigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    (void)velocityIterations;
    // Both ends, 1 and 255, are allowed. The velocity count is ignored, and a rejected call keeps
    // the old value.
    if (positionIterations < 1 || positionIterations > 255)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidDynamic::setSolverIterationCounts: positionIters must be in range 1-255!");
        return;
    }
    m_Core->positionIterations = positionIterations;
}

uint32_t RigidDynamic::getSolverPositionIterations() const
{
    return m_Core->positionIterations;
}

// Mass helpers ------------------------------------------------------------------------------------

namespace
{
// Sums over the shapes at density 1, where mass equals volume. They must start at zero because the
// inertia is accumulated.
struct MassProperties
{
    float mass = 0.0f;
    btVector3 centre{0, 0, 0};
    btMatrix3x3 inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// Mass, centre and inertia about the centre, in the actor's frame, at density 1. Triangle meshes
// and height fields carry no mass.
bool ComputeMassProperties(const ActorCore& core, MassProperties& out)
{
    constexpr float kPi = 3.14159265358979f;
    // Per-shape results are kept because the inertia can be shifted only once the common centre is
    // known, hence two passes. The arrays take 64 contributing shapes, and the loop stops there.
    float masses[64];
    btVector3 centres[64];
    btMatrix3x3 tensors[64];
    int count = 0;
    float total = 0.0f;
    btVector3 weighted(0, 0, 0);
    for (int i = 0; i < core.shapes.size() && count < 64; ++i)
    {
        const ShapeImpl& shape = *core.shapes[i];
        if ((shape.flags & kShapeSimulation) == 0)
            continue;
        const Geometry& g = shape.geometry;
        float m = 0.0f;
        btVector3 d(0, 0, 0);
        // The shape's own centre and tensor, in its frame.
        btVector3 localCentre(0, 0, 0);
        btMatrix3x3 localTensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
        bool diagonal = true;
        if (g.type == kGeometrySphere)
        {
            // Volume 4/3 pi r^3 and inertia 2/5 m r^2. Radius 1 gives a mass of about 4.19 and
            // 1.68 about each axis.
            m = 4.0f / 3.0f * kPi * g.radius * g.radius * g.radius;
            const float v = 0.4f * m * g.radius * g.radius;
            d = btVector3(v, v, v);
        }
        else if (g.type == kGeometryBox)
        {
            const Vec3& h = g.halfExtents;
            // Half extents double on each axis, hence the 8, and the usual m / 12 on full sizes
            // becomes m / 3. Half extents of 1 give mass 8 and 5.33 per axis.
            m = 8.0f * h.x * h.y * h.z;
            d = btVector3(m / 3.0f * (h.y * h.y + h.z * h.z), m / 3.0f * (h.x * h.x + h.z * h.z),
                          m / 3.0f * (h.x * h.x + h.y * h.y));
        }
        else if (g.type == kGeometryCapsule)
        {
            // The capsule's axis is x. Its volume is a cylinder of length 2h plus two half spheres
            // that make one whole; r = 1 and h = 1 give about 6.28 + 4.19 = 10.47.
            const float r = g.radius;
            const float h = g.halfHeight;
            const float cylinder = kPi * r * r * 2.0f * h;
            const float spheres = 4.0f / 3.0f * kPi * r * r * r;
            m = cylinder + spheres;
            const float axial = cylinder * r * r * 0.5f + spheres * 0.4f * r * r;
            const float across = cylinder * (r * r * 0.25f + h * h / 3.0f) + spheres * (0.4f * r * r + h * h + 0.375f * h * r);
            d = btVector3(axial, across, across);
        }
        else if (g.type == kGeometryConvexMesh && g.convexMesh != nullptr)
        {
            // Under the linear map A of the mesh scale: mass times |det A|, centre A c, and the
            // second moments A S A^T (the tensor is trace(S) - S).
            float meshMass = 0.0f;
            float tensor[9];
            Vec3 centre;
            g.convexMesh->getMassInformation(meshMass, tensor, centre);
            const btMatrix3x3 a = MeshScaleMatrix(g.meshScale);
            const btMatrix3x3 inertia(tensor[0], tensor[1], tensor[2], tensor[3], tensor[4], tensor[5], tensor[6],
                                      tensor[7], tensor[8]);
            // Since the tensor is trace(S) - S, its own trace is twice that of S. For S with
            // diagonal (1, 2, 3) the tensor has (5, 4, 3), half its trace is 6, and 6 - 5 gives
            // back 1.
            const float trace = 0.5f * (inertia[0][0] + inertia[1][1] + inertia[2][2]);
            btMatrix3x3 moments = inertia * -1.0f;
            for (int k = 0; k < 3; ++k)
                moments[k][k] += trace;
            // The absolute value keeps the mass positive under a mirroring scale.
            const float scaleMass = std::fabs(a.determinant());
            const btMatrix3x3 scaled = a * moments * a.transpose() * scaleMass;
            const float scaledTrace = scaled[0][0] + scaled[1][1] + scaled[2][2];
            localTensor = scaled * -1.0f;
            for (int k = 0; k < 3; ++k)
                localTensor[k][k] += scaledTrace;
            m = meshMass * scaleMass;
            localCentre = a * ToBullet(centre);
            // The scaled tensor is already complete, so the diagonal must not overwrite it.
            diagonal = false;
        }
        if (diagonal)
            localTensor.setValue(d.x(), 0, 0, 0, d.y(), 0, 0, 0, d.z());
        const btMatrix3x3 rotation(ToBullet(shape.localPose.q));
        masses[count] = m;
        // Moves the centre and turns the tensor from the shape's frame into the actor's.
        centres[count] = ToBullet(shape.localPose.p) + rotation * localCentre;
        tensors[count] = rotation * localTensor * rotation.transpose();
        total += m;
        weighted += m * centres[count];
        ++count;
    }
    // Reached with no simulated shapes or only massless kinds. It also guards the division below,
    // and out is left unchanged.
    if (total <= 0.0f)
        return false;
    out.mass = total;
    // Mass 1 at x = 0 and mass 3 at x = 4 put the centre at 12 / 4 = 3.
    out.centre = weighted / total;
    for (int k = 0; k < count; ++k)
    {
        const btVector3 r = centres[k] - out.centre;
        const float r2 = r.length2();
        btMatrix3x3 shift;
        // The parallel axis theorem: a mass at offset r adds m * (r2 * identity - r * r^T). An
        // offset of (1, 0, 0) adds nothing about x and m about y and z.
        shift.setValue(r2 - r.x() * r.x(), -r.x() * r.y(), -r.x() * r.z(), -r.y() * r.x(), r2 - r.y() * r.y(),
                       -r.y() * r.z(), -r.z() * r.x(), -r.z() * r.y(), r2 - r.z() * r.z());
        for (int row = 0; row < 3; ++row)
            out.inertia[row] += tensors[k][row] + masses[k] * shift[row];
    }
    return true;
}

// Callers pass exactly one of density and mass as positive and the other as zero. On false the
// body keeps its old mass, inertia and mass frame.
bool ApplyMass(RigidBody& body, float density, float mass)
{
    ActorCore& core = ActorCore::Of(body);
    MassProperties properties;
    if (!ComputeMassProperties(core, properties))
        return false;
    // The properties hold for density 1, so a wanted mass of 10 on a volume of 8 means a factor of
    // 1.25, which applies to mass and inertia alike.
    const float scale = density > 0.0f ? density : mass / properties.mass;
    btMatrix3x3 tensor = properties.inertia;
    btMatrix3x3 axes;
    axes.setIdentity();
    // A tensor that is diagonal already keeps the identity frame exactly.
    const bool diagonal = tensor[0][1] == 0.0f && tensor[0][2] == 0.0f && tensor[1][2] == 0.0f;
    // Afterwards the diagonal holds the principal moments, and axes holds the rotation that
    // becomes the orientation of the mass frame.
    if (!diagonal)
        tensor.diagonalize(axes, 1e-12f, 32);
    btQuaternion rotation;
    axes.getRotation(rotation);
    Transform massFrame{FromBullet(rotation), FromBullet(properties.centre)};
    // Going through the setter keeps the actor's pose and carries shapes and joint frames over to
    // the new mass frame.
    body.setCMassLocalPose(massFrame);
    // The fields are written directly, so that Bullet receives mass and inertia together in a
    // single update.
    core.mass = properties.mass * scale;
    core.inertia = {tensor[0][0] * scale, tensor[1][1] * scale, tensor[2][2] * scale};
    core.ApplyMassProperties();
    return true;
}
} // namespace

bool RigidBodyExt::updateMassAndInertia(RigidBody& body, float density)
{
    if (!std::isfinite(density) || density <= 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBodyExt::updateMassAndInertia: density must be greater than 0");
        return false;
    }
    // The zero mass is not used, since a positive density decides the scale.
    return ApplyMass(body, density, 0.0f);
}

bool RigidBodyExt::setMassAndUpdateInertia(RigidBody& body, float mass)
{
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBodyExt::setMassAndUpdateInertia: mass must be greater than 0");
        return false;
    }
    // The zero density selects scaling to the given total mass.
    return ApplyMass(body, 0.0f, mass);
}

void RigidBodyExt::addForceAtPos(RigidBody& body, const Vec3& force, const Vec3& position, ForceMode mode, bool autowake)
{
    if (!IsFinite(force) || !IsFinite(position))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RigidBodyExt::addForceAtPos: force or position is not valid.");
        return;
    }
    const ActorCore& core = ActorCore::Of(body);
    // The lever arm starts at the centre of mass, not at the actor's origin. For a plain force, an
    // arm of (0, 1, 0) and a force of (10, 0, 0) give the torque (0, 0, -10).
    const btVector3 arm = ToBullet(position) - core.body->getCenterOfMassPosition();
    const btVector3 torque = arm.cross(ToBullet(force));
    body.addForce(force, mode, autowake);
    body.addTorque(FromBullet(torque), mode, autowake);
}

} // namespace PhysicsKit
