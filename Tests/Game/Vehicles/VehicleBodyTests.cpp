#include "Game/Bridge/Parts/BridgeInteractionMass.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehicleAirControl.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleMassExclusion.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::VehicleBody;
using Game::VehicleWheel;
using ME::Vector3;
using SR::Ref;

using vehicle_test::TestDriveInput;

class VehicleBodyTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("VehicleTests.dll", &vehicle_test::RegisterVehicleTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        // The wheels' traction settings: the scene's singleton once started.
        AddScript<Game::VehicleRegistry>(MakeGameObject("Vehicles"));
        Frame();
    }

    static Ref<ME::Rigidbody> AddBody(const Ref<ME::GameObject>& object, float mass)
    {
        Ref<ME::Rigidbody> body = object->AddComponent<ME::Rigidbody>();
        body->set_mass(mass);
        return body;
    }

    // A root without a body; under it the body (2, a box, the input, the vehicle) at the root's
    // place and two wheels (0.5 each, with their axles, in contact) at (+-0.9, -0.4) from it, which
    // register with the vehicle before it starts.
    void MakeCar(Vector3 at = Vector3{0.0f, 0.0f, 0.0f}, bool withTrigger = false)
    {
        // One car at a time: the step count is the current car's.
        if (!m_Root.IsNull())
            ME::Object::DestroyImmediate(m_Root, false);
        m_Steps = 0;
        m_Root = MakeGameObject("Car");
        // Woken whole once built, as a spawned vehicle is: injection starts on waking.
        m_Root->SetActive(false);
        m_Root->get_transform()->set_position(at);
        Ref<ME::GameObject> bodyObject = MakeGameObject("Body", m_Root);
        bodyObject->get_transform()->set_position(at);
        m_Body = AddBody(bodyObject, 2.0f);
        bodyObject->AddComponent<ME::BoxCollider>();
        if (withTrigger)
            m_Trigger = AddScript<Game::DestructionTrigger>(bodyObject);
        m_Input = AddScript<TestDriveInput>(bodyObject);
        m_Vehicle = AddScript<VehicleBody>(bodyObject);
        m_Wheels.clear();
        for (float x : {-0.9f, 0.9f})
        {
            Ref<ME::GameObject> wheelObject = MakeGameObject("Wheel", m_Root);
            wheelObject->get_transform()->set_position(at + Vector3{x, -0.4f, 0.0f});
            AddBody(wheelObject, 0.5f);
            // Clear of the body's box.
            wheelObject->AddComponent<ME::CapsuleCollider>()->set_radius(0.3f);
            AddScript<Game::VehicleAxle>(wheelObject);
            Ref<VehicleWheel> wheel = AddScript<VehicleWheel>(wheelObject);
            wheel->contactCounter = 2;
            wheel->isFront = x < 0.0f;
            m_Wheels.push_back(wheel);
        }
        m_Root->SetActive(true);
        Frames(2);
        ASSERT_EQ(m_Vehicle->WheelCount(), 2);
    }

    void SetContact(bool touching)
    {
        for (const Ref<VehicleWheel>& wheel : m_Wheels)
            wheel->contactCounter = touching ? 2 : 0;
    }

    // Engine frames until the vehicle has made at least this many fixed steps more; a vehicle that
    // does not step fails the test after a few seconds of frames.
    void FixedSteps(int count)
    {
        const int target = m_Steps + count;
        for (int frames = 0; m_Steps < target; ++frames)
        {
            ASSERT_LT(frames, 60 * (count + 5)) << "the vehicle does not step";
            Frame();
        }
    }
    void CountSteps()
    {
        m_Vehicle->add_FixedStepDone(Game::VehicleEventHandler::FromLambda([this] { ++m_Steps; }));
    }

    Ref<ME::GameObject> m_Root;
    Ref<ME::Rigidbody> m_Body;
    Ref<TestDriveInput> m_Input;
    Ref<VehicleBody> m_Vehicle;
    Ref<Game::DestructionTrigger> m_Trigger;
    Mirel::ScriptRuntime::TracedVector<Ref<VehicleWheel>> m_Wheels;
    int m_Steps = 0;
};

TEST_F(VehicleBodyTest, StartUpSetsTheMassesTheDrivenWheelsAndTheStartValues)
{
    MakeCar();
    EXPECT_TRUE(m_Vehicle->isGrounded);
    EXPECT_EQ(m_Vehicle->body.Get(), m_Body.Get());
    EXPECT_FLOAT_EQ(m_Vehicle->totalMass, 3.0f);
    EXPECT_FLOAT_EQ(m_Vehicle->initialMass, 3.0f);
    EXPECT_EQ(m_Vehicle->drivenWheelCount, 2);
    EXPECT_EQ(m_Vehicle->WheelCount(), 2);
    // (2 * 0 + 0.5 * -0.9 + 0.5 * 0.9) / 3 and (0.5 * -0.4 * 2) / 3.
    const Vector3 c = m_Vehicle->ComputeCenterOfMass();
    EXPECT_NEAR(c.x, 0.0f, 1e-5f);
    EXPECT_NEAR(c.y, -0.4f / 3.0f, 1e-5f);

    // An excluded body counts for the centre of mass only; a wheel taken off the list and one
    // that is not driven change the wheel counts.
    m_Wheels[1]->get_gameObject()->AddComponent<Game::VehicleMassExclusion>();
    m_Vehicle->RecomputeTotalMass();
    EXPECT_FLOAT_EQ(m_Vehicle->totalMass, 2.5f);
    EXPECT_NEAR(m_Vehicle->ComputeCenterOfMass().y, -0.4f / 3.0f, 1e-5f);
    m_Vehicle->RemoveWheel(m_Wheels[0]);
    EXPECT_EQ(m_Vehicle->WheelCount(), 1);
    EXPECT_EQ((*m_Vehicle->wheels)[0].Get(), m_Wheels[1].Get());
    EXPECT_EQ(TakeLog(), "");
}

// A bridge link finds the vehicle's interaction mass under the root of what hit it.
TEST_F(VehicleBodyTest, TheVehicleIsTheBridgeInteractionMassUnderItsRoot)
{
    MakeCar();
    m_Vehicle->bridgeInteractionMass = 2000.0f;
    Ref<Game::IBridgeInteractionMass> found = ME::TypedResults::CastTo<Game::IBridgeInteractionMass>(
        m_Root->get_transform()->GetComponentInChildren(SR::TypeOf<Game::IBridgeInteractionMass>()));
    ASSERT_FALSE(found.IsNull());
    EXPECT_FLOAT_EQ(found->get_bridgeInteractionMass(), 2000.0f);
    EXPECT_FLOAT_EQ(found->get_bridgeCollisionFactor(), 0.3f);
}

TEST_F(VehicleBodyTest, AVehicleIsAirborneOnlyAfterMoreThanAFifthOfASecondWithoutContact)
{
    const float step = ME::Time::get_fixedDeltaTime();
    struct Case
    {
        float gap;
        bool groundedAfterGap;
        int landings;
    };
    for (const Case& c : {Case{0.15f, true, 0}, Case{0.25f, false, 1}})
    {
        SCOPED_TRACE(c.gap);
        MakeCar();
        CountSteps();
        int landings = 0;
        m_Vehicle->add_Landed(Game::VehicleEventHandler::FromLambda([&] { ++landings; }));
        SetContact(false);
        FixedSteps(static_cast<int>(std::lround(c.gap / step)));
        EXPECT_EQ(m_Vehicle->isGrounded, c.groundedAfterGap);
        SetContact(true);
        FixedSteps(3);
        EXPECT_TRUE(m_Vehicle->isGrounded);
        EXPECT_EQ(m_Vehicle->airborneTime, 0.0f);
        EXPECT_EQ(landings, c.landings);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The first measure is taken from the centre of mass at start-up, not from the origin.
TEST_F(VehicleBodyTest, TheCentreOfMassVelocityIsMeasuredFromStartUpAndAfterEachStep)
{
    MakeCar(Vector3{100.0f, 20.0f, 0.0f});
    // Whether or not the set-up's frames held the first step, the first measure is about zero.
    EXPECT_NEAR(m_Vehicle->centerOfMassVelocity.Vector3Magnitude(), 0.0f, 1e-3f);
    std::vector<Vector3> measured;
    m_Vehicle->add_FixedStepDone(
        Game::VehicleEventHandler::FromLambda([&] { measured.push_back(m_Vehicle->centerOfMassVelocity); }));
    CountSteps();
    FixedSteps(1);
    ASSERT_FALSE(measured.empty());
    EXPECT_NEAR(measured[0].Vector3Magnitude(), 0.0f, 1e-3f);

    // The body (2 of the 3 mass units) moved by 0.3 during one step.
    const size_t before = measured.size();
    m_Body->get_transform()->set_position(m_Body->get_transform()->get_position() + Vector3{0.3f, 0.0f, 0.0f});
    FixedSteps(1);
    ASSERT_GT(measured.size(), before);
    EXPECT_NEAR(measured[before].x, 0.3f * 2.0f / 3.0f / ME::Time::get_fixedDeltaTime(), 1e-2f);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleBodyTest, TheFixedStepHasTheControllerClampTheBodysSpeed)
{
    MakeCar();
    CountSteps();
    m_Body->set_velocity(Vector3{-30.0f, 0.0f, 0.0f});
    FixedSteps(1);
    EXPECT_NEAR(m_Body->get_velocity().Vector3Magnitude(), 2.0f * m_Controller->maxSpeed, 1e-4f);
}

TEST_F(VehicleBodyTest, LocalVelocityAndForwardDirectionAreInGridUnitsOfTheBodysFrame)
{
    MakeCar();
    m_Body->set_velocity(Vector3{-4.0f, 2.0f, 0.0f});
    EXPECT_NEAR(m_Vehicle->GetLocalVelocity().x, 2.0f, 1e-5f);
    EXPECT_NEAR(m_Vehicle->GetLocalVelocity().y, 1.0f, 1e-5f);
    EXPECT_NEAR(m_Vehicle->ForwardDirection().x, 1.0f, 1e-5f);
    EXPECT_NEAR(m_Vehicle->ForwardDirection().y, 0.0f, 1e-5f);

    // Nose up by 90 degrees: world up is the body's -x, forward in the grid is up.
    m_Body->get_transform()->set_rotation(ME::QuaternionEuler(0.0f, 0.0f, -90.0f));
    m_Body->set_velocity(Vector3{0.0f, 6.0f, 0.0f});
    EXPECT_NEAR(m_Vehicle->GetLocalVelocity().x, 3.0f, 1e-4f);
    EXPECT_NEAR(m_Vehicle->GetLocalVelocity().y, 0.0f, 1e-4f);
    EXPECT_NEAR(m_Vehicle->ForwardDirection().x, 0.0f, 1e-5f);
    EXPECT_NEAR(m_Vehicle->ForwardDirection().y, 1.0f, 1e-5f);
}

// Air control acts only on an airborne vehicle that is not wrecked; without a destruction trigger
// the vehicle is never wrecked, and no later trigger is looked for.
TEST_F(VehicleBodyTest, AirControlMovesOnlyAnAirborneVehicleThatIsNotWrecked)
{
    struct Case
    {
        bool trigger;
        bool exploded;
        bool airborne;
        bool moves;
    };
    for (const Case& c : {Case{false, false, true, true}, Case{true, false, true, true}, Case{true, true, true, false},
                          Case{false, false, false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.trigger << c.exploded << c.airborne);
        MakeCar(Vector3{0.0f, 0.0f, 0.0f}, c.trigger);
        CountSteps();
        if (c.trigger)
            m_Trigger->m_IsTriggered = c.exploded;
        m_Input->airMove = 1.0f;
        if (c.airborne)
        {
            SetContact(false);
            FixedSteps(12);
            ASSERT_FALSE(m_Vehicle->isGrounded);
        }
        const float x = m_Body->get_position().x;
        FixedSteps(1);
        EXPECT_EQ(m_Body->get_position().x < x - 1e-4f, c.moves);
        EXPECT_EQ(m_Vehicle->IsWrecked(), c.exploded);
        EXPECT_EQ(m_Vehicle->noDestruction, !c.trigger);
    }
    // Found missing once, a trigger added later is not looked for.
    m_Trigger = AddScript<Game::DestructionTrigger>(m_Body->get_gameObject());
    m_Trigger->m_IsTriggered = true;
    m_Vehicle->destruction = m_Trigger;
    EXPECT_FALSE(m_Vehicle->IsWrecked());
    EXPECT_EQ(TakeLog(), "");
}

// --- Drive force ---

TEST_F(VehicleBodyTest, TheDriveForceFollowsThrottleDelaySpeedAndBraking)
{
    struct Case
    {
        const char* name;
        float throttle;
        Vector3 velocity;
        bool inDelay;
        float expected; // NaN: positive
        bool braking;
    };
    const float positive = std::nanf("");
    const Case cases[] = {
        {"zero throttle drives at the idle multiplier", 0.0f, {0, 0, 0}, false, 0.5f, false},
        {"full throttle at the full multiplier", 1.0f, {0, 0, 0}, false, 2.0f, false},
        {"nothing inside the start delay", 1.0f, {0, 0, 0}, true, 0.0f, false},
        {"braking at rest gives nothing", -1.0f, {0, 0, 0}, false, 0.0f, true},
        {"braking while rolling back pushes forward", -1.0f, {5, 0, 0}, false, positive, true},
        {"braking while rolling forward pulls back", -0.1f, {-5, 0, 0}, false, -1.0f, true},
        {"no drive above twice the top speed", 1.0f, {-201, 0, 0}, false, 0.0f, false},
        {"but brake above it", -0.1f, {-201, 0, 0}, false, -1.0f, true},
    };
    MakeCar();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Vehicle->startTime = ME::Time::get_time() - (c.inDelay ? 0.25f : 1.0f);
        m_Vehicle->isBraking = !c.braking;
        m_Input->throttle = c.throttle;
        m_Body->set_velocity(c.velocity);
        const float force = m_Vehicle->ComputeDriveForce(m_Wheels[0]);
        if (std::isnan(c.expected))
            EXPECT_GT(force, 0.0f);
        else
            EXPECT_NEAR(force, c.expected, 1e-5f);
        // The delay leaves isBraking as it was.
        EXPECT_EQ(m_Vehicle->isBraking, c.inDelay ? !c.braking : c.braking);
        // Driving is giving drive after the delay, whatever the speed limit left of it.
        EXPECT_EQ(m_Vehicle->IsDriving(), !c.inDelay && !c.braking);
        EXPECT_EQ(m_Vehicle->driveState, c.inDelay ? 0 : (c.braking ? -1 : 1));
    }
}

TEST_F(VehicleBodyTest, ThePedalRampBalanceAndTheLastCollisionShapeTheDrive)
{
    MakeCar();
    m_Vehicle->startTime = ME::Time::get_time() - 1.0f;
    Ref<VehicleWheel> front = m_Wheels[0], back = m_Wheels[1];

    // The ramp reaches the horizontal share 20 / 40 at half throttle; multipliers 0 and 1 keep d.
    m_Vehicle->acceleration = 40.0f;
    m_Vehicle->accelerationMultiplierIdle = 0.0f;
    m_Vehicle->accelerationMultiplierFull = 1.0f;
    struct Ramp
    {
        float ramp, throttle, expected;
    };
    for (const Ramp& r : {Ramp{0.5f, 0.25f, 10.0f}, Ramp{0.5f, 0.75f, 30.0f}, Ramp{-1.0f, 0.3f, 12.0f}})
    {
        m_Vehicle->pedalRampPoint = r.ramp;
        m_Input->throttle = r.throttle;
        EXPECT_NEAR(m_Vehicle->ComputeDriveForce(front), r.expected, 1e-4f) << r.ramp << " " << r.throttle;
    }

    // Balance 0.5: the front axle weighs 1.5, the back one 0.5.
    m_Vehicle->driveBalance = 0.5f;
    EXPECT_NEAR(m_Vehicle->AccelerationForce(true, 1.0f), 60.0f, 1e-4f);
    EXPECT_NEAR(m_Vehicle->AccelerationForce(false, 1.0f), 20.0f, 1e-4f);
    m_Vehicle->brakeBalance = -1.0f;
    EXPECT_NEAR(m_Vehicle->BrakeForce(true, 1.0f, Vector3{-5.0f, 0.0f, 0.0f}), 0.0f, 1e-6f);
    EXPECT_NEAR(m_Vehicle->BrakeForce(false, 1.0f, Vector3{-5.0f, 0.0f, 0.0f}), -2.0f, 1e-5f);

    // The brake fades below the speed one step of it takes away: m = 1.5, d = 1, dt = 0.02.
    const float fade = ME::Time::get_fixedDeltaTime() / 1.5f;
    EXPECT_NEAR(m_Vehicle->BrakeForce(false, 1.0f, Vector3{-fade / 2.0f, 0.0f, 0.0f}), -1.0f, 1e-4f);

    // Without a mass share (before start-up, or once no wheel is left) the brake does nothing.
    const float mass = m_Vehicle->totalMass;
    m_Vehicle->totalMass = 0.0f;
    EXPECT_EQ(m_Vehicle->BrakeForce(false, 1.0f, Vector3{-5.0f, 0.0f, 0.0f}), 0.0f);
    m_Vehicle->totalMass = mass;
    m_Vehicle->RemoveWheel(front);
    m_Vehicle->RemoveWheel(back);
    EXPECT_EQ(m_Vehicle->BrakeForce(false, 0.0f, Vector3{0.0f, 0.0f, 0.0f}), 0.0f);
    m_Vehicle->AddWheel(front);
    m_Vehicle->AddWheel(back);

    // The velocity of a wheel with a last collision is the negated relative velocity.
    m_Vehicle->pedalRampPoint = -1.0f;
    m_Input->throttle = -0.1f;
    m_Body->set_velocity(Vector3{0.0f, 0.0f, 0.0f});
    back->lastCollision = SR::New<ME::Collision>();
    back->lastCollision->m_RelativeVelocity = Vector3{5.0f, 0.0f, 0.0f};
    EXPECT_NEAR(m_Vehicle->ComputeDriveForce(back), -2.0f, 1e-5f);
}

// --- Air control ---

class VehicleAirControlTest : public VehicleBodyTest
{
protected:
    void SetUp() override
    {
        VehicleBodyTest::SetUp();
        MakeCar();
        m_Air = SR::New<Game::VehicleAirControl>();
        m_Dt = ME::Time::get_deltaTime();
    }

    Vector3 WheelPosition(int i) { return m_Wheels[i]->GetComponent<ME::Rigidbody>()->get_position(); }

    Ref<Game::VehicleAirControl> m_Air;
    float m_Dt = 0.0f;
};

TEST_F(VehicleAirControlTest, RotateTurnsTheBodyAndCarriesTheWheelsAboutTheCentreOfMass)
{
    // A wheel 1 to the right of the body's centre of mass.
    Ref<ME::Rigidbody> wheel = m_Wheels[1]->GetComponent<ME::Rigidbody>();
    wheel->set_position(m_Body->get_worldCenterOfMass() + Vector3{1.0f, 0.0f, 0.0f});
    m_Input->airRotate = 1.0f;
    m_Air->Rotate(m_Input, m_Body, m_Vehicle->wheels, 45.0f);
    const float angle = -45.0f * m_Dt;
    EXPECT_NEAR(m_Body->get_rotation().QuaternionGetEulerAngles().z, 360.0f + angle, 1e-3f);
    const Vector3 offset = wheel->get_position() - m_Body->get_worldCenterOfMass();
    const float radians = angle * 3.14159265f / 180.0f;
    EXPECT_NEAR(offset.x, std::cos(radians), 1e-4f);
    EXPECT_NEAR(offset.y, std::sin(radians), 1e-4f);
    EXPECT_NEAR(wheel->get_rotation().QuaternionGetEulerAngles().z, 360.0f + angle, 1e-3f);
}

TEST_F(VehicleAirControlTest, MoveIsWithheldWhileTheBodyOutrunsIt)
{
    struct Case
    {
        float input, vx, expected; // expected: the offset in units of rate * dt
    };
    for (const Case& c : {Case{1.0f, 0.0f, -1.0f}, Case{1.0f, 20.0f, 0.0f}, Case{-1.0f, 0.0f, 0.0f},
                          Case{-1.0f, -20.0f, 1.0f}, Case{0.0f, -20.0f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.vx);
        m_Body->set_velocity(Vector3{c.vx, 0.0f, 0.0f});
        const Vector3 body = m_Body->get_position(), wheel = WheelPosition(0);
        m_Input->airMove = c.input;
        m_Air->Move(m_Input, m_Body, m_Vehicle->wheels, 10.0f);
        EXPECT_NEAR(m_Body->get_position().x - body.x, c.expected * 10.0f * m_Dt, 1e-5f);
        EXPECT_NEAR(WheelPosition(0).x - wheel.x, c.expected * 10.0f * m_Dt, 1e-5f);
        EXPECT_EQ(m_Body->get_position().y, body.y);
    }
}

TEST_F(VehicleAirControlTest, TorqueIsAnAngularAccelerationInRadiansAgainstTheInput)
{
    for (float input : {0.0f, 1.0f})
    {
        m_Body->set_angularVelocity(Vector3{0.0f, 0.0f, 0.0f});
        m_Input->airTorque = input;
        m_Air->Torque(m_Input, m_Body, 45.0f);
        GetPhysicsManager().FixedUpdate();
        const float step = ME::Time::get_fixedDeltaTime();
        EXPECT_NEAR(m_Body->get_angularVelocity().z, -0.7853981f * input * step, 0.02f * 0.7853981f * step);
    }
}

// --- Axle ---

class VehicleAxleTest : public VehicleBodyTest
{
};

TEST_F(VehicleAxleTest, ABrokenJointRaisesAxleBrokenOnceWithItsForce)
{
    Ref<ME::GameObject> object = MakeGameObject("Axle");
    AddBody(object, 1.0f);
    object->AddComponent<ME::SphereCollider>();
    Ref<ME::HingeJoint> hinge = object->AddComponent<ME::HingeJoint>();
    Ref<Game::VehicleAxle> axle = AddScript<Game::VehicleAxle>(object);
    // No listener: nothing happens.
    axle->OnJointBreak(1.0f);

    std::vector<float> forces;
    axle->add_AxleBroken(Game::AxleBrokenHandler::FromLambda([&](float force) { forces.push_back(force); }));
    hinge->set_breakForce(0.001f);
    object->GetComponent<ME::Rigidbody>()->set_velocity(Vector3{0.0f, 5.0f, 0.0f});
    for (int i = 0; i < 5; ++i)
    {
        GetPhysicsManager().FixedUpdate();
        Frame();
    }
    ASSERT_EQ(forces.size(), 1u);
    EXPECT_GE(forces[0], 0.001f);
    EXPECT_EQ(TakeLog(), "");
}

// The explosion at the part's own position pushes only through its upwards modifier: straight up.
TEST_F(VehicleAxleTest, TheExplosionThrowsThePartUpwardsAndLetsGoOfTheAxleWhenDestroyed)
{
    Ref<ME::GameObject> wheel = MakeGameObject("Wheel");
    Ref<Game::VehicleAxle> axle = AddScript<Game::VehicleAxle>(wheel);
    Ref<ME::GameObject> part = MakeGameObject("Rim", wheel);
    part->get_transform()->set_position(Vector3{0.0f, 1.0f, 0.0f});
    // A shape the new body is integrated with (the added mesh collider has no mesh here).
    part->AddComponent<ME::SphereCollider>()->set_radius(0.2f);
    Ref<Game::ImpactExplosion> explosion = AddScript<Game::ImpactExplosion>(part);
    Frames(2);
    ASSERT_EQ(explosion->axle.Get(), axle.Get());

    axle->OnJointBreak(50.0f);
    Ref<ME::Rigidbody> body = part->GetComponent<ME::Rigidbody>();
    ASSERT_FALSE(body.IsNull());
    ASSERT_FALSE(part->GetComponent<ME::MeshCollider>().IsNull());
    GetPhysicsManager().FixedUpdate();
    const Vector3 v = body->get_velocity();
    // Force 10 for one step on the new body's mass of 1.
    EXPECT_NEAR(v.y, 10.0f * ME::Time::get_fixedDeltaTime(), 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f * v.y);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f * v.y);

    ME::Object::DestroyImmediate(explosion, false);
    EXPECT_FALSE(axle->AxleBroken.HasSubscribers());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
