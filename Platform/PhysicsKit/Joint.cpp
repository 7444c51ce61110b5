/*
 * Implements the kit's joints on top of Bullet constraints. Each joint owns a JointCore with its
 * settings; the Bullet constraint is built from them and replaced when actors, frames or scene
 * make it stale. JointSyncWorld is where a constraint enters a scene, and JointLeaveWorld takes it
 * out, which must happen before the actors change or the constraint is deleted. PrepareJoints
 * passes on the settings that depend on the time step, and after the step CollectBrokenJoints
 * compares the loads with the break limits, removes the joints that gave way and projects the
 * others.
 */
#include "Platform/PhysicsKit/Joint.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>
#include <cfloat>

namespace PhysicsKit
{
namespace detail
{

enum class JointKind
{
    Revolute,
    D6,
    Fixed,
    Distance,
};

// The state behind all four joint classes; kind decides which fields matter. A constraint can
// exist outside any scene: worldScene is set only while a scene holds it, and the joint is then
// also in that scene's joints list.
struct JointCore
{
    // Takes the next creation number and enters the joint in the physics object's live list, which
    // the destructor undoes. All six axes start locked until setMotion frees some.
    JointCore(Joint& owner, JointKind jointKind, PhysicsImpl& owningPhysics)
        : facade(owner), kind(jointKind), physics(owningPhysics), creationIndex(owningPhysics.nextJointIndex++)
    {
        for (D6Motion& motion : motions)
            motion = kD6Locked;
        physics.liveJoints.push_back(this);
    }

    ~JointCore() { physics.liveJoints.remove(this); }

    static JointCore& Of(const Joint& joint) { return *joint.m_Core; }

    Joint& facade;
    JointKind kind;
    PhysicsImpl& physics;
    uint64_t creationIndex;
    ActorCore* actors[2] = {nullptr, nullptr};
    // The joint's pose in each actor's own space, or in world space on a side without an actor.
    Transform frames[2];
    btTypedConstraint* constraint = nullptr;
    SceneImpl* worldScene = nullptr;
    // The scene whose fixed body the constraint holds as its world side.
    SceneImpl* fixedBodyScene = nullptr;
    // Bullet writes the solved forces here through a pointer, so the core must stay at its address
    // while the constraint lives.
    btJointFeedback feedback;
    uint32_t flags = 0;
    float breakForce = FLT_MAX;
    float breakTorque = FLT_MAX;
    float minResponseThreshold = 0.0f;
    // The Bullet constraint must be rebuilt (bodies, frames or mass frames changed).
    bool dirty = true;
    // An actor it named was released: inert until setActors.
    bool actorReleased = false;

    // Revolute.
    JointAngularLimitPair limit;
    float driveVelocity = 0.0f;
    float driveForceLimit = FLT_MAX;
    uint32_t revoluteFlags = 0;
    // Six axes.
    D6Motion motions[6];
    JointLinearLimit linearLimit;
    JointAngularLimitPair twistLimit;
    JointLimitCone swingLimit;
    D6JointDrive drives[6];
    Transform drivePose;
    Vec3 driveLinearVelocity;
    Vec3 driveAngularVelocity;
    float projectionLinearTolerance = 1e10f;
    // Half a turn is the largest angle angleShortestPath gives, so with this default no rotation
    // is projected.
    float projectionAngularTolerance = 3.14159265f;
    // Distance.
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float tolerance = 0.025f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    uint32_t distanceFlags = kDistanceMaxEnabled;

    // Null means there is no single scene to act in: an actor was released, both sides are empty,
    // or the two actors are in different scenes. With one actor, its scene decides.
    SceneImpl* Scene() const
    {
        if (actorReleased || (actors[0] == nullptr && actors[1] == nullptr))
            return nullptr;
        SceneImpl* s0 = actors[0] != nullptr ? actors[0]->scene : nullptr;
        SceneImpl* s1 = actors[1] != nullptr ? actors[1]->scene : nullptr;
        if (actors[0] != nullptr && actors[1] != nullptr)
            return s0 == s1 ? s0 : nullptr;
        return actors[0] != nullptr ? s0 : s1;
    }

    // A broken joint stays out until its flag is cleared. Each named actor must be in the world as
    // well, since a constraint should not act on a body that is not simulated.
    bool WantsWorld() const
    {
        if ((flags & kConstraintBroken) != 0 || Scene() == nullptr)
            return false;
        for (const ActorCore* actor : actors)
        {
            if (actor != nullptr && !actor->inWorld)
                return false;
        }
        return true;
    }

    // The world side is the scene's own fixed body (never Bullet's shared one, which outlives the
    // kit's allocator).
    btRigidBody& Body(int side) const { return actors[side] != nullptr ? *actors[side]->body : *Scene()->fixedBody; }
    bool UsesWorld() const { return actors[0] == nullptr || actors[1] == nullptr; }

    // The frame in Bullet's body frame: the actor frame moved into the mass frame; the world side
    // is already in world space.
    btTransform BodyFrame(int side) const
    {
        const ActorCore* actor = actors[side];
        if (actor == nullptr)
            return ToBullet(frames[side]);
        // With the centre of mass at (0, 1, 0) in the actor and the joint at (0, 3, 0), the result
        // is (0, 2, 0). A new mass frame therefore makes the built constraint stale.
        return ToBullet(actor->cmassLocalPose).inverse() * ToBullet(frames[side]);
    }

    // The force and torque of the last step on actor 0 (on the world when it is null), the torque
    // about the joint's frame rather than the body's centre.
    btVector3 Force() const
    {
        // Side B is used, negated, only when actor 0 is missing and actor 1 is there: the two
        // sides of a constraint feel opposite forces.
        return actors[0] != nullptr || actors[1] == nullptr ? feedback.m_appliedForceBodyA : -feedback.m_appliedForceBodyB;
    }

    void ForceAndTorque(btVector3& force, btVector3& torque) const
    {
        // Both actors gone: the joint is in no scene, holds nothing and carries no force.
        if (actors[0] == nullptr && actors[1] == nullptr)
        {
            force.setZero();
            torque.setZero();
            return;
        }
        const int side = actors[0] != nullptr || actors[1] == nullptr ? 0 : 1;
        const float sign = side == 0 ? 1.0f : -1.0f;
        force = Force();
        const btVector3 torqueAboutCentre = sign * (side == 0 ? feedback.m_appliedTorqueBodyA : feedback.m_appliedTorqueBodyB);
        const btRigidBody& body = Body(side);
        const btVector3 anchor = body.getCenterOfMassTransform() * BodyFrame(side).getOrigin();
        // Moves the torque from the body's centre to the anchor by taking off r x F. With the
        // anchor 1 above the centre along y and a force of 10 along x, r x F is -10 about z; a
        // torque of -10 there is only the force's leverage, and the joint itself carries none.
        torque = torqueAboutCentre - (anchor - body.getCenterOfMassPosition()).cross(force);
    }

    void Build();
    void ApplySettings();
    void ApplyStepSettings(float dt);
    void Project();
};

namespace
{
// Bullet's hinge turns about the frames' z axis; the kit's revolute joint about x.
const btTransform kHingeFromKit(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));

// The kit's own constraint: keeps the distance between two anchors within [min, max] past a
// tolerance, hard or through a spring. One row, active only while the range is violated.
class DistanceConstraint final : public btTypedConstraint
{
public:
    // The pivots are relative to the bodies' mass frames. The core is kept by reference and read
    // at each solve, which is why the distance setters only store their values.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, JointCore& core)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB), m_Core(core)
    {
    }

    // Bullet asks for the row count before it calls getInfo2, so the measuring is done here and
    // getInfo2 reuses the anchors, normal and error. While the distance is in range there is no
    // row and the joint has no effect.
    void getInfo1(btConstraintInfo1* info) override
    {
        Measure();
        info->m_numConstraintRows = m_Active ? 1 : 0;
        info->nub = m_Active ? 5 : 6;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        if (!m_Active)
            return;
        // Lever arms from the centres of mass. The row measures how fast A moves away from B along
        // the normal; B's terms carry the opposite sign, so the bodies get equal and opposite
        // impulses.
        const btVector3 relA = m_AnchorA - getRigidBodyA().getCenterOfMassPosition();
        const btVector3 relB = m_AnchorB - getRigidBodyB().getCenterOfMassPosition();
        const btVector3 angularA = relA.cross(m_Normal);
        const btVector3 angularB = relB.cross(m_Normal);
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = m_Normal[i];
            info->m_J1angularAxis[i] = angularA[i];
            if (info->m_J2linearAxis != nullptr)
                info->m_J2linearAxis[i] = -m_Normal[i];
            info->m_J2angularAxis[i] = -angularB[i];
        }
        btScalar erp = info->erp;
        // The spring replaces the row's error correction. With 60 steps per second, stiffness 600
        // and damping 10, h * stiffness is 10 and the denominator 20, which gives erp 0.5 and cfm
        // 0.05. Asking for a stiffness above zero also keeps the denominator from being zero.
        const bool spring = (m_Core.distanceFlags & kDistanceSpringEnabled) != 0 && m_Core.stiffness > 0.0f;
        if (spring)
        {
            const btScalar h = 1.0f / info->fps;
            const btScalar denominator = h * m_Core.stiffness + m_Core.damping;
            erp = h * m_Core.stiffness / denominator;
            info->cfm[0] = 1.0f / denominator;
        }
        // The error is a distance, but the row wants a speed: -0.05 at 60 steps per second and erp
        // 0.2 asks for -0.6, so the anchors close in.
        info->m_constraintError[0] = info->fps * erp * m_Error;
        // Too long: the row may only pull; too short: only push.
        info->m_lowerLimit[0] = m_Error < 0.0f ? -SIMD_INFINITY : 0.0f;
        info->m_upperLimit[0] = m_Error < 0.0f ? 0.0f : SIMD_INFINITY;
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

    // Measures anew so that getDistance answers for the bodies' present poses. The cached values
    // it overwrites are refreshed by getInfo1 before the next solve.
    btScalar Distance()
    {
        Measure();
        return m_Distance;
    }

private:
    void Measure()
    {
        m_AnchorA = getRigidBodyA().getCenterOfMassTransform() * m_PivotA;
        m_AnchorB = getRigidBodyB().getCenterOfMassTransform() * m_PivotB;
        const btVector3 delta = m_AnchorA - m_AnchorB;
        m_Distance = delta.length();
        // Points from B to A. Anchors that coincide have no direction, so a fixed axis stands in
        // and a minimum distance still has a way to push them apart.
        m_Normal = m_Distance > SIMD_EPSILON ? delta / m_Distance : btVector3(0, 1, 0);
        m_Active = false;
        m_Error = 0.0f;
        const float tolerance = m_Core.tolerance;
        // The tolerance decides only when the row switches on; the error runs to the limit itself.
        // With a maximum of 2 and a tolerance of 0.025, a distance of 2.02 is left alone and 2.05
        // gives an error of -0.05. The maximum is tested first, so it wins if both are violated.
        if ((m_Core.distanceFlags & kDistanceMaxEnabled) != 0 && m_Distance > m_Core.maxDistance + tolerance)
        {
            m_Active = true;
            m_Error = m_Core.maxDistance - m_Distance;
        }
        else if ((m_Core.distanceFlags & kDistanceMinEnabled) != 0 && m_Distance < m_Core.minDistance - tolerance)
        {
            m_Active = true;
            m_Error = m_Core.minDistance - m_Distance;
        }
    }

    btVector3 m_PivotA;
    btVector3 m_PivotB;
    JointCore& m_Core;
    btVector3 m_AnchorA{0, 0, 0};
    btVector3 m_AnchorB{0, 0, 0};
    btVector3 m_Normal{0, 1, 0};
    btScalar m_Distance = 0.0f;
    btScalar m_Error = 0.0f;
    bool m_Active = false;
};

// The checks that all limit types share; each setter adds those for its own range.
bool IsValidLimit(const JointLimitParameters& limit)
{
    return std::isfinite(limit.restitution) && std::isfinite(limit.stiffness) && std::isfinite(limit.damping) &&
           limit.stiffness >= 0.0f && limit.damping >= 0.0f;
}

// Closes the gap by shifting, so the other joints keep the order in which they are walked.
// findLinearSearch answers the list's size for a joint that is absent, and then nothing happens.
void Remove(btAlignedObjectArray<JointCore*>& list, JointCore* joint)
{
    const int index = list.findLinearSearch(joint);
    if (index == list.size())
        return;
    for (int i = index; i + 1 < list.size(); ++i)
        list[i] = list[i + 1];
    list.pop_back();
}
} // namespace

// Makes a fresh constraint from the stored settings. The old one is deleted at once, so it must be
// out of the world already, which JointSyncWorld sees to. A joint whose actor was released, or
// that names none, ends up with no constraint.
void JointCore::Build()
{
    delete constraint;
    constraint = nullptr;
    fixedBodyScene = nullptr;
    dirty = false;
    if (actorReleased || (actors[0] == nullptr && actors[1] == nullptr))
        return;
    // A joint to the world is built once it knows its scene's fixed body.
    if (UsesWorld() && Scene() == nullptr)
    {
        dirty = true;
        return;
    }
    if (UsesWorld())
        fixedBodyScene = Scene();
    // Body falls back on Scene()->fixedBody for a missing actor, so the return above for an
    // unknown scene has to come before this.
    btRigidBody& a = Body(0);
    btRigidBody& b = Body(1);
    const btTransform frameA = BodyFrame(0);
    const btTransform frameB = BodyFrame(1);
    switch (kind)
    {
    case JointKind::Revolute:
        // A quarter turn about y carries z onto x, so Bullet's hinge axis falls on the x axis of
        // the kit's frame. The factor stands on the right because it turns within the joint frame.
        constraint = new btHingeConstraint(a, b, frameA * kHingeFromKit, frameB * kHingeFromKit);
        break;
    case JointKind::D6:
        constraint = new btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_XYZ);
        break;
    case JointKind::Fixed:
        constraint = new btFixedConstraint(a, b, frameA, frameB);
        break;
    case JointKind::Distance:
        constraint = new DistanceConstraint(a, b, frameA.getOrigin(), frameB.getOrigin(), *this);
        break;
    }
    constraint->setUserConstraintPtr(this);
    // The kit decides breaking from the whole force and the torque after the step
    // (CollectBrokenJoints); Bullet's own threshold applies to every row alone, the angular rows
    // against the force included, so it never breaks a joint.
    constraint->setBreakingImpulseThreshold(SIMD_INFINITY);
    constraint->enableFeedback(true);
    constraint->setJointFeedback(&feedback);
    // The new constraint has Bullet's defaults, so the stored limits and drives have to be applied
    // again.
    ApplySettings();
}

// Copies the stored limits and drives into the live constraint, so that setters take effect
// without a rebuild. With no constraint it does nothing, as Build calls it again once there is
// one. Fixed and distance joints have nothing to copy here.
void JointCore::ApplySettings()
{
    if (constraint == nullptr)
        return;
    if (kind == JointKind::Revolute)
    {
        btHingeConstraint& hinge = *static_cast<btHingeConstraint*>(constraint);
        if ((revoluteFlags & kRevoluteLimitEnabled) != 0)
        {
            const float softness = limit.stiffness > 0.0f ? 0.5f : 0.9f;
            hinge.setLimit(limit.lower, limit.upper, softness, 0.3f, limit.restitution > 0.0f ? 1.0f - limit.restitution : 1.0f);
        }
        else
        {
            // Bullet's hinge is free when its lower limit lies above its upper one.
            hinge.setLimit(1.0f, -1.0f);
        }
    }
    else if (kind == JointKind::D6)
    {
        btGeneric6DofSpring2Constraint& d6 = *static_cast<btGeneric6DofSpring2Constraint*>(constraint);
        btVector3 linearLower, linearUpper, angularLower, angularUpper;
        for (int axis = 0; axis < 3; ++axis)
        {
            const D6Motion motion = motions[axis];
            // setLinearLimit accepts an infinite value, so it is capped to a finite one here.
            const float extent = std::min(linearLimit.value, 1e6f);
            // Bullet locks an axis whose bounds are equal, limits it when lower lies below upper
            // and frees it when lower lies above. Limited at 0.5 gives -0.5 and 0.5; free gives 1
            // and -1.
            linearLower[axis] = motion == kD6Locked ? 0.0f : (motion == kD6Limited ? -extent : 1.0f);
            linearUpper[axis] = motion == kD6Locked ? 0.0f : (motion == kD6Limited ? extent : -1.0f);
        }
        // Twist has separate bounds, while each swing angle opens evenly to both sides: a yAngle
        // of 0.3 allows -0.3 to 0.3.
        const float angularLimits[3][2] = {{twistLimit.lower, twistLimit.upper},
                                           {-swingLimit.yAngle, swingLimit.yAngle},
                                           {-swingLimit.zAngle, swingLimit.zAngle}};
        for (int axis = 0; axis < 3; ++axis)
        {
            const D6Motion motion = motions[3 + axis];
            angularLower[axis] = motion == kD6Locked ? 0.0f : (motion == kD6Limited ? angularLimits[axis][0] : 1.0f);
            angularUpper[axis] = motion == kD6Locked ? 0.0f : (motion == kD6Limited ? angularLimits[axis][1] : -1.0f);
        }
        d6.setLinearLowerLimit(linearLower);
        d6.setLinearUpperLimit(linearUpper);
        d6.setAngularLowerLimit(angularLower);
        d6.setAngularUpperLimit(angularUpper);
        // Drives: a spring to the drive pose with the drive's stiffness and damping on each driven
        // axis, and a motor at the drive velocity within the force limit.
        btVector3 targetAngles(0, 0, 0);
        // Bullet keeps one resting point per axis, so the target rotation is split into angles
        // about x, y and z, the order the constraint was built with (RO_XYZ).
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBullet(drivePose.q)), targetAngles);
        const btVector3 targetPosition = ToBullet(drivePose.p);
        const btVector3 linearVelocity = ToBullet(driveLinearVelocity);
        const btVector3 angularVelocity = ToBullet(driveAngularVelocity);
        for (int index = 0; index < 6; ++index)
        {
            // Axes 0 to 2 have a drive each. The slerp drive, once it has stiffness or damping,
            // takes over all three angular axes; otherwise axis 3 uses the twist drive, and axes 4
            // and 5 share the swing drive.
            const D6JointDrive* drive = nullptr;
            if (index < 3)
                drive = &drives[kD6DriveX + index];
            else if (index == 3)
                drive = drives[kD6DriveSlerp].stiffness > 0.0f || drives[kD6DriveSlerp].damping > 0.0f ? &drives[kD6DriveSlerp]
                                                                                                  : &drives[kD6DriveTwist];
            else
                drive = drives[kD6DriveSlerp].stiffness > 0.0f || drives[kD6DriveSlerp].damping > 0.0f ? &drives[kD6DriveSlerp]
                                                                                                  : &drives[kD6DriveSwing];
            const bool springOn = drive->stiffness > 0.0f;
            // Set on every pass, to false as well, so that a drive that was switched off does not
            // keep its old spring.
            d6.enableSpring(index, springOn);
            if (springOn)
            {
                d6.setStiffness(index, drive->stiffness);
                d6.setDamping(index, drive->damping);
                d6.setEquilibriumPoint(index, index < 3 ? targetPosition[index] : targetAngles[index - 3]);
            }
            const float velocity = index < 3 ? linearVelocity[index] : angularVelocity[index - 3];
            const bool motorOn = drive->damping > 0.0f && velocity != 0.0f;
            d6.enableMotor(index, motorOn);
            if (motorOn)
            {
                d6.setTargetVelocity(index, velocity);
                d6.setMaxMotorForce(index, std::min(drive->forceLimit, 1e30f));
            }
        }
    }
}

// Only joints listed in a scene get here, and those have a constraint, so it is not tested for
// null.
void JointCore::ApplyStepSettings(float dt)
{
    if (kind == JointKind::Revolute)
    {
        btHingeConstraint& hinge = *static_cast<btHingeConstraint*>(constraint);
        const bool driven = (revoluteFlags & kRevoluteDriveEnabled) != 0;
        // The hinge motor takes an impulse rather than a force, so the limit is multiplied by the
        // step: 120 over 1/60 s gives 2. The cap gives an infinite limit a finite value first.
        hinge.enableAngularMotor(driven, driveVelocity, driven ? std::min(driveForceLimit, 1e30f) * dt : 0.0f);
    }
}

// Moves an actor back to where the joint wants it when the solver left more drift than the
// tolerances allow. Only D6 and fixed joints with the projection flag take part, and only a
// dynamic actor that is not kinematic is moved.
void JointCore::Project()
{
    if ((flags & kConstraintProjection) == 0 || (kind != JointKind::D6 && kind != JointKind::Fixed))
        return;
    // The projected actor follows the other one.
    const int moved = (flags & kConstraintProjectToActor0) != 0 ? 1 : 0;
    ActorCore* actor = actors[moved];
    if (actor == nullptr || !actor->IsDynamic() || actor->IsKinematic())
        return;
    const int reference = 1 - moved;
    // Without an actor the reference is the world, whose frame is already in world space, hence
    // the identity.
    const btTransform referencePose = actors[reference] != nullptr ? ToBullet(actors[reference]->GetGlobalPose()) : btTransform::getIdentity();
    const btTransform target = referencePose * ToBullet(frames[reference]);
    btTransform actorPose = ToBullet(actor->GetGlobalPose());
    bool changed = false;
    // Rotation is corrected only as a whole, so a D6 joint with any angular axis free or limited
    // keeps the angle it has.
    const bool angularLocked = kind == JointKind::Fixed ||
                               (motions[kD6Twist] == kD6Locked && motions[kD6Swing1] == kD6Locked && motions[kD6Swing2] == kD6Locked);
    if (angularLocked)
    {
        const btQuaternion current = (actorPose * ToBullet(frames[moved])).getRotation();
        const btScalar angle = current.angleShortestPath(target.getRotation());
        if (angle > projectionAngularTolerance)
        {
            // Solves "actor rotation times frame rotation equals target" for the actor's rotation.
            actorPose.setRotation(target.getRotation() * ToBullet(frames[moved].q).inverse());
            changed = true;
        }
    }
    // Read after the rotation is corrected, because turning the actor swings its joint frame
    // along.
    const btVector3 framePosition = actorPose * ToBullet(frames[moved].p);
    btVector3 error = framePosition - target.getOrigin();
    // Only the locked linear axes of the reference frame are projected.
    const btMatrix3x3 axes = target.getBasis();
    // In the reference frame each component belongs to one joint axis. With x free, an error of
    // (3, 0.2, 0) becomes (0, 0.2, 0), so only the 0.2 is held against the tolerance and taken
    // away.
    btVector3 local = axes.transpose() * error;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (kind == JointKind::D6 && motions[axis] != kD6Locked)
            local[axis] = 0.0f;
    }
    error = axes * local;
    if (error.length() > projectionLinearTolerance)
    {
        actorPose.setOrigin(actorPose.getOrigin() - error);
        changed = true;
    }
    if (changed)
    {
        actor->SetBodyPose(FromBullet(actorPose));
        // Bullet keeps the pose it interpolates from separately; without this it could still show
        // the one from before the projection.
        actor->body->setInterpolationWorldTransform(actor->body->getWorldTransform());
    }
}

// Brings the constraint and its place in the world into line with the settings: rebuilt if stale,
// then entered or taken out as WantsWorld says. When everything is in place already it changes
// nothing, so it can be called after any change.
void JointSyncWorld(JointCore& joint)
{
    // A joint to the world built while its actor was in another scene holds that scene's fixed
    // body, which goes with that scene: it is built again for the scene it is in now.
    const bool otherFixedBody = joint.UsesWorld() && joint.fixedBodyScene != joint.Scene();
    if (joint.dirty || joint.constraint == nullptr || otherFixedBody)
    {
        // Leaving comes first because Build deletes the constraint, and the world would be left
        // with a pointer to it.
        JointLeaveWorld(joint);
        joint.Build();
    }
    const bool wanted = joint.constraint != nullptr && joint.WantsWorld();
    if (wanted && joint.worldScene == nullptr)
    {
        SceneImpl* scene = joint.Scene();
        // A joint enters the world enabled: a joint between two bodies keeps its constraint while
        // it is broken, and its broken flag has been cleared to get here.
        joint.constraint->setEnabled(true);
        // The flag is inverted here: the argument is true when collisions between the two bodies
        // have not been enabled.
        scene->AddConstraint(*joint.constraint, (joint.flags & kConstraintCollisionEnabled) == 0);
        scene->joints.push_back(&joint);
        joint.worldScene = scene;
    }
    else if (!wanted)
    {
        JointLeaveWorld(joint);
    }
}

// Does nothing for a joint outside the world, so callers need not check. It reads the current
// actors, so they may change only afterwards. A joint to the world has no constraint once this is
// done, while one between two actors keeps its own for the next entry.
void JointLeaveWorld(JointCore& joint)
{
    if (joint.worldScene == nullptr)
        return;
    joint.worldScene->RemoveConstraint(*joint.constraint);
    Remove(joint.worldScene->joints, &joint);
    joint.worldScene = nullptr;
    // Its fixed body belongs to the scene it leaves.
    if (joint.UsesWorld())
    {
        delete joint.constraint;
        joint.constraint = nullptr;
        joint.dirty = true;
    }
}

// Only marks the constraint; the next JointSyncWorld builds it again.
void JointFramesChanged(JointCore& joint)
{
    joint.dirty = true;
}

void ReleaseJoint(JointCore& joint)
{
    joint.facade.release();
}

// Cuts an actor off from its joints. The joints live on but are inert: the actor becomes null in
// them, and Scene answers null until setActors names a new pair. The actor on the other side, if
// there is one, stays named and keeps the joint in its list.
void DetachJoints(ActorCore& actor)
{
    for (int i = 0; i < actor.joints.size(); ++i)
    {
        JointCore& joint = *actor.joints[i];
        JointLeaveWorld(joint);
        // JointLeaveWorld may have deleted a constraint to the world already; deleting null does
        // nothing.
        delete joint.constraint;
        joint.constraint = nullptr;
        joint.dirty = true;
        joint.actorReleased = true;
        for (ActorCore*& named : joint.actors)
        {
            if (named == &actor)
                named = nullptr;
        }
    }
    // Emptied in one go at the end, since removing joints one by one would shift the entries under
    // the loop.
    actor.joints.resize(0);
}

// dt must be the length of the coming step, because the motor impulse worked out here fits that
// length only.
void PrepareJoints(SceneImpl& scene, float dt)
{
    for (int i = 0; i < scene.joints.size(); ++i)
        scene.joints[i]->ApplyStepSettings(dt);
}

// Reads the forces the step left in each joint's feedback, so it has to run before another step
// replaces them. Joints that broke are appended to brokenJoints and leave the world.
void CollectBrokenJoints(SceneImpl& scene)
{
    const int firstBroken = scene.brokenJoints.size();
    // The header has no increment: a broken joint is taken out of scene.joints, which moves the
    // next one into place i. Only a joint that held steps forward.
    for (int i = 0; i < scene.joints.size();)
    {
        JointCore& joint = *scene.joints[i];
        // A disabled constraint counts as broken whatever its load.
        bool broken = !joint.constraint->isEnabled();
        if (!broken)
        {
            // FLT_MAX means unbreakable. Squares are compared to avoid a root: a limit of 10
            // breaks once the squared length passes 100. The torque takes more work and is
            // computed only if the force has not broken the joint.
            broken = joint.breakForce < FLT_MAX && joint.Force().length2() > joint.breakForce * joint.breakForce;
            if (!broken && joint.breakTorque < FLT_MAX)
            {
                btVector3 force, torque;
                joint.ForceAndTorque(force, torque);
                broken = torque.length() > joint.breakTorque;
            }
        }
        if (!broken)
        {
            joint.Project();
            ++i;
            continue;
        }
        // With the flag set, WantsWorld keeps the joint out at every later sync until
        // setConstraintFlag clears it.
        joint.flags |= kConstraintBroken;
        JointLeaveWorld(joint);
        ConstraintInfo info;
        info.joint = &joint.facade;
        info.externalReference = &joint.facade;
        info.type = uint32_t(joint.kind);
        scene.brokenJoints.push_back(info);
    }
    // Reported in the order the joints were made.
    for (int i = firstBroken + 1; i < scene.brokenJoints.size(); ++i)
    {
        // An insertion sort that starts at firstBroken, so entries from earlier calls stay in
        // front: after an older entry 9, new joints 5 and 2 leave the list as 9, 2, 5. It reads
        // the joints themselves, so they must still exist.
        for (int j = i; j > firstBroken && JointCore::Of(*scene.brokenJoints[j - 1].joint).creationIndex >
                                                JointCore::Of(*scene.brokenJoints[j].joint).creationIndex;
             --j)
            scene.brokenJoints.swap(j - 1, j);
    }
}

} // namespace detail

using namespace detail;

namespace
{
// The base is constructed before core, so its constructor may keep core's address but not read
// from it. core refers back to this object as its facade. The other Impl classes are laid out the
// same way.
class RevoluteJointImpl final : public RevoluteJoint
{
public:
    explicit RevoluteJointImpl(PhysicsImpl& physics) : RevoluteJoint(core), core(*this, JointKind::Revolute, physics) {}
    JointCore core;
};
class D6JointImpl final : public D6Joint
{
public:
    explicit D6JointImpl(PhysicsImpl& physics) : D6Joint(core), core(*this, JointKind::D6, physics) {}
    JointCore core;
};
class FixedJointImpl final : public FixedJoint
{
public:
    explicit FixedJointImpl(PhysicsImpl& physics) : FixedJoint(core), core(*this, JointKind::Fixed, physics) {}
    JointCore core;
};
class DistanceJointImpl final : public DistanceJoint
{
public:
    explicit DistanceJointImpl(PhysicsImpl& physics) : DistanceJoint(core), core(*this, JointKind::Distance, physics)
    {
        // The tolerance follows the unit of length: with a length scale of 100 it is 2.5.
        core.tolerance = 0.025f * physics.scale.length;
    }
    JointCore core;
};

// One null is allowed and stands for the world. Two nulls, or one actor twice, leave nothing to
// hold together. The argument what names the caller in the message.
bool ValidActors(RigidActor* actor0, RigidActor* actor1, const char* what)
{
    if (actor0 == nullptr && actor1 == nullptr)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "%s: actors must be different and at least one must be non-null", what);
        return false;
    }
    if (actor0 != nullptr && actor0 == actor1)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "%s: actors must be different", what);
        return false;
    }
    return true;
}

// Gives the joint a new pair of actors, on creation too, when the old pair is empty. It leaves the
// world first, since JointLeaveWorld depends on the old pair, and then updates the actors' lists,
// through which DetachJoints finds it. The broken flag is kept, so a broken joint stays out.
void SetActors(JointCore& joint, RigidActor* actor0, RigidActor* actor1)
{
    JointLeaveWorld(joint);
    for (ActorCore* actor : joint.actors)
    {
        if (actor != nullptr)
            Remove(actor->joints, &joint);
    }
    joint.actors[0] = actor0 != nullptr ? &ActorCore::Of(*actor0) : nullptr;
    joint.actors[1] = actor1 != nullptr ? &ActorCore::Of(*actor1) : nullptr;
    for (ActorCore* actor : joint.actors)
    {
        if (actor != nullptr)
            actor->joints.push_back(&joint);
    }
    // A joint left inert by DetachJoints comes back to life here.
    joint.actorReleased = false;
    joint.dirty = true;
    JointSyncWorld(joint);
}

// Checks everything before it allocates, so a refused joint leaves nothing behind. The frames are
// stored before SetActors, which may build the constraint from them at once.
template <class Impl>
Impl* CreateJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1, const Transform& frame1,
                  const char* what)
{
    if (!ValidActors(actor0, actor1, what) || !IsValidPose(frame0) || !IsValidPose(frame1))
    {
        // Two nulls have been reported by ValidActors already.
        if (actor0 != nullptr || actor1 != nullptr)
            PHYSICS_KIT_REPORT(kInvalidParameter, "%s: invalid parameters", what);
        return nullptr;
    }
    Impl* joint = New<Impl>(static_cast<PhysicsImpl&>(physics));
    joint->core.frames[0] = frame0;
    joint->core.frames[1] = frame1;
    SetActors(joint->core, actor0, actor1);
    return joint;
}

void Changed(JointCore& joint)
{
    joint.ApplySettings();
}
} // namespace

RevoluteJoint* CreateRevoluteJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1)
{
    return CreateJoint<RevoluteJointImpl>(physics, actor0, frame0, actor1, frame1, "CreateRevoluteJoint");
}

D6Joint* CreateD6Joint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1, const Transform& frame1)
{
    return CreateJoint<D6JointImpl>(physics, actor0, frame0, actor1, frame1, "CreateD6Joint");
}

FixedJoint* CreateFixedJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                             const Transform& frame1)
{
    return CreateJoint<FixedJointImpl>(physics, actor0, frame0, actor1, frame1, "CreateFixedJoint");
}

DistanceJoint* CreateDistanceJoint(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1)
{
    return CreateJoint<DistanceJointImpl>(physics, actor0, frame0, actor1, frame1, "CreateDistanceJoint");
}

// Joint ---------------------------------------------------------------------------------------------

void Joint::setActors(RigidActor* actor0, RigidActor* actor1)
{
    if (!ValidActors(actor0, actor1, "Joint::setActors"))
        return;
    SetActors(*m_Core, actor0, actor1);
}

// Null stands for the world side and also for an actor that has been released.
void Joint::getActors(RigidActor*& actor0, RigidActor*& actor1) const
{
    actor0 = m_Core->actors[0] != nullptr ? &m_Core->actors[0]->facade : nullptr;
    actor1 = m_Core->actors[1] != nullptr ? &m_Core->actors[1]->facade : nullptr;
}

void Joint::setLocalPose(JointActorIndex actor, const Transform& pose)
{
    if (!IsValidPose(pose) || (actor != kJointActor0 && actor != kJointActor1))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Joint::setLocalPose: pose is not valid.");
        return;
    }
    m_Core->frames[actor] = pose;
    // Bullet takes the frames when the constraint is constructed, so a new frame needs a rebuild.
    m_Core->dirty = true;
    JointSyncWorld(*m_Core);
}

Transform Joint::getLocalPose(JointActorIndex actor) const
{
    return m_Core->frames[actor == kJointActor1 ? 1 : 0];
}

void Joint::setBreakForce(float force, float torque)
{
    // Negated comparisons refuse NaN along with negative values. FLT_MAX or infinity switches a
    // limit off.
    if (!(force >= 0.0f) || !(torque >= 0.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Joint::setBreakForce: invalid float");
        return;
    }
    m_Core->breakForce = force;
    m_Core->breakTorque = torque;
}

void Joint::getBreakForce(float& force, float& torque) const
{
    force = m_Core->breakForce;
    torque = m_Core->breakTorque;
}

void Joint::setConstraintFlag(ConstraintFlag flag, bool value)
{
    JointCore& core = *m_Core;
    const uint32_t before = core.flags;
    core.flags = value ? (before | flag) : (before & ~uint32_t(flag));
    // Bullet takes the collision switch when the constraint enters the world.
    if (((before ^ core.flags) & kConstraintCollisionEnabled) != 0 && core.worldScene != nullptr)
    {
        JointLeaveWorld(core);
        JointSyncWorld(core);
    }
    // Clearing the broken flag puts the joint back into the world if its actors allow it; setting
    // it takes the joint out. The projection flags need no sync, as Project reads them when it
    // runs.
    if (((before ^ core.flags) & kConstraintBroken) != 0)
        JointSyncWorld(core);
}

uint32_t Joint::getConstraintFlags() const
{
    return m_Core->flags;
}

void Joint::setMinResponseThreshold(float threshold)
{
    if (!(threshold >= 0.0f) || !std::isfinite(threshold))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Joint::setMinResponseThreshold: invalid float");
        return;
    }
    m_Core->minResponseThreshold = threshold;
}

float Joint::getMinResponseThreshold() const
{
    return m_Core->minResponseThreshold;
}

void Joint::getForce(Vec3& linear, Vec3& angular) const
{
    btVector3 force, torque;
    m_Core->ForceAndTorque(force, torque);
    linear = FromBullet(force);
    angular = FromBullet(torque);
}

// Undoes things in order of dependence: out of the world, off the actors' lists, then the
// constraint, which points into the core's feedback, and last the joint. The core is part of the
// joint, so it must not be used after the switch.
void Joint::release()
{
    JointCore& core = *m_Core;
    JointLeaveWorld(core);
    for (ActorCore* actor : core.actors)
    {
        if (actor != nullptr)
            Remove(actor->joints, &core);
    }
    delete core.constraint;
    core.constraint = nullptr;
    // Each kind was created as its own Impl class and has to be destroyed as that class.
    switch (core.kind)
    {
    case JointKind::Revolute:
        Delete(static_cast<RevoluteJointImpl*>(this));
        break;
    case JointKind::D6:
        Delete(static_cast<D6JointImpl*>(this));
        break;
    case JointKind::Fixed:
        Delete(static_cast<FixedJointImpl*>(this));
        break;
    case JointKind::Distance:
        Delete(static_cast<DistanceJointImpl*>(this));
        break;
    }
}

// Revolute ------------------------------------------------------------------------------------------

void RevoluteJoint::setLimit(const JointAngularLimitPair& limit)
{
    // Besides NaN this refuses a lower bound above the upper one, which Bullet would take for a
    // free hinge. Equal bounds pass.
    if (!IsValidLimit(limit) || !(limit.lower <= limit.upper) || !std::isfinite(limit.lower) || !std::isfinite(limit.upper))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RevoluteJoint::setLimit: limit invalid");
        return;
    }
    m_Core->limit = limit;
    Changed(*m_Core);
}

JointAngularLimitPair RevoluteJoint::getLimit() const
{
    return m_Core->limit;
}

void RevoluteJoint::setDriveVelocity(float velocity)
{
    if (!std::isfinite(velocity))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RevoluteJoint::setDriveVelocity: invalid float");
        return;
    }
    // Only stored: ApplyStepSettings hands the velocity and the force limit to the hinge before
    // each step.
    m_Core->driveVelocity = velocity;
}

float RevoluteJoint::getDriveVelocity() const
{
    return m_Core->driveVelocity;
}

void RevoluteJoint::setDriveForceLimit(float limit)
{
    if (!(limit >= 0.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "RevoluteJoint::setDriveForceLimit: invalid float");
        return;
    }
    m_Core->driveForceLimit = limit;
}

float RevoluteJoint::getDriveForceLimit() const
{
    return m_Core->driveForceLimit;
}

void RevoluteJoint::setRevoluteJointFlag(RevoluteJointFlag flag, bool value)
{
    uint32_t& flags = m_Core->revoluteFlags;
    flags = value ? (flags | flag) : (flags & ~uint32_t(flag));
    // Needed for the limit flag, which ApplySettings reads; the drive flag is picked up at the
    // next step.
    Changed(*m_Core);
}

uint32_t RevoluteJoint::getRevoluteJointFlags() const
{
    return m_Core->revoluteFlags;
}

float RevoluteJoint::getAngle() const
{
    // There is no constraint after an actor was released, or while a joint to the world has no
    // scene; the angle then reads 0.
    if (m_Core->constraint == nullptr)
        return 0.0f;
    return static_cast<btHingeConstraint*>(m_Core->constraint)->getHingeAngle();
}

// Six axes ------------------------------------------------------------------------------------------

void D6Joint::setMotion(D6Axis axis, D6Motion motion)
{
    // The axis is used as an index into the six motions, so the range check guards the array too.
    if (axis < kD6X || axis > kD6Swing2 || motion < kD6Locked || motion > kD6Free)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setMotion: invalid axis or motion");
        return;
    }
    m_Core->motions[axis] = motion;
    Changed(*m_Core);
}

D6Motion D6Joint::getMotion(D6Axis axis) const
{
    return m_Core->motions[axis];
}

void D6Joint::setLinearLimit(const JointLinearLimit& limit)
{
    if (!IsValidLimit(limit) || !(limit.value >= 0.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setLinearLimit: invalid parameter");
        return;
    }
    m_Core->linearLimit = limit;
    Changed(*m_Core);
}

JointLinearLimit D6Joint::getLinearLimit() const
{
    return m_Core->linearLimit;
}

void D6Joint::setTwistLimit(const JointAngularLimitPair& limit)
{
    if (!IsValidLimit(limit) || !(limit.lower <= limit.upper) || !std::isfinite(limit.lower) || !std::isfinite(limit.upper))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setTwistLimit: invalid parameter");
        return;
    }
    m_Core->twistLimit = limit;
    Changed(*m_Core);
}

JointAngularLimitPair D6Joint::getTwistLimit() const
{
    return m_Core->twistLimit;
}

void D6Joint::setSwingLimit(const JointLimitCone& limit)
{
    // Both angles must be above zero; an axis that should not swing at all is locked through
    // setMotion.
    if (!IsValidLimit(limit) || !(limit.yAngle > 0.0f) || !(limit.zAngle > 0.0f) || !std::isfinite(limit.yAngle) ||
        !std::isfinite(limit.zAngle))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setSwingLimit: invalid parameter");
        return;
    }
    m_Core->swingLimit = limit;
    Changed(*m_Core);
}

JointLimitCone D6Joint::getSwingLimit() const
{
    return m_Core->swingLimit;
}

void D6Joint::setDrive(D6Drive index, const D6JointDrive& drive)
{
    // Stiffness and damping must be finite, but the force limit may be infinite, because
    // ApplySettings caps it.
    if (index < kD6DriveX || index > kD6DriveSlerp || !(drive.stiffness >= 0.0f) || !(drive.damping >= 0.0f) ||
        !(drive.forceLimit >= 0.0f) || !std::isfinite(drive.stiffness) || !std::isfinite(drive.damping))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setDrive: drive is invalid");
        return;
    }
    m_Core->drives[index] = drive;
    Changed(*m_Core);
}

D6JointDrive D6Joint::getDrive(D6Drive index) const
{
    return m_Core->drives[index];
}

void D6Joint::setDrivePosition(const Transform& pose)
{
    if (!IsValidPose(pose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setDrivePosition: pose invalid");
        return;
    }
    m_Core->drivePose = pose;
    Changed(*m_Core);
}

Transform D6Joint::getDrivePosition() const
{
    return m_Core->drivePose;
}

void D6Joint::setDriveVelocity(const Vec3& linear, const Vec3& angular)
{
    if (!IsFinite(linear) || !IsFinite(angular))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "D6Joint::setDriveVelocity: velocity invalid");
        return;
    }
    m_Core->driveLinearVelocity = linear;
    m_Core->driveAngularVelocity = angular;
    Changed(*m_Core);
}

void D6Joint::getDriveVelocity(Vec3& linear, Vec3& angular) const
{
    linear = m_Core->driveLinearVelocity;
    angular = m_Core->driveAngularVelocity;
}

namespace
{
// Shared by the plain non-negative settings of several joint types. A negative value or NaN is
// reported and the old one stays. Nothing is passed to Bullet here: Project and DistanceConstraint
// read the core when they run.
bool SetTolerance(float& target, float value, const char* what)
{
    if (!(value >= 0.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "%s: invalid float", what);
        return false;
    }
    target = value;
    return true;
}
} // namespace

void D6Joint::setProjectionLinearTolerance(float tolerance)
{
    SetTolerance(m_Core->projectionLinearTolerance, tolerance, "D6Joint::setProjectionLinearTolerance");
}

float D6Joint::getProjectionLinearTolerance() const
{
    return m_Core->projectionLinearTolerance;
}

void D6Joint::setProjectionAngularTolerance(float tolerance)
{
    SetTolerance(m_Core->projectionAngularTolerance, tolerance, "D6Joint::setProjectionAngularTolerance");
}

float D6Joint::getProjectionAngularTolerance() const
{
    return m_Core->projectionAngularTolerance;
}

// Shares its field with the six-axis joint. Project treats every linear axis of a fixed joint as
// locked, so the tolerance is held against the whole offset.
void FixedJoint::setProjectionLinearTolerance(float tolerance)
{
    SetTolerance(m_Core->projectionLinearTolerance, tolerance, "FixedJoint::setProjectionLinearTolerance");
}

float FixedJoint::getProjectionLinearTolerance() const
{
    return m_Core->projectionLinearTolerance;
}

void FixedJoint::setProjectionAngularTolerance(float tolerance)
{
    SetTolerance(m_Core->projectionAngularTolerance, tolerance, "FixedJoint::setProjectionAngularTolerance");
}

float FixedJoint::getProjectionAngularTolerance() const
{
    return m_Core->projectionAngularTolerance;
}

// Distance ------------------------------------------------------------------------------------------

float DistanceJoint::getDistance() const
{
    // Without a constraint the answer is 0, which therefore does not prove that the anchors meet.
    // Otherwise the distance comes from the bodies' present poses, not from the last solve.
    if (m_Core->constraint == nullptr)
        return 0.0f;
    return static_cast<DistanceConstraint*>(m_Core->constraint)->Distance();
}

void DistanceJoint::setMinDistance(float distance)
{
    SetTolerance(m_Core->minDistance, distance, "DistanceJoint::setMinDistance");
}

float DistanceJoint::getMinDistance() const
{
    return m_Core->minDistance;
}

void DistanceJoint::setMaxDistance(float distance)
{
    SetTolerance(m_Core->maxDistance, distance, "DistanceJoint::setMaxDistance");
}

float DistanceJoint::getMaxDistance() const
{
    return m_Core->maxDistance;
}

void DistanceJoint::setTolerance(float tolerance)
{
    SetTolerance(m_Core->tolerance, tolerance, "DistanceJoint::setTolerance");
}

float DistanceJoint::getTolerance() const
{
    return m_Core->tolerance;
}

void DistanceJoint::setStiffness(float stiffness)
{
    // Takes effect only while the spring flag is set and the value is above zero; otherwise the
    // range is held hard.
    SetTolerance(m_Core->stiffness, stiffness, "DistanceJoint::setStiffness");
}

float DistanceJoint::getStiffness() const
{
    return m_Core->stiffness;
}

void DistanceJoint::setDamping(float damping)
{
    // Counts only together with a stiffness above zero, since damping alone does not make the row
    // a spring.
    SetTolerance(m_Core->damping, damping, "DistanceJoint::setDamping");
}

float DistanceJoint::getDamping() const
{
    return m_Core->damping;
}

void DistanceJoint::setDistanceJointFlags(uint32_t flags)
{
    // Replaces the whole set, so the maximum flag that is on by default goes unless it is passed
    // again.
    m_Core->distanceFlags = flags;
}

void DistanceJoint::setDistanceJointFlag(DistanceJointFlag flag, bool value)
{
    uint32_t& flags = m_Core->distanceFlags;
    flags = value ? (flags | flag) : (flags & ~uint32_t(flag));
}

uint32_t DistanceJoint::getDistanceJointFlags() const
{
    return m_Core->distanceFlags;
}

} // namespace PhysicsKit
