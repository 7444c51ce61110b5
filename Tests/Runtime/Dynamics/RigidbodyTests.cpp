/*
 * Exercises the rigid body component through its public calls, with the physics actor and the box
 * collider beside it as witnesses. Most tests change one property and read it back from the
 * component, the actor or the transform, without stepping the scene. The ones on deactivation,
 * loading and falling follow the settings across a new actor, an old stored form and many fixed
 * steps. Forces and modes are passed as plain numbers, as the component takes them.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Dynamics/OldColliderLayouts.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>

using namespace dynamicstest;

namespace
{
// A body without gravity on an active game object with a unit box.
class RigidbodyTests : public PhysicsManagerFixture
{
protected:
    // The base set-up has to run first, since it provides the manager and the scene the components
    // join. The body is added before the box, and the assertion confirms that the box attached to
    // it. Gravity is off so that velocities change only through what a test does.
    void SetUp() override
    {
        PhysicsManagerFixture::SetUp();
        gameObject = &NewGameObject("body");
        body = static_cast<Rigidbody*>(AddComponent(*gameObject, Rigidbody::kClassID));
        ASSERT_NE(body, nullptr);
        box = static_cast<BoxCollider*>(AddComponent(*gameObject, BoxCollider::kClassID));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->GetAttachedRigidbody(), body);
        body->SetUseGravity(false);
    }

    // Filled in by SetUp; this class does not release them.
    GameObject* gameObject = nullptr;
    Rigidbody* body = nullptr;
    BoxCollider* box = nullptr;
};

// The comparison is per component. A tolerance of 0 demands equal values, which the tests use to
// show that nothing was recomputed.
void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST_F(RigidbodyTests, MassIsHeldToItsRange)
{
    // The mass is held to 1e-7 ... 1e9: zero is raised to the lower end and 2e9 cut to the upper
    // one, without refusing the call.
    body->SetMass(0.0f);
    EXPECT_EQ(body->GetStoredMass(), 1e-7f);
    body->SetMass(2e9f);
    EXPECT_EQ(body->GetStoredMass(), 1e9f);
    body->SetMass(4.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 4.0f);
}

TEST_F(RigidbodyTests, ForceModesScaleByMassWhereTheyMust)
{
    body->SetMass(4.0f);
    const Vector3f v(1.0f, 2.0f, 3.0f);
    body->AddForce(Vector3f(0.0f, 0.0f, 0.0f), 1);
    ExpectVector(body->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    // Mode 2 adds the vector to the velocity as it is, whatever the mass. Mode 1 divides by the
    // mass, so (4, 8, 12) on a mass of 4 adds (1, 2, 3) and the total becomes (2, 4, 6). Both show
    // up at once, before any step.
    body->AddForce(v, 2);
    ExpectVector(body->GetVelocity(), v);
    body->AddForce(v * 4.0f, 1);
    ExpectVector(body->GetVelocity(), v * 2.0f);
    // A kinematic body takes no force.
    body->SetIsKinematic(true);
    body->AddForce(v, 2);
    // Back to dynamic, the body still has the velocity from before the kinematic spell, without
    // the force that was ignored meanwhile.
    body->SetIsKinematic(false);
    ExpectVector(body->GetVelocity(), v * 2.0f, 1e-4f);
}

TEST_F(RigidbodyTests, ExplosionsPushAwayOrUpAtTheCentre)
{
    // At the centre of mass there is no direction to push in, so up is used, and no torque arises.
    // A radius of 0 means no attenuation: the full strength of 1 arrives.
    body->AddExplosionForce(1.0f, body->GetWorldCenterOfMass(), 0.0f, 0.0f, 2);
    ExpectVector(body->GetVelocity(), Vector3f(0.0f, 1.0f, 0.0f));
    ExpectVector(body->GetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    // From the side, outside the box, with a radius: attenuated and normalised.
    body->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    // Distance is measured to the nearest point of the box, not to its centre. That point is x =
    // -0.5, at distance 1 from the explosion; with radius 2 half the strength is left, so 2 * 0.5
    // = 1 along x. Measuring to the centre would give 0.5.
    body->AddExplosionForce(2.0f, Vector3f(-1.5f, 0.0f, 0.0f), 2.0f, 0.0f, 2);
    ExpectVector(body->GetVelocity(), Vector3f(1.0f, 0.0f, 0.0f));
}

TEST_F(RigidbodyTests, ABadInertiaTensorIsRefusedButStopsTheAutomaticInertia)
{
    const Vector3f before = body->GetInertiaTensor();
    LogCapture log;
    body->SetInertiaTensor(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_NE(log.Text().find("Inertia tensor must be larger then zero in all coordinates."), std::string::npos);
    ExpectVector(body->GetInertiaTensor(), before, 0.0f);
    EXPECT_FALSE(body->IsInertiaAutomatic());
    // Growing the box would normally change the inertia. The refused call has already switched the
    // automatic inertia off, so the old tensor must remain.
    box->SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    ExpectVector(body->GetInertiaTensor(), before, 0.0f);
}

TEST_F(RigidbodyTests, MassFrameChangesKeepTheActorWhereItIs)
{
    gameObject->GetTransform().SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    body->SetCenterOfMass(Vector3f(0.0f, 1.0f, 0.0f));
    ExpectVector(body->GetPosition(), Vector3f(0.0f, 5.0f, 0.0f));
    ExpectVector(body->GetCenterOfMass(), Vector3f(0.0f, 1.0f, 0.0f));
    // The centre of mass is given in the body's space: 5 + 1 = 6 in the world, while the body's
    // own position stays at 5.
    ExpectVector(body->GetWorldCenterOfMass(), Vector3f(0.0f, 6.0f, 0.0f));
    // The explicit centre survives a shape change.
    box->SetSize(Vector3f(2.0f, 2.0f, 2.0f));
    ExpectVector(body->GetCenterOfMass(), Vector3f(0.0f, 1.0f, 0.0f));
    Vector3f center, extents;
    box->GetBounds(center, extents);
    // The collider must not follow the mass frame either: its centre is still at the body's
    // position, not at y = 6.
    ExpectVector(center, Vector3f(0.0f, 5.0f, 0.0f));
}

TEST_F(RigidbodyTests, FrozenRotationAxesAreTheMassFramesAxes)
{
    // The mass frame turned 90 degrees about x: its y axis is the world z axis.
    const float h = 0.70710677f;
    // sin and cos of 45 degrees are both h, hence the quarter turn. Freezing Y therefore stops
    // spin about the world z axis: (0, 1, 1) becomes (0, 1, 0), and the y entry of the tensor
    // reads 0.
    body->SetInertiaTensorRotation(Quaternionf(h, 0.0f, 0.0f, h));
    body->GetActor()->setAngularVelocity({0.0f, 1.0f, 1.0f});
    body->SetConstraints(kFreezeRotationY);
    const Vector3f inertia = body->GetInertiaTensor();
    EXPECT_EQ(inertia.y, 0.0f);
    EXPECT_GT(inertia.x, 0.0f);
    EXPECT_GT(inertia.z, 0.0f);
    ExpectVector(body->GetAngularVelocity(), Vector3f(0.0f, 1.0f, 0.0f));
    // Freezing and releasing positions.
    body->SetConstraints(kFreezePosition);
    body->SetVelocity(Vector3f(1.0f, 1.0f, 1.0f));
    ExpectVector(body->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    // Adds the rotation bits and leaves the position bits that were set before.
    body->SetFreezeRotation(true);
    EXPECT_EQ(body->GetConstraints(), uint32_t(kFreezePosition | kFreezeRotation));
}

TEST_F(RigidbodyTests, TeleportsRefuseBadRotationsAndMarkTheInterpolation)
{
    body->SetInterpolation(1);
    InterpolationRecord* record = body->GetInterpolationRecord();
    ASSERT_NE(record, nullptr);
    // Cleared by hand, as a fixed step would do, so the check sees the teleport set it. Without
    // the mark the next frame would blend from the old place to the new one.
    record->skip = false;
    body->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(record->skip);
    ExpectVector(body->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    LogCapture log;
    body->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 2.0f));
    body->MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_NE(log.Text().find("Rotation quaternions must be unit length."), std::string::npos);
    // Neither the length 2 nor the length 0.5 quaternion is normalised and used; the rotation
    // stays as it was.
    EXPECT_EQ(body->GetRotation().w, 1.0f);

    // Kinematic moves set targets, not poses.
    body->SetIsKinematic(true);
    body->MovePosition(Vector3f(4.0f, 0.0f, 0.0f));
    PhysicsKit::Transform target;
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.x, 4.0f);
    // The target is taken up by a later step. Until then the reported position is the old one.
    ExpectVector(body->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));

    body->SetInterpolation(0);
    EXPECT_EQ(body->GetInterpolationRecord(), nullptr);
}

TEST_F(RigidbodyTests, TheWriteBackDoesNotPushPosesIntoTheActor)
{
    body->WakeUp();
    // While the messages are off, a transform can move without its actor, and turning them on
    // again does not deliver the missed move: the body stays at 0, not 9. The next move, with
    // messages on, reaches it.
    manager->SetTransformMessageEnabled(false);
    gameObject->GetTransform().SetPosition(Vector3f(9.0f, 0.0f, 0.0f));
    manager->SetTransformMessageEnabled(true);
    ExpectVector(body->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    gameObject->GetTransform().SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    ExpectVector(body->GetPosition(), Vector3f(2.0f, 0.0f, 0.0f));
}

TEST_F(RigidbodyTests, DeactivationKeepsTheSettingsOnAFreshActor)
{
    body->SetMass(3.0f);
    body->SetDrag(0.5f);
    body->SetConstraints(kFreezePositionX);
    gameObject->SetActive(false);
    EXPECT_FALSE(body->IsInScene());
    // Deactivation also removes the collider's shape, so pointers to a shape or actor must not be
    // kept across it. The settings live in the component and are applied to the actor made on
    // activation.
    EXPECT_EQ(box->GetShape(), nullptr);
    gameObject->SetActive(true);
    EXPECT_TRUE(body->IsInScene());
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), body);
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    EXPECT_EQ(body->GetActor()->getLinearDamping(), 0.5f);
    EXPECT_EQ(body->GetConstraints(), uint32_t(kFreezePositionX));
}

TEST_F(RigidbodyTests, VersionOneFreezeRotationLoadsAsConstraints)
{
    OldRigidbody old(kMemDefault);
    Rigidbody loaded(kMemDefault);
    ObjectTransferTesting::Read(loaded, old, sizeof(OldRigidbody), true);
    // The old single flag becomes a constraint mask: set gives 112, clear gives 0. The second load
    // uses a new body, so the mask from the first can't linger.
    EXPECT_EQ(loaded.GetConstraints(), 112u);
    EXPECT_EQ(loaded.GetStoredMass(), 3.0f);
    EXPECT_EQ(loaded.GetCollisionDetectionMode(), 1);
    EXPECT_EQ(loaded.GetInterpolation(), kInterpolateInterpolate);
    old.freezeRotation = false;
    Rigidbody unfrozen(kMemDefault);
    ObjectTransferTesting::Read(unfrozen, old, sizeof(OldRigidbody), true);
    EXPECT_EQ(unfrozen.GetConstraints(), 0u);
}

TEST_F(RigidbodyTests, BodiesFallOntoStaticCollidersAndTheWriteBackLeavesTheShapesAlone)
{
    GameObject& ground = NewGameObject("ground");
    BoxCollider& floor = *static_cast<BoxCollider*>(AddComponent(ground, BoxCollider::kClassID));
    floor.SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    GameObject& child = NewGameObject("wheel", gameObject);
    child.GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    BoxCollider& childBox = *static_cast<BoxCollider*>(AddComponent(child, BoxCollider::kClassID));
    ASSERT_EQ(childBox.GetAttachedRigidbody(), body);
    gameObject->GetTransform().SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    body->SetUseGravity(true);
    // Taken before the fall. The write-back moves parent and child transforms together, so the
    // child's pose relative to the body must come out bit for bit the same.
    const PhysicsKit::Transform childPose = childBox.GetShape()->getLocalPose();
    for (int step = 0; step < 200; ++step)
        manager->FixedUpdate();
    const float y = gameObject->GetTransform().GetPosition().y;
    // The floor is 1 thick around y = 0, so its top is at 0.5; the unit box adds its half height
    // of 0.5 and rests at 1.
    EXPECT_NEAR(y, 1.0f, 0.05f);
    EXPECT_EQ(body->GetPosition().y, y);
    ExpectVector(child.GetTransform().GetPosition(), Vector3f(1.0f, y, 0.0f), 1e-3f);
    const PhysicsKit::Transform after = childBox.GetShape()->getLocalPose();
    EXPECT_EQ(after.p.x, childPose.p.x);
    EXPECT_EQ(after.p.y, childPose.p.y);
}
