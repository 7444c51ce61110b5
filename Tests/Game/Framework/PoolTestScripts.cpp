#include "Tests/Game/Framework/PoolTestScripts.h"

#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Game/Framework/Injection/PrefabInstanceSpawner.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace pool_test
{
namespace SR = Mirel::ScriptRuntime;

std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

std::string TakeHeard()
{
    std::string joined;
    for (const std::string& line : Heard())
        joined += (joined.empty() ? "" : ", ") + line;
    Heard().clear();
    return joined;
}

void Recorder::Note(const char* what)
{
    Heard().push_back(get_gameObject()->get_name()->ToUTF8() + " " + what);
}

void SelfReturner::OnPoolableDespawn()
{
    Tarnwell::Poolable::Destroy(get_gameObject());
}

namespace
{
void RegisterPoolTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Recorder>(image);
    SR::RegisterClass<SelfReturner>(image);
}

void DestroyNow(const Ref<MirelEngine::Transform>& transform)
{
    if (transform)
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(transform->get_gameObject().Get()), false);
}
} // namespace

void PoolTest::SetUpTestSuite()
{
    OpenAssemblies("PoolTests.dll", &RegisterPoolTestClasses);
}

void PoolTest::SetUp()
{
    FrameworkTest::SetUp();
    // Copies bind their script components through the scripts' assets, which the script manager
    // makes for classes added at run time: without it a copy's scripts would be missing.
    if (GetMonoManager() == nullptr)
    {
        m_ScriptManager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        SetGlobalManager(kManagerMonoManager, m_ScriptManager);
        // The manager is not started, so it cannot find the classes by name: each script is
        // linked to its class here.
        SR::RuntimeClass* classes[] = {Recorder::StaticClass(), SelfReturner::StaticClass(),
                                       Tarnwell::Poolable::StaticClass(), Tarnwell::PoolableObject::StaticClass(),
                                       Tarnwell::PrefabInstanceSpawner::StaticClass()};
        for (SR::RuntimeClass* klass : classes)
        {
            MonoScript* script = CreateMonoScriptForClass(klass);
            script->Rebuild(klass);
            m_Scripts.push_back(script->GetInstanceID());
        }
    }
    Heard().clear();
}

void PoolTest::TearDown()
{
    // The pools' own objects hold what the test parked; they go with the test, and the pools'
    // bookkeeping with them, so that every test starts from empty pools.
    using Tarnwell::ObjectSpawner;
    using Tarnwell::Poolable;
    DestroyNow(Poolable::GetSceneRoot());
    DestroyNow(Poolable::GetPersistentRoot());
    if (!Poolable::poolParents.IsNull())
        Poolable::poolParents->Clear();
    if (!ObjectSpawner::pools.IsNull())
    {
        ObjectSpawner::pools->ForEach(
            [](const Ref<MirelEngine::GameObject>&, Ref<ObjectSpawner::PrefabPool>& pool) { DestroyNow(pool->get_ParkingParent()); });
        ObjectSpawner::pools->Clear();
    }
    // Instances in use sit at the scene root.
    Ref<System::TypeArrayOf<MirelEngine::Transform>> transforms = MirelEngine::Object::FindObjectsOfType<MirelEngine::Transform>();
    for (int32_t i = 0; i < transforms->GetLength(); ++i)
    {
        Ref<MirelEngine::Transform> transform = (*transforms)[i];
        if (transform && transform->get_parent().IsNull() && transform->get_gameObject()->GetComponent<Recorder>())
            DestroyNow(transform);
    }
    FrameworkTest::TearDown();
    for (InstanceID id : m_Scripts)
        if (::Object* script = FindObjectInInstanceIDMap(id))
            DestroySingleObject(script);
    m_Scripts.clear();
    if (m_ScriptManager != nullptr)
    {
        SetGlobalManager(kManagerMonoManager, nullptr);
        DestroySingleObject(m_ScriptManager);
        m_ScriptManager = nullptr;
    }
    Heard().clear();
}

Ref<MirelEngine::GameObject> PoolTest::MakeRecorded(const char* name, const Ref<MirelEngine::GameObject>& parent)
{
    Ref<MirelEngine::GameObject> made = MakeGameObject(name, parent);
    AddScript<Recorder>(made);
    return made;
}
} // namespace pool_test
