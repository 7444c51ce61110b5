/*
 * Sets up and takes down what the camera suites share, and builds their objects on request. Script
 * classes are registered once per suite; each test then gets its own screen size and scene manager
 * on top of the framework's set-up. MakeCamera and MakeStateMachine leave their objects in the
 * fixture's fields, where derived fixtures add further scripts to them.
 */
#include "Tests/Game/Presentation/CameraTestScene.h"

#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Presentation/CameraTestScripts.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

namespace camera_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void CameraTest::SetUpTestSuite()
{
    OpenAssemblies("GameCameraTests.dll", [](SR::AssemblyImage* image) {
        // The level suites' classes are needed here too, since MakeStateMachine puts two of their
        // doubles on the level's object.
        level_test::RegisterLevelTestClasses(image);
        RegisterCameraTestClasses(image);
        classic_gesture_test::RegisterClassicGestureTestClasses(image);
        gesture_test::RegisterGestureTestClasses(image);
    });
}

void CameraTest::SetUp()
{
    FrameworkTest::SetUp();
    // The cast is unchecked and holds only while the screen manager is the Linux one.
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(1024, 768);
    CreateRuntimeSceneManager();
    // Only the active scene's name is read: the test's objects stay out of its root list.
    if (GetSceneRootLists() == GetRuntimeSceneManager())
        SetSceneRootLists(nullptr);
    // The name must equal the sceneName that MakeStateMachine gives the levels double.
    GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("CameraScene");
    // Drops what set-up logged, so that a test expecting an empty log sees only its own messages.
    TakeLog();
}

void CameraTest::TearDown()
{
    // The reverse of SetUp: the framework goes first, while the scene manager still exists.
    FrameworkTest::TearDown();
    DestroyRuntimeSceneManager();
}

Ref<ME::GameObject> CameraTest::MakeCamera(ME::Vector3 position, ME::Quaternion rotation)
{
    m_Camera = MakeGameObject("Main Camera");
    m_Camera->get_transform()->set_position(position);
    m_Camera->get_transform()->set_rotation(rotation);
    m_Camera->AddComponent(SR::TypeOf<ME::Camera>());
    m_View = AddScript<Game::CameraView>(m_Camera);
    return m_Camera;
}

Ref<Game::LevelStateMachine> CameraTest::MakeStateMachine()
{
    m_Level = MakeGameObject("Level");
    // The singleton flags are set before a frame runs, because singletons register as they start.
    AddScript<level_test::PendingRequestDouble>(m_Level)->isSingleton = true;
    Ref<level_test::LevelsDouble> levels = AddScript<level_test::LevelsDouble>(m_Level);
    levels->sceneName = Ref<System::String>(System::String::New("CameraScene"));
    levels->isSingleton = true;
    Ref<Game::LevelStateMachine> machine = AddScript<Game::LevelStateMachine>(m_Level);
    machine->isSingleton = true;
    return machine;
}

// Takes the registry's two driving listeners off the machine, so that starting or stopping driving
// no longer reaches it. The callbacks are bound afresh to the same methods and object and stand
// for the registered ones. The registry must already have added them.
void CameraTest::KeepRegistryFromSpawning(const Ref<Game::LevelStateMachine>& machine,
                                          const Ref<ME::Component>& registry)
{
    Ref<Game::VehicleRegistry> vehicles = SR::RefCast<Game::VehicleRegistry>(registry);
    machine->RemoveTransitionListener(
        Game::StateTransitionCallback::Bind<&Game::VehicleRegistry::OnDrivingStarted>(vehicles));
    machine->RemoveTransitionListener(
        Game::StateTransitionCallback::Bind<&Game::VehicleRegistry::OnDrivingStopped>(vehicles));
}

// Each axis is compared on its own, so the tolerance limits the error per component and not the
// distance.
void CameraTest::ExpectNear(ME::Vector2 actual, ME::Vector2 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void CameraTest::ExpectNear(ME::Vector3 actual, ME::Vector3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace camera_test
