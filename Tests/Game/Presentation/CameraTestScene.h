#pragma once

#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Presentation/Camera/CameraView.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

// The camera suites' scene on the framework's headless engine: a 1024 x 768 screen, an active
// scene, the scene camera with its rig (field of view 60) and, when asked, the level's state
// machine on the level suites' doubles.
namespace camera_test
{
using Mirel::ScriptRuntime::Ref;

class CameraTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // The camera object with a camera and its rig, set up once frames run.
    Ref<MirelEngine::GameObject> MakeCamera(MirelEngine::Vector3 position,
                                            MirelEngine::Quaternion rotation = MirelEngine::Quaternion{0, 0, 0, 1});
    // The state machine on an object of its own, a singleton; it begins in Building once frames run.
    Ref<Game::LevelStateMachine> MakeStateMachine();
    // The vehicle registry beside the state machine, kept from spawning anything.
    void KeepRegistryFromSpawning(const Ref<Game::LevelStateMachine>& machine,
                                  const Ref<MirelEngine::Component>& registry);

    static void ExpectNear(MirelEngine::Vector2 actual, MirelEngine::Vector2 expected, float tolerance = 1e-4f);
    static void ExpectNear(MirelEngine::Vector3 actual, MirelEngine::Vector3 expected, float tolerance = 1e-4f);

    Ref<MirelEngine::GameObject> m_Camera;
    Ref<Game::CameraView> m_View;
    Ref<MirelEngine::GameObject> m_Level;
};

} // namespace camera_test
