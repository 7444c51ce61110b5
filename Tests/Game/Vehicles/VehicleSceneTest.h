#pragma once

#include "Game/GameLayers.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/DestructionTrigger.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleSound.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleTestParts.h"
#include "Tests/Game/Vehicles/VehicleTestScripts.h"

#include <gtest/gtest.h>

#include <vector>

// The sound and zone suites' level: under "Level" the state machine (driving), the recording sound
// triggers and the vehicle registry; a test car built in code under it, whose body (on the vehicle
// layer) carries the input, the destruction trigger, the vehicle and its sound, and whose two wheels
// (on the wheel layer) are bodies of their own beside it. Without gravity: only the velocities a
// test sets move the car, through the physics step of every fixed update.
namespace vehicle_test
{

class VehicleSceneTest : public bridge_test::BridgeTest
{
protected:
    using Vector3 = MirelEngine::Vector3;

    // With the script classes whose copies a suite spawns.
    explicit VehicleSceneTest(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> extraScripts = {})
        : BridgeTest(extraScripts)
    {
    }

    static void SetUpTestSuite() { OpenAssemblies("VehicleTests.dll", &RegisterVehicleTestClasses); }

    static Ref<System::String> Text(const char* text) { return Ref<System::String>(System::String::New(text)); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        m_Level = MakeGameObject("Level");
        m_Machine = AddScript<Game::LevelStateMachine>(m_Level);
        m_Sounds = AddScript<RecordingSoundTrigger>(m_Level);
        m_Registry = AddScript<Game::VehicleRegistry>(MakeGameObject("Vehicles", m_Level));
        Frames(2);
        m_Machine->state = static_cast<int32_t>(Game::LevelState::Driving);
        // The state machine reports its own missing loader and level registry.
        TakeLog();
    }

    void MakeCar(Vector3 at = Vector3{0.0f, 0.0f, 0.0f}, bool withSound = true)
    {
        m_Root = MakeGameObject("Car", m_Level);
        m_Root->SetActive(false);
        m_Root->get_transform()->set_position(at);
        Ref<MirelEngine::GameObject> bodyObject = MakeGameObject("Body", m_Root);
        bodyObject->set_layer(Game::GameLayers::kVehicleLayer);
        bodyObject->get_transform()->set_position(at);
        m_Bodies.push_back(FloatingBody(bodyObject, 2.0f));
        m_BodyCollider = AddComponent<MirelEngine::BoxCollider>(bodyObject);
        m_Input = AddScript<TestDriveInput>(bodyObject);
        m_Trigger = AddScript<Game::DestructionTrigger>(bodyObject);
        m_Vehicle = AddScript<Game::VehicleBody>(bodyObject);
        if (withSound)
        {
            m_Sound = AddScript<Game::VehicleSound>(bodyObject);
            m_Sound->engineStartSound = Text("start");
            m_Sound->engineLoopSound = Text("loop");
            m_Sound->goalSound = Text("goal");
            m_Sound->explosionSound = Text("boom");
        }
        for (float x : {-0.9f, 0.9f})
        {
            Ref<MirelEngine::GameObject> wheelObject = MakeGameObject("Wheel", m_Root);
            wheelObject->set_layer(Game::GameLayers::kWheelLayer);
            wheelObject->get_transform()->set_position(at + Vector3{x, -0.4f, 0.0f});
            m_Bodies.push_back(FloatingBody(wheelObject, 0.5f));
            m_WheelCollider = AddComponent<MirelEngine::SphereCollider>(wheelObject);
            m_WheelCollider->set_radius(0.3f);
            AddScript<Game::VehicleAxle>(wheelObject);
            Ref<Game::VehicleWheel> wheel = AddScript<Game::VehicleWheel>(wheelObject);
            wheel->contactCounter = 2;
        }
        m_Root->SetActive(true);
        Frames(2);
        TakeLog();
    }

    // Every body of the car at this velocity, stepped by the physics of each fixed update.
    void Drive(Vector3 velocity)
    {
        if (m_Physics.IsNull())
            m_Physics = AddScript<PhysicsStep>(MakeGameObject("Physics"));
        for (const Ref<MirelEngine::Rigidbody>& body : m_Bodies)
            body->set_velocity(velocity);
    }

    void SetState(Game::LevelState from, Game::LevelState to)
    {
        m_Machine->state = static_cast<int32_t>(from);
        m_Machine->SetState(to);
    }

    Ref<MirelEngine::GameObject> m_Level;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<RecordingSoundTrigger> m_Sounds;
    Ref<Game::VehicleRegistry> m_Registry;
    Ref<MirelEngine::GameObject> m_Root;
    Ref<TestDriveInput> m_Input;
    Ref<Game::DestructionTrigger> m_Trigger;
    Ref<Game::VehicleBody> m_Vehicle;
    Ref<Game::VehicleSound> m_Sound;
    Ref<MirelEngine::BoxCollider> m_BodyCollider;
    Ref<MirelEngine::SphereCollider> m_WheelCollider;
    Ref<PhysicsStep> m_Physics;
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Rigidbody>> m_Bodies;
};

} // namespace vehicle_test
