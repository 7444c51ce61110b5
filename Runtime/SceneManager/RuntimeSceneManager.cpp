/*
 * Owns the scene records of the running program and takes them through loading, activation and
 * unloading. ResolveSceneLoadPaths turns a name or an index into file paths; BeginSceneLoad takes
 * such paths, makes a record and queues its load. A scene being set up sits on the integration
 * stack between BeginIntegration and EndIntegration, which marks it loaded and may make it active.
 * The scene list, the active pointer and the stack refer to the same records, so a deleted record
 * has to leave the list and the active pointer. TearDownScene empties a scene but keeps its
 * record; RemoveScene deletes the record.
 */
#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/IDCollectorFunctor.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;

constexpr uint32_t kLogWarning = 512;

// The per-scene managers of every loaded scene are used as long as their scene is.
void MarkSceneManagers(GarbageCollectorRoots& roots)
{
    if (s_SceneManager == nullptr)
        return;
    for (const SceneRecord* scene : s_SceneManager->GetScenes())
        for (int i = 0; i < SceneRecord::kManagerCount; ++i)
            roots.MarkInstanceID(scene->GetSceneManagerID(i));
}

void CreateInstance(void*)
{
    CreateRuntimeSceneManager();
    // Registered after the instance exists and unregistered before it goes, so the hook covers
    // just the instance's lifetime.
    GetGlobalCallbacks().garbageCollectRoots.Register(&MarkSceneManagers);
}

void DestroyInstance(void*)
{
    GetGlobalCallbacks().garbageCollectRoots.Unregister(&MarkSceneManagers);
    DestroyRuntimeSceneManager();
}

// The first shared-assets file (a plain "<name>.assets" of the data folder) that the scene file
// names among its external files and the player data lacks; empty when there is none, and for a
// scene file that does not open, which its load names itself.
core::string FirstMissingSharedAssets(const core::string& levelPath)
{
    // Remembers whether the file was open already, so that the check leaves it as it found it and
    // does not close a file in use elsewhere.
    PersistentManager& persistent = GetPersistentManager();
    const bool wasOpen = persistent.IsFileOpen(levelPath);
    std::vector<core::string> named;
    {
        // The lock covers the reading of the externals. The names are copied out, so the disk
        // checks below depend neither on the lock nor on the file staying open.
        Mutex::AutoLock lock(persistent.GetManagerLock());
        if (const AssetDataFile* file = persistent.GetAssetDataFile(levelPath))
        {
            for (size_t i = 0; i < file->GetExternalCount(); ++i)
            {
                const core::string& path = file->GetExternal(i).filePath;
                // "sharedassets1.assets" passes both tests; "Resources/extra.assets" is dropped
                // for its slash and "globalgamemanagers" for its missing extension.
                const bool plainName = std::string_view(path.c_str()).find_first_of("/\\:") == std::string_view::npos;
                if (plainName && GetPathNameExtension(path) == "assets")
                    named.push_back(path);
            }
        }
    }
    // Only looked at here: the scene's load opens it again when it runs.
    if (!wasOpen)
        persistent.CloseFile(levelPath, false);
    for (const core::string& path : named)
        if (!IsFileAtPath(persistent.ResolveFilePath(path).c_str()))
            return path;
    return core::string();
}

core::string Formatted(const char* format, int value)
{
    // The one format used here needs at most 31 bytes: 19 fixed characters, 11 for the longest int
    // and the terminator. A longer text would be cut off by snprintf, not overflow.
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return core::string(text);
}
} // namespace

bool ResolveSceneLoadPaths(const core::string& name, int32_t buildIndex, SceneLoadPaths& paths)
{
    // Cleared first, so that values from an earlier call cannot pass for results of this one.
    paths = SceneLoadPaths();
    const BuildSettings* build = GetBuildSettings();
    // Without build settings the count is 0: every index is then refused, and only a scene from a
    // bundle can be found by name.
    const int32_t sceneCount = build != nullptr ? int32_t(build->GetScenes().size()) : 0;
    if (buildIndex == -1)
    {
        // A scene a loaded bundle offers loads from inside that bundle's archive.
        if (AssetBundleManager* bundles = GetAssetBundleManagerPtr())
        {
            // Bundles are asked before the build settings, so a bundle scene wins over a build
            // scene of the same name. Its buildIndex stays -1, and its shared assets are named
            // after the scene path instead of a number.
            const core::string inBundle = bundles->GetScenePath(std::string(name.c_str(), name.size()));
            if (!inBundle.empty())
            {
                paths.scenePath = inBundle;
                paths.levelPath = inBundle;
                paths.sharedAssetsPath = inBundle;
                paths.sharedAssetsPath += ".sharedAssets";
                return true;
            }
        }
        paths.buildIndex = build != nullptr ? build->GetLevelIndexByName(name.c_str()) : -1;
    }
    else
    {
        if (buildIndex < -1 || buildIndex >= sceneCount)
            return false;
        paths.buildIndex = buildIndex;
    }
    // An unknown name arrives here with index -1, skips this block and ends at the error below.
    // With five scenes, index 2 takes the third path of the list and shared assets
    // "sharedassets2.assets".
    if (paths.buildIndex >= 0 && paths.buildIndex < sceneCount)
    {
        paths.scenePath = build->GetScenes()[size_t(paths.buildIndex)];
        paths.levelPath = build->GetLevelName(paths.buildIndex);
    }
    if (paths.scenePath.empty() && paths.levelPath.empty())
    {
        LogFormatted(kLogError, "", 0,
                     "Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or the "
                     "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                     "Settings...",
                     name.c_str(), int(buildIndex));
        return false;
    }
    paths.sharedAssetsPath = Formatted("sharedassets%d.assets", paths.buildIndex);
    return true;
}

bool SceneFilesArePresent(const core::string& name, const SceneLoadPaths& paths)
{
    // The level file has to be checked first: FirstMissingSharedAssets returns an empty string for
    // a file it cannot open, which would read as nothing missing.
    if (!IsFileAtPath(GetPersistentManager().ResolveFilePath(paths.levelPath).c_str()))
    {
        LogFormatted(kLogError, "", 0, "The scene '%s' was not found in the player data: '%s' is not a file.",
                     name.c_str(), paths.levelPath.c_str());
        return false;
    }
    const core::string missing = FirstMissingSharedAssets(paths.levelPath);
    if (!missing.empty())
    {
        LogFormatted(kLogError, "", 0,
                     "The shared assets of the scene '%s' were not found in the player data: '%s' is not a file.",
                     name.c_str(), missing.c_str());
        return false;
    }
    return true;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_IntegrationStack(kMemDynamicArray), m_KeptObjects(kMemDynamicArray)
{
}

// Does not delete the scene records; DestroyRuntimeSceneManager does that before it deletes the
// manager.
RuntimeSceneManager::~RuntimeSceneManager() = default;

SceneRecord* RuntimeSceneManager::NewScene(const core::string& path, const core::string& sourcePath,
                                           const GUIDBytes& guid, int32_t buildIndex)
{
    // The handle is a fresh runtime instance id, which FindSceneByHandle later matches. The list
    // entry owns the record from here on.
    auto* scene = MIREL_NEW(SceneRecord, kMemSceneManager, TakeNextRuntimeInstanceId(), path, sourcePath, guid,
                            buildIndex);
    m_Scenes.push_back(scene);
    return scene;
}

// Leaves the pointer in m_Scenes, so the caller must drop it: RemoveScene erases it beforehand,
// DiscardLoadedScenes replaces the whole list afterwards. The active pointer is cleared here so
// that GetActiveScene cannot return a deleted record.
void RuntimeSceneManager::DestroyScene(SceneRecord* scene)
{
    if (scene == m_ActiveScene)
        m_ActiveScene = nullptr;
    MIREL_DELETE(scene, kMemSceneManager);
}

// Compares addresses and never reads through the argument, so it also answers for null and for a
// record that has been deleted.
bool RuntimeSceneManager::Contains(const SceneRecord* scene) const
{
    for (const SceneRecord* entry : m_Scenes)
    {
        if (entry == scene)
            return true;
    }
    return false;
}

SceneRecord* RuntimeSceneManager::FindSceneByHandle(InstanceID handle) const
{
    for (SceneRecord* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    return nullptr;
}

LoadSceneOperation* RuntimeSceneManager::BeginSceneLoad(const core::string& scenePath, const core::string& levelPath,
                                                        const core::string& sharedAssetsPath, const GUIDBytes& guid,
                                                        int32_t buildIndex, int32_t loadMode,
                                                        bool mustCompleteNextFrame, SceneRecord** scene)
{
    SceneRecord* record = NewScene(scenePath, sharedAssetsPath, guid, buildIndex);
    // Handed out before the load is queued, so the caller has the record even when no operation
    // comes back.
    if (scene != nullptr)
        *scene = record;
    return QueueSceneLoad(*record, levelPath, loadMode, mustCompleteNextFrame);
}

SceneRecord* RuntimeSceneManager::LoadSceneBlocking(const core::string& scenePath, const core::string& levelPath,
                                                    const core::string& sharedAssetsPath, const GUIDBytes& guid,
                                                    int32_t buildIndex, int32_t loadMode)
{
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation =
        BeginSceneLoad(scenePath, levelPath, sharedAssetsPath, guid, buildIndex, loadMode, true, &scene);
    if (operation != nullptr)
    {
        // Waits for every queued operation, not just this one. The reference is released only
        // after the wait, so the operation stays alive until then.
        GetPreloadManager().WaitForAllOperations();
        operation->Release();
    }
    // The record may have been removed during the wait, so the pointer is looked up in the list
    // before it is returned.
    return Contains(scene) ? scene : nullptr;
}

SceneRecord* RuntimeSceneManager::CreateEmptyScene()
{
    SceneRecord* scene = NewScene(core::string(), core::string(), GUIDBytes{}, -1);
    // There is nothing to load, so the scene counts as loaded at once; SetActiveScene would refuse
    // it otherwise.
    scene->SetLoadState(kSceneLoaded);
    return scene;
}

SceneRecord* RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    SceneRecord* scene = CreateEmptyScene();
    SetActiveScene(scene);
    return scene;
}

bool RuntimeSceneManager::SetActiveScene(SceneRecord* scene)
{
    // False also covers a scene that is active already, so it does not always mean that the scene
    // is unusable.
    if (scene == nullptr || scene == m_ActiveScene || !Contains(scene) || scene->GetLoadState() != kSceneLoaded)
        return false;
    SceneRecord* previous = m_ActiveScene;
    // The pointer and the managers change before the callbacks run, so listeners already see the
    // new scene as current. The previous scene can be null.
    m_ActiveScene = scene;
    scene->MakeManagersCurrent();
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous, scene);
    return true;
}

SceneRecord* RuntimeSceneManager::GetActiveScene()
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetLoadingScene();
}

// The top of the stack is the scene whose integration began last; with nested integrations the
// outer one shows again once the inner one ends.
SceneRecord* RuntimeSceneManager::GetLoadingScene()
{
    return m_IntegrationStack.empty() ? nullptr : m_IntegrationStack[m_IntegrationStack.size() - 1];
}

void RuntimeSceneManager::AddRootTransform(SceneRecord& scene, Transform& root)
{
    scene.AddRoot(root);
}

// The slot is a position in the global manager table, not an index from 0; the record subtracts
// kFirstManagerSlot itself.
Object* RuntimeSceneManager::GetSceneManager(SceneRecord& scene, int slot)
{
    return scene.GetSceneManager(slot);
}

void RuntimeSceneManager::BeginIntegration(SceneRecord& scene)
{
    // Only the pointer is stored, so the record must live until the matching EndIntegration.
    m_IntegrationStack.push_back(&scene);
}

void RuntimeSceneManager::EndIntegration()
{
    if (m_IntegrationStack.empty())
        return;
    SceneRecord* scene = m_IntegrationStack[m_IntegrationStack.size() - 1];
    m_IntegrationStack.pop_back();
    // The state has to be set before the activation, since SetActiveScene accepts loaded scenes
    // only. With A and then B on the stack and no active scene, the first call finishes and
    // activates B; the second finishes A and leaves B active.
    scene->SetLoadState(kSceneLoaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

bool RuntimeSceneManager::TearDownScene(SceneRecord& scene)
{
    if (!Contains(&scene))
        return false;
    // An unloaded scene has nothing to tear down. Answering true lets DiscardScene go on to remove
    // its record.
    if (scene.GetLoadState() == kSceneNotLoaded)
        return true;
    if (scene.GetLoadState() == kSceneLoading)
        return false;
    // Another loaded scene must exist to take over, so the last loaded one is refused, before
    // anything in it has changed.
    SceneRecord* other = nullptr;
    for (SceneRecord* entry : m_Scenes)
    {
        if (entry != &scene && entry->GetLoadState() == kSceneLoaded)
        {
            other = entry;
            break;
        }
    }
    if (other == nullptr)
    {
        LogFormatted(kLogWarning, "", 0,
                     "Unloading the last scene %s(build index: %d), is not supported. Please use "
                     "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                     scene.GetPath().c_str(), int(scene.GetBuildIndex()));
        return false;
    }
    if (&scene == m_ActiveScene)
    {
        // Cleared first, so that listeners get null as the previous scene and not the one being
        // torn down. The successor's managers are current before this scene's are destroyed.
        m_ActiveScene = nullptr;
        SetActiveScene(other);
    }
    // The root objects go while the scene's managers still exist. The unloading callback comes
    // between the two, and the state changes last.
    scene.DestroyRootObjects();
    GetGlobalCallbacks().sceneUnloading.Invoke(scene.GetHandle());
    scene.DestroySceneManagers();
    scene.SetLoadState(kSceneNotLoaded);
    return true;
}

bool RuntimeSceneManager::DiscardScene(SceneRecord& scene)
{
    // A refused tear-down leaves the record in place. After true the reference is dangling and
    // must not be used.
    return TearDownScene(scene) && RemoveScene(scene);
}

bool RuntimeSceneManager::RemoveScene(SceneRecord& scene)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (m_Scenes[i] != &scene)
            continue;
        // Erasing shifts the later entries, so the loop ends here at once. Nothing is torn down:
        // root objects still in the scene are only unlinked by the record's destructor.
        m_Scenes.erase(m_Scenes.begin() + i);
        DestroyScene(&scene);
        return true;
    }
    return false;
}

void RuntimeSceneManager::DiscardLoadedScenes()
{
    // A pass of its own, so that every callback runs before the first record is deleted.
    for (SceneRecord* scene : m_Scenes)
    {
        if (scene->GetLoadState() == kSceneLoaded)
            GetGlobalCallbacks().sceneUnloading.Invoke(scene->GetHandle());
    }
    dynamic_array<SceneRecord*> kept(kMemDynamicArray);
    for (SceneRecord* scene : m_Scenes)
    {
        // Loading scenes keep their records, which their loads still need. From A loading, B
        // loaded and C not loaded, only A remains.
        if (scene->GetLoadState() == kSceneLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == kSceneLoaded)
        {
            scene->DestroySceneManagers();
            // Unlike TearDownScene, this only unlinks the roots and does not destroy their game
            // objects; nor does it insist on another loaded scene.
            scene->RemoveAllRoots();
        }
        DestroyScene(scene);
    }
    m_Scenes = std::move(kept);
    // No successor is chosen here; the next EndIntegration activates its scene because none is
    // active.
    m_ActiveScene = nullptr;
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    GameObject* gameObject = nullptr;
    if (IsDerivedFrom(object, GameObject::kClassID))
        gameObject = static_cast<GameObject*>(&object);
    else if (IsDerivedFrom(object, Component::kClassID))
        gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    // A component without a game object is refused like a child object. A game object without a
    // transform is accepted, as it can have no parent.
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        LogMessage("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "", 0,
                   kLogWarning, object.GetInstanceID(), 0, 0);
        return false;
    }
    // An id instead of a pointer, so that CollectKeptObjects can notice when the object has been
    // destroyed. Repeated calls add the id again.
    m_KeptObjects.push_back(gameObject->GetInstanceID());
    // Out of its scene's roots, so that no scene unload destroys it.
    if (transform != nullptr && transform->GetScene() != nullptr)
        transform->GetScene()->RemoveRoot(*transform);
    return true;
}

void RuntimeSceneManager::CollectKeptObjects(std::set<InstanceID>& objects)
{
    objects.clear();
    for (size_t i = 0; i < m_KeptObjects.size();)
    {
        Object* object = DereferenceInstanceID(m_KeptObjects[i]);
        if (object == nullptr)
        {
            // The last entry fills the gap and i stays put, so the moved entry is tested next:
            // with 10 gone, [10, 20, 30] becomes [30, 20] and 30 follows. The order of the list is
            // not kept.
            m_KeptObjects[i] = m_KeptObjects[m_KeptObjects.size() - 1];
            m_KeptObjects.pop_back();
            continue;
        }
        CollectReferencedObjects(*object, objects);
        ++i;
    }
}

bool RuntimeSceneManager::MoveRootsAndDiscard(SceneRecord& source, SceneRecord& target)
{
    // The roots must move first, or the tear-down would destroy them. They stay with the target
    // even when the discard is refused.
    target.TakeRootsOf(source);
    return DiscardScene(source);
}

RuntimeSceneManager* GetRuntimeSceneManager()
{
    return s_SceneManager;
}

void RegisterRuntimeSceneManagerModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&CreateInstance, &DestroyInstance, 0, nullptr);
}

void CreateRuntimeSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    s_SceneManager = MIREL_NEW(RuntimeSceneManager, kMemSceneManager);
    // A root-list service that is already installed is left alone; for the same reason the
    // clean-up removes the service only if it is this instance.
    if (GetSceneRootLists() == nullptr)
        SetSceneRootLists(s_SceneManager);
}

void DestroyRuntimeSceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    if (GetSceneRootLists() == s_SceneManager)
        SetSceneRootLists(nullptr);
    // Records are deleted without a tear-down: no unloading callbacks run and no scene managers
    // are destroyed here.
    for (SceneRecord* scene : s_SceneManager->GetScenes())
        MIREL_DELETE(scene, kMemSceneManager);
    MIREL_DELETE(s_SceneManager, kMemSceneManager);
    s_SceneManager = nullptr;
}
