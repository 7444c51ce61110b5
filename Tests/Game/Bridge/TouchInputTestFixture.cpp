/*
 * Builds the scene the touch input tests run in and takes it down again. The suite set-up
 * registers the script classes; the set-up of each test then makes the engine managers, the host
 * screen callbacks, the services and last the building object, with frames run between these
 * groups. The helpers feed that scene: one loads a drag into the shared recognizer, the others
 * give built parts something a pick can hit. The host callbacks reach the fixture through a raw
 * pointer, so tear-down has to unhook them.
 */
#include "Tests/Game/Bridge/TouchInputTestFixture.h"

#include "Game/Bridge/Input/JointPicker.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"

#include <gtest/gtest.h>

namespace bridge_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;

namespace
{
constexpr uint16_t kMainCameraTag = 5;

// What the level state machine reads at its start: no pending replay, no level that starts driving.
class TouchLevelSourcesDouble final : public Tarnwell::InjectableBehaviour,
                                      public Game::IPendingRequestSource,
                                      public Game::ILevelsBySceneName
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TouchLevelSourcesDouble, Tarnwell::InjectableBehaviour, "TouchInputTests",
                                    "TouchLevelSourcesDouble")
    MIREL_IMPLEMENTS(Game::IPendingRequestSource)
    MIREL_IMPLEMENTS(Game::ILevelsBySceneName)
    TouchLevelSourcesDouble() {}

    bool HasPendingRequest() override { return false; }
    bool FirstLevelStartsDriving(Ref<System::String>) override { return false; }
    MIREL_METHOD(HasPendingRequest)
    MIREL_METHOD(FirstLevelStartsDriving)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterTouchInputTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<TouchBudgetDouble>(image);
    SR::RegisterClass<CameraControlDouble>(image);
    SR::RegisterClass<TouchLevelSourcesDouble>(image);
}

// The screen callbacks capture nothing, so the fixture travels as the user pointer set in SetUp
// and is cast back here.
TouchInputTest& Self(void* user)
{
    return *static_cast<TouchInputTest*>(user);
}
} // namespace

void TouchInputTest::SetUpTestSuite()
{
    OpenAssemblies("TouchInputTests.dll", &RegisterTouchInputTestClasses);
}

void TouchInputTest::SetUp()
{
    PlacementTest::SetUp();
    CreateScreenManager();
    // The same size as the host callbacks below report; changing one without the other would give
    // engine and host different screens.
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
    // Kept as a raw pointer because TearDown has to destroy it itself.
    m_InputManager =
        static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerInputManager, m_InputManager);
    m_Screen.userData = this;
    m_Screen.getWidth = [](void*) { return 1024; };
    m_Screen.getHeight = [](void*) { return 768; };
    // Reads the member on each call, so a test may change the dpi with SetDpi after the set-up.
    m_Screen.getDPI = [](void* user) { return Self(user).m_Dpi; };
    m_Screen.isIdleTimerEnabled = [](void*) { return true; };
    m_Screen.setIdleTimerEnabled = [](void*, bool) {};
    m_Screen.requestSize = [](void*, int32_t, int32_t) {};
    m_Screen.getOrientation = [](void*) { return 3; };
    m_Screen.requestOrientation = [](void*, int32_t) {};
    m_Screen.attemptRotationToDeviceOrientation = [](void*) {};
    // Hands over the address of a member, which must stay valid until TearDown passes null.
    Mirel::Host::SetScreenCallbacks(&m_Screen);

    Ref<ME::GameObject> plane = MakeGameObject("BuildPlane");
    m_Plane = AddScript<Tarnwell::GridPlane>(plane);
    Ref<ME::BoxCollider> planeBox = plane->AddComponent<ME::BoxCollider>();
    // A wide, nearly flat box: 200 units to each side of its centre and 0.001 thick, so a hit on
    // its face lies within 0.0005 of the middle.
    planeBox->set_size(Vector3{400.0f, 400.0f, 0.001f});
    m_Plane->planeCollider = planeBox;
    m_Plane->SetGridMode(1);

    Ref<ME::GameObject> level = MakeGameObject("Level");
    AddScript<TouchLevelSourcesDouble>(level);
    m_Level = AddScript<Game::LevelStateMachine>(level);
    m_Budget = AddScript<TouchBudgetDouble>(level);
    m_Tutorial = AddScript<Game::TutorialFlow>(level);

    Ref<ME::GameObject> rig = MakeGameObject("Main Camera");
    // The tag is set on the engine object behind the script wrapper, looked up by its instance id.
    static_cast<::GameObject*>(FindObjectInInstanceIDMap(rig->EngineObjectGetInstanceID()))->SetTag(kMainCameraTag);
    rig->get_transform()->set_position(Vector3{0.0f, 0.0f, -40.0f});
    rig->AddComponent(SR::TypeOf<ME::Camera>());
    m_Rig = AddScript<Game::CameraView>(rig);

    // The casts bring five script types to their common base so that one list can hold them. The
    // flag is set before the first frame runs on these services.
    for (Tarnwell::InjectableBehaviour* service : {static_cast<Tarnwell::InjectableBehaviour*>(m_Plane.Get()),
                                                   static_cast<Tarnwell::InjectableBehaviour*>(m_Level.Get()),
                                                   static_cast<Tarnwell::InjectableBehaviour*>(m_Budget.Get()),
                                                   static_cast<Tarnwell::InjectableBehaviour*>(m_Tutorial.Get()),
                                                   static_cast<Tarnwell::InjectableBehaviour*>(m_Rig.Get())})
        service->isSingleton = true;
    Frame();

    // Added once the services above have had a frame; the building object follows after two more.
    m_Input = AddScript<Game::BuildingInput>(MakeGameObject("BuildingInput"));
    m_Input->isSingleton = true;
    Frames(2);

    Ref<ME::GameObject> building = MakeGameObject("Building");
    m_Drag = AddScript<ClassicGestures::DragGestureRecognizer>(building);
    m_LongPress = AddScript<ClassicGestures::LongPressGestureRecognizer>(building);
    AddScript<Game::JointPicker>(building);
    m_Editor = AddScript<Game::JointEditing>(building);
    m_Effect = AddScript<Game::JointSelectionEffect>(building);
    m_Camera = AddScript<CameraControlDouble>(building);
    m_Touch = AddScript<Game::BuildingTouchInput>(building);
    Frames(3);
    // Anything still in the log after the set-up fails the test here, so a test body starts with
    // an empty log.
    EXPECT_EQ(TakeLog(), "");
    // Drags run on the building input while it is enabled, as it is in Building.
    m_Input->EnableInput();
}

// The base tear-down goes first, while the callbacks and managers are still in place. The
// manager's global entry is cleared before the object is destroyed, or the table would point at
// freed memory.
void TouchInputTest::TearDown()
{
    PlacementTest::TearDown();
    Mirel::Host::SetScreenCallbacks(nullptr);
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(m_InputManager);
    ReleaseScreenManager();
}

// Overwrites the one recognizer on the building object and returns that same object, so a result
// kept from an earlier call shows the newest values.
Ref<ClassicGestures::DragGestureRecognizer> TouchInputTest::Drag(Vector2 start, Vector2 position, Vector2 delta)
{
    m_Drag->set_StartPosition(start);
    m_Drag->set_Position(position);
    m_Drag->set_MoveDelta(delta);
    return m_Drag;
}

// The collider goes halfway between the ends: (0, 0) and (4, 2) put it at (2, 1).
Ref<Game::BridgeLink> TouchInputTest::BuildPickable(Vector2 a, Vector2 b)
{
    Ref<Game::BridgeLink> link = Build(a, b);
    Collide(link, (a + b) * 0.5f);
    return link;
}

// Hangs a child with a sphere collider under the part. The world position is set after parenting,
// so the point holds wherever the part itself stands.
void TouchInputTest::Collide(const Ref<Game::BridgeElement>& part, Vector2 at)
{
    Ref<ME::GameObject> hit = MakeGameObject("Hit", part->get_gameObject());
    hit->get_transform()->set_position(Game::GridMath::GridToWorld(at));
    hit->AddComponent<ME::SphereCollider>();
}

} // namespace bridge_test
