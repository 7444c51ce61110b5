#include "Tests/Game/Framework/PoolTestScripts.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Injection/PrefabInstanceSpawner.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>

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

// Every root object, active or not.
Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> Roots()
{
    Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::Transform>> roots;
    Ref<System::TypeArrayOf<MirelEngine::Transform>> all =
        MirelEngine::Resources::FindObjectsOfTypeAll<MirelEngine::Transform>();
    for (int32_t i = 0; i < all->GetLength(); ++i)
        if ((*all)[i] && (*all)[i]->get_parent().IsNull())
            roots.push_back((*all)[i]);
    return roots;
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
            CreateMonoScriptForClass(klass)->Rebuild(klass);
    }
    for (const Ref<MirelEngine::Transform>& root : Roots())
        m_RootsBefore.push_back(root->EngineObjectGetInstanceID());
    Heard().clear();
}

void PoolTest::TearDown()
{
    // What the test made goes with it: the pools' objects with what they parked, the instances in
    // use at the scene root, and the pools' bookkeeping, so that every test starts from empty
    // pools. The framework's own host objects are the base fixture's to remove.
    using Tarnwell::ObjectSpawner;
    using Tarnwell::Poolable;
    if (!Poolable::poolParents.IsNull())
        Poolable::poolParents->Clear();
    if (!ObjectSpawner::pools.IsNull())
        ObjectSpawner::pools->Clear();
    Ref<MirelEngine::GameObject> host = Tarnwell::InjectionManager::GetHost().IsNull()
                                            ? nullptr
                                            : Tarnwell::InjectionManager::GetHost()->get_gameObject();
    Ref<MirelEngine::GameObject> updater = Tarnwell::DeferredCallQueue::updater;
    for (const Ref<MirelEngine::Transform>& root : Roots())
    {
        const int32_t id = root->EngineObjectGetInstanceID();
        Ref<MirelEngine::GameObject> object = root->get_gameObject();
        if (std::find(m_RootsBefore.begin(), m_RootsBefore.end(), id) == m_RootsBefore.end() && object != host &&
            object != updater)
            DestroyNow(root);
    }
    m_RootsBefore.clear();
    FrameworkTest::TearDown();
    if (m_ScriptManager != nullptr)
    {
        for (InstanceID id : static_cast<MonoManager*>(m_ScriptManager)->GetRegisteredScriptIDs())
            if (::Object* script = FindObjectInInstanceIDMap(id))
                DestroySingleObject(script);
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
