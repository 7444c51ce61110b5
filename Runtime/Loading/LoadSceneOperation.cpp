/*
 * Loads one scene: its files are read on the loading thread and its objects woken on the main
 * thread. RunOnLoadingThread reads the needed assets, the shared file and the scene file, sending
 * assets to the integration queue and scene objects to m_AwakeQueue. Once the first queue is
 * drained, CompleteOnMainThread wakes the second, after removing the old scenes when the mode asks
 * for it. m_Scene is the record being filled; it is held until completion, and the destructor
 * discards it if that never comes.
 */
#include "Runtime/Loading/LoadSceneOperation.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/IDCollectorFunctor.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"
#include "Runtime/Loading/PreloadData.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Persistence/LoadProgress.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
constexpr ClassID kGlobalGameManagerClassID = 6;
constexpr ClassID kMaterialClassID = 21;
constexpr ClassID kTextureClassID = 27;
constexpr ClassID kMeshClassID = 43;
constexpr ClassID kAnimationClipClassID = 74;
constexpr ClassID kMonoScriptClassID = 115;
constexpr ClassID kSpriteClassID = 213;
constexpr float kLoadingThreadShare = 0.9f;
// Objects that survive a single-mode load carry this hide flag while the old scenes go.
constexpr uint32_t kKeepDuringSceneChange = 4;
constexpr int kAwakeFromLoad = 3;

// Objects of these classes, or of classes derived from them, go through the integration queue; the
// other objects listed from the scene file wait in the awake queue.
bool IsAssetLoadedApart(ClassID classID)
{
    for (ClassID asset : {kMaterialClassID, kSpriteClassID, kAnimationClipClassID, kTextureClassID, kMeshClassID})
    {
        if (IsDerivedFrom(classID, asset))
            return true;
    }
    return false;
}

// The preload list in loading order: scripts first, then by file and local identifier.
void OrderPreloadList(dynamic_array<InstanceID>& list)
{
    PersistentManager& manager = GetPersistentManager();
    struct Entry
    {
        bool script;
        FileObjectKey key;
        InstanceID instanceID;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    for (InstanceID instanceID : list)
    {
        Entry entry{false, {}, instanceID};
        manager.LookupFileObjectKey(instanceID, entry.key);
        const ClassID classID = manager.StoredClassIDOfInstance(instanceID);
        entry.script = classID >= 0 && IsDerivedFrom(classID, kMonoScriptClassID);
        entries.push_back(entry);
    }
    // Scripts with keys 9 and 4 and a mesh with key 2 come out as script 4, script 9, mesh 2. The
    // sort is stable, so entries with equal keys keep their order in the list.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.script != b.script)
            return a.script;
        return a.key < b.key;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        list[i] = entries[i].instanceID;
}

// Destroys the game objects of the loaded scenes, except those marked to survive, and the scene
// records with them.
void DestroyPreviousScenes()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return;
    const uint64_t start = GetLoadingClockNanoseconds();
    for (SceneRecord* scene : scenes->GetScenes())
    {
        if (scene->GetLoadState() != kSceneLoaded)
            continue;
        // The root IDs are gathered before anything is destroyed, since destroying a game object
        // can change the list being walked.
        std::vector<InstanceID> roots;
        for (Transform* root = scene->GetFirstRoot(); root != nullptr;)
        {
            if (root->GetGameObjectPtr() != nullptr)
                roots.push_back(root->GetGameObjectPtr()->GetInstanceID());
            Transform::RootListNode* next = root->GetRootListNode().next;
            root = next != nullptr ? next->owner : nullptr;
        }
        for (InstanceID id : roots)
        {
            // Looked up again by ID, because destroying an earlier root may have taken this one
            // with it.
            Object* gameObject = FindObjectInInstanceIDMap(id);
            if (gameObject != nullptr && (gameObject->GetHideFlags() & kKeepDuringSceneChange) == 0)
                DestroyObjectHighLevel(gameObject);
        }
    }
    scenes->DiscardLoadedScenes();
    GetGlobalCallbacks().sceneObjectsDestroyed.Invoke();
    const double elapsedMs = double(GetLoadingClockNanoseconds() - start) / 1000000.0;
    LogPrintf("UnloadTime: %f ms\n", elapsedMs);
}
} // namespace

LoadSceneOperation::LoadSceneOperation(SceneRecord& scene, const core::string& scenePath, int32_t loadMode,
                                       bool mustCompleteNextFrame)
    : m_Scene(&scene), m_ScenePath(scenePath.c_str(), scenePath.size()), m_AwakeQueue(kMemSerialization),
      m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    if (ProceduralMaterialSystem* procedural = GetProceduralMaterialSystem())
        procedural->IncrementLoadCounter();
}

// Completion sets m_Scene to null, so this removes the record only for an operation released
// before it was completed.
LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr && m_Scene->GetLoadState() == kSceneLoading)
    {
        if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
            scenes->RemoveScene(*m_Scene);
    }
}

void LoadSceneOperation::RunOnLoadingThread()
{
    PersistentManager& manager = GetPersistentManager();
    const core::string scenePath(m_ScenePath.c_str());
    const core::string sharedAssets = m_Scene->GetSourcePath();

    // The assets the scene needs first, listed by the PreloadData at local id 1 of its shared file.
    dynamic_array<InstanceID> preload(kMemSerialization);
    if (!sharedAssets.empty())
    {
        const InstanceID preloadID = manager.InstanceIDForPathObject(sharedAssets, 1);
        Object* object = nullptr;
        {
            // The mutex covers only the lookup and is released before LoadObjectNow, which is
            // called when the object is not in the map yet.
            Mutex::AutoLock lock(GetObjectMutex());
            object = FindObjectInInstanceIDMap(preloadID);
        }
        if (object == nullptr)
            object = manager.LoadObjectNow(preloadID);
        // The main thread may be integrating this object meanwhile, which rewrites its flag word:
        // its type is read from the object itself rather than from the flags.
        if (object != nullptr && IsDerivedFrom(object->GetDynamicClassID(), PreloadData::kClassID))
        {
            const PreloadData& preloadData = *static_cast<PreloadData*>(object);
            for (const PPtr<Object>& asset : preloadData.m_Assets)
                preload.push_back(asset.GetInstanceID());
            // A scene of a bundle also needs what its assets need from the bundles it names.
            AssetBundleManager* bundles = GetAssetBundleManagerPtr();
            // With dependencies named and a bundle manager present, the manager expands the list;
            // otherwise it is sorted here.
            if (bundles != nullptr && !preloadData.m_Dependencies.empty())
                bundles->ExpandPreloadList(nullptr, preloadData.m_Dependencies, 0, preload);
            else
                OrderPreloadList(preload);
        }
    }

    // A file that cannot be opened is only logged; the load goes on with whatever can be read.
    const core::string failure = manager.DescribeOpenFailure(scenePath);
    if (!failure.empty())
        LogMessage(failure.c_str(), 0, "", 0, kLogError, 0, 0, 0);

    dynamic_array<int64_t> loadList(kMemSerialization);
    // Positions in loadList, not IDs: for a game object, a texture, a global manager and a
    // transform, loadList gets three entries and awakePositions gets 0 and 2.
    dynamic_array<size_t> awakePositions(kMemSerialization);
    {
        Mutex::AutoLock lock(manager.GetManagerLock());
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        dynamic_array<ClassID> classIDs(kMemTempAlloc);
        manager.ListObjectsInFileWithClass(scenePath, localIDs, classIDs);
        for (size_t i = 0; i < localIDs.size(); ++i)
        {
            // Managers in a scene file belong to the global set, not to the scene.
            if (classIDs[i] < 0 || IsDerivedFrom(classIDs[i], kGlobalGameManagerClassID))
                continue;
            if (!IsAssetLoadedApart(classIDs[i]))
                awakePositions.push_back(loadList.size());
            loadList.push_back(localIDs[i]);
        }
    }

    LoadProgress progress;
    progress.progressOut = GetProgressStorage();
    progress.scale = kLoadingThreadShare;
    progress.total = float(preload.size() + loadList.size());
    progress.callbacks.push_back({&LoadOperation::OnObjectLoaded, static_cast<LoadOperation*>(this)});

    manager.ReadObjectList(preload.data(), preload.size(), progress);
    preload = dynamic_array<InstanceID>(kMemSerialization);

    if (!sharedAssets.empty())
    {
        // Every object of the file; its count joins the progress total.
        dynamic_array<int64_t> sharedIDs(kMemTempAlloc);
        dynamic_array<InstanceID> sharedInstances(kMemTempAlloc);
        manager.ReadWholeFile(sharedAssets, sharedIDs, sharedInstances, -1, false, progress);
        const core::string sharedFailure = manager.DescribeOpenFailure(sharedAssets);
        if (!sharedFailure.empty())
            LogMessage(sharedFailure.c_str(), 0, "", 0, kLogError, 0, 0, 0);
    }
    // The preloaded and shared assets are handed over now, so that the main thread can start on
    // them while the scene file is read.
    QueuePendingForIntegration();

    {
        Mutex::AutoLock lock(manager.GetManagerLock());
        dynamic_array<InstanceID> instanceIDs(kMemSerialization);
        // Runs in step with loadList, so one position serves both arrays; an entry that is 0 after
        // the read gave no object and is skipped below.
        instanceIDs.resize(loadList.size(), 0);
        manager.ReadWholeFile(scenePath, loadList, instanceIDs, int32_t(loadList.size()), true, progress);
        dynamic_array<InstanceID> awake(kMemTempAlloc);
        for (size_t position : awakePositions)
        {
            if (position < instanceIDs.size() && instanceIDs[position] != 0)
                awake.push_back(instanceIDs[position]);
        }
        // These wait to be woken together, in class order, when the scene is completed.
        manager.MovePendingToQueue(awake.data(), awake.size(), m_AwakeQueue);
        m_AwakeQueueHandedOver = true;
        // Has to follow the move: scene objects still pending here would go to the integration
        // queue instead of waiting in m_AwakeQueue.
        QueuePendingForIntegration();
        if (!manager.IsOpenedUnderName(scenePath))
            manager.CloseFile(scenePath, false);
        if (!sharedAssets.empty() && !manager.IsOpenedUnderName(sharedAssets))
            manager.CloseFile(sharedAssets, false);
    }
    // Set to 0.9 rather than 1 as in the base class; CompleteOnMainThread adds the last tenth once
    // the scene is finished.
    SetProgress(kLoadingThreadShare);
}

bool LoadSceneOperation::IntegrateObjectsWithinBudget(float budgetMs)
{
    if (!LoadOperation::IntegrateObjectsWithinBudget(budgetMs))
        return false;
    // Completed no earlier than one step after the last object was handed over.
    if (m_ObjectsIntegrated || GetState() != kPerformed)
        return true;
    // The first step that finds the queue drained after the loading thread is done returns false,
    // the next one true. Until the state is kPerformed the flag is left alone, so a queue drained
    // early does not use up this extra step.
    m_ObjectsIntegrated = true;
    return false;
}

// Runs for both kinds of completion, with the queue's objects already registered. Listeners depend
// on the order: sceneObjectsLoaded comes before the objects are initialized, sceneAwakened after,
// and the scene's managers are taken from the queue before both.
void LoadSceneOperation::Awaken()
{
    m_Scene->TakeSceneManagers(m_AwakeQueue);
    // An additive scene leaves the current managers in force.
    if (m_LoadMode != kSceneLoadAdditive && m_LoadMode != kSceneLoadAdditiveOther)
        m_Scene->MakeManagersCurrent();
    GetGlobalCallbacks().sceneObjectsLoaded.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.InitializeInIDOrder(kAwakeFromLoad);
    if (m_AwakeQueueHandedOver)
    {
        // Set by the loading thread when it filled the queue, and cleared here so that QueueSetUp
        // is called once per hand-over.
        m_AwakeQueueHandedOver = false;
        GetPersistentManager().QueueSetUp();
    }
    GetGlobalCallbacks().sceneAwakened.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadMode);
}

void LoadSceneOperation::CompleteAdditive()
{
    m_AwakeQueue.RegisterAllObjects();
    Awaken();
}

void LoadSceneOperation::CompleteSingle()
{
    // The objects kept across loads and everything they reference survive the old scenes.
    std::set<InstanceID> kept;
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->CollectKeptObjects(kept);
    std::vector<Object*> marked;
    for (InstanceID id : kept)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        // An object that already carries the flag is not put in marked, so that the clearing loop
        // below leaves its flag on.
        if (object == nullptr || (object->GetHideFlags() & kKeepDuringSceneChange) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kKeepDuringSceneChange);
        marked.push_back(object);
    }
    // Has to run between marking and unmarking, because it spares only roots that carry the flag,
    // and before the new scene's objects are registered.
    DestroyPreviousScenes();
    for (Object* object : marked)
    {
        if (FindObjectInInstanceIDMap(object->GetInstanceID()) == object)
            object->SetHideFlags(object->GetHideFlags() & ~kKeepDuringSceneChange);
    }

    m_AwakeQueue.RegisterAllObjects();
    Awaken();
    // After a scene load: the calls waiting for it, and the quality level applied again.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->RunPass(DelayedCallMode::AfterSceneLoad);
    if (QualitySettings* quality = GetQualitySettingsIfLoaded())
        quality->ApplySettings(-1, false);

    if (m_LoadMode != kSceneLoadFirstScene)
    {
        MessagePayload buildIndex = MessagePayload::Int(m_Scene->GetBuildIndex());
        SendMessageToAllGameObjects(kOnLevelWasLoaded, buildIndex);
    }
    GetGlobalCallbacks().levelLoaded.Invoke();
    if (TimeManager* time = GetTimeManager())
        time->DidLoadScene();
}

void LoadSceneOperation::CompleteOnMainThread()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes != nullptr)
        scenes->BeginIntegration(*m_Scene);
    LoadOperation::CompleteOnMainThread();
    switch (m_LoadMode)
    {
        case kSceneLoadSingle:
        case kSceneLoadFirstScene:
            CompleteSingle();
            break;
        case kSceneLoadAdditive:
        case kSceneLoadAdditiveOther:
            CompleteAdditive();
            break;
        // A mode without a case wakes nothing: the record is still finished below, and the awake
        // queue is dropped with its contents.
        default:
            break;
    }
    // EndIntegration closes what BeginIntegration opened; without a scene manager neither ran, so
    // the state is set directly.
    if (scenes != nullptr)
        scenes->EndIntegration();
    else
        m_Scene->SetLoadState(kSceneLoaded);
    // From here on the destructor leaves the scene's record alone.
    m_Scene = nullptr;
    m_AwakeQueue = InitializeAfterLoadQueue(kMemSerialization);
    SetProgress(1.0f);
}

// The returned operation carries the creator's reference, which the caller has to release.
LoadSceneOperation* QueueSceneLoad(SceneRecord& scene, const core::string& levelPath, int32_t loadMode,
                                   bool mustCompleteNextFrame)
{
    auto* operation = new LoadSceneOperation(scene, levelPath, loadMode, mustCompleteNextFrame);
    // The destructor recognises an unfinished load by this state, so it is set before the
    // operation is queued.
    scene.SetLoadState(kSceneLoading);
    GetPreloadManager().QueueOperation(*operation);
    if (loadMode == kSceneLoadSingle || loadMode == kSceneLoadNoCompletion)
    {
        // Queued after the load itself. The creator's reference is given up at once, as nothing
        // here waits for the unload; the preload manager's own keeps it alive while it is queued.
        QueueUnloadUnusedAssets(true)->Release();
    }
    return operation;
}
