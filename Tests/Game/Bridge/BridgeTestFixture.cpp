#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Tests/Game/Bridge/ControllerReports.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <algorithm>

namespace bridge_test
{
namespace
{
namespace ME = MirelEngine;

// Every root object, active or not.
Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> Roots()
{
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Transform>> roots;
    Ref<System::TypeArrayOf<ME::Transform>> all = ME::Resources::FindObjectsOfTypeAll<ME::Transform>();
    for (int32_t i = 0; i < all->GetLength(); ++i)
        if ((*all)[i] && (*all)[i]->get_parent().IsNull())
            roots.push_back((*all)[i]);
    return roots;
}
} // namespace

void BridgeTest::SetUp()
{
    FrameworkTest::SetUp();
    m_World.Install();
    // Copies bind their script components through the scripts' assets, which only a script
    // manager makes; it is not started here, so each script is linked to its class by hand.
    if (GetMonoManager() == nullptr)
    {
        m_ScriptManager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        SetGlobalManager(kManagerMonoManager, m_ScriptManager);
        // The class table lets the parts' collision messages take their record.
        static_cast<MonoManager*>(m_ScriptManager)->RebuildClassIdTable();
        std::vector<Mirel::ScriptRuntime::RuntimeClass*> classes = {
            Game::BridgeJoint::StaticClass(), Game::BridgeLink::StaticClass()};
        classes.insert(classes.end(), m_ExtraScripts.begin(), m_ExtraScripts.end());
        for (Mirel::ScriptRuntime::RuntimeClass* klass : classes)
            CreateMonoScriptForClass(klass)->Rebuild(klass);
    }
    for (const Ref<ME::Transform>& root : Roots())
        m_RootsBefore.push_back(root->EngineObjectGetInstanceID());
    m_QualityLevels.Install();
    Ref<ME::GameObject> services = AddSceneServices();
    m_Controller = AddScript<Game::BuildingController>(MakeGameObject("Controller", services));
    // Started: its Start makes it the scene's singleton that every part's lookup finds.
    Frame();
    if (services.IsNull())
    {
        // These suites test the bridge of a controller as constructed: the quality tier the set-up
        // applied is taken back.
        FrameworkTest::TakeLog();
        m_Controller->useVertexColours = false;
        m_Controller->brokenPartMode = 0;
    }
}

void BridgeTest::UseJointPrefab()
{
    Ref<ME::GameObject> shelf = MakeGameObject("Prefabs");
    shelf->SetActive(false);
    Ref<ME::GameObject> prefab = MakeGameObject("Joint", shelf);
    AddScript<Game::BridgeJoint>(prefab);
    m_Controller->jointPrefab = prefab;
}

std::string BridgeTest::TakeLog()
{
    return bridge_test::WithoutCameraReports(FrameworkTest::TakeLog());
}

void BridgeTest::TearDown()
{
    Ref<ME::GameObject> host =
        Tarnwell::InjectionManager::GetHost().IsNull() ? nullptr : Tarnwell::InjectionManager::GetHost()->get_gameObject();
    Ref<ME::GameObject> updater = Tarnwell::DeferredCallQueue::updater;
    for (const Ref<ME::Transform>& root : Roots())
    {
        Ref<ME::GameObject> object = root->get_gameObject();
        if (std::find(m_RootsBefore.begin(), m_RootsBefore.end(), root->EngineObjectGetInstanceID()) ==
                m_RootsBefore.end() &&
            object != host && object != updater)
            ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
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
    m_QualityLevels.Uninstall();
    m_World.Uninstall();
    m_Controller = nullptr;
}

} // namespace bridge_test
