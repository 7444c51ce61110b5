/*
 * Ties a game object to a body of the 2D physics world and carries poses both ways between them.
 * CreateBody builds the body from the stored properties and DestroyBody takes it apart; the
 * setters store a value first and pass it on if a body exists. After a step WriteBackPose copies
 * the body's pose to the transform and InterpolatePose smooths it between steps, while
 * TransformChanged brings outside transform edits back to the body. Scripted moves replace the
 * body's velocity for a while and keep the real one aside until a finish call restores it. Poses
 * remembered along the way tell these paths apart.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/AnimatorMoveData.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kMassWarningMode = 512;
constexpr uint32_t kMetaFlagOne = 1;
constexpr uint32_t kConstraintsMetaFlag = 0x400001;
constexpr uint32_t kApplyAsMove = 0x10;

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The rotation about z of a world rotation, in radians; tilts about x and y do not count.
float AngleOf(Quaternionf q)
{
    // A quaternion and its negative are the same rotation. With w at or above 0 the result stays
    // within -pi ... pi: z = w = 0.7071 gives 2 * 0.7854, a quarter turn, and the negated pair
    // gives the same.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return 2.0f * std::atan2(q.z, q.w);
}

Quaternionf RotationAboutZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

float FixedDeltaTime()
{
    // Without a time manager the default step is used, so the moves that divide by this value
    // still get a usable one.
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
}

bool ColliderSyncOn()
{
    const Physics2DManager* manager = GetPhysics2DManager();
    // A missing manager counts as sync being on, which makes TransformChanged take the fuller
    // path.
    return manager == nullptr || manager->IsColliderSyncEnabled();
}

void RefuseNotFinite(const char* what, const Object& object)
{
    char message[160];
    // A longer text is cut to the buffer. The callers return straight after this, before they have
    // stored anything.
    std::snprintf(message, sizeof(message), "%s assigned to the Rigidbody2D is not finite and was ignored.", what);
    LogMessage(message, 0, "", 0, kLogError, object.GetInstanceID(), 0, 0);
}

// Every enabled collider on the transform and its active descendants.
void CollectColliders(Transform& transform, std::vector<Collider2D*>& out)
{
    GameObject& gameObject = transform.GetGameObject();
    // Leaving here also skips the whole subtree, since nothing below an inactive object is active
    // in the hierarchy.
    if (!gameObject.IsActiveInHierarchy())
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (IsDerivedFrom(component, Collider2D::kClassID))
        {
            Collider2D& collider = static_cast<Collider2D&>(component);
            if (collider.GetEnabled())
                out.push_back(&collider);
        }
    }
    // The walk does not stop at a child with a rigidbody of its own, so the result can hold
    // colliders that belong to another body; callers must sort that out.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectColliders(transform.GetChild(i), out);
}
} // namespace

Rigidbody2D::Rigidbody2D(MemoryLabel label) : Component(label)
{
    // The links lead back to this object, so whoever walks a list of links can get from a link to
    // its rigidbody.
    m_DepthLink.owner = this;
    m_InterpolationLink.owner = this;
}

Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Rigidbody2D::OnTransformChanged, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnLayersChanged, &Rigidbody2D::OnLayersChanged, 0);
    RegisterClassMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &Rigidbody2D::OnAnimatorMoveBuiltin,
                                kMessageParamAnimatorMove);
}

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", kMetaFlagOne);
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass", kMetaFlagOne);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlag);
    // Just the transfers that convert older data compile this branch; the others have no older
    // versions to deal with.
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // The older flag decides the rotation bit of the constraints stored beside it; absent, it
        // counts as false.
        if (transfer.IsVersionAtMost(1))
        {
            bool fixedAngle = false;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation2D) : (m_Constraints & ~kFreezeRotation2D);
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody2D)

void Rigidbody2D::ResetValues()
{
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_UseAutoMass = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

void Rigidbody2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    ResetValues();
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Values that are not finite take their defaults before the clamps.
    m_Mass = Clamp(std::isfinite(m_Mass) ? m_Mass : 1.0f, kMinMass, kMaxValue);
    m_LinearDrag = Clamp(std::isfinite(m_LinearDrag) ? m_LinearDrag : 0.0f, 0.0f, kMaxValue);
    m_AngularDrag = Clamp(std::isfinite(m_AngularDrag) ? m_AngularDrag : 0.05f, 0.0f, kMaxValue);
    m_GravityScale = Clamp(std::isfinite(m_GravityScale) ? m_GravityScale : 1.0f, -kMaxValue, kMaxValue);
    // An unknown mode falls back to the value ResetValues gives it, which is 0 here and 1 for the
    // sleeping mode.
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

// Life cycle -----------------------------------------------------------------------------------------

void Rigidbody2D::CreateBody()
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    GameObject* gameObject = GetGameObjectPtr();
    // Calling this again with a body in place does nothing. Without a world or an active object
    // m_Body stays null, and the other methods treat that as a normal state.
    if (m_Body != nullptr || world == nullptr || gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Transform& transform = gameObject->GetTransform();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);

    PhysicsKit2D::BodyDef def;
    def.type = m_IsKinematic ? PhysicsKit2D::kKinematicBody : PhysicsKit2D::kDynamicBody;
    def.position.Set(position.x, position.y);
    // The body knows just the turn about z; depth and tilt stay in the transform, and
    // WriteBackPose keeps them there.
    def.angle = AngleOf(rotation);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.allowSleep = m_SleepingMode != 0;
    def.awake = m_SleepingMode != 2;
    def.fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    def.bullet = m_CollisionDetection == 1;
    PhysicsKit2D::SetActive(def, true);
    def.gravityScale = m_GravityScale;
    // The body leads back to this component through its user data.
    PhysicsKit2D::SetUserData(def, this);
    m_Body = world->CreateBody(&def);
    // Also sets the fixed rotation and builds the freeze joints, as RecalculateMass ends in
    // RebuildConstraints. With no fixtures yet, auto-mass sets m_Mass to 1 here.
    RecalculateMass();

    // All three poses start out equal and the previous one is marked invalid, so interpolation has
    // nothing to sweep from until PreparePreviousPose has run.
    m_LastWrittenPose = {position, rotation};
    m_LastPhysicsPose = m_LastWrittenPose;
    m_PreviousPose = m_LastWrittenPose;
    m_PreviousPoseValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbodyToDepthList(*this);
}

// The order matters: colliders, contacts and joints are dealt with while m_Body is still set,
// because GetAttachedColliders, RebuildConstraints and NotifyJoints return at once when it is
// null.
void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList() != nullptr)
    {
        std::vector<Collider2D*> colliders;
        // The list is a copy, so the loop below can remove fixtures from the body without
        // disturbing its own walk.
        GetAttachedColliders(colliders);
        GameObject* gameObject = GetGameObjectPtr();
        const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
        for (Collider2D* collider : colliders)
        {
            // On an active object the colliders live on without this body: it is passed as the one
            // to exclude, so they do not attach to it again. On an inactive object their fixtures
            // just go.
            if (active)
                collider->Recreate(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DropRigidbodyContacts(*this);
    // False drops the freeze joints without making new ones, so no pointer to them outlives the
    // body.
    RebuildConstraints(false);
    NotifyJoints(true);
    if (PhysicsKit2D::World* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::RecreateCollidersBelow(bool excludeSelf, bool sendExit)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Gathered from the transforms and not from the body's fixtures, so colliders that are
    // attached elsewhere or have no fixtures are included.
    std::vector<Collider2D*> colliders;
    CollectColliders(gameObject->GetTransform(), colliders);
    for (Collider2D* collider : colliders)
        collider->Recreate(sendExit, excludeSelf ? this : nullptr);
}

void Rigidbody2D::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    // Taken before CreateBody fills m_Body, because the steps below need to know that there was
    // none. Mode 4 skips ApplyProperties, gathers and refilters; mode 0x10 applies and refilters,
    // and gathers just for a new body; mode 1 does no more than create and gather when the body
    // was missing.
    const bool created = m_Body == nullptr && gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if (created)
        CreateBody();
    if ((awakeMode & (1 | 4)) == 0)
        ApplyProperties();
    // A new body gathers the colliders already below it (they sat on another body or the ground).
    if ((awakeMode & 4) != 0 || created)
    {
        std::vector<Collider2D*> colliders;
        if (gameObject != nullptr)
            CollectColliders(gameObject->GetTransform(), colliders);
        for (Collider2D* collider : colliders)
        {
            Rigidbody2D* chosen = nullptr;
            Matrix4x4f relative;
            collider->FindBodyAndRelativeMatrix(nullptr, relative, &chosen);
            // Colliders already on the right body with fixtures in place are left alone, which
            // spares them a needless rebuild. The search may choose a nearer rigidbody than this
            // one, and then the collider goes there.
            if (collider->GetAttachedRigidbody(false) != chosen || collider->GetFixtures().empty())
                collider->Recreate(false, nullptr);
        }
    }
    if (awakeMode == 0 || (awakeMode & (0x10 | 4)) != 0)
        RefilterColliders();
}

void Rigidbody2D::ApplyProperties()
{
    if (m_Body == nullptr)
        return;
    // SetMass refuses with a warning under auto-mass, so that case goes straight to the
    // recalculation.
    if (m_UseAutoMass)
        RecalculateMass();
    else
        SetMass(m_Mass);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kMaxValue);
    // During a pending move the body's damping is held at 0; FinishMovePosition puts the stored
    // drag in afterwards. The angular drag below follows the same rule.
    if (!m_MovePositionPending)
        m_Body->SetLinearDamping(m_LinearDrag);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kMaxValue);
    if (!m_MoveRotationPending)
        m_Body->SetAngularDamping(m_AngularDrag);
    SetGravityScale(m_GravityScale);
    // The mass above was worked out for the type the body had until now. If the type changes here,
    // SetIsKinematic recalculates it, so a body that turns dynamic still gets its mass.
    SetIsKinematic(m_IsKinematic);
    // Forgets the step history, so the next interpolation does not blend from a pose older than
    // this load.
    m_PreviousPoseValid = false;
    m_PreviousPose = m_LastWrittenPose;
    m_LastPhysicsPose = m_LastWrittenPose;
    m_Body->SetBullet(m_CollisionDetection == 1);
    SetSleepingMode(m_SleepingMode);
}

void Rigidbody2D::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    // Velocities are lost with the body: CreateBody does not restore them when the object becomes
    // active again.
    DestroyBody();
}

// Mass and constraints -------------------------------------------------------------------------------

void Rigidbody2D::RecalculateMass()
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != PhysicsKit2D::kDynamicBody)
    {
        // The library gives static and kinematic bodies no mass.
        PhysicsKit2D::MassData none;
        none.mass = 0.0f;
        none.center.SetZero();
        none.I = 0.0f;
        m_Body->SetMassData(&none);
        return;
    }
    float mass = 0.0f;
    float inertia = 0.0f;
    PhysicsKit2D::Vec2 center(0.0f, 0.0f);
    for (PhysicsKit2D::Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Triggers and shapes without density add no weight and do not shift the centre.
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        PhysicsKit2D::MassData data;
        fixture->GetMassData(&data);
        mass += data.mass;
        // Weighted by mass and divided by the total below: 1 at x = 0 and 3 at x = 4 give 12 / 4 =
        // 3.
        center += data.mass * data.center;
        inertia += data.I;
    }
    if (mass > 0.0f)
        center *= 1.0f / mass;
    else
    {
        // A body with no solid fixture still needs a mass above 0, as the scaling below divides by
        // it.
        mass = 1.0f;
        center.SetZero();
    }
    if (m_UseAutoMass)
    {
        mass = Clamp(mass, kMinMass, kMaxValue);
        m_Mass = mass;
    }
    PhysicsKit2D::MassData data;
    data.center = center;
    data.mass = m_Mass;
    if ((m_Constraints & kFreezeRotation2D) != 0)
        data.I = 0.0f;
    else if (inertia > 0.0f)
    {
        // Takes the inertia back to the centre of mass before scaling, then moves it out again
        // with the new mass. With fixtures of mass 2 centred 1 from the origin, inertia 3 and
        // m_Mass 4: 3 - 2 * 1 = 1, scaled by 4 / 2 to 2, plus 4 * 1 gives 6.
        const float centralInertia = inertia - mass * PhysicsKit2D::Vec2(center).LengthSquared();
        // The library takes the inertia about the body origin.
        data.I = centralInertia * (m_Mass / mass) + m_Mass * center.LengthSquared();
    }
    else
        data.I = 1.0f + m_Mass * center.LengthSquared();
    // The flag is set before the mass data, so whatever it does to the body's mass, the values
    // written after it are the ones that stay.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation2D) != 0);
    m_Body->SetMassData(&data);
    // The freeze joints are anchored at the centre of mass, which may just have moved.
    RebuildConstraints(true);
}

// Throws away the joints that hold a frozen axis and, when asked, makes new ones at the body's
// present place. Non-dynamic bodies get none.
void Rigidbody2D::RebuildConstraints(bool recreate)
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (m_Body == nullptr || world == nullptr)
        return;
    if (m_FreezeXJoint != nullptr)
        world->DestroyJoint(m_FreezeXJoint);
    if (m_FreezeYJoint != nullptr)
        world->DestroyJoint(m_FreezeYJoint);
    // Cleared before the early returns below, so a second call cannot destroy the same joint
    // twice.
    m_FreezeXJoint = nullptr;
    m_FreezeYJoint = nullptr;
    if (!recreate || m_Body->GetType() != PhysicsKit2D::kDynamicBody)
        return;
    PhysicsKit2D::Body* ground = GetGroundBody2D();
    if (ground == nullptr)
        return;
    // A wheel joint lets its body slide along the axis and turn, and blocks movement across it.
    // With stiffness and damping at 0 there is no spring along the axis, so the free direction
    // stays free. The body must still collide with the ground body, which carries colliders of its
    // own, hence collideConnected.
    auto freeze = [&](const PhysicsKit2D::Vec2& axis) {
        PhysicsKit2D::WheelJointDef def;
        def.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axis);
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        def.enableMotor = false;
        def.collideConnected = true;
        return world->CreateJoint(&def);
    };
    // The axis is the direction that stays free: freezing x needs the y axis, and freezing y the x
    // axis.
    if ((m_Constraints & kFreezePositionX2D) != 0)
        m_FreezeXJoint = freeze(PhysicsKit2D::Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY2D) != 0)
        m_FreezeYJoint = freeze(PhysicsKit2D::Vec2(1.0f, 0.0f));
}

// Properties ---------------------------------------------------------------------------------------

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogMessage("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, "", 0, kMassWarningMode,
                   GetInstanceID(), 0, 0);
        return;
    }
    // A mass that is not finite keeps the present one; a finite one outside the range is clamped
    // without a message.
    m_Mass = Clamp(std::isfinite(mass) ? mass : m_Mass, kMinMass, kMaxValue);
    RecalculateMass();
}

void Rigidbody2D::SetUseAutoMass(bool automatic)
{
    // Switching auto-mass off keeps the last computed m_Mass as the fixed mass from then on.
    m_UseAutoMass = automatic;
    RecalculateMass();
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    if (!std::isfinite(drag))
        return RefuseNotFinite("A linear drag", *this);
    m_LinearDrag = Clamp(drag, 0.0f, kMaxValue);
    // While a move is pending the new drag is just stored; FinishMovePosition applies it.
    if (m_Body != nullptr && !m_MovePositionPending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (!std::isfinite(drag))
        return RefuseNotFinite("An angular drag", *this);
    m_AngularDrag = Clamp(drag, 0.0f, kMaxValue);
    if (m_Body != nullptr && !m_MoveRotationPending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    // Only NaN is refused here: an infinite scale clamps to the end of the range.
    if (std::isnan(scale))
        return RefuseNotFinite("A gravity scale", *this);
    m_GravityScale = Clamp(scale, -kMaxValue, kMaxValue);
    // The comparison keeps ApplyProperties, which passes the same scale again, from waking a
    // sleeping body. A change to 0 does not wake it either, as gravity then no longer acts on it.
    if (m_Body != nullptr && std::fabs(m_Body->GetGravityScale() - m_GravityScale) > 1e-6f)
    {
        m_Body->SetGravityScale(m_GravityScale);
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    const PhysicsKit2D::BodyType type = kinematic ? PhysicsKit2D::kKinematicBody : PhysicsKit2D::kDynamicBody;
    // The steps below rebuild colliders and stop the body, so they must not run when the type is
    // already right.
    if (m_Body->GetType() == type)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    // The colliders are remade before the type switches, with the exit flag set.
    for (Collider2D* collider : colliders)
        collider->Recreate(true, nullptr);
    m_Body->SetType(type);
    // The mass depends on the type: a body that turns kinematic loses its mass and freeze joints,
    // one that turns dynamic gets both back.
    RecalculateMass();
    if (kinematic)
    {
        // While a move is under way the body carries the move's velocity, and the finish would
        // bring the saved one back. So the saved values are cleared and the body comes to rest
        // once the move is done.
        if (m_MovePositionPending || m_MoveRotationPending)
        {
            m_SavedVelocity = {0.0f, 0.0f};
            m_SavedAngularVelocity = 0.0f;
        }
        else
        {
            m_Body->SetLinearVelocity({0.0f, 0.0f});
            if (!m_Body->IsFixedRotation())
                m_Body->SetAngularVelocity(0.0f);
        }
    }
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    // One call covers both kinds of constraint: the rotation bit goes into the inertia and the
    // fixed rotation flag, the position bits into the freeze joints.
    RecalculateMass();
}

void Rigidbody2D::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode > 2 ? 0 : mode;
    if (Physics2DManager* manager = GetPhysics2DManager(); manager != nullptr && m_Body != nullptr)
        manager->AddRigidbodyToDepthList(*this);
}

void Rigidbody2D::SetSleepingMode(uint8_t mode)
{
    m_SleepingMode = mode > 2 ? 1 : mode;
    if (m_Body == nullptr)
        return;
    // Modes 1 and 2 act alike on an existing body; they differ in CreateBody, where mode 2 starts
    // the body asleep.
    m_Body->SetSleepingAllowed(m_SleepingMode != 0);
    if (m_SleepingMode == 0)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetCollisionDetection(uint8_t mode)
{
    m_CollisionDetection = mode > 1 ? 0 : mode;
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == 1);
}

Vector2f Rigidbody2D::GetPosition() const
{
    // The body's own pose comes first, because the transform may show an interpolated one.
    if (m_Body != nullptr)
        return {m_Body->GetPosition().x, m_Body->GetPosition().y};
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return {0.0f, 0.0f};
    const Vector3f position = gameObject->GetTransform().GetPosition();
    return {position.x, position.y};
}

float Rigidbody2D::GetRotation() const
{
    // The body's angle is passed on without wrapping, while the transform's answer below lies
    // within -180 ... 180 degrees.
    if (m_Body != nullptr)
        return m_Body->GetAngle() * kRadiansToDegrees;
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? AngleOf(gameObject->GetTransform().GetRotation()) * kRadiansToDegrees : 0.0f;
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (!IsFinite(position))
        return RefuseNotFinite("A position", *this);
    if (m_Body == nullptr)
        return;
    // Moves the body at once and leaves the transform alone. RefilterColliders also wakes the
    // body, and that is needed: WriteBackPose skips sleeping bodies, so the transform would stay
    // behind.
    m_Body->SetTransform({position.x, position.y}, m_Body->GetAngle());
    RefilterColliders();
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (!std::isfinite(degrees))
        return RefuseNotFinite("A rotation", *this);
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(m_Body->GetPosition(), degrees * kDegreesToRadians);
    RefilterColliders();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return {0.0f, 0.0f};
    // During a move the body's velocity is the artificial one that reaches the target, so callers
    // get the one that will be restored.
    if (m_MovePositionPending)
        return m_SavedVelocity;
    return {m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y};
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (!IsFinite(velocity))
        return RefuseNotFinite("A velocity", *this);
    if (m_Body == nullptr)
        return;
    // Writing to the body now would spoil the move and be overwritten when it finishes.
    if (m_MovePositionPending)
        m_SavedVelocity = velocity;
    else
        m_Body->SetLinearVelocity({velocity.x, velocity.y});
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // The saved value is in radians like the body's, so one conversion serves both.
    return (m_MoveRotationPending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity()) * kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!std::isfinite(degreesPerSecond))
        return RefuseNotFinite("An angular velocity", *this);
    if (m_Body == nullptr)
        return;
    const float radians = degreesPerSecond * kDegreesToRadians;
    if (m_MoveRotationPending)
        m_SavedAngularVelocity = radians;
    else
        m_Body->SetAngularVelocity(radians);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

bool Rigidbody2D::IsBodyActive() const
{
    return m_Body != nullptr && PhysicsKit2D::IsActive(*m_Body);
}

bool Rigidbody2D::HasActiveBody() const
{
    return IsBodyActive();
}

void Rigidbody2D::Sleep()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(false);
}

void Rigidbody2D::WakeUp()
{
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

// Scripted moves -------------------------------------------------------------------------------------

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (!IsFinite(target))
        return RefuseNotFinite("A move target", *this);
    if (m_Body == nullptr)
        return;
    const float dt = FixedDeltaTime();
    // The speed that covers the whole way in one fixed step: 1 unit with a step of 0.02 gives 50
    // units per second.
    const PhysicsKit2D::Vec2 velocity((target.x - m_Body->GetPosition().x) / dt, (target.y - m_Body->GetPosition().y) / dt);
    // Saved on the first call only. A second call before the finish would otherwise save the speed
    // of the first move as the real velocity.
    if (!m_MovePositionPending)
        m_SavedVelocity = {m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y};
    if (m_Body->GetType() != PhysicsKit2D::kStaticBody)
    {
        m_Body->SetLinearVelocity(velocity);
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            m_Body->SetAwake(true);
    }
    // Damping would slow the body on the way and leave it short of the target.
    m_Body->SetLinearDamping(0.0f);
    m_MovePositionPending = true;
}

// Takes radians, unlike SetRotation and SetAngularVelocity, which take degrees.
void Rigidbody2D::MoveRotation(float targetAngle)
{
    if (!std::isfinite(targetAngle))
        return RefuseNotFinite("A move rotation", *this);
    if (m_Body == nullptr)
        return;
    const float d = targetAngle - m_Body->GetAngle();
    // Sine and cosine fold the difference into -pi ... pi, so the body turns the short way. From
    // 3.0 to -3.0 the difference of -6.0 becomes about 0.283, and with a step of 0.02 the speed is
    // about 14.2 radians per second.
    const float omega = std::atan2(std::sin(d), std::cos(d)) / FixedDeltaTime();
    if (!m_MoveRotationPending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != PhysicsKit2D::kStaticBody && !m_Body->IsFixedRotation())
    {
        m_Body->SetAngularVelocity(omega);
        if (omega != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetAngularDamping(0.0f);
    m_MoveRotationPending = true;
}

void Rigidbody2D::FinishMovePosition()
{
    if (!m_MovePositionPending || m_Body == nullptr)
        return;
    if (m_Body->GetType() != PhysicsKit2D::kStaticBody)
    {
        // The move's speed must not outlast the move, or the body would fly on past the target.
        m_Body->SetLinearVelocity({m_SavedVelocity.x, m_SavedVelocity.y});
        if (m_SavedVelocity.x != 0.0f || m_SavedVelocity.y != 0.0f)
            m_Body->SetAwake(true);
    }
    // Uses the stored drag, so a SetLinearDrag made during the move takes effect here.
    m_Body->SetLinearDamping(m_LinearDrag);
    m_MovePositionPending = false;
}

void Rigidbody2D::FinishMoveRotation()
{
    if (!m_MoveRotationPending || m_Body == nullptr)
        return;
    if (!m_Body->IsFixedRotation())
    {
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
        if (m_SavedAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
    m_MoveRotationPending = false;
}

void Rigidbody2D::FinishPendingMoves()
{
    FinishMovePosition();
    FinishMoveRotation();
}

// Colliders ------------------------------------------------------------------------------------------

int32_t Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& out) const
{
    out.clear();
    if (m_Body == nullptr)
        return 0;
    for (PhysicsKit2D::Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (Collider2D* collider = static_cast<Collider2D*>(PhysicsKit2D::GetUserData(*fixture)))
            out.push_back(collider);
    }
    // A collider with several fixtures was added once for each. Sorting brings equal pointers
    // together so that unique can drop the repeats; the resulting order follows addresses and
    // means nothing.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return int32_t(out.size());
}

void Rigidbody2D::RefilterColliders()
{
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (collider->GetEnabled() && !collider->GetFixtures().empty())
            collider->RefilterFixtures();
    }
    // Runs even when the body has no colliders.
    WakeUp();
}

// Poses ----------------------------------------------------------------------------------------------

void Rigidbody2D::WriteTransform(const Vector3f& position, const Quaternionf& rotation)
{
    // Marks the change as the body's own. With collider sync off, TransformChanged then ignores it
    // instead of sending the pose back to the body.
    m_WritingTransform = true;
    GetGameObject().GetTransform().SetPositionAndRotation(position, rotation);
    m_WritingTransform = false;
}

void Rigidbody2D::PreparePreviousPose()
{
    if (m_Interpolate != 0)
    {
        // Must run before WriteBackPose replaces m_LastPhysicsPose; afterwards both ends of the
        // interpolation would be the same pose.
        m_PreviousPose = m_LastPhysicsPose;
        m_PreviousPoseValid = true;
    }
    else
        m_PreviousPoseValid = false;
}

void Rigidbody2D::WriteBackPose()
{
    // A sleeping body has not moved, so its transform is left untouched.
    if (m_Body == nullptr || !m_Body->IsAwake() || GetGameObjectPtr() == nullptr)
        return;
    PhysicsKit2D::Vec2 position = m_Body->GetPosition();
    float angle = m_Body->GetAngle();
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
    {
        // A pose the solver lost goes back to the origin at rest, so no such value reaches the transform.
        m_Body->SetTransform({0.0f, 0.0f}, 0.0f);
        m_Body->SetLinearVelocity({0.0f, 0.0f});
        if (!m_Body->IsFixedRotation())
            m_Body->SetAngularVelocity(0.0f);
        NotifyJoints(false);
        position = m_Body->GetPosition();
        angle = m_Body->GetAngle();
    }
    Transform& transform = GetGameObject().GetTransform();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform.GetPositionAndRotation(worldPosition, worldRotation);
    if (worldRotation.w < 0.0f)
        worldRotation = Quaternionf(-worldRotation.x, -worldRotation.y, -worldRotation.z, -worldRotation.w);
    const float theta = 2.0f * std::atan2(worldRotation.z, worldRotation.w);
    // Turns the transform by the missing angle about the world z axis instead of replacing its
    // rotation, which keeps any tilt. With the transform at 30 degrees and the body at 45, it adds
    // 15. Depth comes from the transform.
    const Pose2D pose{{position.x, position.y, worldPosition.z}, RotationAboutZ(angle - theta) * worldRotation};
    WriteTransform(pose.position, pose.rotation);
    m_LastPhysicsPose = pose;
    m_LastWrittenPose = pose;
}

void Rigidbody2D::InterpolatePose(float t, float elapsed)
{
    if (m_Body == nullptr || !m_PreviousPoseValid || !m_Body->IsAwake() || GetGameObjectPtr() == nullptr)
        return;
    Transform& transform = GetGameObject().GetTransform();
    Pose2D pose;
    // Mode 1 shows a pose between the last two steps: x from 2 to 4 with t = 0.25 gives 2.5. Mode
    // 2 runs ahead of the last step by the velocity: 3 units per second after 0.01 seconds adds
    // 0.03.
    if (m_Interpolate == 1)
    {
        const Vector3f& from = m_PreviousPose.position;
        const Vector3f& to = m_LastPhysicsPose.position;
        pose.position = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.0f};
        pose.rotation = Slerp(m_PreviousPose.rotation, m_LastPhysicsPose.rotation, t);
    }
    else if (m_Interpolate == 2)
    {
        const Vector2f velocity = GetVelocity();
        pose.position = {m_LastPhysicsPose.position.x + elapsed * velocity.x,
                         m_LastPhysicsPose.position.y + elapsed * velocity.y, 0.0f};
        const float omega = m_MoveRotationPending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity();
        pose.rotation = std::fabs(omega) > 1e-6f ? RotationAboutZ(elapsed * omega) * m_LastPhysicsPose.rotation
                                                : m_LastPhysicsPose.rotation;
    }
    else
        return;
    pose.position.z = transform.GetPosition().z;
    WriteTransform(pose.position, pose.rotation);
    // m_LastPhysicsPose stays as it is, so the next frame starts from the simulated pose again and
    // the smoothing does not add up.
    m_LastWrittenPose = pose;
}

// Messages -------------------------------------------------------------------------------------------

void Rigidbody2D::TransformChanged(uint32_t flags)
{
    if (m_Body == nullptr)
        return;
    const bool sync = ColliderSyncOn();
    // Without sync the simulation owns the pose of an awake dynamic body, so edits of its
    // transform are dropped, as are the body's own writes. With sync on, both go on to the code
    // below.
    if (!sync && (m_WritingTransform || (m_Body->GetType() == PhysicsKit2D::kDynamicBody && m_Body->IsAwake())))
        return;
    if ((flags & kParentChanged) != 0)
    {
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->AddRigidbodyToDepthList(*this);
    }
    const bool asMove = (flags & kApplyAsMove) != 0 && m_Body->GetType() != PhysicsKit2D::kStaticBody;
    Transform& transform = GetGameObject().GetTransform();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    bool positionChanged = (flags & kPositionChanged) != 0;
    // Under interpolation a position within 0.0001 of the remembered one counts as unchanged, so a
    // transform that has not really moved does not pull the body to a smoothed position.
    if (positionChanged && m_PreviousPoseValid && m_Interpolate == 1 &&
        std::fabs(position.x - m_LastWrittenPose.position.x) <= 0.0001f &&
        std::fabs(position.y - m_LastWrittenPose.position.y) <= 0.0001f)
        positionChanged = false;
    if ((flags & (kPositionChanged | kRotationChanged)) != 0)
    {
        m_LastWrittenPose = {position, rotation};
        // A part whose flag is not set comes from the body, so a pure rotation does not also move
        // it to the transform's position.
        const PhysicsKit2D::Vec2 target = (flags & kPositionChanged) != 0 ? PhysicsKit2D::Vec2(position.x, position.y)
                                                                          : m_Body->GetPosition();
        const float angle = (flags & kRotationChanged) != 0 ? AngleOf(rotation) : m_Body->GetAngle();
        if ((flags & kRotationChanged) != 0 || positionChanged)
        {
            if (asMove)
            {
                // Reaches the pose by velocity, so the body can push others on its way. The return
                // skips the finish calls below, which would end the move just started.
                MovePosition({target.x, target.y});
                if (m_Body != nullptr)
                    MoveRotation(angle);
                return;
            }
            m_Body->SetTransform(target, angle);
            RefilterColliders();
            // The freeze joints still hold the old place and would pull the body back to it.
            RebuildConstraints(true);
        }
        if (sync)
        {
            if (positionChanged)
            {
                // After a jump interpolation must not sweep from the old place to the new one.
                m_PreviousPoseValid = false;
                m_PreviousPose = m_LastWrittenPose;
                m_LastPhysicsPose = m_LastWrittenPose;
            }
            if ((flags & kPositionChanged) != 0)
                FinishMovePosition();
            if ((flags & kRotationChanged) != 0)
                FinishMoveRotation();
        }
    }
    // Joints are remade after a jump or a change of scale; a move by velocity leaves them as they
    // are.
    if (!asMove && (flags & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0)
        NotifyJoints(false);
}

void Rigidbody2D::NotifyJoints(bool destroyed)
{
    if (m_Body == nullptr)
        return;
    // Gathered first: a joint remade or dropped changes the body's joint list.
    std::vector<Joint2DHooks*> joints;
    for (PhysicsKit2D::JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2DHooks* joint = Joint2DHooks::OfLibraryJoint(*edge->joint))
        {
            // Several library joints may belong to the same component, which is to be told once.
            // Library joints without such an owner are passed over.
            if (std::find(joints.begin(), joints.end(), joint) == joints.end())
                joints.push_back(joint);
        }
    }
    for (Joint2DHooks* joint : joints)
    {
        if (destroyed)
            joint->OnBodyDestroyed(*this);
        else
            joint->RecreateJoint();
    }
}

void Rigidbody2D::ApplyRootMotion(MessagePayload& data)
{
    AnimatorMoveData* move = static_cast<AnimatorMoveData*>(data.value.pointer);
    // The handled flag lets one receiver take the motion; later ones leave it alone.
    if (m_Body == nullptr || move == nullptr || move->handled)
        return;
    Quaternionf rotation = move->rotation;
    if (rotation.w < 0.0f)
        rotation = Quaternionf(-rotation.x, -rotation.y, -rotation.z, -rotation.w);
    const float targetAngle = 2.0f * std::atan2(rotation.z, rotation.w);
    if (m_Body->GetType() == PhysicsKit2D::kKinematicBody)
    {
        const PhysicsKit2D::Vec2 position = m_Body->GetPosition();
        // A kinematic body takes the step directly, with no velocity involved.
        m_Body->SetTransform({position.x + move->deltaPosition.x, position.y + move->deltaPosition.y}, targetAngle);
    }
    else if (m_Body->GetType() == PhysicsKit2D::kDynamicBody)
    {
        if (m_GravityScale > 0.0f)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
            // Cancels the part of gravity the animation takes over. With mass 2, scale 1, weight
            // 0.25 and gravity -9.81 the share is -1.5 and the force +14.715, against a pull of
            // -19.62; a quarter of the pull is left.
            const float share = m_GravityScale * m_Mass * -(1.0f - move->gravityWeight);
            m_Body->SetAwake(true);
            m_Body->ApplyForceToCenter({gravity.x * share, gravity.y * share}, true);
        }
        const Quaternionf world = GetGameObject().GetTransform().GetRotation();
        // For a unit quaternion the conjugate is the inverse.
        const Quaternionf inverse(-world.x, -world.y, -world.z, world.w);
        const TimeManager* time = GetTimeManager();
        const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        // The frame's displacement becomes a velocity: 0.1 units at 60 frames per second is 6.
        const Vector3f v = move->deltaPosition * inverseDelta;
        const Vector2f current = GetVelocity();
        Vector3f localV = RotateVectorByQuat(inverse, v);
        const Vector3f localC = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
        // Blends just the object's own up axis, so falling and animation can share it: weight
        // 0.25, current -4 and animated 2 give -1 + 1.5 = 0.5. The other axes follow the
        // animation.
        localV.y = move->gravityWeight * localC.y + (1.0f - move->gravityWeight) * localV.y;
        const Vector3f result = RotateVectorByQuat(world, localV);
        m_Body->SetLinearVelocity({result.x, result.y});
        if (result.x != 0.0f || result.y != 0.0f)
            m_Body->SetAwake(true);
        MoveRotation(targetAngle);
    }
    m_Body->SetAwake(true);
    move->handled = true;
}

void Rigidbody2D::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    // The cast holds because InitializeClass registers this handler for this class's ID; the
    // integer carries the change flags.
    static_cast<Rigidbody2D&>(receiver).TransformChanged(uint32_t(data.value.intValue));
}

void Rigidbody2D::OnLayersChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<Rigidbody2D&>(receiver).WakeUp();
}

void Rigidbody2D::OnAnimatorMoveBuiltin(Object& receiver, int32_t, MessagePayload& data)
{
    static_cast<Rigidbody2D&>(receiver).ApplyRootMotion(data);
}
