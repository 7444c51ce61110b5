/*
 * Builds a two-wheeled car, lets it run for six seconds without throttle and checks the speeds it
 * went through. The fixture lays the ground first, MakeTestCar then assembles the body and hinges
 * the wheels to it, and the test starts the simulation only once the car is complete. Velocities
 * are gathered in a callback on the vehicle's step event, not once per frame.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleTestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A car as the game builds one, driving on flat ground through the engine's fixed steps: the
// controller's step with the wheels' forces, the vehicle's own step, then the physics.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;
using SR::Ref;

::Rigidbody& Native(const Ref<ME::Rigidbody>& body)
{
    // The pointer is read as the base Object and then cast down without a check, so body must
    // already wrap a native rigidbody.
    return *static_cast<::Rigidbody*>(static_cast<::Object*>(body->EngineObjectGetNativePointer()));
}

class VehicleDriveTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("VehicleTests.dll", &vehicle_test::RegisterVehicleTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        // The level's gravity.
        GetPhysicsManager().SetGravity(Vector3f(0.0f, -2.0f, 0.0f));
        AddScript<Game::VehicleRegistry>(MakeGameObject("Vehicles"));
        Frame();
        Ref<ME::GameObject> ground = MakeGameObject("Ground");
        // The box is 1 high, so its top lies at -1.4 + 0.5 = -0.9, just where the wheels touch at
        // -0.4 - 0.5. In x it spans -190 to 10, with the long side ahead of the car.
        ground->get_transform()->set_position(Vector3{-90.0f, -1.4f, 0.0f});
        ground->AddComponent<ME::BoxCollider>()->set_size(Vector3{200.0f, 1.0f, 10.0f});
    }

    // Root, body (2, box 2.4 x 0.6 x 1, acceleration 4, rolling resistance 0.2) and two wheels at
    // (+-0.9, -0.4) (0.5, radius 0.5, each on a hinge about z to the body, with its axle).
    void MakeTestCar()
    {
        Ref<ME::GameObject> root = MakeGameObject("Car");
        Ref<ME::GameObject> bodyObject = MakeGameObject("Body", root);
        // Inactive while its parts and settings are added, so that all are in place when it is
        // activated below.
        bodyObject->SetActive(false);
        m_Body = bodyObject->AddComponent<ME::Rigidbody>();
        m_Body->set_mass(2.0f);
        bodyObject->AddComponent<ME::BoxCollider>()->set_size(Vector3{2.4f, 0.6f, 1.0f});
        // The driver's foot off the pedal.
        AddScript<vehicle_test::TestDriveInput>(bodyObject);
        m_Vehicle = AddScript<Game::VehicleBody>(bodyObject);
        // At idle the vehicle requests half of this, 2, so the car moves without throttle.
        m_Vehicle->acceleration = 4.0f;
        m_Vehicle->rollingResistance = 0.2f;
        bodyObject->SetActive(true);
        for (float x : {-0.9f, 0.9f})
        {
            Ref<ME::GameObject> object = MakeGameObject("Wheel", root);
            object->SetActive(false);
            object->get_transform()->set_position(Vector3{x, -0.4f, 0.0f});
            object->AddComponent<ME::Rigidbody>()->set_mass(0.5f);
            object->AddComponent<ME::CapsuleCollider>()->set_radius(0.5f);
            Ref<ME::HingeJoint> hinge = object->AddComponent<ME::HingeJoint>();
            auto& joint = *static_cast<Mirel::HingeJoint*>(static_cast<::Object*>(hinge->EngineObjectGetNativePointer()));
            joint.SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
            // The joint refers to the body by instance ID, so the body has to exist before the
            // wheels.
            joint.SetConnectedBody(PPtr<::Rigidbody>(Native(m_Body).GetInstanceID()));
            AddScript<Game::VehicleAxle>(object);
            Ref<Game::VehicleWheel> wheel = AddScript<Game::VehicleWheel>(object);
            wheel->isFront = x < 0.0f;
            object->SetActive(true);
        }
        Frames(2);
        ASSERT_EQ(m_Vehicle->WheelCount(), 2);
        AddScript<vehicle_test::PhysicsStep>(MakeGameObject("Physics"));
    }

    Ref<ME::Rigidbody> m_Body;
    Ref<Game::VehicleBody> m_Vehicle;
};

TEST_F(VehicleDriveTest, TheCarAtIdleThrottleReachesTheControllersSpeedLimitAndNoMore)
{
    MakeTestCar();
    m_Controller->StartSimulation();
    std::vector<Vector3> velocities;
    // velocities is captured by reference and must outlive every step that raises the event.
    m_Vehicle->add_FixedStepDone(
        Game::VehicleEventHandler::FromLambda([&] { velocities.push_back(m_Body->get_velocity()); }));

    // Six seconds of driving.
    Frames(360);
    // This also keeps back() below from being called on an empty vector.
    ASSERT_GT(velocities.size(), 250u);
    float fastest = 0.0f;
    for (const Vector3& v : velocities)
        fastest = std::max(fastest, v.Vector3Magnitude());
    // maxSpeed is in grid units, each 2 world units long, while the body's velocity is in world
    // units.
    const float limit = 2.0f * m_Controller->maxSpeed;
    // The peak over the recorded steps is tested, so a brief overshoot fails even if the final
    // speed is right.
    EXPECT_LE(fastest, limit + 1e-3f);
    EXPECT_NEAR(velocities.back().Vector3Magnitude(), limit, 0.05f);
    // Forward is world -x.
    EXPECT_LT(velocities.back().x, -0.99f * limit);
    EXPECT_TRUE(m_Vehicle->isGrounded);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
