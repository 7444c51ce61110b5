/*
 * Builds the scene, scripts and prefab holder that activation tests run in. The suite setup opens
 * a script assembly; SetUp then creates the scene manager, starts the base fixture, gives the
 * listed classes their scripts and makes an inactive prefab holder that survives scene changes.
 * MakePrefab hangs templates under that holder, and LoadNextScene moves m_Scene on to a fresh
 * scene.
 */
#include "Tests/Game/Framework/ActivationTestScripts.h"

#include "Game/Framework/Components/PersistentSingletonFactory.h"
#include "Game/Framework/Components/PlatformActivator.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Core/Transform.h"

namespace activation_test
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
void RegisterActivationTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<HeldTask>(image);
}
} // namespace

void ActivationTest::SetUpTestSuite()
{
    PoolTest::SetUpTestSuite();
    OpenAssemblies("ActivationTests.dll", &RegisterActivationTestClasses);
}

void ActivationTest::SetUp()
{
    CreateRuntimeSceneManager();
    m_Scene = GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
    PoolTest::SetUp();
    SR::RuntimeClass* classes[] = {HeldTask::StaticClass(), Game::PlatformExclusion::StaticClass(),
                                   Tarnwell::PersistentObject::StaticClass(),
                                   Tarnwell::PersistentSingletonFactory::StaticClass(),
                                   Tarnwell::PlatformActivator::StaticClass()};
    for (SR::RuntimeClass* klass : classes)
        if (GetMonoManager()->FindScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass)->Rebuild(klass);
    m_Prefabs = MakeGameObject("Prefabs");
    // Deactivated while still empty, so a template added later is inactive in the hierarchy from
    // the start and its Awake does not run.
    m_Prefabs->SetActive(false);
    // The prefabs outlive the scenes a test loads, as assets do.
    MirelEngine::Object::DontDestroyOnLoad(Ref<MirelEngine::Object>(m_Prefabs.Get()));
}

void ActivationTest::TearDown()
{
    // The holder reference is dropped before the base teardown, and the scene manager goes only
    // after it.
    m_Prefabs = nullptr;
    PoolTest::TearDown();
    DestroyRuntimeSceneManager();
    m_Scene = nullptr;
}

Ref<MirelEngine::GameObject> ActivationTest::MakePrefab(const char* name)
{
    return MakeGameObject(name, m_Prefabs);
}

void ActivationTest::LoadNextScene()
{
    RuntimeSceneManager& scenes = *GetRuntimeSceneManager();
    SceneRecord* next = scenes.CreateEmptyScene();
    SceneRecord* previous = m_Scene;
    // The new scene becomes active before the old one is discarded, so the manager is not left
    // without an active scene. A failed assertion returns early and leaves m_Scene on the previous
    // scene.
    ASSERT_TRUE(scenes.SetActiveScene(next));
    ASSERT_TRUE(scenes.DiscardScene(*previous));
    m_Scene = next;
}

int32_t ActivationTest::CountNamed(const char* name)
{
    Ref<System::TypeArrayOf<MirelEngine::Transform>> all = MirelEngine::Object::FindObjectsOfType<MirelEngine::Transform>();
    int32_t count = 0;
    for (int32_t i = 0; i < all->GetLength(); ++i)
        if ((*all)[i] && (*all)[i]->get_gameObject()->get_name()->ToUTF8() == name)
            ++count;
    return count;
}
} // namespace activation_test
