/*
 * Checks that the settings of the engine's joint components reach the physics kit's joints as
 * frames, limits, drives, flags and break forces. Most tests put box bodies in the scene through
 * the fixture, add a joint, change its settings, call Create and read the kit joint back. Others
 * load old stored forms, call the clamping functions directly, or step the manager to see a joint
 * break or hold. The component can release its kit joint or replace it with one of another kind,
 * so a pointer or reference to it is good only while that joint lives.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/Joint.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Dynamics/OldJointLayouts.h"
#include "Tests/Runtime/Dynamics/PhysicsListener.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace dynamicstest;
using Mirel::ConfigurableJoint;
using Mirel::FixedJoint;
using Mirel::HingeJoint;
using Mirel::SpringJoint;

namespace
{
class JointTests : public PhysicsManagerFixture
{
protected:
    // A unit box body on a root game object at a pose.
    GameObject& NewBody(const char* name, const Vector3f& position, const Quaternionf& rotation = Quaternionf())
    {
        GameObject& gameObject = NewGameObject(name);
        // The pose is set before the body is added, so the body and any joint added later start
        // from it.
        gameObject.GetTransform().SetPositionAndRotation(position, rotation);
        // These are EXPECT checks because the fatal ASSERT forms of GoogleTest only work in
        // functions that return void.
        EXPECT_NE(AddComponent(gameObject, Rigidbody::kClassID), nullptr);
        EXPECT_NE(AddComponent(gameObject, BoxCollider::kClassID), nullptr);
        return gameObject;
    }

    // T has to be the class that its kClassID creates, because the cast is not checked.
    template <class T>
    T& AddJoint(GameObject& gameObject)
    {
        Component* component = AddComponent(gameObject, T::kClassID);
        EXPECT_NE(component, nullptr);
        return static_cast<T&>(*component);
    }

    // Needs a game object that carries a Rigidbody, active or not; the lookup is dereferenced
    // unchecked.
    static Rigidbody& BodyOf(GameObject& gameObject)
    {
        return *static_cast<Rigidbody*>(gameObject.QueryComponentByClassId(Rigidbody::kClassID));
    }
};

void ExpectPose(const PhysicsKit::Transform& pose, const Vector3f& position, const Quaternionf& rotation,
                float tolerance = 1e-5f)
{
    EXPECT_NEAR(pose.p.x, position.x, tolerance);
    EXPECT_NEAR(pose.p.y, position.y, tolerance);
    EXPECT_NEAR(pose.p.z, position.z, tolerance);
    // q and -q are the same rotation.
    const float sign = pose.q.w * rotation.w + pose.q.x * rotation.x + pose.q.y * rotation.y + pose.q.z * rotation.z < 0.0f ? -1.0f : 1.0f;
    // The sign comes from the dot product of the two rotations. If (0, 0, 0, -1) is read where (0,
    // 0, 0, 1) is expected, the product is -1, the sign turns w into 1 and the pose matches.
    EXPECT_NEAR(pose.q.x * sign, rotation.x, tolerance);
    EXPECT_NEAR(pose.q.y * sign, rotation.y, tolerance);
    EXPECT_NEAR(pose.q.z * sign, rotation.z, tolerance);
    EXPECT_NEAR(pose.q.w * sign, rotation.w, tolerance);
}

// A turn of 45 degrees: the sine and cosine of the half angle, 22.5 degrees.
const Quaternionf kTurnedAboutY(0.0f, 0.38268343f, 0.0f, 0.92387953f);
} // namespace

TEST_F(JointTests, AJointToTheWorldStartsAtTheBodysPoseAndNeverBreaksByDefault)
{
    // The body is moved and turned, so its local frame and the world frame differ and a mix-up
    // between the two sides of the joint would show.
    GameObject& gameObject = NewBody("plank", Vector3f(1.0f, 2.0f, 3.0f), kTurnedAboutY);
    HingeJoint& hinge = AddJoint<HingeJoint>(gameObject);
    PhysicsKit::Joint* joint = hinge.GetKitJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->userData, &hinge);
    ExpectPose(joint->getLocalPose(PhysicsKit::kJointActor0), Vector3f(0.0f, 0.0f, 0.0f), Quaternionf());
    // The world side has no actor, so its frame is given in world space and equals the pose of the
    // body.
    ExpectPose(joint->getLocalPose(PhysicsKit::kJointActor1), Vector3f(1.0f, 2.0f, 3.0f), kTurnedAboutY);
    PhysicsKit::RigidActor* actor0 = nullptr;
    PhysicsKit::RigidActor* actor1 = nullptr;
    joint->getActors(actor0, actor1);
    EXPECT_EQ(actor0, BodyOf(gameObject).GetActor());
    EXPECT_EQ(actor1, nullptr);
    float force = 0.0f, torque = 0.0f;
    joint->getBreakForce(force, torque);
    // The largest finite float stands for a joint that does not break.
    EXPECT_EQ(force, 3.4028235e38f);
    EXPECT_EQ(torque, 3.4028235e38f);

    // A finite force takes effect at once; the torque keeps its value.
    hinge.SetBreakForce(50.0f);
    joint->getBreakForce(force, torque);
    EXPECT_EQ(force, 50.0f);
    EXPECT_EQ(torque, 3.4028235e38f);
    // Preprocessing off: the flag and the response threshold.
    hinge.SetEnablePreprocessing(false);
    EXPECT_NE(joint->getConstraintFlags() & PhysicsKit::kConstraintDisablePreprocessing, 0u);
    EXPECT_EQ(joint->getMinResponseThreshold(), 1e-8f);
    hinge.SetEnablePreprocessing(true);
    EXPECT_EQ(joint->getConstraintFlags() & PhysicsKit::kConstraintDisablePreprocessing, 0u);
    EXPECT_EQ(joint->getMinResponseThreshold(), 0.0f);
}

TEST_F(JointTests, FramesFollowAnchorAxisAndTheConnectedBody)
{
    GameObject& a = NewBody("a", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& b = NewBody("b", Vector3f(2.0f, 0.0f, 0.0f), kTurnedAboutY);
    HingeJoint& hinge = AddJoint<HingeJoint>(a);
    hinge.SetConnectedBody(PPtr<Rigidbody>(BodyOf(b).GetInstanceID()));
    hinge.SetAnchor(Vector3f(1.0f, 0.0f, 0.0f));
    // The axis has length 2, yet the expected frame is a pure rotation, so the length must not
    // reach the kit.
    hinge.SetAxis(Vector3f(0.0f, 0.0f, 2.0f));
    hinge.Create();
    PhysicsKit::Joint* joint = hinge.GetKitJoint();
    ASSERT_NE(joint, nullptr);
    // Axis z with an anchor along x: the normal is z x x = y; frame x = z, y = y, z = -x.
    const Quaternionf frame(0.0f, -0.70710677f, 0.0f, 0.70710677f);
    // The frame is a turn of -90 degrees about y, which takes x to z and z to -x.
    ExpectPose(joint->getLocalPose(PhysicsKit::kJointActor0), Vector3f(1.0f, 0.0f, 0.0f), frame);
    // The connected side: the same world point and axes in b's turned frame.
    const PhysicsKit::Transform pose1 = joint->getLocalPose(PhysicsKit::kJointActor1);
    // The anchor is at world (1, 0, 0) and b at (2, 0, 0), so the offset is (-1, 0, 0). Turned
    // back by b's 45 degrees it becomes about (-0.707, 0, -0.707).
    const Vector3f local = RotateVectorByQuat(Conjugate(kTurnedAboutY), Vector3f(-1.0f, 0.0f, 0.0f));
    ExpectPose(pose1, local, Conjugate(kTurnedAboutY) * frame);
    // With auto-configuration on, the component also stores the connected anchor it worked out,
    // and it must agree with the transform of b.
    const Vector3f expectedAnchor = b.GetTransform().InverseTransformPoint(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(hinge.GetConnectedAnchor().x, expectedAnchor.x, 1e-5f);
    EXPECT_NEAR(hinge.GetConnectedAnchor().z, expectedAnchor.z, 1e-5f);

    // Without auto-configuration a stored connected anchor is used as it is.
    hinge.SetAutoConfigureConnectedAnchor(false);
    // The setter reaches the live kit joint without a Create. Only the point is replaced; the
    // rotation is still derived from the axis and the connected body.
    hinge.SetConnectedAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    ExpectPose(joint->getLocalPose(PhysicsKit::kJointActor1), Vector3f(0.0f, 1.0f, 0.0f), Conjugate(kTurnedAboutY) * frame);
}

TEST_F(JointTests, AnInactiveConnectedBodyLeavesTheJointToTheWorldInWorldSpace)
{
    GameObject& a = NewBody("a", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& b = NewBody("b", Vector3f(5.0f, 0.0f, 0.0f), kTurnedAboutY);
    // An inactive game object still has its Rigidbody component, so the reference below can be
    // resolved although it gives the joint no second actor.
    b.SetActive(false);
    FixedJoint& fixed = AddJoint<FixedJoint>(a);
    fixed.SetConnectedBody(PPtr<Rigidbody>(BodyOf(b).GetInstanceID()));
    // Adding the component already made a kit joint. It is released first, so that the new one is
    // built with the connected body in place.
    fixed.ReleaseJoint();
    fixed.Create();
    PhysicsKit::Joint* joint = fixed.GetKitJoint();
    ASSERT_NE(joint, nullptr);
    PhysicsKit::RigidActor* actor0 = nullptr;
    PhysicsKit::RigidActor* actor1 = nullptr;
    joint->getActors(actor0, actor1);
    // The body is at the world origin, so the world side is the identity. In b's turned frame the
    // same point would be about (-3.54, 0, -3.54).
    EXPECT_EQ(actor1, nullptr);
    // The world side holds the anchor's world point and the world axes, not b's local frame.
    ExpectPose(joint->getLocalPose(PhysicsKit::kJointActor1), Vector3f(0.0f, 0.0f, 0.0f), Quaternionf());
}

TEST_F(JointTests, HingeSettingsReachTheKitConvertedAndNegated)
{
    GameObject& gameObject = NewBody("door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint& hinge = AddJoint<HingeJoint>(gameObject);
    JointLimits limits = hinge.GetLimits();
    limits.min = -30.0f;
    limits.max = 60.0f;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 5.0f;
    hinge.SetMotor(motor);
    hinge.Create();
    // Which kind of kit joint exists depends on the settings, so this is asserted before the
    // unchecked cast.
    ASSERT_FALSE(hinge.UsesD6());
    auto& revolute = static_cast<PhysicsKit::RevoluteJoint&>(*hinge.GetKitJoint());
    const PhysicsKit::JointAngularLimitPair pair = revolute.getLimit();
    // Degrees become radians and the sign is turned, which also exchanges the ends: -30 to 60
    // degrees becomes -60 to 30, or -1.047 to 0.524.
    EXPECT_FLOAT_EQ(pair.lower, -1.0471976f);
    EXPECT_FLOAT_EQ(pair.upper, 0.5235988f);
    // Nothing above sets these two values; they are what the default limits lead to.
    EXPECT_FLOAT_EQ(pair.contactDistance, 0.2f);
    EXPECT_FLOAT_EQ(pair.bounceThreshold, 0.2f);
    EXPECT_NE(revolute.getRevoluteJointFlags() & PhysicsKit::kRevoluteLimitEnabled, 0u);
    // The velocity is converted and negated like the limits, 90 degrees to -1.5708 radians; the
    // force limit below passes through unchanged.
    EXPECT_FLOAT_EQ(revolute.getDriveVelocity(), -1.5707964f);
    EXPECT_EQ(revolute.getDriveForceLimit(), 5.0f);
    // The motor's values reach the kit, the drive stays off without its switch.
    EXPECT_EQ(revolute.getRevoluteJointFlags() & PhysicsKit::kRevoluteDriveEnabled, 0u);

    // Reversed limits are stored in order; a bouncy limit gets the tiny contact distance.
    limits.min = 30.0f;
    limits.max = -30.0f;
    limits.bounciness = 0.5f;
    hinge.SetLimits(limits);
    // The setter may leave the limits reversed. The consistency check exchanges them, so 30 and
    // -30 are stored as -30 and 30 instead of being clamped to one value.
    hinge.CheckConsistency();
    EXPECT_EQ(hinge.GetLimits().min, -30.0f);
    EXPECT_EQ(hinge.GetLimits().max, 30.0f);
    hinge.Create();
    EXPECT_FLOAT_EQ(static_cast<PhysicsKit::RevoluteJoint&>(*hinge.GetKitJoint()).getLimit().contactDistance, 0.00001f);
}

TEST_F(JointTests, ASpringWithoutMotorMakesASixAxisJointFreeOnlyInTwist)
{
    GameObject& gameObject = NewBody("gate", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint& hinge = AddJoint<HingeJoint>(gameObject);
    // The frames are copied now because the Create below replaces this kit joint with one of
    // another kind.
    const PhysicsKit::Transform framesBefore = hinge.GetKitJoint()->getLocalPose(PhysicsKit::kJointActor1);
    JointSpring spring;
    spring.spring = 40.0f;
    spring.damper = 2.0f;
    spring.targetPosition = 90.0f;
    hinge.SetSpring(spring);
    hinge.SetUseSpring(true);
    hinge.Create();
    ASSERT_TRUE(hinge.UsesD6());
    auto& d6 = static_cast<PhysicsKit::D6Joint&>(*hinge.GetKitJoint());
    for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6X, PhysicsKit::kD6Y, PhysicsKit::kD6Z, PhysicsKit::kD6Swing1, PhysicsKit::kD6Swing2})
        EXPECT_EQ(d6.getMotion(axis), PhysicsKit::kD6Locked) << axis;
    EXPECT_EQ(d6.getMotion(PhysicsKit::kD6Twist), PhysicsKit::kD6Free);
    const PhysicsKit::D6JointDrive drive = d6.getDrive(PhysicsKit::kD6DriveTwist);
    // Stiffness and damping pass through as set; the target angle is the value that gets
    // converted.
    EXPECT_EQ(drive.stiffness, 40.0f);
    EXPECT_EQ(drive.damping, 2.0f);
    EXPECT_EQ(drive.forceLimit, 3.4028235e38f);
    // The target of 90 degrees is negated like the hinge limits. The half angle is -45 degrees,
    // whose sine is -0.7071, on the twist axis x.
    EXPECT_NEAR(d6.getDrivePosition().q.x, -0.70710677f, 1e-6f);
    // The replaced joint keeps the frames of the first one.
    ExpectPose(d6.getLocalPose(PhysicsKit::kJointActor1), FromKit(framesBefore.p), FromKit(framesBefore.q));

    // A stored motor on a six-axis hinge changes nothing in the kit; with the motor on, the
    // spring is ignored.
    JointMotor motor;
    motor.targetVelocity = 10.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    hinge.Create();
    // The kind has changed again, so the d6 reference above no longer names this joint and the kit
    // joint is fetched anew.
    EXPECT_FALSE(hinge.UsesD6());
    EXPECT_NE(static_cast<PhysicsKit::RevoluteJoint&>(*hinge.GetKitJoint()).getRevoluteJointFlags() &
                  PhysicsKit::kRevoluteDriveEnabled,
              0u);
}

TEST_F(JointTests, ConfigurableLimitsDrivesAndSwappedBodies)
{
    GameObject& a = NewBody("a", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& b = NewBody("b", Vector3f(0.0f, 3.0f, 0.0f));
    ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(a);
    for (int axis = 0; axis < 3; ++axis)
        joint.SetMotion(axis, 1);
    JointDrive drive;
    drive.positionSpring = 1000.0f;
    joint.SetTargetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    joint.SetYDrive(drive);
    SoftJointLimit y, z;
    z.limit = 45.0f;
    joint.SetMotion(4, 1);
    joint.SetMotion(5, 1);
    joint.SetAngularYZLimits(y, z);
    joint.Create();
    auto& d6 = static_cast<PhysicsKit::D6Joint&>(*joint.GetKitJoint());
    // Five axes were given motion 1, but only the swing with a limit of 45 degrees reads back as
    // limited. The other swing, whose limit was left at its default, and the three linear axes
    // come out locked.
    for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6X, PhysicsKit::kD6Y, PhysicsKit::kD6Z, PhysicsKit::kD6Swing1})
        EXPECT_EQ(d6.getMotion(axis), PhysicsKit::kD6Locked) << axis;
    EXPECT_EQ(d6.getMotion(PhysicsKit::kD6Swing2), PhysicsKit::kD6Limited);
    // The z angle is the 45 degrees that were set, about 0.785. The y angle belongs to the locked
    // swing and reads a quarter turn.
    EXPECT_FLOAT_EQ(d6.getSwingLimit().yAngle, 1.5707964f);
    EXPECT_FLOAT_EQ(d6.getSwingLimit().zAngle, JointRadians(45.0f));
    const PhysicsKit::D6JointDrive kitDrive = d6.getDrive(PhysicsKit::kD6DriveY);
    EXPECT_EQ(kitDrive.stiffness, 1000.0f);
    EXPECT_EQ(kitDrive.damping, 0.0f);
    EXPECT_EQ(kitDrive.forceLimit, joint.GetYDrive().maximumForce);
    // The linear target keeps its sign and value, unlike the hinge angles, and without a target
    // rotation the rotation part stays the identity.
    EXPECT_EQ(d6.getDrivePosition().p.y, 2.0f);
    EXPECT_EQ(d6.getDrivePosition().q.w, 1.0f);

    // Swapped bodies: each frame on the body it was computed for, and repeated Creates keep them.
    joint.SetConnectedBody(PPtr<Rigidbody>(BodyOf(b).GetInstanceID()));
    // Swapping makes the connected body the kit's first actor and the owner its second.
    joint.SetSwapBodies(true);
    joint.Create();
    PhysicsKit::RigidActor* actor0 = nullptr;
    PhysicsKit::RigidActor* actor1 = nullptr;
    // The test goes on reading through d6 after the Create, which holds only as long as Create
    // keeps the same kit joint for these changes.
    d6.getActors(actor0, actor1);
    EXPECT_EQ(actor0, BodyOf(b).GetActor());
    EXPECT_EQ(actor1, BodyOf(a).GetActor());
    // If a Create swapped frames that were already swapped, -3 and 0 would change places from one
    // round to the next.
    for (int round = 0; round < 3; ++round)
    {
        joint.Create();
        // b's frame holds a's origin: 3 below b.
        EXPECT_NEAR(d6.getLocalPose(PhysicsKit::kJointActor0).p.y, -3.0f, 1e-5f) << round;
        EXPECT_NEAR(d6.getLocalPose(PhysicsKit::kJointActor1).p.y, 0.0f, 1e-5f) << round;
    }
    // A frame change keeps them on their bodies too.
    joint.SetAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    // The anchor is now 1 above a. Seen from b, whose origin is at height 3, the same world point
    // is at 1 - 3 = -2. No Create is needed for this.
    EXPECT_NEAR(d6.getLocalPose(PhysicsKit::kJointActor1).p.y, 1.0f, 1e-5f);
    EXPECT_NEAR(d6.getLocalPose(PhysicsKit::kJointActor0).p.y, -2.0f, 1e-5f);
}

TEST_F(JointTests, SettingsClampAsTheirOwnersSay)
{
    SoftJointLimit linear;
    linear.limit = -5.0f;
    ClampLinearLimit(linear);
    // A negative limit is raised to a small positive one, not to zero.
    EXPECT_EQ(linear.limit, 0.001f);
    struct Case
    {
        float stored, expected;
    };
    // Values are held between 3 and 177, so 1 becomes 3 and 200 becomes 177. Zero is an exception
    // and stays zero instead of being raised to 3. NaN, which fails ordinary comparisons, has to
    // end at 3 as well.
    for (const Case& c : {Case{1.0f, 3.0f}, Case{200.0f, 177.0f}, Case{0.0f, 0.0f}, Case{NAN, 3.0f}})
    {
        SoftJointLimit limit;
        limit.limit = c.stored;
        ClampAngularYZLimit(limit);
        EXPECT_EQ(limit.limit, c.expected) << c.stored;
    }
    SoftJointLimit low, high;
    low.limit = 50.0f;
    high.limit = 20.0f;
    ClampAngularXLimits(low, high);
    // Unlike reversed hinge limits, these are not exchanged: the low limit is pulled down to the
    // high one, so 50 and 20 become 20 and 20.
    EXPECT_EQ(low.limit, 20.0f);
    EXPECT_EQ(high.limit, 20.0f);
    EXPECT_EQ(LimitContactDistance(0.0f, 0.0f, 0.0f, -1.0f), 0.2f);
    EXPECT_EQ(LimitContactDistance(0.0f, 3.0f, 3.0f, 1.0f), 1.0f);
}

TEST_F(JointTests, OlderStoredFormsLoadTheirLegacyFields)
{
    OldConfigurableJoint old(kMemDefault);
    // The joints are built on the stack without a game object, so this test concerns only the
    // stored fields and no kit joint is involved.
    ConfigurableJoint loaded(kMemDefault);
    ObjectTransferTesting::Read(loaded, old, sizeof(OldConfigurableJoint), true);
    EXPECT_EQ(loaded.GetAngularXLimitSpring().spring, 20.0f);
    EXPECT_EQ(loaded.GetAngularXLimitSpring().damper, 4.0f);
    EXPECT_EQ(loaded.GetLinearLimitSpring().spring, 7.0f);
    EXPECT_EQ(loaded.GetLinearLimit().limit, 0.5f);
    EXPECT_EQ(loaded.GetAngularYZLimitSpring().spring, 3.0f);
    EXPECT_EQ(loaded.GetYDrive().positionSpring, 1000.0f);
    // The first drives had no force limit, whatever they stored.
    EXPECT_EQ(loaded.GetYDrive().maximumForce, 3.4028235e38f);
    EXPECT_EQ(loaded.GetTargetPosition().y, 2.0f);
    EXPECT_EQ(loaded.GetMotion(0), 1);
    EXPECT_EQ(loaded.GetBreakTorque(), 200.0f);
    EXPECT_FALSE(loaded.GetEnablePreprocessing());

    OldHingeJoint oldHinge(kMemDefault);
    HingeJoint hinge(kMemDefault);
    ObjectTransferTesting::Read(hinge, oldHinge, sizeof(OldHingeJoint), true);
    EXPECT_EQ(hinge.GetLimits().bounciness, 0.7f);
    EXPECT_EQ(hinge.GetLimits().min, -10.0f);
    EXPECT_EQ(hinge.GetAxis().z, 1.0f);
    EXPECT_EQ(hinge.GetConnectedAnchor().z, 3.0f);
    EXPECT_TRUE(hinge.GetEnableCollision());

    // The current forms round-trip natively.
    ConfigurableJoint again(kMemDefault);
    // The source is the joint converted above, so loading the current form must leave converted
    // values alone: the spring stays 20 and the force limit stays at the largest float.
    ObjectTransferTesting::Read(again, loaded, sizeof(ConfigurableJoint), false);
    EXPECT_EQ(again.GetAngularXLimitSpring().spring, 20.0f);
    EXPECT_EQ(again.GetYDrive().maximumForce, 3.4028235e38f);
}

TEST_F(JointTests, SpringDistancesAreNeverExchanged)
{
    GameObject& a = NewBody("a", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& b = NewBody("b", Vector3f(0.0f, 2.0f, 0.0f));
    SpringJoint& spring = AddJoint<SpringJoint>(a);
    // The values read below are defaults, so they are set explicitly before the joint is created.
    spring.ResetToDefaults();
    spring.SetConnectedBody(PPtr<Rigidbody>(BodyOf(b).GetInstanceID()));
    spring.Create();
    auto& distance = static_cast<PhysicsKit::DistanceJoint&>(*spring.GetKitJoint());
    EXPECT_EQ(distance.getStiffness(), 10.0f);
    EXPECT_EQ(distance.getDamping(), 0.2f);
    EXPECT_EQ(distance.getTolerance(), 0.025f);
    EXPECT_EQ(distance.getMinDistance(), 0.0f);
    // The default distances are both zero although the bodies start 2 apart; the distance at
    // creation is not taken over.
    EXPECT_EQ(distance.getMaxDistance(), 0.0f);
    EXPECT_EQ(distance.getDistanceJointFlags(), uint32_t(PhysicsKit::kDistanceMaxEnabled | PhysicsKit::kDistanceMinEnabled |
                                                         PhysicsKit::kDistanceSpringEnabled));
    struct Case
    {
        float min, max;
    };
    // Raising, then lowering below the current minimum: always min from min and max from max.
    for (const Case& c : {Case{1.0f, 3.0f}, Case{1.0f, 3.0f}, Case{0.25f, 0.5f}})
    {
        // Going from 1 and 3 to 0.25 and 0.5 puts the new maximum below the old minimum. Whatever
        // order the values are passed on in, both must arrive in their own place. The repeated
        // case shows that an unchanged pair survives another Create.
        spring.SetMinDistance(c.min);
        spring.SetMaxDistance(c.max);
        spring.Create();
        EXPECT_EQ(distance.getMinDistance(), c.min);
        EXPECT_EQ(distance.getMaxDistance(), c.max);
    }
    spring.SetTolerance(-1.0f);
    spring.CheckConsistency();
    // Comparing the bits pins the exact float, a positive value of about 1e-20 that replaces the
    // negative tolerance.
    EXPECT_EQ(std::bit_cast<uint32_t>(spring.GetTolerance()), 0x1E3CE509u);
}

TEST_F(JointTests, DeactivationReleasesAndReactivationRelocksTheRelativePose)
{
    GameObject& gameObject = NewBody("weld", Vector3f(0.0f, 0.0f, 0.0f));
    FixedJoint& fixed = AddJoint<FixedJoint>(gameObject);
    ASSERT_NE(fixed.GetKitJoint(), nullptr);
    gameObject.SetActive(false);
    EXPECT_EQ(fixed.GetKitJoint(), nullptr);
    // Marking the frames dirty is what makes the reactivated joint work them out again instead of
    // using those from before the move.
    EXPECT_TRUE(fixed.AreFramesDirty());
    gameObject.GetTransform().SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    gameObject.SetActive(true);
    ASSERT_NE(fixed.GetKitJoint(), nullptr);
    // The world side follows the body to x = 4. With the old frame at x = 0 the joint would pull
    // the body back to where it was welded first.
    EXPECT_EQ(fixed.GetKitJoint()->getLocalPose(PhysicsKit::kJointActor1).p.x, 4.0f);
}

TEST_F(JointTests, ABrokenJointReportsItsForceAndIsDestroyed)
{
    GameObject& gameObject = NewBody("hanging", Vector3f(0.0f, 5.0f, 0.0f));
    AddComponent(gameObject, PhysicsListener::kClassID);
    HingeJoint& hinge = AddJoint<HingeJoint>(gameObject);
    // Gravity is left on for this body, so its weight alone loads the hinge beyond this force and
    // one step is enough.
    hinge.SetBreakForce(1.0f);
    // The step destroys the component, so the hinge reference must not be used after it; the id
    // can still be looked up.
    const InstanceID id = hinge.GetInstanceID();
    // This fixture does not reset the shared delivery list in its set-up, so messages of an
    // earlier test could still be in it.
    PhysicsDeliveries().clear();
    manager->FixedUpdate();
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    ASSERT_EQ(PhysicsDeliveries().size(), 1u);
    EXPECT_EQ(PhysicsDeliveries()[0].message, "OnJointBreak");
    EXPECT_EQ(PhysicsDeliveries()[0].receiver, &gameObject);
    // The solver held the body's weight up to the threshold in the step it broke.
    EXPECT_GE(PhysicsDeliveries()[0].breakForce, 1.0f);
    EXPECT_LT(PhysicsDeliveries()[0].breakForce, 9.81f);
}

TEST_F(JointTests, AJointBrokenWhileInactiveIsDestroyedWithoutAMessage)
{
    GameObject& gameObject = NewBody("hanging", Vector3f(0.0f, 5.0f, 0.0f));
    // A listener is present, so the silence checked below is not due to a missing receiver.
    AddComponent(gameObject, PhysicsListener::kClassID);
    HingeJoint& hinge = AddJoint<HingeJoint>(gameObject);
    const InstanceID id = hinge.GetInstanceID();
    // The break as the kit reports it, then the game object goes inactive before delivery.
    PhysicsKit::ConstraintInfo info;
    info.joint = hinge.GetKitJoint();
    info.externalReference = info.joint;
    manager->onConstraintBreak(&info, 1);
    // Deactivation releases the kit joint between the report and its delivery, so processing the
    // break cannot depend on that kit joint still being there. The component has to be found and
    // destroyed all the same.
    gameObject.SetActive(false);
    PhysicsDeliveries().clear();
    manager->ProcessEvents();
    EXPECT_TRUE(PhysicsDeliveries().empty());
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
}

TEST_F(JointTests, AMassFrameChangeKeepsTheJointAtItsAnchor)
{
    GameObject& gameObject = NewBody("pivot", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody& body = BodyOf(gameObject);
    AddJoint<HingeJoint>(gameObject);
    // The centre of mass moves off the hinge; the joint's frame stays at the body's origin.
    body.SetCenterOfMass(Vector3f(0.0f, -1.0f, 0.0f));
    // The centre of mass hangs straight below the hinge, so gravity has no lever to swing the
    // body. Any drift of the position would mean that the joint frame had moved along with the
    // mass frame.
    for (int step = 0; step < 50; ++step)
        manager->FixedUpdate();
    const Vector3f position = gameObject.GetTransform().GetPosition();
    EXPECT_NEAR(position.x, 0.0f, 1e-2f);
    EXPECT_NEAR(position.y, 5.0f, 1e-2f);
}

TEST_F(JointTests, AConnectedReferenceToAnythingButABodyIsTheWorld)
{
    GameObject& a = NewBody("a", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& b = NewBody("b", Vector3f(3.0f, 0.0f, 0.0f));
    HingeJoint& hinge = AddJoint<HingeJoint>(a);
    // A stored reference may name any object: a collider is not taken for a body.
    hinge.SetConnectedBody(PPtr<Rigidbody>(b.QueryComponentByClassId(BoxCollider::kClassID)->GetInstanceID()));
    // The reference is typed for a Rigidbody but holds only an id, here that of a BoxCollider, so
    // the class must be checked when it is resolved. A mismatch gives null, which means the world.
    EXPECT_EQ(hinge.ResolveConnectedBody(), nullptr);
    hinge.Create();
    PhysicsKit::RigidActor* actor0 = nullptr;
    PhysicsKit::RigidActor* actor1 = nullptr;
    hinge.GetKitJoint()->getActors(actor0, actor1);
    EXPECT_EQ(actor0, BodyOf(a).GetActor());
    EXPECT_EQ(actor1, nullptr);
    // A reference to the joint's own body is cleared.
    hinge.SetConnectedBody(PPtr<Rigidbody>(BodyOf(a).GetInstanceID()));
    // The setter accepts the joint's own body; it is the consistency check that clears the
    // reference, so that the joint does not tie a body to itself.
    hinge.CheckConsistency();
    EXPECT_TRUE(hinge.GetConnectedBody().IsNull());
}
