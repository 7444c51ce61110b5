/*
 * Hosts the script component tests in an engine that is started once for the whole test program. A
 * global environment does the start and the final cleanup, while the fixture gives each test its
 * own frame driver and an empty call list. Tests make objects and scripts through the fixture,
 * step time with Frame, and leave the clearing up to TearDown.
 */
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/TestSupport/TestHelpers.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace
{
class ScriptComponentEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ScriptComponentTests::StartScriptComponentTestEngine();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

// The initialiser does the work: it registers the environment before main runs the tests.
// GoogleTest owns the object from then on, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ScriptComponentEnvironment);
} // namespace

void ScriptComponentTest::SetUp()
{
    m_Frames.Start();
    m_Time = m_Frames.time;
    m_Delayed = m_Frames.delayed;
    ScriptComponentTests::TakeCalls();
}

void ScriptComponentTest::TearDown()
{
    // Ids are kept instead of pointers because a test may already have destroyed an object; its
    // lookup then gives null and is skipped.
    for (InstanceID id : m_GameObjects)
    {
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    }
    m_Frames.Stop();
    // Destroying the objects above can itself record calls such as OnDestroy; they are dropped so
    // the next test does not see them.
    ScriptComponentTests::TakeCalls();
    // The coroutine records that managed handles held go with the handles' finalisers.
    Mirel::ScriptRuntime::RuntimeApiCollect();
    ScriptingRunPendingFinalizers();
}

void ScriptComponentTest::Frame()
{
    ScriptComponentTests::RecordCall("|");
    m_Frames.Frame(0.1);
}

GameObject& ScriptComponentTest::MakeGameObject(const char* name)
{
    GameObject& gameObject = CreateGameObjectFromScript(name);
    m_GameObjects.push_back(gameObject.GetInstanceID());
    return gameObject;
}

MonoBehaviour* ScriptComponentTest::AddScript(GameObject& gameObject, RuntimeClass* klass)
{
    core::string error;
    Component* component = AddComponent(gameObject, MonoBehaviour::kClassID, klass, &error);
    // A refusal fails the test with its reason but does not stop it, so the caller can still
    // receive null.
    EXPECT_NE(component, nullptr) << error.c_str();
    return static_cast<MonoBehaviour*>(component);
}

std::string ScriptComponentTest::TakeLog()
{
    std::string text = m_Log.Text();
    m_Log.Clear();
    return text;
}
