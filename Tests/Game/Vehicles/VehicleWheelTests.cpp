/*
 * Checks a wheel's traction, load shares, rolling resistance, contact and suspension on a small
 * car of floating bodies. Many tests set fields by hand and read one method's result; others run a
 * physics step, because a force the wheel applies shows as velocity only then. SetContact opens a
 * contact, and each ApplyForces call, made directly or through the bridge step, uses up one step
 * of it. During a contact a null lastCollision means a deck and a set one means the ground. World
 * lengths are twice grid lengths, and forward is world -x.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/ConfigurableJoint.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::VehicleAxle;
using Game::VehicleBody;
using Game::VehicleRegistry;
using Game::VehicleWheel;
using SR::Ref;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class T>
Ref<T> AddComponent(const Ref<ME::GameObject>& object)
{
    return SR::RefCast<T>(object->AddComponent(SR::TypeOf<T>()));
}

// A vehicle as the game builds one: a root without a body, under it the body with VehicleBody and
// a wheel with its own body, capsule and axle. The bodies float (no engine gravity) and lie apart,
// so that only the forces a test applies move them.
class VehicleWheelTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        m_Registry = AddScript<VehicleRegistry>(MakeGameObject("Vehicles"));
        // Started: the scene's singleton.
        Frame();
        m_Root = MakeGameObject("Car");
        Ref<ME::GameObject> bodyObject = MakeGameObject("Body", m_Root);
        bodyObject->get_transform()->set_position(ME::Vector3{0.0f, 5.0f, 0.0f});
        // Mass 2 here and 0.5 in the wheel make the total of 2.5 that the broken axle test starts
        // from.
        m_Body = FloatingBody(bodyObject, 2.0f);
        AddComponent<ME::BoxCollider>(bodyObject);
        m_Vehicle = AddScript<VehicleBody>(bodyObject);
        m_Vehicle->body = m_Body;
        // A sibling of the body, not its child: the wheel gets from one to the other through the
        // shared root.
        m_Wheel = MakeWheel("Wheel", m_Root, 0.5f);
        Frames(2);
        // Read only now, because the wheel's own fields are filled during the frames above.
        m_WheelBody = m_Wheel->body;
    }

    void TearDown() override
    {
        m_Wheel = nullptr;
        m_WheelBody = nullptr;
        m_Vehicle = nullptr;
        m_Body = nullptr;
        m_Registry = nullptr;
        m_Root = nullptr;
        BridgeTest::TearDown();
    }

    static Ref<ME::Rigidbody> FloatingBody(const Ref<ME::GameObject>& object, float mass)
    {
        Ref<ME::Rigidbody> body = AddComponent<ME::Rigidbody>(object);
        body->set_mass(mass);
        body->set_useGravity(false);
        return body;
    }

    // A wheel of the given capsule radius under the parent; injected at the next frames.
    Ref<VehicleWheel> MakeWheel(const char* name, const Ref<ME::GameObject>& parent, float radius,
                                bool suspensionJoint = false)
    {
        Ref<ME::GameObject> object = MakeGameObject(name, parent);
        // Held inactive until its settings are in: injection starts on waking.
        object->SetActive(false);
        FloatingBody(object, 0.5f);
        AddComponent<ME::CapsuleCollider>(object)->set_radius(radius);
        AddScript<VehicleAxle>(object);
        if (suspensionJoint)
        {
            Ref<ME::ConfigurableJoint> joint = AddComponent<ME::ConfigurableJoint>(object);
            // The drive is a copy: the change counts only once it is written back. The spring of 7
            // is a value that the suspension test can recognise later.
            ME::JointDrive drive = joint->get_yDrive();
            drive.set_positionSpring(7.0f);
            joint->set_yDrive(drive);
        }
        Ref<VehicleWheel> wheel = AddScript<VehicleWheel>(object);
        wheel->useSuspensionJoint = suspensionJoint;
        object->SetActive(true);
        return wheel;
    }

    // An engine contact with the other body at the point, the other body moving at the velocity
    // relative to the wheel.
    static Ref<ME::Collision> GroundContact(const Ref<ME::Rigidbody>& other, ME::Vector3 point,
                                            ME::Vector3 relativeVelocity)
    {
        // Filled in by hand, so a test can state a contact without a collision taking place. A
        // null other body stands for ground that has no rigidbody.
        Ref<ME::Collision> collision(SR::New<ME::Collision>());
        collision->m_Rigidbody = other;
        collision->m_RelativeVelocity = relativeVelocity;
        collision->m_Contacts = ME::ContactPointArray::New(1);
        (*collision->m_Contacts)[0].m_Point = point;
        (*collision->m_Contacts)[0].m_Normal = ME::Vector3{0.0f, 1.0f, 0.0f};
        return collision;
    }

    // Physics alone, without a scene frame. One step lasts 0.02 s, the figure behind the expected
    // velocities.
    static void PhysicsStep() { GetPhysicsManager().FixedUpdate(); }

    Ref<VehicleRegistry> m_Registry;
    Ref<ME::GameObject> m_Root;
    Ref<ME::Rigidbody> m_Body;
    Ref<VehicleBody> m_Vehicle;
    Ref<VehicleWheel> m_Wheel;
    Ref<ME::Rigidbody> m_WheelBody;
};

TEST_F(VehicleWheelTest, SetUpFindsItsPartsAndReachesAsFarAsItsCollider)
{
    EXPECT_EQ(m_Wheel->building.Get(), m_Controller.Get());
    EXPECT_EQ(m_Wheel->registry.Get(), m_Registry.Get());
    EXPECT_EQ(m_Wheel->vehicle.Get(), m_Vehicle.Get());
    EXPECT_FALSE(m_Wheel->axle.IsNull());
    ASSERT_EQ(m_Vehicle->WheelCount(), 1);
    // Radius 0.5 world units is 0.25 grid units.
    EXPECT_FLOAT_EQ(m_Wheel->contactOffset, 0.25f);

    struct Case
    {
        float radius;
        float contactOffset;
    };
    // 0.6 halves to 0.3. 0.05 would halve to 0.025 and is raised to the minimum of 0.1.
    const Case cases[] = {{0.6f, 0.3f}, {0.05f, 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        Ref<VehicleWheel> wheel = MakeWheel("Other wheel", m_Root, c.radius);
        Frames(2);
        EXPECT_FLOAT_EQ(wheel->contactOffset, c.contactOffset);
    }

    // Without a parent there is no way to the car, though it is in the same scene: the search
    // stays in the wheel's own hierarchy, and the miss is logged.
    MakeWheel("Lost wheel", nullptr, 0.5f);
    Frames(2);
    EXPECT_NE(TakeLog().find("no VehicleBody found"), std::string::npos);
}

// The traction limit L * friction * grip with L the normal acceleration available (gravity along
// the contact, the drive pressing into a rising surface, a deck's support), eased to L * friction
// while braking near standstill, then the vehicle's horizontal cap.
TEST_F(VehicleWheelTest, TractionAndTheHorizontalCapLimitTheDriveRequest)
{
    const ME::Vector2 flat{0.0f, 1.0f};
    // The surface rises 30 degrees ahead of the level vehicle.
    const ME::Vector2 ramp{-0.5f, 0.8660254f};
    struct Case
    {
        const char* name;
        ME::Vector2 normal;
        float friction;
        bool braking;
        // Forward speed in grid units per second: 3 is set as a world velocity of -6 along x.
        float localSpeed;
        bool deck;
        float bridgeForce;
        float totalMass;
        float request;
        float expected;
    };
    // L is 1 on the flat, so friction 0.5 allows 1 * 0.5 * 10 = 5 of a request of 8. Friction 10
    // would allow 100, and the cap of 20 takes over. The ramp's 4 stands for L = 2, since 2 * 0.2
    // * 10 = 4. A deck force of 3 gives L = 3 and so 15; with a total mass of 0 L stays 1 and the
    // limit is 5. The result keeps the request's sign, as the braking rows show.
    const Case cases[] = {
        {"cut to friction 0.5 * grip 10", flat, 0.5f, false, 0.0f, false, 0.0f, 1.0f, 8.0f, 5.0f},
        {"within traction", flat, 0.5f, false, 0.0f, false, 0.0f, 1.0f, 3.0f, 3.0f},
        {"horizontal cap", flat, 10.0f, false, 0.0f, false, 0.0f, 1.0f, 30.0f, 20.0f},
        {"braking at standstill has no grip", flat, 0.5f, true, 0.0f, false, 0.0f, 1.0f, -8.0f, -0.5f},
        {"braking at brakeGripSpeed has full grip", flat, 0.5f, true, 3.0f, false, 0.0f, 1.0f, -8.0f, -5.0f},
        {"drive pressing into a ramp", ramp, 0.2f, false, 0.0f, false, 0.0f, 1.0f, 8.0f, 4.0f},
        {"deck support", flat, 0.5f, false, 0.0f, true, 3.0f, 1.0f, 20.0f, 15.0f},
        {"deck support before the vehicle has a mass", flat, 0.5f, false, 0.0f, true, 3.0f, 0.0f, 8.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Wheel->contactNormal = c.normal;
        m_Wheel->friction = c.friction;
        m_Wheel->lastBridgeForce = c.bridgeForce;
        m_Wheel->lastCollision = c.deck ? nullptr : GroundContact(nullptr, ME::Vector3{}, ME::Vector3{});
        m_Vehicle->isBraking = c.braking;
        m_Vehicle->totalMass = c.totalMass;
        // Forward is world -x; local grid speed is half the world speed.
        m_Body->set_velocity(ME::Vector3{-2.0f * c.localSpeed, 0.0f, 0.0f});
        EXPECT_NEAR(m_Wheel->LimitDrive(c.request), c.expected, 1e-4f);
    }
}

TEST_F(VehicleWheelTest, MassSharesAreZeroUntilTheVehicleHasWheelsAndAnInitialMass)
{
    struct Case
    {
        const char* name;
        int wheelCount;
        float totalMass;
        float initialMass;
        float expectedMass;
        float expectedLoad;
    };
    // Mass is split evenly: 2.5 over two wheels is 1.25. The load also shrinks with lost mass: 300
    // * 2.0 / 2.5 = 240. An initial mass of 0 makes the load 0, and having no wheels makes both 0,
    // in place of a division by zero.
    const Case cases[] = {
        {"intact", 1, 2.5f, 2.5f, 2.5f, 300.0f},
        {"shared by two wheels", 2, 2.5f, 2.5f, 1.25f, 150.0f},
        {"after losing a part", 1, 2.0f, 2.5f, 2.0f, 240.0f},
        {"before the vehicle's start", 1, 2.5f, 0.0f, 2.5f, 0.0f},
        {"without wheels", 0, 2.5f, 2.5f, 0.0f, 0.0f},
    };
    m_Vehicle->bridgeInteractionMass = 300.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Vehicle->wheels->Clear();
        // The same wheel is added as often as needed; the vehicle keeps duplicates, and only the
        // count matters here.
        for (int i = 0; i < c.wheelCount; ++i)
            m_Vehicle->AddWheel(m_Wheel);
        m_Vehicle->totalMass = c.totalMass;
        m_Vehicle->initialMass = c.initialMass;
        EXPECT_FLOAT_EQ(m_Wheel->MassPerWheel(), c.expectedMass);
        EXPECT_FLOAT_EQ(m_Wheel->BridgeLoadPerWheel(), c.expectedLoad);
    }
}

TEST_F(VehicleWheelTest, ContactDepthFactorRisesWithTheDepthBelowTheRoad)
{
    m_Wheel->contactOffset = 0.3f;
    m_Wheel->maxDepthFactor = 2.0f;
    // The distances below hold only for this offset, so a changed default stops the test here.
    ASSERT_FLOAT_EQ(m_Controller->get_roadSurfaceOffset(), 0.2f);
    struct Case
    {
        float distance;
        float expected;
    };
    // Contact begins at 0.3 + 0.2 = 0.5, where the factor is 0; farther out it stays 0. At 0.45
    // the depth is 0.05 and the factor 1. At 0.3 and at 0 the result is held at maxDepthFactor, 2.
    const Case cases[] = {{0.45f, 1.0f}, {0.5f, 0.0f}, {0.7f, 0.0f}, {0.3f, 2.0f}, {0.0f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(m_Wheel->ContactDepthFactor(c.distance), c.expected, 1e-4f);
    }
}

TEST_F(VehicleWheelTest, RollingResistanceOpposesTheMotionAlongTheSurfaceAndNeverReversesIt)
{
    m_Wheel->contactNormal = ME::Vector2{0.0f, 1.0f};
    // With one wheel the mass share is the whole 2, so resistance 0.5 gives a force of 1. At speed
    // 0.005 that would overshoot, so only the stopping force is left: 2 * 0.005 / 0.02 = 0.5. The
    // upward 4 in the second case plays no part, being across the surface. Zero velocity has no
    // direction and must give zero, not NaN.
    m_Vehicle->totalMass = 2.0f;
    struct Case
    {
        ME::Vector2 velocity;
        float resistance;
        ME::Vector2 expected;
    };
    // One step of 0.02 s at resistance 0.5 takes 0.01 units per second away.
    const Case cases[] = {
        {{3.0f, 0.0f}, 0.5f, {-1.0f, 0.0f}},   {{-3.0f, 4.0f}, 0.5f, {1.0f, 0.0f}},
        {{0.005f, 0.0f}, 0.5f, {-0.5f, 0.0f}}, {{0.0f, 0.0f}, 0.5f, {0.0f, 0.0f}},
        {{3.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.velocity.x);
        const ME::Vector2 force = m_Wheel->RollingResistanceForce(c.velocity, c.resistance);
        EXPECT_NEAR(force.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(force.y, c.expected.y, 1e-5f);
    }
}

// On BridgeStepped: a rolling wheel on a deck is slowed by its rolling resistance; a force made
// NaN by a broken contact normal reaches the body as zero.
TEST_F(VehicleWheelTest, BridgeStepPushesTheWheelAndANaNForceArrivesAsZero)
{
    m_Vehicle->totalMass = 1.0f;
    m_Vehicle->rollingResistance = 0.5f;
    struct Case
    {
        const char* name;
        ME::Vector2 normal;
        float expectedSpeed;
    };
    // Mass share 1 * resistance 0.5 is 0.5 grid units, 1 world unit, on a body of 0.5 for 0.02 s.
    const Case cases[] = {{"flat deck", {0.0f, 1.0f}, -1.96f}, {"NaN normal", {kNaN, kNaN}, -2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_WheelBody->set_velocity(ME::Vector3{-2.0f, 0.0f, 0.0f});
        m_Wheel->contactNormal = c.normal;
        m_Wheel->lastCollision = nullptr;
        m_Wheel->SetContact(true);
        // Sends BridgeStepped, which makes the wheel apply its forces. This uses one of the
        // contact's two steps, hence a counter of 1.
        m_Controller->StepBridge();
        EXPECT_EQ(m_Wheel->contactCounter, 1);
        EXPECT_TRUE(m_Wheel->onBridge);
        PhysicsStep();
        const ME::Vector3 velocity = m_WheelBody->get_velocity();
        EXPECT_NEAR(velocity.x, c.expectedSpeed, 1e-4f);
        EXPECT_NEAR(velocity.y, 0.0f, 1e-4f);
    }
}

TEST_F(VehicleWheelTest, TheBodyStoodOnTakesTheReaction)
{
    Ref<ME::GameObject> groundObject = MakeGameObject("Ground");
    groundObject->get_transform()->set_position(ME::Vector3{0.0f, -10.0f, 0.0f});
    Ref<ME::Rigidbody> ground = FloatingBody(groundObject, 1.0f);
    AddComponent<ME::BoxCollider>(groundObject);
    m_Vehicle->totalMass = 1.0f;
    m_Vehicle->rollingResistance = 0.5f;
    m_Wheel->contactNormal = ME::Vector2{0.0f, 1.0f};
    // The wheel rolls at -2 over the resting ground.
    m_Wheel->lastCollision = GroundContact(ground, ME::Vector3{0.0f, -10.0f, 0.0f}, ME::Vector3{2.0f, 0.0f, 0.0f});
    // The wheel's body is at rest; its roll of -2 comes from the contact's relative velocity
    // alone.
    m_Wheel->SetContact(true);
    m_Wheel->ApplyForces();
    EXPECT_FALSE(m_Wheel->onBridge);
    PhysicsStep();
    // A world force of 1 for 0.02 s changes the speed of a mass of 0.5 by 0.04, and that of the
    // ground's mass of 1 by 0.02 the other way.
    EXPECT_NEAR(m_WheelBody->get_velocity().x, 0.04f, 1e-4f);
    EXPECT_NEAR(ground->get_velocity().x, -0.02f, 1e-4f);
}

TEST_F(VehicleWheelTest, EngineContactRenewsTheContactWithItsNormal)
{
    Ref<ME::GameObject> groundObject = MakeGameObject("Ground");
    groundObject->get_transform()->set_position(ME::Vector3{0.0f, -2.0f, 0.0f});
    AddComponent<ME::BoxCollider>(groundObject)->set_size(ME::Vector3{20.0f, 1.0f, 5.0f});
    m_WheelBody->set_useGravity(true);
    // The ground's top is at y -1.5 and the wheel falls from 0. The loop stops at the first
    // reported contact, or after 60 steps, 1.2 s, if there is none.
    for (int i = 0; i < 60 && m_Wheel->lastCollision.IsNull(); ++i)
        PhysicsStep();
    ASSERT_FALSE(m_Wheel->lastCollision.IsNull());
    EXPECT_EQ(m_Wheel->contactCounter, VehicleWheel::kContactSteps);
    EXPECT_NEAR(m_Wheel->contactNormal.x, 0.0f, 1e-3f);
    EXPECT_NEAR(m_Wheel->contactNormal.y, 1.0f, 1e-3f);
    EXPECT_TRUE(m_Wheel->HasContact());

    // Two bridge steps without a report end it.
    m_Wheel->ApplyForces();
    m_Wheel->ApplyForces();
    EXPECT_FALSE(m_Wheel->HasContact());
}

TEST_F(VehicleWheelTest, SuspensionSpringFollowsTheContactKind)
{
    Ref<VehicleWheel> wheel = MakeWheel("Sprung wheel", m_Root, 0.5f, true);
    Frames(2);
    Ref<ME::ConfigurableJoint> joint = wheel->suspension;
    ASSERT_FALSE(joint.IsNull());
    // The joint's own spring is remembered at set-up, as the value to go back to after a deck.
    EXPECT_FLOAT_EQ(wheel->configuredSpring, 7.0f);
    wheel->contactNormal = ME::Vector2{0.0f, 1.0f};

    // A deck's contact, two steps long.
    wheel->SetContact(true);
    wheel->ApplyForces();
    EXPECT_FLOAT_EQ(joint->get_yDrive().get_positionSpring(), 2.0f);
    // The contact's second and last step still has the deck's spring of 2; the call after it finds
    // no contact.
    wheel->ApplyForces();
    EXPECT_FLOAT_EQ(joint->get_yDrive().get_positionSpring(), 2.0f);
    // Out of contact: the spring it had.
    wheel->ApplyForces();
    EXPECT_FALSE(wheel->onBridge);
    EXPECT_FLOAT_EQ(joint->get_yDrive().get_positionSpring(), 7.0f);
    // Ground contact keeps it.
    wheel->lastCollision = GroundContact(nullptr, ME::Vector3{}, ME::Vector3{});
    wheel->SetContact(true);
    wheel->ApplyForces();
    EXPECT_FLOAT_EQ(joint->get_yDrive().get_positionSpring(), 7.0f);
}

TEST_F(VehicleWheelTest, ABrokenAxleLeavesAnInertWheelAndALighterVehicle)
{
    m_Vehicle->ComputeTotalMass();
    ASSERT_FLOAT_EQ(m_Vehicle->totalMass, 2.5f);
    Ref<ME::GameObject> object = m_Wheel->get_gameObject();
    object->GetComponent<VehicleAxle>()->OnJointBreak(100.0f);
    // Destruction takes effect at the end of a frame, so the checks have to wait.
    Frames(2);
    EXPECT_TRUE(object->GetComponent<ME::CapsuleCollider>().IsNull());
    EXPECT_TRUE(object->GetComponent<ME::Rigidbody>().IsNull());
    EXPECT_TRUE(object->GetComponent<VehicleWheel>().IsNull());
    EXPECT_EQ(m_Vehicle->WheelCount(), 0);
    // 2.5 less the wheel's 0.5: the vehicle brought its mass up to date without a call from the
    // test.
    EXPECT_FLOAT_EQ(m_Vehicle->totalMass, 2.0f);
}

} // namespace
