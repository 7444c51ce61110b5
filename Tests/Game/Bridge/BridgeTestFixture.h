#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/QualityLevels.h"

#include <initializer_list>
#include <string>
#include <vector>

// The bridge suites' fixture: a headless engine with physics, scripts and a started building controller.

class Object;

// The bridge suites' engine: the framework's headless engine with a physics world, a script
// manager whose script assets let copies of prefabs keep their bridge scripts, and a started
// building controller. What a test spawns at the scene root goes with it.
namespace bridge_test
{
using Mirel::ScriptRuntime::Ref;

class BridgeTest : public framework_test::FrameworkTest
{
protected:
    // The script classes whose copies a suite spawns, besides the bridge's own.
    explicit BridgeTest(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> extraScripts = {})
        : m_ExtraScripts(extraScripts)
    {
    }

    void SetUp() override;
    void TearDown() override;

    // Gives the controller a joint prefab, kept under an inactive parent so that it never wakes
    // and registers itself.
    void UseJointPrefab();

    // The controller's scene services (its level state machine, frame-rate governor and building
    // plane), made before the controller on the object a suite returns, which becomes the
    // controller's parent. Without them the controller's start reports each missing service, and
    // the fixture drops those reports.
    virtual Ref<MirelEngine::GameObject> AddSceneServices() { return nullptr; }
    // The log since the last take, without the controller's per-frame report that the scene has
    // no main camera (these suites' scenes have none).
    std::string TakeLog();

    framework_test::PhysicsWorld m_World;
    Ref<Game::BuildingController> m_Controller;

private:
    std::vector<Mirel::ScriptRuntime::RuntimeClass*> m_ExtraScripts;
    std::vector<int32_t> m_RootsBefore;
    ::Object* m_ScriptManager = nullptr;
    // The built-in quality levels, which the controller's start reads.
    QualityLevelsInstalled m_QualityLevels;
};

} // namespace bridge_test
