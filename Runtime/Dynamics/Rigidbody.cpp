/*
 * Keeps a PhysicsKit dynamic actor in step with a body's stored settings, its transform and its
 * colliders. Loading fills the fields, then InitializeAfterLoad calls CreateActor, applies the
 * settings and takes the pose from the transform. Moving in or out of the scene replaces the
 * actor: its state is read, ReleaseActor drops it with its shapes, and the setters fill the new
 * one. Settings such as mass and drag are stored and passed on when an actor exists, so they can
 * change before there is one. Changes to mass, constraints or the kinematic flag meet in
 * UpdateMassDistribution, which ends in ApplyConstraints where axes are frozen.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Platform/PhysicsKit/Vehicle.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr uint32_t kSettingMetaFlag = 2048;
constexpr uint32_t kConstraintsMetaFlag = 0x400001;
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;
// Each axis of a hand-set tensor must be above this. ApplyConstraints writes its zeros for frozen
// axes straight to the actor and so does not pass this check.
constexpr float kMinInertia = 1.1920929e-7f;
// The deactivation kind of a game object about to be destroyed.
constexpr uint32_t kDeactivateForDestruction = 2;
// Set-up mode bits: 0 keeps the applied settings, 3 comes with the game object's activation.
constexpr int kAwakeKeepSettings = 1 << 0;
constexpr int kAwakeActivation = 1 << 3;
// Transform change bit 4: the kinematic body's pose is already where the transform is.
constexpr uint32_t kSkipKinematicPose = 0x10;
// The message-interest bit of "OnTriggerStay".
constexpr uint32_t kTriggerStayMessage = 0x200;
const char* const kNotUnitRotation = "Rotation quaternions must be unit length.";

// False for infinities as well as NaN, in any of the four components.
bool IsFinite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Modes 1, 2 and 5 have kit counterparts of their own; 0 and any unknown number act as a plain
// force.
PhysicsKit::ForceMode ToKitMode(int32_t mode)
{
    switch (mode)
    {
    case 1:
        return PhysicsKit::kImpulse;
    case 2:
        return PhysicsKit::kVelocityChange;
    case 5:
        return PhysicsKit::kAcceleration;
    default:
        return PhysicsKit::kForce;
    }
}

// Mass-independent modes reach the kit as their mass-scaled counterparts.
PhysicsKit::ForceMode ScaleForMode(int32_t mode, float mass, Vector3f& force)
{
    // The vector is changed in place, so callers pass a copy and must use the returned mode with
    // it.
    const PhysicsKit::ForceMode kitMode = ToKitMode(mode);
    if (kitMode == PhysicsKit::kVelocityChange)
    {
        // With mass 2, a velocity change of (0, 3, 0) becomes an impulse of (0, 6, 0); divided by
        // the mass it gives 3 again.
        force = force * mass;
        return PhysicsKit::kImpulse;
    }
    if (kitMode == PhysicsKit::kAcceleration)
    {
        force = force * mass;
        return PhysicsKit::kForce;
    }
    return kitMode;
}

// The components whose axes are frozen (bits for x, y, z) become 0.
Vector3f WithoutFrozen(Vector3f v, int32_t constraints, const int32_t (&bits)[3])
{
    // The vector came by value, so the caller's own stays whole. With y frozen, (1, 2, 3) becomes
    // (1, 0, 3).
    for (int i = 0; i < 3; ++i)
    {
        if ((constraints & bits[i]) != 0)
            v[i] = 0.0f;
    }
    return v;
}

constexpr int32_t kPositionBits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
constexpr int32_t kRotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};

// An exact test with no tolerance: the smallest non-zero force still counts, and so does a NaN.
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Returns a copy of the list, so callers may change the actor's shapes while they walk it.
std::vector<PhysicsKit::Shape*> ShapesOf(const PhysicsKit::RigidActor& actor)
{
    std::vector<PhysicsKit::Shape*> shapes(actor.getNbShapes());
    if (!shapes.empty())
        actor.getShapes(shapes.data(), uint32_t(shapes.size()));
    return shapes;
}
// The colliders whose shapes the actor carries, collected first: re-creating one changes the shapes.
std::vector<Collider*> CollidersOf(const PhysicsKit::RigidActor& actor)
{
    std::vector<Collider*> colliders;
    for (PhysicsKit::Shape* shape : ShapesOf(actor))
    {
        // A shape without user data has no collider to rebuild and is left out.
        if (shape->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(shape->userData));
    }
    return colliders;
}
} // namespace

Rigidbody::Rigidbody(MemoryLabel label) : Component(label)
{
    // The manager is handed the node alone; this pointer leads from it back to the body.
    m_DepthNode.body = this;
}

Rigidbody::~Rigidbody()
{
    // Null if ReleaseActor has already freed the record, and deleting null does nothing.
    delete m_Interpolation;
}

void Rigidbody::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    // The integer parameter is the transform's change mask, which TransformChanged reads.
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Rigidbody::OnTransformChanged, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &Rigidbody::OnAnimatorMoveBuiltin,
                                kMessageParamAnimatorMove);
}

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 1 stored one flag for frozen rotation; version 2 stores a bit for each axis. The
    // converting read below handles both.
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kSettingMetaFlag);
    transfer.Transfer(m_Drag, "m_Drag", kSettingMetaFlag);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kSettingMetaFlag);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kSettingMetaFlag);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Pads the stream after the small fields, so the order of the transfers around this call
    // matters.
    transfer.Align();
    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (transfer.IsVersionAtMost(1))
        {
            // An old true becomes the bits of all three rotation axes, an old false becomes no
            // constraints. If the field was not in the data, the constraints stay as they were.
            bool freezeRotation = false;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            if (transfer.DidReadLastField())
                m_Constraints = freezeRotation ? kFreezeRotation : 0;
        }
        else
            transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlag);
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlag);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // With a live actor the applied values are left behind on purpose: SetCollisionDetectionMode
    // and SetDetectCollisions then see a difference and rebuild the shapes.
    if constexpr (TransferFunction::IsReading())
    {
        // The shapes are built with the applied values: a fresh body applies what it read.
        if (m_Actor == nullptr)
        {
            m_AppliedCollisionDetection = m_CollisionDetection;
            m_AppliedDetectCollisions = m_DetectCollisions;
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody)

Transform* Rigidbody::GetBodyTransform() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr;
}

// Asks the actor, not m_IsKinematic, which can already hold a value that has not reached the
// actor. False without an actor.
bool Rigidbody::IsActorKinematic() const
{
    return m_Actor != nullptr && (m_Actor->getRigidBodyFlags() & PhysicsKit::kBodyKinematic) != 0;
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN is replaced too. The upper limit is applied in
    // SetMass.
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
}

void Rigidbody::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Without an actor there is nothing to tell, so the fields are written directly, the applied
    // values with them.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = 0;
        m_AppliedCollisionDetection = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_DetectCollisions = true;
        m_AppliedDetectCollisions = true;
        m_Interpolate = 0;
        return;
    }
    // With an actor the setters must do the work: they compare with the old values, pass the new
    // ones on and rebuild shapes. Writing the fields first would make SetConstraints return early.
    SetMass(1.0f);
    SetAngularDrag(0.05f);
    SetDrag(0.0f);
    SetConstraints(0);
    SetIsKinematic(false);
    WakeUp();
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
    m_Interpolate = 0;
}

// Makes sure there is an actor, in the scene or outside it as asked. A change between the two
// replaces the actor and carries its motion, pose and hand-set mass properties over.
void Rigidbody::CreateActor(bool inScene)
{
    // Makes repeated calls free, which InitializeAfterLoad relies on when it runs again for a body
    // that has its actor.
    if (m_Actor != nullptr && m_InScene == inScene)
        return;
    PhysicsKit::Physics* physics = GetPhysics();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (physics == nullptr || manager == nullptr)
        return;
    // Made before the old actor is touched, so a failure here leaves the body as it was.
    PhysicsKit::RigidDynamic* actor = physics->createRigidDynamic({});
    if (actor == nullptr)
        return;
    actor->setSolverIterationCounts(uint32_t(manager->GetSolverIterationCount()), 1);
    actor->setSleepThreshold(manager->GetSleepThreshold());
    // Leads from the actor back to this body.
    actor->userData = this;

    if (m_Actor != nullptr)
    {
        // Everything to be kept is read now, because ReleaseActor frees the old actor.
        const PhysicsKit::Transform massFrame = m_Actor->getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        const Vector3f velocity = FromKit(m_Actor->getLinearVelocity());
        const Vector3f angularVelocity = FromKit(m_Actor->getAngularVelocity());
        const uint32_t iterations = m_Actor->getSolverPositionIterations();
        const float sleepThreshold = m_Actor->getSleepThreshold();
        const PhysicsKit::Transform pose = m_Actor->getGlobalPose();
        // The colliders are to live on, so they are told to build their shapes again. This call
        // also clears m_Actor, which is why the new one is assigned after it.
        ReleaseActor(true);
        m_Actor = actor;
        m_InScene = inScene;
        m_Actor->setGlobalPose(pose, false);
        // Only hand-set values are copied. Automatic ones depend on the shapes and are left to
        // UpdateMassDistribution.
        if (!m_InertiaAutomatic)
        {
            SetInertiaTensorRotation(FromKit(massFrame.q));
            SetInertiaTensor(FromKit(inertia));
        }
        if (!m_CenterOfMassAutomatic)
            SetCenterOfMass(FromKit(massFrame.p));
        // The setter drops components on frozen axes, so the new actor does not start with motion
        // the constraints forbid.
        SetVelocity(velocity);
        SetAngularVelocity(angularVelocity);
        // Puts back the old actor's own values over the manager's defaults set above.
        m_Actor->setSolverIterationCounts(iterations, 1);
        m_Actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        // The stored value again would change nothing: apply it to the new actor.
        const int32_t constraints = m_Constraints;
        m_Constraints = 0;
        SetConstraints(constraints);
    }
    else
    {
        // A first actor has no earlier state and no shapes yet, so the values go to it directly
        // and the inertia starts at 1 on each axis.
        m_Actor = actor;
        m_InScene = inScene;
        m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
        m_Actor->setRigidBodyFlag(PhysicsKit::kBodyKinematic, m_IsKinematic);
    }
    // The actor joins the scene after it has been set up. The message interests follow, since a
    // new actor has not been told of them.
    if (inScene)
    {
        if (PhysicsKit::Scene* scene = GetDynamicsScene())
            scene->addActor(*m_Actor);
        if (GetGameObjectPtr() != nullptr)
            OnGameObjectChanged(GetGameObject().GetSupportedMessages());
    }
    // Comes last because the record depends on both m_Actor and m_InScene.
    UpdateInterpolationRecord();
}

// Takes the body apart in a fixed order: shapes, wheels, scene, actor, then the interpolation
// record. With moveColliders the colliders build themselves again once the actor is gone.
void Rigidbody::ReleaseActor(bool moveColliders)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveRigidbody(m_DepthNode);
    if (m_Actor == nullptr)
        return;
    // Collected before any shape is destroyed, as afterwards the actor can no longer name its
    // colliders.
    const std::vector<Collider*> colliders = CollidersOf(*m_Actor);
    for (Collider* collider : colliders)
        collider->DestroyShape();
    // The wheels are listed in full first, because destroying the last one frees the vehicle and
    // reading its slots after that would touch freed memory. Slots without user data are skipped.
    std::vector<Collider*> wheels;
    if (m_Vehicle != nullptr)
    {
        for (uint32_t slot = 0; slot < m_Vehicle->getNbWheels(); ++slot)
        {
            if (void* wheel = m_Vehicle->getWheelUserData(slot))
                wheels.push_back(static_cast<Collider*>(wheel));
        }
        // The last wheel to go releases the vehicle.
        for (Collider* wheel : wheels)
            wheel->DestroyShape();
    }
    if (m_InScene)
    {
        if (PhysicsKit::Scene* scene = m_Actor->getScene())
            scene->removeActor(*m_Actor, true);
    }
    m_Actor->release();
    // Cleared before the colliders are rebuilt, so that a call back into this body finds no actor
    // instead of a released one.
    m_Actor = nullptr;
    // CleanupBeforeDestroy passes false, as a body on its way out has no use for rebuilt shapes.
    if (moveColliders)
    {
        for (Collider* collider : colliders)
            collider->CreateIfActiveIgnoring(this);
        for (Collider* wheel : wheels)
            wheel->CreateIfActiveIgnoring(this);
    }
    if (m_Interpolation != nullptr)
    {
        // The manager must let go of the record before it is deleted, or it would keep a dangling
        // pointer.
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->RemoveInterpolation(*m_Interpolation);
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
    // No shapes built with older values are left, so stored and applied values count as equal
    // again.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
}

// Makes the record match the state: it exists while interpolation is on and the body has an actor
// in the scene, and is freed otherwise. Safe to repeat, so callers need not check what changed.
void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate == 0 || !m_InScene || m_Actor == nullptr || manager == nullptr)
    {
        if (m_Interpolation != nullptr)
        {
            if (manager != nullptr)
                manager->RemoveInterpolation(*m_Interpolation);
            delete m_Interpolation;
            m_Interpolation = nullptr;
        }
        return;
    }
    // An existing record is kept with the poses it holds; starting it afresh would break the
    // running interpolation.
    if (m_Interpolation != nullptr)
        return;
    m_Interpolation = new InterpolationRecord();
    m_Interpolation->position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Interpolation->rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_Interpolation->body = this;
    // The zero position and identity rotation above are no real pose to blend from, so the record
    // starts out marked the way Teleport marks it after a jump.
    m_Interpolation->skip = true;
    manager->AddInterpolation(*m_Interpolation);
}

void Rigidbody::SetInterpolation(int32_t interpolation)
{
    // Held in one byte, so 256 would wrap to 0 and switch interpolation off.
    m_Interpolate = uint8_t(interpolation);
    UpdateInterpolationRecord();
}

void Rigidbody::RegisterDepth()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    // Taken out first because the depth may have changed since it was entered. A body outside the
    // scene is not entered again.
    manager->RemoveRigidbody(m_DepthNode);
    if (m_InScene && GetGameObjectPtr() != nullptr)
        manager->SetRigidbodyDepth(m_DepthNode, GetGameObject().GetTransform().GetDepth());
}

// Needs an actor and does not check for one; SetIsKinematic has done so before calling.
bool Rigidbody::HasConcaveMeshShape() const
{
    PhysicsKit::Shape* shapes[16];
    const uint32_t count = m_Actor->getNbShapes();
    // Reads in blocks of 16 to avoid an allocation: 20 shapes take two rounds, the first with 16
    // and the second, from index 16, with 4.
    for (uint32_t start = 0; start < count; start += 16)
    {
        const uint32_t got = m_Actor->getShapes(shapes, 16, start);
        for (uint32_t i = 0; i < got; ++i)
        {
            const Collider* owner = static_cast<const Collider*>(shapes[i]->userData);
            if (owner != nullptr && IsDerivedFrom(*owner, MeshCollider::kClassID) &&
                !static_cast<const MeshCollider*>(owner)->GetConvex())
                return true;
        }
    }
    return false;
}

// Searches the components of this object and of everything below it, so it also finds colliders
// that have no shape at the moment. It stops at the first hit.
bool Rigidbody::HasConcaveMeshCollider(const Transform& transform)
{
    const GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component& component = gameObject.GetComponentAtIndex(i);
        if (IsDerivedFrom(component, MeshCollider::kClassID) && !static_cast<const MeshCollider&>(component).GetConvex())
            return true;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (HasConcaveMeshCollider(transform.GetChild(i)))
            return true;
    }
    return false;
}

// Needs a game object. The callers see to it by checking that the body is in the scene or the
// object active.
void Rigidbody::SendForceRecreate()
{
    MessagePayload none;
    GetGameObject().GetTransform().SendMessageToHierarchy(kForceRecreateCollider, none);
}

void Rigidbody::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Decides whether the actor goes into the scene. A body without a game object counts as
    // inactive.
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy();
    CreateActor(active);
    if (m_Actor == nullptr)
        return;
    // Loading may have written new values into the fields while the actor lived on, so they are
    // all passed on again unless the caller asks to keep the applied ones.
    if ((awakeMode & kAwakeKeepSettings) == 0)
    {
        // The kinematic flag goes first because UpdateMassDistribution, reached through SetMass,
        // takes another path for a kinematic actor.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        const int32_t constraints = m_Constraints;
        // Cleared because SetConstraints returns at once when the value equals the stored one;
        // from 0 any constraint counts as a change.
        m_Constraints = 0;
        SetConstraints(constraints);
    }
    UpdateInterpolationRecord();
    if (active)
        SyncPoseFromTransform();
    // Bit 0 marks a kinematic body that took its pose from the transform, so other bodies must not
    // carry it.
    if (!m_IsKinematic)
        m_StateFlags &= ~1;
    // Sent once the actor has its flags and pose, so the colliders that rebuild meet a finished
    // body.
    if ((awakeMode & kAwakeActivation) != 0 && active)
        SendForceRecreate();
    RegisterDepth();
}

void Rigidbody::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    // Trigger pairs are ended while the actor still has its shapes; the replacement below would
    // take them away.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->EndTriggerPairsOfBody(*this);
    // An inactive body keeps an actor outside the scene, which holds its state until it is
    // activated again. Before destruction that would be wasted work, as CleanupBeforeDestroy
    // releases the actor anyway.
    if (deactivationMode != kDeactivateForDestruction)
        CreateActor(false);
    // Replacing the actor has already removed the node, but the path for destruction has not.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveRigidbody(m_DepthNode);
}

void Rigidbody::CleanupBeforeDestroy()
{
    ReleaseActor(false);
    Super::CleanupBeforeDestroy();
}

void Rigidbody::OnGameObjectChanged(uint32_t supportedMessages)
{
    Super::OnGameObjectChanged(supportedMessages);
    if (m_Actor == nullptr)
        return;
    if ((supportedMessages & kTriggerStayMessage) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->EnableTriggerStayForBody(*this);
    }
    for (PhysicsKit::Shape* shape : ShapesOf(*m_Actor))
    {
        PhysicsKit::FilterData data = shape->getSimulationFilterData();
        // Keeps the low byte and replaces the rest. If word0 is 0x105 and the new flags are 0x200,
        // the result is 0x205: the 5 stays and the old 0x100 goes.
        data.word0 = (data.word0 & 0xffu) | Collider::ReportFlagsForMessages(supportedMessages);
        shape->setSimulationFilterData(data);
    }
}

void Rigidbody::SetMass(float mass)
{
    // Limits the mass to 1e-7 ... 1e9: 0 becomes 1e-7 and 1e12 becomes 1e9. NaN fails both
    // comparisons and ends as the minimum.
    m_Mass = mass > kMaxMass ? kMaxMass : (mass > kMinMass ? mass : kMinMass);
    if (m_Actor == nullptr)
        return;
    // Automatic inertia grows with the mass and must be worked out again; a hand-set tensor stays
    // and only the mass changes.
    if (m_InertiaAutomatic)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    UpdateVehicleSprungMasses();
}

void Rigidbody::UpdateVehicleSprungMasses()
{
    // Wheels carry shares of the body's mass, so they are updated after it changes. A body without
    // a vehicle skips this.
    if (m_Vehicle != nullptr && m_Actor != nullptr)
        UpdateSprungMasses(*m_Vehicle, m_Actor->getMass());
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    // A sleeping body would otherwise stay hanging where it is after gravity is switched on.
    if (use)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PhysicsKit::kActorDisableGravity, !use);
    m_UseGravity = use;
}

bool Rigidbody::GetUseGravity() const
{
    if (m_Actor == nullptr)
        return m_UseGravity;
    return (m_Actor->getActorFlags() & PhysicsKit::kActorDisableGravity) == 0;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    // Compares with the actor, since the stored flag has just been overwritten and may have been
    // loaded without reaching the actor.
    if (m_Actor == nullptr || IsActorKinematic() == kinematic)
        return;
    // Concave mesh colliders refuse a non-kinematic body: they drop their shapes before the body
    // becomes one, and build them again once it is kinematic.
    if (m_InScene && !kinematic && HasConcaveMeshShape())
        SendForceRecreate();
    // The order around this line matters: when turning non-kinematic the concave shapes go before
    // the flag changes, when turning kinematic they come back after it.
    m_Actor->setRigidBodyFlag(PhysicsKit::kBodyKinematic, kinematic);
    // Those that dropped their shapes have none on the actor to be found by: look for them all.
    if (m_InScene && kinematic && HasConcaveMeshCollider(GetGameObject().GetTransform()))
        SendForceRecreate();
    UpdateInterpolationRecord();
    // A kinematic body is given its mass alone, so the inertia has to be worked out when it
    // becomes dynamic.
    UpdateMassDistribution();
    // Read back from the actor, so the field holds what is really in force.
    m_IsKinematic = IsActorKinematic();
    m_StateFlags &= ~1;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // True when at least one axis is set free: going from x and y frozen to y alone leaves the x
    // bit. The body wakes, as it may now move. Freezing more axes does not wake it.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // Frozen rotation axes have inertia 0 on the actor, so automatic inertia is calculated afresh
    // before the new constraints are applied.
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Sets or clears the three rotation bits together and leaves the position bits alone.
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Tested against the applied mode, not the stored one, which loading may have changed without
    // rebuilding a shape.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // The shapes built again turn continuous detection on for modes 1 and 2.
    for (Collider* collider : CollidersOf(*m_Actor))
        collider->Recreate();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    // As with the detection mode, the applied value tells whether the shapes are out of date.
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    for (Collider* collider : CollidersOf(*m_Actor))
        collider->Recreate();
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    // Cleared before UpdateMassDistribution runs, which would otherwise put a centre taken from
    // the shapes over this one.
    m_CenterOfMassAutomatic = false;
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Transform massFrame = m_Actor->getCMassLocalPose();
    // Only the position of the mass frame changes; its rotation belongs to the inertia tensor.
    massFrame.p = ToKit(center);
    m_Actor->setCMassLocalPose(massFrame);
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    // The local centre is turned by the body's rotation and then added to its position. At (1, 0,
    // 0), turned 90 degrees about z, a local centre of (1, 0, 0) lies at (1, 1, 0).
    return FromKit(pose.p) + RotateVectorByQuat(FromKit(pose.q), GetCenterOfMass());
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_InertiaAutomatic = false;
    // Negated so that NaN is refused as well. A refused tensor does not reach the actor.
    if (!(tensor.x > kMinInertia && tensor.y > kMinInertia && tensor.z > kMinInertia))
    {
        LogMessage("Inertia tensor must be larger then zero in all coordinates.", 0, "", 0, kLogError, GetInstanceID(),
                   0, 0);
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_InertiaAutomatic = false;
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Transform massFrame = m_Actor->getCMassLocalPose();
    massFrame.q = ToKit(rotation);
    m_Actor->setCMassLocalPose(massFrame);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setLinearVelocity(ToKit(WithoutFrozen(velocity, m_Constraints, kPositionBits)), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setAngularVelocity(ToKit(WithoutFrozen(velocity, m_Constraints, kRotationBits)), true);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Rigidbody::SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation)
{
    if (!m_InScene || m_Actor == nullptr)
        return;
    // Starts from a target that is already pending, so a new position and a new rotation given in
    // separate calls add up instead of the second undoing the first. Without one, the current pose
    // fills the missing half.
    PhysicsKit::Transform target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    if (position != nullptr)
        target.p = ToKit(*position);
    if (rotation != nullptr)
        target.q = ToKit(*rotation);
    m_Actor->setKinematicTarget(target);
}

// Jumps to the pose at once. Either pointer may be null, and that half of the pose then stays as
// it is.
void Rigidbody::Teleport(const Vector3f* position, const Quaternionf* rotation)
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    if (position != nullptr)
        pose.p = ToKit(*position);
    if (rotation != nullptr)
        pose.q = ToKit(*rotation);
    // The target moves along with the pose; an older pending target would pull the body back at
    // the next step. For a dynamic body the interpolation is told not to blend across the jump.
    if (IsActorKinematic())
    {
        SetKinematicTarget(position, rotation);
        m_StateFlags &= ~1;
    }
    else if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
    m_Actor->setGlobalPose(pose, true);
}

// Unlike Teleport, it gives a kinematic body a target alone and leaves its pose to the simulation,
// and it lets a dynamic body's interpolation run on.
void Rigidbody::Move(const Vector3f* position, const Quaternionf* rotation)
{
    if (m_Actor == nullptr)
        return;
    if (IsActorKinematic())
    {
        SetKinematicTarget(position, rotation);
        m_StateFlags &= ~1;
        return;
    }
    PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    if (position != nullptr)
        pose.p = ToKit(*position);
    if (rotation != nullptr)
        pose.q = ToKit(*rotation);
    m_Actor->setGlobalPose(pose, true);
}

bool Rigidbody::CheckUnitRotation(const Quaternionf& rotation) const
{
    // A length from just above 0.99 to just below 1.01 passes: 1.005 is accepted, 1.02 is logged
    // and the caller leaves the body as it was.
    if (IsFinite(rotation) && std::fabs(Magnitude(rotation) - 1.0f) < 0.01f)
        return true;
    LogMessage(kNotUnitRotation, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
    return false;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    Teleport(&position, nullptr);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (CheckUnitRotation(rotation))
        Teleport(nullptr, &rotation);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    Move(&position, nullptr);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (CheckUnitRotation(rotation))
        Move(nullptr, &rotation);
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // A zero force returns here, so it does not wake a sleeping body as the call below would.
    if (!m_InScene || m_Actor == nullptr || IsZero(force) || IsActorKinematic())
        return;
    Vector3f applied = force;
    const PhysicsKit::ForceMode kitMode = ScaleForMode(mode, m_Mass, applied);
    m_Actor->addForce(ToKit(applied), kitMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (!m_InScene || m_Actor == nullptr || IsZero(torque) || IsActorKinematic())
        return;
    // The mode goes through unscaled: how torque changes the spin depends on the inertia tensor,
    // not on the mass alone.
    m_Actor->addTorque(ToKit(torque), ToKitMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (!m_InScene || m_Actor == nullptr || IsZero(force) || IsActorKinematic())
        return;
    Vector3f applied = force;
    const PhysicsKit::ForceMode kitMode = ScaleForMode(mode, m_Mass, applied);
    // Off the centre of mass the force also turns the body. The position is in world space.
    PhysicsKit::RigidBodyExt::addForceAtPos(*m_Actor, ToKit(applied), ToKit(position), kitMode, true);
}

// Returns the squared distance and works on the shapes' world boxes, not on their exact surfaces.
float Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest) const
{
    const std::vector<PhysicsKit::Shape*> shapes =
        m_Actor != nullptr ? ShapesOf(*m_Actor) : std::vector<PhysicsKit::Shape*>();
    // Without shapes the centre of mass stands in; without an actor that is the origin.
    if (shapes.empty())
    {
        closest = GetWorldCenterOfMass();
        return SqrMagnitude(point - closest);
    }
    float best = std::numeric_limits<float>::infinity();
    for (PhysicsKit::Shape* shape : shapes)
    {
        const PhysicsKit::Bounds3 box = ShapeWorldBounds(*shape);
        // Clamping each axis gives the nearest point of the box. For the point (5, 0.5, 0) and a
        // box from -1 to 1 it is (1, 0.5, 0), at squared distance 16. A point inside is its own
        // nearest point, at distance 0.
        const Vector3f candidate(std::clamp(point.x, box.minimum.x, box.maximum.x),
                                 std::clamp(point.y, box.minimum.y, box.maximum.y),
                                 std::clamp(point.z, box.minimum.z, box.maximum.z));
        const float distance = SqrMagnitude(point - candidate);
        if (distance < best)
        {
            best = distance;
            closest = candidate;
        }
    }
    return best;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  int32_t mode)
{
    if (!m_InScene || m_Actor == nullptr)
        return;
    Vector3f q = position;
    // Lowering the centre the push comes from makes the force point further upwards.
    q.y -= upwardsModifier;
    Vector3f closest;
    // The strength depends on the distance from the true centre, while the second call replaces
    // the point of application with the one nearest to the lowered centre and drops its distance.
    const float distanceSquared = ClosestPointOnBounds(position, closest);
    if (upwardsModifier != 0.0f)
        ClosestPointOnBounds(q, closest);
    float attenuation = 1.0f;
    // Falls off in a straight line: at distance 2 with radius 8, t is 0.25 and 0.75 of the force
    // remains. From the radius outwards nothing is left. A radius near 0 means no fall-off at all.
    if (radius > 1e-5f)
    {
        const float t = std::sqrt(distanceSquared) / radius;
        attenuation = 1.0f - (t < 0.0f ? 0.0f : std::min(t, 1.0f));
    }
    Vector3f direction = closest - q;
    const float length = Magnitude(direction);
    // When the centre lies inside a box, the nearest point is the centre itself and gives no
    // direction. The push then goes towards the centre of mass, or straight up if that coincides
    // too.
    if (length > 1e-5f)
        direction = direction / length;
    else
    {
        direction = GetWorldCenterOfMass() - q;
        if (Magnitude(direction) <= 1e-5f)
            direction = Vector3f(0.0f, 1.0f, 0.0f);
    }
    AddForceAtPosition(direction * (attenuation * force), closest, mode);
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor cannot move and counts as asleep.
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !IsActorKinematic())
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    // Asks the actor for its scene rather than m_InScene: CreateActor sets that flag and calls
    // setters that wake the body before the actor has been added.
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !IsActorKinematic())
        m_Actor->wakeUp();
}

// Works out mass, centre and inertia from the solid shapes, and leaves alone whatever was set by
// hand.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (IsActorKinematic())
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    // With both set by hand there is nothing to calculate from the shapes.
    if (!m_InertiaAutomatic && !m_CenterOfMassAutomatic)
    {
        UpdateVehicleSprungMasses();
        return;
    }
    bool anySolid = false;
    // Triggers have no substance, so a body with nothing but triggers is treated like one without
    // shapes.
    for (PhysicsKit::Shape* shape : ShapesOf(*m_Actor))
        anySolid = anySolid || (shape->getFlags() & PhysicsKit::kShapeTrigger) == 0;
    if (anySolid)
    {
        // Saved because the next call overwrites the centre, the rotation and the tensor together;
        // the hand-set ones are put back below.
        const PhysicsKit::Transform massFrame = m_Actor->getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass);
        if (!m_CenterOfMassAutomatic || !m_InertiaAutomatic)
        {
            PhysicsKit::Transform updated = m_Actor->getCMassLocalPose();
            if (!m_CenterOfMassAutomatic)
                updated.p = massFrame.p;
            if (!m_InertiaAutomatic)
                updated.q = massFrame.q;
            m_Actor->setCMassLocalPose(updated);
            if (!m_InertiaAutomatic)
                m_Actor->setMassSpaceInertiaTensor(inertia);
        }
        UpdateVehicleSprungMasses();
        // Must follow the calculation, which has just filled in the axes that the constraints set
        // to 0.
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // With nothing solid to measure, the automatic centre falls to the actor's origin and the
    // automatic inertia to 1 on each axis.
    if (m_CenterOfMassAutomatic)
    {
        PhysicsKit::Transform massFrame = m_Actor->getCMassLocalPose();
        massFrame.p = {};
        m_Actor->setCMassLocalPose(massFrame);
    }
    if (m_InertiaAutomatic)
    {
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        if (m_Constraints != 0)
            ApplyConstraints();
    }
    UpdateVehicleSprungMasses();
}

void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Vector3f transformPosition;
    Quaternionf transformRotation;
    GetGameObject().GetTransform().GetPositionAndRotation(transformPosition, transformRotation);
    const PhysicsKit::Transform actorPose = m_Actor->getGlobalPose();
    const PhysicsKit::Transform massFrame = m_Actor->getCMassLocalPose();
    const Quaternionf actorRotation = FromKit(actorPose.q);
    const Vector3f massPosition = FromKit(massFrame.p);
    // The world centre of mass as the transform has it and, next, as the actor has it. Frozen axes
    // take the first, free axes the second.
    const Vector3f fromTransform = transformPosition + RotateVectorByQuat(transformRotation, massPosition);
    const Vector3f fromActor = FromKit(actorPose.p) + RotateVectorByQuat(actorRotation, massPosition);
    Vector3f centre = fromActor;
    Vector3f velocity = GetVelocity();
    for (int i = 0; i < 3; ++i)
    {
        if ((m_Constraints & kPositionBits[i]) != 0)
        {
            // With y frozen, the transform at height 2 and the actor at 1.9, both unrotated, the
            // centre goes back up by 0.1 and its speed along y ends.
            centre[i] = fromTransform[i];
            velocity[i] = 0.0f;
        }
    }
    const bool kinematic = IsActorKinematic();
    if (!kinematic)
        m_Actor->setLinearVelocity(ToKit(velocity), false);
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The frozen rotation axes are the mass frame's.
        const Quaternionf massRotation = actorRotation * FromKit(massFrame.q);
        // Brought from world space into the mass frame, where single axes can be cleared, and
        // turned back before it is set.
        Vector3f angular = RotateVectorByQuat(Conjugate(massRotation), GetAngularVelocity());
        Vector3f inertia = FromKit(m_Actor->getMassSpaceInertiaTensor());
        bool changed = false;
        for (int i = 0; i < 3; ++i)
        {
            // An axis already at 0 is passed over. If none changes, the angular velocity is not
            // written and the body is not woken.
            if ((m_Constraints & kRotationBits[i]) != 0 && inertia[i] > 0.0f)
            {
                inertia[i] = 0.0f;
                angular[i] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
            if (!kinematic)
                m_Actor->setAngularVelocity(ToKit(RotateVectorByQuat(massRotation, angular)), true);
        }
    }
    PhysicsKit::Transform pose;
    pose.q = actorPose.q;
    // The actor is placed by its origin, so the rotated offset of the mass centre is taken off
    // again.
    pose.p = ToKit(centre - RotateVectorByQuat(actorRotation, massPosition));
    m_Actor->setGlobalPose(pose, false);
}

void Rigidbody::SyncPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Transform pose;
    Vector3f position;
    Quaternionf rotation;
    GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
    pose.p = ToKit(position);
    pose.q = ToKit(rotation);
    if (IsActorKinematic())
    {
        // The target is set to the same pose, so that no older one moves the body away.
        // SetKinematicTarget is held to the same rule of being in the scene.
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_StateFlags |= 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::TransformChanged(uint32_t changeMask)
{
    if (m_Actor == nullptr)
        return;
    const bool kinematic = IsActorKinematic();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The manager writing simulated poses back must not push them into the actor again.
    if (!kinematic && manager != nullptr && !manager->IsTransformMessageEnabled() && !m_Actor->isSleeping())
        return;
    Vector3f position;
    Quaternionf rotation;
    GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
    // Starts from the actor's pose so that a change of position alone keeps the actor's rotation,
    // and the other way round.
    PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    const bool moved = (changeMask & kPositionChanged) != 0;
    const bool turned = (changeMask & kRotationChanged) != 0;
    // A change of scale brings both halves over, whatever the position and rotation bits say.
    const bool both = (moved && turned) || (changeMask & kScaleChanged) != 0;
    if (both)
    {
        pose.p = ToKit(position);
        pose.q = ToKit(rotation);
    }
    else if (turned)
        pose.q = ToKit(rotation);
    else if (moved)
        pose.p = ToKit(position);
    else
        return;
    if (kinematic)
    {
        if ((changeMask & kSkipKinematicPose) == 0)
            m_Actor->setGlobalPose(pose, true);
        // A half that did not change is passed as null and keeps its pending target.
        SetKinematicTarget(both || moved ? &position : nullptr, both || turned ? &rotation : nullptr);
        m_StateFlags |= 1;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    // The transform was moved from outside, so the interpolation must not blend from the old place
    // to the new.
    if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
}

void Rigidbody::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    // The integer of the message is the bit mask of what changed.
    static_cast<Rigidbody&>(receiver).TransformChanged(uint32_t(data.value.intValue));
}

void Rigidbody::OnAnimatorMoveBuiltin(Object& receiver, int32_t, MessagePayload& data)
{
    Rigidbody& self = static_cast<Rigidbody&>(receiver);
    AnimatorMoveData* move = static_cast<AnimatorMoveData*>(data.value.pointer);
    // A move that another receiver has marked as handled must not be applied twice.
    if (self.m_Actor == nullptr || move == nullptr || move->handled)
        return;
    if (self.IsActorKinematic())
    {
        // The position comes as a step to add, the rotation as the full new value.
        self.SetPosition(self.GetPosition() + move->deltaPosition);
        self.SetRotation(move->rotation);
    }
    else
    {
        const Quaternionf q = self.GetRotation();
        const Quaternionf inverse = Conjugate(q);
        const TimeManager* time = GetTimeManager();
        // Turns the step of one frame into a velocity. Without a time manager it is 0, and so is
        // the velocity taken from the animation.
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        // Both velocities are turned into the body's own frame, so that the blend below acts on
        // its own up axis and not the world's.
        const Vector3f w = RotateVectorByQuat(inverse, move->deltaPosition * inverseDelta);
        const Vector3f v = RotateVectorByQuat(inverse, self.GetVelocity());
        const float weight = move->gravityWeight;
        // Sideways and forward motion come from the animation; the vertical part is mixed by the
        // weight. With weight 0.25, a body speed of -4 and an animated speed of 2 give -1 + 1.5 =
        // 0.5.
        const Vector3f local(w.x, v.y * weight + (1.0f - weight) * w.y, w.z);
        if (self.GetUseGravity())
        {
            if (const PhysicsManager* manager = GetPhysicsManagerPtr())
                self.AddForce(manager->GetGravity() * -(1.0f - weight), 0);
        }
        self.SetVelocity(RotateVectorByQuat(q, local));
        // Goes through Move, so the interpolation runs on and a rotation that is not of unit
        // length is refused.
        self.MoveRotation(move->rotation);
    }
    move->handled = true;
}
