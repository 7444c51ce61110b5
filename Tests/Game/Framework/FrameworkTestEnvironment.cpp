/*
 * Gives each test a fresh game environment and clears it away afterwards. SetUp redirects the
 * preferences to a temporary folder, provides a screen, starts the frame driver and notes which
 * objects already exist; TearDown destroys what the test added and then undoes those steps.
 * Objects are tracked by instance id and looked up again before destruction, so a test may destroy
 * its own objects first. PhysicsWorld and the script manager functions add optional global
 * managers, and each start needs its matching stop.
 */
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "ScriptAPI/Core/Transform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace framework_test
{
namespace SR = Mirel::ScriptRuntime;

// Must run before a test creates script objects. The optional test assembly is registered under
// its name before it is opened by that name.
void FrameworkTest::OpenAssemblies(const char* testAssembly, void (*registerClasses)(SR::AssemblyImage*))
{
    // The static initialiser registers and opens the game assembly once per process. Later suites
    // reuse the stored result, so a failed first attempt fails them as well.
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
    // mkdtemp overwrites the six X characters in place, so the string must be writable and its
    // final name is known only after the call.
    std::string folder = (std::filesystem::temp_directory_path() / "FrameworkPrefsXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    m_PreferencesFolder = folder;
    m_PreferencesFile = folder + "/PlayerPrefs.dat";
    m_Preferences = std::make_unique<Mirel::Host::DefaultsStore>(m_PreferencesFile);
    PlayerPrefs::SetStoreForTesting(m_Preferences.get());
    // Cleared before and after each test, so none starts with switches marked as initialised by an
    // earlier one.
    Tarnwell::FrameworkSwitches::initialized = false;
    // The player's screen, which the game's start-up reads its refresh rate from; a suite that
    // makes its own keeps it.
    m_OwnsScreen = GetScreenManager() == nullptr;
    CreateScreenManager();
    m_Frames.Start();
    m_Time = m_Frames.time;
    m_Delayed = m_Frames.delayed;
    // The snapshot comes last, so objects made by the steps above count as existing and are spared
    // by DestroyLooseAssets. That method uses a binary search, so the ids must be in ascending
    // order.
    dynamic_array<InstanceID> existing(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(Object::kClassID, existing, true);
    m_Existing.assign(existing.begin(), existing.end());
}

namespace
{
// Made by the test, not stored in a file and not part of a scene: a mesh, an animation clip or a
// scriptable object (a script without a game object).
bool IsLooseAsset(const Object& object)
{
    if (object.IsPersistent())
        return false;
    if (IsDerivedFrom(object, Mesh::kClassID) || IsDerivedFrom(object, AnimationClip::kClassID))
        return true;
    constexpr ClassID kScriptClassID = 114;
    // The class test comes first because the cast to Component is valid only for a script.
    return object.GetClassID() == kScriptClassID && static_cast<const Component&>(object).GetGameObjectPtr() == nullptr;
}
} // namespace

// Works in two passes: ids are collected first and each is looked up again before destruction.
// Destroying one object may take another with it, and a stored pointer to that one would dangle.
void FrameworkTest::DestroyLooseAssets()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(Object::kClassID, live, false);
    std::vector<InstanceID> loose;
    for (Object* object : live)
        if (!std::binary_search(m_Existing.begin(), m_Existing.end(), object->GetInstanceID()) && IsLooseAsset(*object))
            loose.push_back(object->GetInstanceID());
    for (InstanceID id : loose)
    {
        if (::Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    }
}

void FrameworkTest::TearDown()
{
    // Holds only objects made without a parent; children disappear with theirs. An id that no
    // longer resolves belongs to an object the test destroyed itself.
    for (InstanceID id : m_Made)
    {
        if (::Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    }
    // Behaviours going away may still queue deferred calls, which makes the queue's updater again:
    // the calls run, then the persistent objects the framework made for itself go with the test,
    // and the next test makes them anew.
    Tarnwell::DeferredCallQueue::Drain();
    if (Ref<Tarnwell::InjectionManager> host = Tarnwell::InjectionManager::GetHost(); !host.IsNull())
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(host->get_gameObject().Get()), false);
    if (Ref<MirelEngine::GameObject> updater = Tarnwell::DeferredCallQueue::updater; !updater.IsNull())
        MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(updater.Get()), false);
    // Follows the game objects, so the behaviours that used these assets are already gone.
    DestroyLooseAssets();
    // What the test dropped (coroutine handles among it) is collected and finalised here.
    SR::RuntimeApiCollect();
    // Finalisers run while the frame driver, screen and preferences still exist, in case one of
    // them needs these.
    SR::RuntimeApiRunPendingFinalizers();
    m_Frames.Stop();
    // A screen that was there before SetUp is left alone. The null check covers a test that
    // released the screen itself.
    if (m_OwnsScreen && GetScreenManager() != nullptr)
        ReleaseScreenManager();
    Tarnwell::FrameworkSwitches::initialized = false;
    // PlayerPrefs holds a plain pointer to the store, so it must let go before the store is
    // deleted on the next line.
    PlayerPrefs::SetStoreForTesting(nullptr);
    m_Preferences.reset();
    // With an error code, remove_all reports a failed deletion without throwing, and a leftover
    // folder does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_PreferencesFolder, ignored);
}

// Advances by a fixed step, so timing in tests does not depend on the speed of the machine.
void FrameworkTest::Frame()
{
    m_Frames.Frame(kFrameTime);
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

// Each call returns only what was logged since the previous one. A test with several checks on the
// same text must keep the returned string.
std::string FrameworkTest::TakeLog()
{
    std::string text = m_Log.Text();
    m_Log.Clear();
    return text;
}

// Makes a physics manager and registers it before initialising it. With a null layerName no tag
// manager is created and layer is ignored.
void PhysicsWorld::Install(int32_t layer, const char* layerName)
{
    m_Physics = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, m_Physics);
    m_Physics->InitializeAfterLoad(0);
    // Remembers whether the module was absent, so Uninstall removes only a module that this call
    // installed.
    m_InstalledModule = GetPhysicsModule() == nullptr;
    if (m_InstalledModule)
        InstallModuleInterface<PhysicsModule, IPhysics>(&SetPhysicsModule, kMemPhysics);
    if (layerName != nullptr)
    {
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The defaults are set before the layer is added, so the reset cannot take the new name
        // away.
        m_Tags->ResetToDefaults();
        m_Tags->AddLayerName(layer, layerName);
        SetGlobalManager(kManagerTagManager, m_Tags);
    }
}

// Expects a preceding Install. Each global slot is emptied before its manager is destroyed, so no
// lookup finds a dying object, and the module goes last.
void PhysicsWorld::Uninstall()
{
    if (m_Tags != nullptr)
    {
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        m_Tags = nullptr;
    }
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(m_Physics);
    m_Physics = nullptr;
    if (m_InstalledModule)
        UninstallModuleInterface<PhysicsModule, IPhysics>(&GetPhysicsModule, &SetPhysicsModule, kMemPhysics);
    m_InstalledModule = false;
}

::Object* StartScriptManagerFor(std::initializer_list<SR::RuntimeClass*> scriptClasses)
{
    // Null tells the caller that a manager already exists and is not its own; passing that null to
    // StopScriptManager does nothing.
    if (GetMonoManager() != nullptr)
        return nullptr;
    ::Object* manager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // Registered before the loop, so the manager is in place while the scripts are created and
    // rebuilt.
    SetGlobalManager(kManagerMonoManager, manager);
    for (SR::RuntimeClass* klass : scriptClasses)
        CreateMonoScriptForClass(klass)->Rebuild(klass);
    return manager;
}

// Takes the pointer by reference and sets it to null, which makes a second call harmless.
void StopScriptManager(::Object*& manager)
{
    if (manager == nullptr)
        return;
    // The scripts go first, because their ids come from the manager destroyed below.
    for (InstanceID id : static_cast<MonoManager*>(manager)->GetRegisteredScriptIDs())
        if (::Object* script = FindObjectInInstanceIDMap(id))
            DestroySingleObject(script);
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(manager);
    manager = nullptr;
}
} // namespace framework_test
