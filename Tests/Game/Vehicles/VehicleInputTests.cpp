#include "Game/Vehicles/Controls/InputSettingsHolder.h"
#include "Game/Vehicles/GroundSnapper.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleTestParts.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::IDriveInput;
using Game::VehicleBody;
using Game::VehicleInputRelay;
using Game::VehicleWheel;
using SR::Ref;
using vehicle_test::AddComponent;
using vehicle_test::FloatingBody;

// An input source as the input settings hold them: the keyboard's vertical axis as the throttle,
// its horizontal axis as the air move.
class KeyboardDriveSource final : public ME::MonoBehaviour, public IDriveInput
{
    MIREL_CLASS(KeyboardDriveSource, ME::MonoBehaviour, "VehicleInputTests", "KeyboardDriveSource")
    MIREL_IMPLEMENTS(IDriveInput)

    float get_Throttle() override { return ME::Input::GetAxisRaw(Ref<System::String>(System::String::New("Vertical"))); }
    float get_AirMove() override
    {
        return ME::Input::GetAxisRaw(Ref<System::String>(System::String::New("Horizontal")));
    }
    float get_AirRotate() override { return 0.0f; }
    float get_AirTorque() override { return 0.0f; }
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)
};

void RegisterVehicleInputTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<KeyboardDriveSource>(image);
}

// The engine's input, the game's input settings with two sources (the keyboard's for kind 0), the
// traction settings, and a car as the game builds it: a body of 2 with the relay, and one driven
// wheel of 0.5 with its axle. The bodies float apart, so only the wheel's force moves it.
class VehicleInputTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("VehicleInputTests.dll", &RegisterVehicleInputTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        m_Input = static_cast<InputManager*>(
            ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerInputManager, m_Input);

        Ref<ME::GameObject> settingsObject = MakeGameObject("Input");
        m_Keyboard = AddScript<KeyboardDriveSource>(settingsObject);
        m_OtherSource = AddScript<KeyboardDriveSource>(settingsObject);
        m_Settings = AddScript<Game::InputSettingsHolder>(settingsObject);
        m_Settings->isSingleton = true;
        (*m_Settings->inputSources)[0] = Ref<ME::MonoBehaviour>(m_Keyboard.Get());
        (*m_Settings->inputSources)[1] = Ref<ME::MonoBehaviour>(m_OtherSource.Get());
        AddScript<Game::VehicleRegistry>(MakeGameObject("Vehicles"));
        // Started: the scene's singletons.
        Frame();

        Ref<ME::GameObject> root = MakeGameObject("Car");
        Ref<ME::GameObject> bodyObject = MakeGameObject("Body", root);
        bodyObject->get_transform()->set_position(ME::Vector3{0.0f, 5.0f, 0.0f});
        FloatingBody(bodyObject, 2.0f);
        AddComponent<ME::BoxCollider>(bodyObject);
        m_Relay = AddScript<VehicleInputRelay>(bodyObject);
        m_Vehicle = AddScript<VehicleBody>(bodyObject);
        m_Vehicle->acceleration = 4.0f;
        // Driving from the first step.
        m_Vehicle->driveStartDelay = -1.0f;
        Ref<ME::GameObject> wheelObject = MakeGameObject("Wheel", root);
        m_WheelBody = FloatingBody(wheelObject, 0.5f);
        AddComponent<ME::CapsuleCollider>(wheelObject)->set_radius(0.5f);
        AddScript<Game::VehicleAxle>(wheelObject);
        m_Wheel = AddScript<VehicleWheel>(wheelObject);
        Frames(2);
    }

    void TearDown() override
    {
        m_Keyboard = nullptr;
        m_OtherSource = nullptr;
        m_Settings = nullptr;
        m_Relay = nullptr;
        m_Vehicle = nullptr;
        m_Wheel = nullptr;
        m_WheelBody = nullptr;
        BridgeTest::TearDown();
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
    }

    void Press(ME::KeyCode key, bool down)
    {
        // A frame of its own.
        m_Input->EndFrame();
        m_Input->SetKeyState(static_cast<int>(key), down);
        m_Input->Update();
    }

    InputManager* m_Input = nullptr;
    Ref<KeyboardDriveSource> m_Keyboard;
    Ref<KeyboardDriveSource> m_OtherSource;
    Ref<Game::InputSettingsHolder> m_Settings;
    Ref<VehicleInputRelay> m_Relay;
    Ref<VehicleBody> m_Vehicle;
    Ref<VehicleWheel> m_Wheel;
    Ref<ME::Rigidbody> m_WheelBody;
};

TEST_F(VehicleInputTest, TheRelayForwardsTheSelectedSourceToTheVehicle)
{
    EXPECT_EQ(m_Relay->source.GetObject(), m_Keyboard.GetObject());
    EXPECT_TRUE(m_Keyboard->get_enabled());
    EXPECT_FALSE(m_OtherSource->get_enabled());
    EXPECT_EQ(m_Vehicle->input.GetObject(), m_Relay.GetObject());

    Press(ME::KeyCode::UpArrow, true);
    Press(ME::KeyCode::RightArrow, true);
    EXPECT_FLOAT_EQ(m_Vehicle->input->get_Throttle(), 1.0f);
    EXPECT_FLOAT_EQ(m_Vehicle->input->get_AirMove(), 1.0f);
    EXPECT_FLOAT_EQ(m_Vehicle->input->get_AirRotate(), 0.0f);
    // The values last read are kept.
    EXPECT_FLOAT_EQ(m_Relay->throttle, 1.0f);
    EXPECT_FLOAT_EQ(m_Relay->airMove, 1.0f);
    Press(ME::KeyCode::UpArrow, false);
    EXPECT_FLOAT_EQ(m_Relay->throttle, 1.0f);
    EXPECT_FLOAT_EQ(m_Relay->get_Throttle(), 0.0f);
}

TEST_F(VehicleInputTest, WithoutASourceForTheKindTheRelayReadsZero)
{
    m_Settings->inputKind = 4;
    m_Relay->SelectSource();
    EXPECT_NE(TakeLog().find("No input source for the input kind 4"), std::string::npos);
    Press(ME::KeyCode::UpArrow, true);
    EXPECT_FLOAT_EQ(m_Relay->get_Throttle(), 0.0f);
}

// The keyboard's throttle through the relay to the vehicle's drive request (acceleration 4: idle
// 2, full 8) and the wheel's traction on level ground (friction 0.5, grip 10, gravity 1: at most
// 5), pushing the wheel forward (world -x) with the vehicle's mass over its driven wheel.
TEST_F(VehicleInputTest, TheThrottleDrivesTheWheelWithinItsTraction)
{
    ASSERT_FLOAT_EQ(m_Vehicle->initialMass, 2.5f);
    ASSERT_EQ(m_Vehicle->drivenWheelCount, 1);
    struct Case
    {
        bool pressed;
        float drive;
    };
    const Case cases[] = {{false, 2.0f}, {true, 5.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pressed);
        Press(ME::KeyCode::UpArrow, c.pressed);
        m_WheelBody->set_velocity(ME::Vector3{0.0f, 0.0f, 0.0f});
        Ref<ME::Collision> ground(SR::New<ME::Collision>());
        ground->m_Contacts = ME::ContactPointArray::New(1);
        (*ground->m_Contacts)[0].m_Normal = ME::Vector3{0.0f, 1.0f, 0.0f};
        m_Wheel->OnCollisionStay(ground);
        m_Controller->StepBridge();
        GetPhysicsManager().FixedUpdate();
        // drive * 2.5 grid units of force is twice as much in world units, on 0.5 for 0.02 s.
        EXPECT_NEAR(m_WheelBody->get_velocity().x, -c.drive * 2.5f * 2.0f / 0.5f * 0.02f, 1e-4f);
    }
}

TEST_F(VehicleInputTest, GroundSnapperSetsTheChildrenOntoTheGroundBelow)
{
    Ref<ME::GameObject> ground = MakeGameObject("Ground");
    ground->get_transform()->set_position(ME::Vector3{0.0f, -3.0f, 0.0f});
    AddComponent<ME::BoxCollider>(ground)->set_size(ME::Vector3{20.0f, 2.0f, 5.0f});
    struct Case
    {
        float height;
        float expectedY;
    };
    // The ground's top is at -2; from 12 up it lies out of reach.
    const Case cases[] = {{5.0f, -2.0f}, {12.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        Ref<ME::GameObject> snapper = MakeGameObject("Snapper");
        snapper->get_transform()->set_position(ME::Vector3{1.0f, c.height, 0.0f});
        Ref<ME::GameObject> child = MakeGameObject("Child", snapper);
        child->get_transform()->set_position(ME::Vector3{2.0f, 1.0f, 0.5f});
        AddScript<Game::GroundSnapper>(snapper)->Snap();
        const ME::Vector3 position = child->get_transform()->get_position();
        EXPECT_FLOAT_EQ(position.x, 2.0f);
        EXPECT_NEAR(position.y, c.expectedY, 1e-4f);
        EXPECT_FLOAT_EQ(position.z, 0.5f);
    }
}

} // namespace
