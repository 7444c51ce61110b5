/*
 * Checks the Rigidbody2D component together with the PhysicsKit2D body behind it: loading and
 * repair of stored values, mass, the exchange of poses with the transform, interpolation, scripted
 * moves, constraints and the kinematic switch. Tests set values on the component, let the
 * manager's Step advance the world and write poses to the transforms, then compare the component,
 * the kit body and the transform. GetBody gives the physics side, so a check through it shows what
 * really reached the simulation. OldRigidbody2D and Load supply stored data in an earlier and in
 * the current layout.
 */
#include "Runtime/BaseClasses/Messages/AnimatorMoveData.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace rigidbody2dtest
{
using namespace physics2dtest;

// A rigid body as version 1 stored it, with the rotation flag beside the constraints.
class OldRigidbody2D : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldRigidbody2D, Component, 50)

public:
    explicit OldRigidbody2D(MemoryLabel label) : Component(label) {}
    int32_t constraints = 3;
    bool fixedAngle = true;
    // When false, Transfer leaves the flag out of the data altogether, which is a different input
    // from a stored false.
    bool storeFixedAngle = true;
};

// Writes the version 1 layout under the stored field names, so that reading the result into a
// Rigidbody2D goes through its conversion from that version.
template <class TransferFunction>
void OldRigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if (storeFixedAngle)
        transfer.Transfer(fixedAngle, "m_FixedAngle");
    // Pads after the one-byte flag, so that the four-byte constraints start on an aligned offset.
    transfer.Align();
    transfer.Transfer(constraints, "m_Constraints");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldRigidbody2D)

using Rigidbody2DTest = Physics2DFixture;

// The step length in seconds used throughout. The expected positions below are computed from it.
constexpr float kDt = 0.02f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The values Load writes. The initial ones are all acceptable, so a test changes just the fields
// it wants repaired.
struct StoredBody
{
    float mass = 1.0f, linearDrag = 0.0f, angularDrag = 0.05f, gravityScale = 1.0f;
    uint8_t interpolate = 0, sleepingMode = 1, collisionDetection = 0;
    int32_t constraints = 0;
};

// The stored form of version 2, read natively, then checked as loading does.
void Load(Rigidbody2D& body, const StoredBody& v)
{
    // The bytes are appended in the order in which they are read back. Native data carries no
    // field names, so leaving out or moving one put would shift the fields after it.
    std::vector<uint8_t> raw;
    auto put = [&](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        raw.insert(raw.end(), p, p + size);
    };
    // These twelve zero bytes are a null object reference, in front of the body's own fields.
    const int32_t fileID = 0;
    const int64_t pathID = 0;
    // The auto-mass flag with its padding, four bytes together, which keeps the floats that follow
    // aligned.
    const uint8_t autoMass[4] = {0, 0, 0, 0};
    put(&fileID, 4);
    put(&pathID, 8);
    put(autoMass, 4);
    put(&v.mass, 4);
    put(&v.linearDrag, 4);
    put(&v.angularDrag, 4);
    put(&v.gravityScale, 4);
    // Four one-byte fields fill four bytes exactly, so the constraints follow without padding.
    const uint8_t bytes[4] = {0, v.interpolate, v.sleepingMode, v.collisionDetection};
    put(bytes, 4);
    put(&v.constraints, 4);
    dynamic_array<uint8_t> data;
    data.assign(raw.data(), raw.data() + raw.size());
    ASSERT_TRUE(ObjectTransferTesting::ReadBytes(body, data));
    body.CheckConsistency();
}

TEST_F(Rigidbody2DTest, ANewBodyHasTheDefaultsAndLoadingRepairsStoredValues)
{
    Rigidbody2D& body = AddBody(NewGameObject("Body"));
    EXPECT_EQ(body.GetMass(), 1.0f);
    EXPECT_EQ(body.GetAngularDrag(), 0.05f);
    EXPECT_EQ(body.GetGravityScale(), 1.0f);
    EXPECT_EQ(body.GetSleepingMode(), 1);
    EXPECT_EQ(body.GetConstraints(), 0);
    ASSERT_NE(body.GetBody(), nullptr);
    EXPECT_EQ(body.GetBody()->GetType(), PhysicsKit2D::kDynamicBody);

    // This body belongs to no game object, so the checks on it concern the stored fields alone.
    Rigidbody2D loaded(kMemDefault);
    StoredBody stored;
    // Choices out of range go back to their defaults: interpolation 3 to 0, sleeping mode 7 to 1,
    // collision detection 2 to 0. Numbers out of range are clamped instead: gravity scale to
    // -1000000, mass 0 to 0.0001, drag -1 to 0. NaN cannot be clamped, so the angular drag takes
    // its default of 0.05. Constraints 6 are valid and stay.
    stored.interpolate = 3;
    stored.sleepingMode = 7;
    stored.collisionDetection = 2;
    stored.gravityScale = -5000000.0f;
    stored.mass = 0.0f;
    stored.linearDrag = -1.0f;
    stored.angularDrag = kNaN;
    stored.constraints = 6;
    Load(loaded, stored);
    EXPECT_EQ(loaded.GetInterpolation(), 0);
    EXPECT_EQ(loaded.GetSleepingMode(), 1);
    EXPECT_EQ(loaded.GetCollisionDetection(), 0);
    EXPECT_EQ(loaded.GetGravityScale(), -1000000.0f);
    EXPECT_EQ(loaded.GetMass(), 0.0001f);
    EXPECT_EQ(loaded.GetLinearDrag(), 0.0f);
    EXPECT_EQ(loaded.GetAngularDrag(), 0.05f);
    EXPECT_EQ(loaded.GetConstraints(), 6);
}

TEST_F(Rigidbody2DTest, VersionOneFixedAngleDecidesTheRotationBit)
{
    struct Case
    {
        bool stored;
        bool fixedAngle;
        int32_t constraints;
        int32_t loaded;
    };
    // Bit 4 is the rotation bit, and the old flag overrides whatever the stored constraints say
    // about it. A true flag turns 3 into 3 | 4 = 7, a false one turns 6 into 2, and a missing one
    // counts as false, so 5 becomes 1.
    const Case cases[] = {{true, true, 3, 7}, {true, false, 4 | 2, 2}, {false, false, 4 | 1, 1}};
    for (const Case& c : cases)
    {
        OldRigidbody2D old(kMemDefault);
        old.storeFixedAngle = c.stored;
        old.fixedAngle = c.fixedAngle;
        old.constraints = c.constraints;
        Rigidbody2D converted(kMemDefault);
        ObjectTransferTesting::Read(converted, old, sizeof(OldRigidbody2D), true);
        EXPECT_EQ(converted.GetConstraints(), c.loaded) << c.constraints;
    }
}

TEST_F(Rigidbody2DTest, MassFollowsTheStoredMassOrTheCollidersClamped)
{
    GameObject& gameObject = NewGameObject("Heavy");
    Rigidbody2D& body = AddBody(gameObject);
    TestBoxCollider2D& box = AddBox(gameObject);
    box.size = {2.0f, 1.0f};
    // The offset puts the centre of mass at x 1, away from the body's origin, so that the inertia
    // checks below include the shift term.
    box.offset = {1.0f, 0.0f};
    box.Recreate(false, nullptr);
    // The stored mass with the shape's centre and inertia scaled to it.
    body.SetMass(4.0f);
    EXPECT_EQ(body.GetBody()->GetMass(), 4.0f);
    EXPECT_FLOAT_EQ(body.GetBody()->GetLocalCenter().x, 1.0f);
    // Box 2 x 1 of mass 2 has central inertia 2 (4 + 1) / 12; scaled to 4, about the origin + 4 * 1.
    EXPECT_FLOAT_EQ(body.GetBody()->GetInertia(), 4.0f * 5.0f / 12.0f + 4.0f);

    // The box has area 2, so this density gives 2000000, twice the upper limit. The automatic mass
    // has to come out clamped to 1000000.
    box.density = 1000000.0f;
    box.Recreate(false, nullptr);
    body.SetUseAutoMass(true);
    EXPECT_EQ(body.GetMass(), 1000000.0f);
    EXPECT_EQ(body.GetBody()->GetMass(), 1000000.0f);
    // With auto-mass on, setting the mass is refused: the value stays and one message is logged.
    LogCapture log;
    body.SetMass(3.0f);
    EXPECT_EQ(body.GetMass(), 1000000.0f);
    EXPECT_EQ(CountOf(log.Text(), "Mass cannot be set on the rigid-body when it is using auto-mass."), 1u);

    // Frozen rotation: no inertia about the centre.
    body.SetConstraints(kFreezeRotation2D);
    // The kit reports inertia about the body's origin. Without the central part only mass times
    // the squared distance of the centre remains, here 1000000 * 1.
    EXPECT_EQ(body.GetBody()->GetInertia(), body.GetBody()->GetMass() * body.GetBody()->GetLocalCenter().LengthSquared());
    EXPECT_TRUE(body.GetBody()->IsFixedRotation());
}

TEST_F(Rigidbody2DTest, ParentsAreWrittenBeforeChildrenAndDeepBodiesAreWritten)
{
    GameObject& parent = NewGameObject("Parent", nullptr, Vector3f(0.0f, 5.0f, 0.0f));
    GameObject& child = NewGameObject("Child", &parent, Vector3f(3.0f, 5.0f, 0.0f));
    // The child's body first: the depth lists, not the order of creation, decide.
    Rigidbody2D& childBody = AddBody(child);
    Rigidbody2D& parentBody = AddBody(parent);
    // The child falls three times as fast as its parent, so the two poses drift apart. If the
    // parent's transform were written after the child's, it would carry the child along and the
    // comparison below would fail.
    childBody.SetGravityScale(3.0f);

    GameObject* deepest = &NewGameObject("Level0");
    // Puts the last object 70 levels below its root, deeper than the highest list used. Its body
    // lands in list 63, so the list index is capped and the deepest bodies share a list.
    for (int level = 1; level <= 70; ++level)
        deepest = &NewGameObject("Level", deepest, Vector3f(-5.0f, 0.0f, 0.0f));
    Rigidbody2D& deepBody = AddBody(*deepest);
    EXPECT_EQ(deepBody.GetDepthLink().list, 63);
    EXPECT_EQ(childBody.GetDepthLink().list, 1);

    for (int step = 0; step < 3; ++step)
        manager->Step(kDt);
    for (Rigidbody2D* body : {&parentBody, &childBody, &deepBody})
    {
        const Vector3f written = body->GetGameObject().GetTransform().GetPosition();
        EXPECT_NEAR(written.x, body->GetBody()->GetPosition().x, 1e-5f);
        EXPECT_NEAR(written.y, body->GetBody()->GetPosition().y, 1e-5f);
    }
    // Proves that the deep body did fall. Without this, a body that had not moved would pass the
    // comparison above as well.
    EXPECT_LT(deepBody.GetGameObject().GetTransform().GetPosition().y, 0.0f);
}

TEST_F(Rigidbody2DTest, AwakeBodiesKeepDepthAndTiltAndSleepingBodiesAreNotWritten)
{
    // The z position and the tilt about x do not exist in the 2D world, so the write after a step
    // has to take them from the transform.
    GameObject& tilted = NewGameObject("Tilted", nullptr, Vector3f(0.0f, 0.0f, 3.0f));
    const Quaternionf tilt = EulerToQuaternion(Vector3f(0.5f, 0.0f, 0.0f));
    tilted.GetTransform().SetRotation(tilt);
    Rigidbody2D& body = AddBody(tilted);
    // Without drag the turn in one step is exactly 90 * 0.02 = 1.8 degrees.
    body.SetAngularDrag(0.0f);
    body.SetAngularVelocity(90.0f);
    GameObject& sleeper = NewGameObject("Sleeper");
    Rigidbody2D& sleeping = AddBody(sleeper);
    sleeping.Sleep();
    // Moves the transform without telling the body, which stays at the origin. If the step wrote
    // sleeping bodies, the transform would jump back there.
    sleeper.GetTransform().SetPositionNoNotify(Vector3f(9.0f, 9.0f, 0.0f));

    manager->Step(kDt);
    const Transform& transform = tilted.GetTransform();
    EXPECT_EQ(transform.GetPosition().z, 3.0f);
    // The x axis keeps its tilt out of the plane; the turn about z is the body's.
    const Vector3f yAxis = RotateVectorByQuat(transform.GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
    const Vector3f tiltedY = RotateVectorByQuat(tilt, Vector3f(0.0f, 1.0f, 0.0f));
    // A turn about the world's z axis leaves the z component of a vector as it is, so the y axis
    // keeps sin 0.5, about 0.479.
    EXPECT_NEAR(yAxis.z, tiltedY.z, 1e-3f);
    EXPECT_NEAR(body.GetRotation(), 90.0f * kDt, 1e-3f);
    EXPECT_EQ(sleeper.GetTransform().GetPosition(), Vector3f(9.0f, 9.0f, 0.0f));
}

TEST_F(Rigidbody2DTest, InterpolationShowsTheMidpointHalfwayAndTheLastPoseAfterAStep)
{
    GameObject& gameObject = NewGameObject("Smooth");
    Rigidbody2D& body = AddBody(gameObject);
    body.SetInterpolation(1);
    manager->Step(kDt);
    manager->Step(kDt);
    // The kit updates the velocity before the position. The first step moves the body by -9.81 *
    // 0.02 * 0.02 = -0.003924, and the second by twice that, to -0.011772.
    const float previous = -9.81f * kDt * kDt;   // after the first step
    const float last = previous + -9.81f * 2.0f * kDt * kDt;
    ASSERT_NEAR(body.GetBody()->GetPosition().y, last, 1e-5f);
    struct Case
    {
        float elapsed;
        float y;
    };
    // The elapsed time over the step is clamped to 0..1. Half a step gives the midpoint -0.007848,
    // three steps stop at the last pose, and a negative time stays at the previous one.
    for (const Case& c : {Case{kDt * 0.5f, (previous + last) * 0.5f}, Case{kDt * 3.0f, last}, Case{-kDt, previous}})
    {
        manager->InterpolatePosesAt(c.elapsed, kDt);
        EXPECT_NEAR(gameObject.GetTransform().GetPosition().y, c.y, 1e-6f) << c.elapsed;
    }
    // The interpolation's own writes do not move the body.
    EXPECT_NEAR(body.GetBody()->GetPosition().y, last, 1e-6f);

    // Extrapolation runs on from the last pose by the velocity.
    body.SetInterpolation(2);
    manager->Step(kDt);
    const float y = body.GetBody()->GetPosition().y;
    const float vy = body.GetVelocity().y;
    manager->InterpolatePosesAt(kDt * 0.5f, kDt);
    EXPECT_NEAR(gameObject.GetTransform().GetPosition().y, y + kDt * 0.5f * vy, 1e-6f);
}

TEST_F(Rigidbody2DTest, ScriptedMovesReachTheTargetInOneStepAndRestoreTheVelocity)
{
    GameObject& gameObject = NewGameObject("Mover");
    Rigidbody2D& body = AddBody(gameObject);
    body.SetIsKinematic(true);
    body.SetVelocity({1.0f, 0.0f});
    // Within the package's compiled-in limit of 2 units per step.
    body.MovePosition({1.0f, -0.5f});
    // The target is about 1.12 units away, inside that limit. Reaching it takes far more speed
    // than 1, yet the component goes on reporting the caller's velocity while the move is pending.
    EXPECT_EQ(body.GetVelocity(), Vector2f(1.0f, 0.0f));
    manager->Step(kDt);
    EXPECT_NEAR(body.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(body.GetPosition().y, -0.5f, 1e-5f);
    EXPECT_EQ(body.GetVelocity(), Vector2f(1.0f, 0.0f));
    // The kit body has its own velocity back too, so the next step would not repeat the move.
    EXPECT_EQ(body.GetBody()->GetLinearVelocity().x, 1.0f);

    // The short way round: from 3 to -3 radians is a turn of 2 pi - 6.
    GameObject& turner = NewGameObject("Turner");
    Rigidbody2D& turning = AddBody(turner);
    turning.SetGravityScale(0.0f);
    turning.SetAngularDrag(0.0f);
    // SetRotation takes degrees, hence the factor, while MoveRotation below takes radians.
    turning.SetRotation(3.0f * 57.29578f);
    const float start = turning.GetBody()->GetAngle();
    turning.MoveRotation(-3.0f);
    manager->Step(kDt);
    // The angle grows by about 0.283 past pi. The long way would have been a turn of -6.
    EXPECT_NEAR(turning.GetBody()->GetAngle() - start, 0.2831853f, 1e-3f);
    // The move needed about 0.283 / 0.02 = 14 radians per second, and none of it remains after the
    // step.
    EXPECT_EQ(turning.GetBody()->GetAngularVelocity(), 0.0f);
}

TEST_F(Rigidbody2DTest, ValuesThatAreNotFiniteNeverReachTheBody)
{
    GameObject& gameObject = NewGameObject("Guarded", nullptr, Vector3f(1.0f, 2.0f, 0.0f));
    Rigidbody2D& body = AddBody(gameObject);
    // Known values other than zero, so that a setter which clears the velocity instead of refusing
    // the input is noticed too.
    body.SetVelocity({0.5f, 0.0f});
    body.SetAngularVelocity(10.0f);
    using Setter = void (*)(Rigidbody2D&, float);
    // The vector setters get the bad value in one component and a finite one in the other, and
    // position is tried on both axes, since testing a single component would miss half of the
    // cases.
    const Setter setters[] = {
        [](Rigidbody2D& b, float v) { b.SetPosition({v, 0.0f}); },
        [](Rigidbody2D& b, float v) { b.SetPosition({0.0f, v}); },
        [](Rigidbody2D& b, float v) { b.SetRotation(v); },
        [](Rigidbody2D& b, float v) { b.SetVelocity({v, 0.0f}); },
        [](Rigidbody2D& b, float v) { b.SetAngularVelocity(v); },
        [](Rigidbody2D& b, float v) { b.MovePosition({0.0f, v}); },
        [](Rigidbody2D& b, float v) { b.MoveRotation(v); },
    };
    for (float bad : {kNaN, kInf, -kInf})
    {
        for (size_t i = 0; i < std::size(setters); ++i)
        {
            SCOPED_TRACE(testing::Message() << "setter " << i << " value " << bad);
            // Taken before the call, because a refused setter must leave the pose exactly as it
            // was.
            const PhysicsKit2D::Vec2 position = body.GetBody()->GetPosition();
            const float angle = body.GetBody()->GetAngle();
            LogCapture log;
            setters[i](body, bad);
            EXPECT_FALSE(log.Text().empty());
            EXPECT_EQ(body.GetBody()->GetPosition().x, position.x);
            EXPECT_EQ(body.GetBody()->GetPosition().y, position.y);
            EXPECT_EQ(body.GetBody()->GetAngle(), angle);
            EXPECT_EQ(body.GetVelocity(), Vector2f(0.5f, 0.0f));
            EXPECT_FLOAT_EQ(body.GetAngularVelocity(), 10.0f);
        }
    }
    // A scripted move takes effect only in a step, so a bad target that had been kept by
    // MovePosition or MoveRotation would show up here.
    manager->Step(kDt);
    const Vector3f written = gameObject.GetTransform().GetPosition();
    EXPECT_TRUE(std::isfinite(written.x) && std::isfinite(written.y));
}

TEST_F(Rigidbody2DTest, ABodyWhosePoseIsLostIsResetBeforeItsTransformIsWritten)
{
    GameObject& gameObject = NewGameObject("Lost", nullptr, Vector3f(4.0f, 4.0f, 0.0f));
    Rigidbody2D& body = AddBody(gameObject);
    // Past the guards, as a solver blow-up would leave it.
    body.GetBody()->SetLinearVelocity({kInf, 0.0f});
    manager->Step(kDt);
    // The reset goes to the origin with zero velocity, not to the last finite pose at (4, 4).
    EXPECT_EQ(gameObject.GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.GetVelocity(), Vector2f(0.0f, 0.0f));
}

} // namespace rigidbody2dtest

namespace rigidbody2dtest
{
TEST_F(Rigidbody2DTest, ABodyFollowsMovesOfItsTransformAndItsCollidersStay)
{
    GameObject& gameObject = NewGameObject("Followed");
    Rigidbody2D& body = AddBody(gameObject);
    TestBoxCollider2D& box = AddBox(gameObject);
    // Moving the transform must move the body with its fixtures attached. A higher count
    // afterwards would mean that the collider had been rebuilt.
    const uint32_t creations = box.GetCreationCount();
    gameObject.GetTransform().SetPosition(Vector3f(3.0f, 4.0f, 1.0f));
    // The body takes x and y, and the depth of 1 has no counterpart in it.
    EXPECT_EQ(body.GetPosition(), Vector2f(3.0f, 4.0f));
    gameObject.GetTransform().SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.5f)));
    EXPECT_NEAR(body.GetBody()->GetAngle(), 0.5f, 1e-5f);
    EXPECT_EQ(body.GetPosition(), Vector2f(3.0f, 4.0f));
    EXPECT_EQ(box.GetCreationCount(), creations);
    // Deactivated, the body goes; active again, it comes back at the transform's pose.
    gameObject.SetActive(false);
    // The kit body is gone while the object is inactive, so a pointer obtained earlier must not be
    // kept across SetActive.
    EXPECT_EQ(body.GetBody(), nullptr);
    EXPECT_TRUE(box.GetFixtures().empty());
    gameObject.SetActive(true);
    ASSERT_NE(body.GetBody(), nullptr);
    EXPECT_EQ(body.GetPosition(), Vector2f(3.0f, 4.0f));
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    // The collider has to be attached to the new body, not left as a static shape of its own.
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body.GetBody());
}
} // namespace rigidbody2dtest

namespace rigidbody2dtest
{
TEST_F(Rigidbody2DTest, FrozenPositionsHoldAgainstGravityAndVelocity)
{
    struct Case
    {
        int32_t constraints;
        bool xMoves;
        bool yMoves;
    };
    for (const Case& c : {Case{0, true, true}, Case{kFreezePositionX2D, false, true}, Case{kFreezePositionY2D, true, false},
                          Case{kFreezePositionX2D | kFreezePositionY2D, false, false}})
    {
        SCOPED_TRACE(c.constraints);
        GameObject& gameObject = NewGameObject("Frozen", nullptr, Vector3f(1.0f, 1.0f, 0.0f));
        Rigidbody2D& body = AddBody(gameObject);
        AddBox(gameObject);
        body.SetConstraints(c.constraints);
        body.SetVelocity({3.0f, 0.0f});
        for (int step = 0; step < 10; ++step)
            manager->Step(kDt);
        // In ten steps a free body moves 3 * 0.2 = 0.6 along x and falls about 0.22, so the
        // threshold of 0.1 separates moving from frozen on both axes.
        EXPECT_EQ(std::fabs(body.GetPosition().x - 1.0f) > 0.1f, c.xMoves);
        EXPECT_EQ(std::fabs(body.GetPosition().y - 1.0f) > 0.1f, c.yMoves);
        // Removed in each round so that the next body does not start inside this one and get
        // pushed out. The list is cleared as well, because TearDown destroys its entries and would
        // reach this object a second time.
        DestroyObjectHighLevel(&gameObject);
        gameObjects.clear();
    }
}

TEST_F(Rigidbody2DTest, RootMotionMovesKinematicBodiesAndIsMarkedHandled)
{
    GameObject& gameObject = NewGameObject("Animated", nullptr, Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& body = AddBody(gameObject);
    body.SetIsKinematic(true);
    AnimatorMoveData move;
    // The z part of 7 is there to be dropped. The expected position is (1 + 0.5, 1 - 0.25) = (1.5,
    // 0.75).
    move.deltaPosition = Vector3f(0.5f, -0.25f, 7.0f);
    move.rotation = EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.3f));
    MessagePayload payload;
    // The payload carries the record's address, so the handler can set the handled flag where the
    // sender sees it.
    payload.value.pointer = &move;
    payload.parameterClassId = kMessageParamAnimatorMove;
    gameObject.SendMessage(kOnAnimatorMoveBuiltin, payload);
    EXPECT_TRUE(move.handled);
    EXPECT_EQ(body.GetPosition(), Vector2f(1.5f, 0.75f));
    EXPECT_NEAR(body.GetBody()->GetAngle(), 0.3f, 1e-5f);
    // A handled record is left alone.
    gameObject.SendMessage(kOnAnimatorMoveBuiltin, payload);
    // Applying the record twice would have given (2, 0.5).
    EXPECT_EQ(body.GetPosition(), Vector2f(1.5f, 0.75f));
}
} // namespace rigidbody2dtest

namespace rigidbody2dtest
{
TEST_F(Rigidbody2DTest, AKinematicBodyStopsAndIgnoresGravityAndADynamicOneFallsAgain)
{
    GameObject& gameObject = NewGameObject("Switched");
    Rigidbody2D& body = AddBody(gameObject);
    TestBoxCollider2D& box = AddBox(gameObject);
    body.SetVelocity({2.0f, 3.0f});
    body.SetIsKinematic(true);
    EXPECT_EQ(body.GetBody()->GetType(), PhysicsKit2D::kKinematicBody);
    // The velocity given just before is cleared by the switch, otherwise the body would drift in
    // the step below.
    EXPECT_EQ(body.GetVelocity(), Vector2f(0.0f, 0.0f));
    // The kit holds a kinematic body with mass 0. The component keeps the stored mass, which is
    // back on the body once it is dynamic again.
    EXPECT_EQ(body.GetBody()->GetMass(), 0.0f);
    // The collider was made again on the same body.
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body.GetBody());
    manager->Step(kDt);
    EXPECT_EQ(body.GetPosition(), Vector2f(0.0f, 0.0f));
    body.SetIsKinematic(false);
    EXPECT_EQ(body.GetBody()->GetMass(), 1.0f);
    manager->Step(kDt);
    EXPECT_LT(body.GetPosition().y, 0.0f);
}
} // namespace rigidbody2dtest
