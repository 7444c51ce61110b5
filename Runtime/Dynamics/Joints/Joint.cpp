/*
 * Holds what the joint kinds share: finding the two bodies, computing the joint frames, sending
 * the common settings and releasing the kit joint. Loading an active joint calls the virtual
 * Create, which makes the kit joint and ends in FinishCreate; that call sets the actors and, where
 * needed, runs UpdateFrames. Setters store their value first and touch the kit only while a joint
 * exists. m_Joint is null whenever there is no kit joint, and m_FramesDirty asks the next
 * FinishCreate to compute both frames anew.
 */
#include "Runtime/Dynamics/Joints/Joint.h"

#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/JointTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <limits>

namespace Mirel
{

namespace
{
// Orthonormalize compares this with a length, but GetWorldAnchorAndAxes with a squared length,
// where it corresponds to a length of about 0.00316.
constexpr float kAxisEpsilon = 0.00001f;
constexpr float kMinResponseThresholdOff = 0.00000001f;

// Infinity stands for a joint that never breaks; the kit is given the largest finite value in its
// place. Other values pass unchanged.
float ToKitThreshold(float value)
{
    return value == std::numeric_limits<float>::infinity() ? kJointLargestFloat : value;
}

// Expects a unit vector. The branch picks the pair of components whose squares sum to at least
// about a half, so the divisor never comes near zero. For (1, 0, 0) the result is (0, 1, 0).
Vector3f Perpendicular(const Vector3f& v)
{
    if (std::fabs(v.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z * k, v.y * k);
    }
    const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y * k, v.x * k, 0.0f);
}

// The rotation whose columns are the axis, the normal and their cross product.
PhysicsKit::Quat FrameRotation(const Vector3f& axis, const Vector3f& normal)
{
    Matrix3x3f m;
    m.SetAxes(axis, normal, Cross(axis, normal));
    return ToKit(NormalizeSafe(MatrixToQuaternion(m)));
}

// Passes over null (the world side of a joint), non-dynamic actors, actors outside a scene and
// kinematic bodies. The type check must come before the cast.
void WakeActor(PhysicsKit::RigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PhysicsKit::kActorRigidDynamic || actor->getScene() == nullptr)
        return;
    PhysicsKit::RigidDynamic& dynamic = static_cast<PhysicsKit::RigidDynamic&>(*actor);
    if ((dynamic.getRigidBodyFlags() & PhysicsKit::kBodyKinematic) == 0)
        dynamic.wakeUp();
}
} // namespace

// Both thresholds start infinite, so a new joint does not break until one is set.
Joint::Joint(MemoryLabel label)
    : Component(label), m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint() = default;

template <class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    TransferFirstRun(transfer, true, true);
    TransferSecondRun(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Joint)

bool Joint::IsActiveInHierarchy() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Null when the joint has no game object or that object has no rigid body, so callers must check.
Rigidbody* Joint::GetOwnRigidbody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(gameObject->QueryComponentByClassId(Rigidbody::kClassID));
}

Rigidbody* Joint::ResolveConnectedBody() const
{
    // A stored reference may name anything: only a rigid body is taken.
    Object* object = DereferenceInstanceID(m_ConnectedBody.GetInstanceID());
    return object != nullptr && object->GetClassID() == Rigidbody::kClassID ? static_cast<Rigidbody*>(object) : nullptr;
}

// Narrower than ResolveConnectedBody: a body on an inactive object counts as absent here, and the
// joint is then tied to the world instead.
Rigidbody* Joint::ConnectedBodyInUse() const
{
    Rigidbody* body = ResolveConnectedBody();
    if (body == nullptr || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActiveInHierarchy())
        return nullptr;
    return body;
}

// Stores the reference only. A live kit joint keeps its present actor until the next Create
// compares the two.
void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    m_ConnectedBody = body;
}

void Joint::CleanupBeforeDestroy()
{
    // ReleaseJoint looks up the own body through the game object, so it runs before the base class
    // cleans up.
    ReleaseJoint();
    Super::CleanupBeforeDestroy();
}

// Also serves a repeated load: an active joint goes through Create again, and an inactive one
// gives up any kit joint it still holds.
void Joint::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if (IsActiveInHierarchy())
        Create();
    else
        ReleaseJoint();
}

void Joint::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    ReleaseJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    const Rigidbody* connected = ResolveConnectedBody();
    // A joint cannot tie a body to itself, so such a reference is cleared and the joint falls back
    // to the world.
    if (connected != nullptr && connected == GetOwnRigidbody())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::ResetToDefaults()
{
    Super::ResetToDefaults();
    float top = 0.0f;
    LocalBounds bounds;
    // Puts the anchor at the top of the object's local bounds: centre y 0.5 with extent 1 gives
    // 1.5. Without a game object or bounds it stays at the origin.
    if (GetGameObjectPtr() != nullptr && CalculateLocalBounds(GetGameObject(), bounds))
        top = bounds.center.y + bounds.extent.y;
    m_Anchor = Vector3f(0.0f, top, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    FramesChanged(kFrameOrientation);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    FramesChanged(kFramePosition);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    FramesChanged(kFramePosition);
}

void Joint::SetAutoConfigureConnectedAnchor(bool autoConfigure)
{
    m_AutoConfigureConnectedAnchor = autoConfigure;
    FramesChanged(kFrameBoth);
}

void Joint::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(PhysicsKit::kConstraintCollisionEnabled, enable);
}

// A change made while the joint is inactive or not yet created is only stored; ReleaseJoint leaves
// the frames dirty, so the next Create picks it up.
void Joint::FramesChanged(int kinds)
{
    if (IsActiveInHierarchy() && m_Joint != nullptr)
        UpdateFrames(kinds);
}

// Makes the axis unit length, then removes from the normal its part along the axis. Axis (2, 0, 0)
// with normal (1, 1, 0) gives (1, 0, 0) and (0, 1, 0). A vanishing axis becomes x, and a normal
// parallel to the axis is replaced by a perpendicular, so the pair can always form a rotation.
void Joint::Orthonormalize(Vector3f& axis, Vector3f& normal)
{
    const float axisLength = Magnitude(axis);
    axis = axisLength > kAxisEpsilon ? axis / axisLength : Vector3f(1.0f, 0.0f, 0.0f);
    normal = normal - axis * Dot(axis, normal);
    const float normalLength = Magnitude(normal);
    // A NaN length fails the comparison and takes the perpendicular.
    normal = normalLength >= kAxisEpsilon ? normal / normalLength : Perpendicular(axis);
}

void Joint::GetWorldAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    axis = SqrMagnitude(m_Axis) < kAxisEpsilon ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    // The normal is derived from the anchor: axis x with anchor (0, 1, 0) gives z. An anchor at
    // the origin or along the axis gives zero, which Orthonormalize replaces.
    normal = Cross(axis, m_Anchor);
    Orthonormalize(axis, normal);
    const Transform& transform = GetGameObject().GetTransform();
    anchor = transform.TransformPoint(m_Anchor);
    const Quaternionf rotation = transform.GetRotation();
    axis = RotateVectorByQuat(rotation, axis);
    normal = RotateVectorByQuat(rotation, normal);
}

// Returns the connected anchor in world space. When configuring automatically it also overwrites
// m_ConnectedAnchor with the own anchor's place, in the connected body's space or, without one, in
// world space. It uses the resolved body even when that is inactive, so the stored anchor keeps
// its meaning while the body is out of the joint.
Vector3f Joint::CalculateConnectedAnchor(bool autoConfigure)
{
    const Rigidbody* connected = ResolveConnectedBody();
    const Transform* c = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                             ? connected->GetGameObject().GetTransformPtr()
                             : nullptr;
    if (autoConfigure)
    {
        const Vector3f world = GetGameObject().GetTransform().TransformPoint(m_Anchor);
        if (c != nullptr)
        {
            m_ConnectedAnchor = c->InverseTransformPoint(world);
            return c->TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = world;
        return world;
    }
    return c != nullptr ? c->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Describes one world-space axis and normal in each actor's space, so the relative rotation the
// bodies have now becomes the joint's rest pose. The kinds flags choose whether positions,
// orientations or both are replaced. GetWorldAnchorAndAxes is virtual, which lets a derived joint
// supply its own frame.
void Joint::UpdateFrames(int kinds)
{
    if (m_Joint == nullptr)
        return;
    Vector3f worldAnchor, worldAxis, worldNormal;
    GetWorldAnchorAndAxes(worldAnchor, worldAxis, worldNormal);
    const Vector3f connectedWorld = CalculateConnectedAnchor(m_AutoConfigureConnectedAnchor);

    Vector3f ownPosition;
    Quaternionf ownRotation;
    GetGameObject().GetTransform().GetPositionAndRotation(ownPosition, ownRotation);
    const Quaternionf ownInverse = Conjugate(ownRotation);
    // The current pose is read first so that the half not named in kinds is written back
    // unchanged.
    PhysicsKit::Transform pose0 = m_Joint->getLocalPose(PhysicsKit::kJointActor0);
    // With the body at (1, 0, 0) and unrotated, a world anchor of (1, 2, 0) becomes (0, 2, 0).
    if ((kinds & kFramePosition) != 0)
        pose0.p = ToKit(RotateVectorByQuat(ownInverse, worldAnchor - ownPosition));
    if ((kinds & kFrameOrientation) != 0)
        pose0.q = FrameRotation(RotateVectorByQuat(ownInverse, worldAxis), RotateVectorByQuat(ownInverse, worldNormal));
    m_Joint->setLocalPose(PhysicsKit::kJointActor0, pose0);

    // The connected frame is in the other actor's space: the connected body's while it is that
    // actor, else the world's (an inactive connected body is not in the joint).
    PhysicsKit::Transform pose1 = m_Joint->getLocalPose(PhysicsKit::kJointActor1);
    const Rigidbody* connected = ConnectedBodyInUse();
    if (connected != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        connected->GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
        const Quaternionf inverse = Conjugate(rotation);
        if ((kinds & kFramePosition) != 0)
            pose1.p = ToKit(RotateVectorByQuat(inverse, connectedWorld - position));
        if ((kinds & kFrameOrientation) != 0)
            pose1.q = FrameRotation(RotateVectorByQuat(inverse, worldAxis), RotateVectorByQuat(inverse, worldNormal));
    }
    else
    {
        if ((kinds & kFramePosition) != 0)
            pose1.p = ToKit(connectedWorld);
        if ((kinds & kFrameOrientation) != 0)
            pose1.q = FrameRotation(worldAxis, worldNormal);
    }
    m_Joint->setLocalPose(PhysicsKit::kJointActor1, pose1);
}

// Gives a derived joint the actors to make its kit joint with. Null means there is no physics, and
// both actors are then null too; either actor can also be null when physics exists.
PhysicsKit::Physics* Joint::ActorsForCreate(PhysicsKit::RigidActor*& own, PhysicsKit::RigidActor*& connected) const
{
    own = nullptr;
    connected = nullptr;
    PhysicsKit::Physics* physics = GetPhysics();
    if (physics == nullptr)
        return nullptr;
    if (Rigidbody* body = GetOwnRigidbody())
    {
        // The kit joins existing actors only: the own body's actor is made first.
        body->CreateActor(IsActiveInHierarchy());
        own = body->GetActor();
    }
    if (Rigidbody* body = ResolveConnectedBody())
        connected = body->GetActor();
    return physics;
}

// Last step of Create, for a new or a kept kit joint. Sends the shared settings, then makes the
// joint's actors match the bodies now in use. ownActorIndex says which slot holds the own body;
// anything but 1 counts as 0. Returns true when the frames were recomputed, so a caller can redo
// work that depends on them.
bool Joint::FinishCreate(int ownActorIndex)
{
    if (m_Joint == nullptr)
        return false;
    m_Joint->setBreakForce(ToKitThreshold(m_BreakForce), ToKitThreshold(m_BreakTorque));
    // Leads from the kit joint back to this component.
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(PhysicsKit::kConstraintCollisionEnabled, m_EnableCollision);
    m_Joint->setConstraintFlag(PhysicsKit::kConstraintVisualization, false);

    Rigidbody* own = GetOwnRigidbody();
    if (own != nullptr)
    {
        own->CreateActor(true);
        // UpdateFrames measures from the transforms while the kit works from the actor poses, so
        // the two must agree before the frames are computed.
        own->SyncPoseFromTransform();
    }
    PhysicsKit::RigidActor* actors[2] = {nullptr, nullptr};
    m_Joint->getActors(actors[0], actors[1]);
    const int ownIndex = ownActorIndex == 1 ? 1 : 0;
    bool changed = false;
    PhysicsKit::RigidActor* ownActor = own != nullptr ? own->GetActor() : nullptr;
    // Setting actors only on a real difference keeps the existing frames, and with them the rest
    // pose, across a repeated Create.
    if (actors[ownIndex] != ownActor)
    {
        actors[ownIndex] = ownActor;
        changed = true;
    }
    PhysicsKit::RigidActor* otherActor = nullptr;
    // With no connected body in use the other slot stays null, which ties the joint to the world.
    if (Rigidbody* connected = ConnectedBodyInUse())
    {
        connected->CreateActor(true);
        connected->SyncPoseFromTransform();
        otherActor = connected->GetActor();
    }
    if (actors[1 - ownIndex] != otherActor)
    {
        actors[1 - ownIndex] = otherActor;
        changed = true;
    }
    if (changed)
    {
        // The kit refuses a pair without a body or with one body twice; the joint then stays as it was.
        if ((actors[0] != nullptr || actors[1] != nullptr) && actors[0] != actors[1])
            m_Joint->setActors(actors[0], actors[1]);
        UpdateFrames(kFrameBoth);
    }
    // Worked out before the dirty flag is cleared below, or the result would miss that case.
    const bool rebuilt = changed || m_FramesDirty;
    if (m_FramesDirty)
    {
        UpdateFrames(kFrameBoth);
        m_FramesDirty = false;
    }
    return rebuilt;
}

void Joint::SetEnablePreprocessing(bool enable)
{
    m_EnablePreprocessing = enable;
    if (m_Joint == nullptr)
        return;
    // The kit's flag turns preprocessing off, hence the negation.
    m_Joint->setConstraintFlag(PhysicsKit::kConstraintDisablePreprocessing, !enable);
    m_Joint->setMinResponseThreshold(enable ? 0.0f : kMinResponseThresholdOff);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both thresholds in one call, so the unchanged torque is sent along with the
    // force.
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToKitThreshold(m_BreakForce), ToKitThreshold(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToKitThreshold(m_BreakForce), ToKitThreshold(m_BreakTorque));
}

void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    // Cleared first so that a caller gets zero forces when there is no kit joint.
    linear = Vector3f(0.0f, 0.0f, 0.0f);
    angular = Vector3f(0.0f, 0.0f, 0.0f);
    if (m_Joint == nullptr)
        return;
    PhysicsKit::Vec3 force, torque;
    m_Joint->getForce(force, torque);
    linear = FromKit(force);
    angular = FromKit(torque);
}

// Lets sleeping bodies respond to changed joint settings; the world side comes back as null and is
// skipped by WakeActor.
void Joint::WakeJointActors() const
{
    if (m_Joint == nullptr)
        return;
    PhysicsKit::RigidActor* actor0 = nullptr;
    PhysicsKit::RigidActor* actor1 = nullptr;
    m_Joint->getActors(actor0, actor1);
    WakeActor(actor0);
    WakeActor(actor1);
}

void Joint::ReleaseJoint()
{
    // A repeated release ends here and does not wake the bodies again.
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    // The local poses went with the kit joint, so the next one needs its frames computed from the
    // transforms.
    m_FramesDirty = true;
    // A sleeping body would hang where the joint held it, so both are woken to move freely.
    if (Rigidbody* connected = ResolveConnectedBody())
        connected->WakeUp();
    if (Rigidbody* own = GetOwnRigidbody())
        own->WakeUp();
}

} // namespace Mirel
