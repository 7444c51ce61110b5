#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/TestSupport/TestHelpers.h"

namespace framework_test
{
namespace SR = Mirel::ScriptRuntime;

void FrameworkTest::OpenAssemblies(const char* testAssembly, void (*registerClasses)(SR::AssemblyImage*))
{
    static const bool gameOpened = [] {
        Game::RegisterGameAssembly();
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), Game::kGameAssemblyName) != nullptr;
    }();
    ASSERT_TRUE(gameOpened);
    if (testAssembly != nullptr)
    {
        SR::RuntimeApiRegisterAssembly(testAssembly, registerClasses);
        ASSERT_NE(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), testAssembly), nullptr);
    }
}

void FrameworkTest::SetUp()
{
    TestClock::now = 10.0;
    m_PreviousClock = Mirel::Host::SetTimeSinceStartupSourceForTesting(&TestClock::Now);
    m_Time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->ResetToDefaults();
    m_Time->InitializeAfterLoad(0);
    SetGlobalManager(kManagerTimeManager, m_Time);
    m_Delayed = static_cast<DelayedCallManager*>(
        ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerDelayedCallManager, m_Delayed);
}

void FrameworkTest::TearDown()
{
    for (InstanceID id : m_Made)
    {
        if (::Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    }
    // What the test dropped (coroutine handles among it) is collected and finalised here.
    SR::RuntimeApiCollect();
    SR::RuntimeApiRunPendingFinalizers();
    SetGlobalManager(kManagerDelayedCallManager, nullptr);
    DestroySingleObject(m_Delayed);
    SetGlobalManager(kManagerTimeManager, nullptr);
    DestroySingleObject(m_Time);
    Mirel::Host::SetTimeSinceStartupSourceForTesting(m_PreviousClock);
}

void FrameworkTest::Frame()
{
    TestClock::now += kFrameTime;
    m_Time->Update();
    m_Delayed->RunPass(DelayedCallMode::FrameStart);
    while (m_Time->StepFixedTime())
        m_Delayed->RunPass(DelayedCallMode::FixedStep);
    GetBehaviourManager().Update();
    m_Delayed->RunPass(DelayedCallMode::Frame);
    m_Delayed->RunPass(DelayedCallMode::Frame);
    m_Delayed->RunPass(DelayedCallMode::EndOfFrame);
}

Ref<MirelEngine::GameObject> FrameworkTest::MakeGameObject(const char* name, const Ref<MirelEngine::GameObject>& parent)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    Ref<MirelEngine::GameObject> made = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&gameObject));
    // A child goes with its parent.
    if (!parent.IsNull())
        made->get_transform()->SetParent(parent->get_transform(), true);
    else
        m_Made.push_back(gameObject.GetInstanceID());
    return made;
}

std::string FrameworkTest::TakeLog()
{
    std::string text = m_Log.Text();
    m_Log.Clear();
    return text;
}
} // namespace framework_test
