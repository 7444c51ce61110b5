/*
 * Keeps two tables, loaded bundles sorted by name and scenes mapped to the bundle that offers
 * them, and answers lookups from them under one mutex. Registering a bundle fills both tables and
 * unregistering takes it out again; both hold plain pointers, so a bundle has to be unregistered
 * before it is destroyed. For a load, the requested ids are widened through the preload tables of
 * the bundle and its dependencies, then sorted into loading order. Two static checks compare a
 * bundle or its serialized file with the running program and produce the message for a refusal.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace
{
constexpr ClassID kMonoScriptClassID = 115;
const char kArchiveRoot[] = "archive:/";

// A named global of the runtime callbacks: made in their initialize pass, gone in their clean-up.
RuntimeStatic<AssetBundleManager> s_Manager(kMemManager, "AssetBundle", "AssetBundleManager",
                                            kRuntimeStaticCreateOnInitialize, 16);

// The comparison stops at the text's terminator, so a text shorter than the prefix does not match:
// "CA" does not begin with "CAB".
bool BeginsWith(const core::string& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// A mount prefix comes from a name inside a downloaded archive: it must stay one folder below the
// archive root.
bool IsSafeFolderName(const core::string& name)
{
    const std::string_view text(name.data(), name.size());
    return text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

// Compares the stored words with the current hash as raw bytes, so both must use the same byte
// order in memory.
bool SameHash(const uint32_t stored[4], const Hash128& current)
{
    return std::memcmp(stored, current.u64, sizeof(current.u64)) == 0;
}
} // namespace

core::string GetArchiveFolder(const core::string& firstFileName)
{
    // Callers must test for the empty result before joining anything to it. "CAB-1/../x" ends
    // here, although its prefix would match below.
    if (!IsSafeFolderName(firstFileName))
        return core::string();
    core::string folder(kArchiveRoot);
    if (BeginsWith(firstFileName, "CustomAssetBundle") || BeginsWith(firstFileName, "CAB"))
    {
        folder += firstFileName;
        folder += "/";
    }
    else if (BeginsWith(firstFileName, "BuildPlayer"))
    {
        // No separator can be left in the name here, so just the extension is cut:
        // "BuildPlayer-Level1.sharedAssets" gives "archive:/BuildPlayer-Level1/". A scene file and
        // its shared assets file thus lead to the same folder.
        folder += DeletePathNameExtension(GetLastPathNameComponent(firstFileName));
        folder += "/";
    }
    return folder;
}

bool IsSerializedFileName(const core::string& path)
{
    // The comparison is case-sensitive: "CAB-12" and "level.assets" pass, "level.Assets" does not.
    const core::string extension = GetPathNameExtension(path);
    return extension.empty() || extension == core::string("assets") || extension == core::string("sharedAssets");
}

AssetBundleManager::AssetBundleManager()
{
    // dense_hash_map needs its empty key before the first insertion and its deleted key before the
    // first erase. The two must differ and can't serve as real keys, so null and the all-ones
    // address are reserved here.
    m_AssetRequests.set_empty_key(nullptr);
    m_AssetRequests.set_deleted_key(reinterpret_cast<const void*>(~uintptr_t(0)));
}

// Binary search by strcmp, which is valid only while the vector stays sorted in that same order.
// The result is the first entry not less than the name, possibly the end or a different name, so
// callers compare again before using it. An insertion at that position keeps the order.
std::vector<AssetBundleManager::NamedBundle>::iterator AssetBundleManager::LowerBoundLocked(const char* name)
{
    return std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name,
                            [](const NamedBundle& entry, const char* key) {
                                return std::strcmp(entry.name.c_str(), key) < 0;
                            });
}

AssetBundle* AssetBundleManager::FindBundleByNameLocked(const char* name)
{
    const auto found = LowerBoundLocked(name);
    if (found == m_BundlesByName.end() || std::strcmp(found->name.c_str(), name) != 0)
        return nullptr;
    return found->bundle;
}

void AssetBundleManager::RegisterBundle(AssetBundle& bundle)
{
    // The scene names are gathered before the mutex is taken, so the lock covers just the table
    // updates.
    std::vector<std::string> scenes;
    if (bundle.m_IsStreamedSceneAssetBundle)
    {
        for (const AssetBundle::Container::value_type& entry : bundle.m_Container)
        {
            const core::string name = AssetBundle::FileNameOfKey(entry.first);
            scenes.emplace_back(name.c_str(), name.size());
        }
    }
    Mutex::AutoLock lock(m_Mutex);
    const char* name = bundle.m_AssetBundleName.c_str();
    // A bundle without a name can't be found by name, but its scenes are still registered below.
    if (name != nullptr && name[0] != 0)
    {
        auto found = LowerBoundLocked(name);
        if (found == m_BundlesByName.end() || std::strcmp(found->name.c_str(), name) != 0)
        {
            NamedBundle entry;
            entry.name = bundle.m_AssetBundleName;
            // The insertion may move the vector's storage, so the iterator has to be taken from
            // its result.
            found = m_BundlesByName.insert(found, entry);
        }
        // For names the last registration wins: a second bundle called "ui" takes over the entry
        // of the first.
        found->bundle = &bundle;
    }
    for (const std::string& scene : scenes)
    {
        // For scenes the first registration wins, the opposite of names: emplace leaves an
        // existing entry alone, and the later bundle just gets the warning.
        if (!m_ScenesToBundle.emplace(scene, &bundle).second)
            MIREL_LOG_WARNING("Level '%s' is already registered with another AssetBundle", scene.c_str());
    }
}

void AssetBundleManager::UnregisterBundle(AssetBundle& bundle)
{
    Mutex::AutoLock lock(m_Mutex);
    const char* name = bundle.m_AssetBundleName.c_str();
    if (name != nullptr && name[0] != 0)
    {
        const auto found = LowerBoundLocked(name);
        if (found != m_BundlesByName.end() && std::strcmp(found->name.c_str(), name) == 0 && found->bundle == &bundle)
            m_BundlesByName.erase(found);
    }
    // Scans by bundle pointer rather than by the bundle's own scene list, so a scene it failed to
    // claim stays with the bundle that holds it. erase returns the next iterator, which keeps the
    // loop valid.
    for (auto it = m_ScenesToBundle.begin(); it != m_ScenesToBundle.end();)
        it = it->second == &bundle ? m_ScenesToBundle.erase(it) : std::next(it);
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    // The mutex covers the lookup, not the use of the result. The pointer is not owned, so the
    // caller has to make sure that the bundle stays loaded while using it.
    Mutex::AutoLock lock(m_Mutex);
    return FindBundleByNameLocked(name);
}

core::string AssetBundleManager::GetScenePath(const std::string& sceneName)
{
    Mutex::AutoLock lock(m_Mutex);
    const auto found = m_ScenesToBundle.find(sceneName);
    if (found == m_ScenesToBundle.end())
        return core::string();
    const ArchiveStorageReader* reader = found->second->m_ArchiveStorage;
    if (reader == nullptr || !reader->IsDirectoryKnown() || reader->GetNodes().empty())
        return core::string();
    // The folder is derived from the archive's first node, whichever scene was asked for. With
    // "BuildPlayer-Level1.sharedAssets" first and the scene "Level1", the result is
    // "archive:/BuildPlayer-Level1/BuildPlayer-Level1".
    const core::string folder = GetArchiveFolder(core::string(reader->GetNodes()[0].path.c_str()));
    if (folder.empty())
        return core::string();
    core::string path = folder;
    path += "BuildPlayer-";
    path += core::string(sceneName.c_str(), sceneName.size());
    return path;
}

AssetBundle* AssetBundleManager::FindHoldingBundle(AssetBundle* bundle,
                                                   const std::vector<RefCountedName>* bundleDependencies,
                                                   const std::vector<core::string>* nameDependencies,
                                                   InstanceID asset, dynamic_array<InstanceID>& run)
{
    // Held over the whole search, including the reads of the preload tables, so a bundle can't be
    // unregistered between being found and being read.
    Mutex::AutoLock lock(m_Mutex);
    if (bundle != nullptr && bundle->GetPreloadData(asset, run))
        return bundle;
    auto tryName = [&](const char* name) -> AssetBundle* {
        if (name == nullptr)
            return nullptr;
        // A dependency that is not loaded gives null here and is passed over; the search goes on
        // with the next name.
        AssetBundle* dependency = FindBundleByNameLocked(name);
        return dependency != nullptr && dependency->GetPreloadData(asset, run) ? dependency : nullptr;
    };
    if (bundleDependencies != nullptr)
        for (const RefCountedName& name : *bundleDependencies)
            if (AssetBundle* holder = tryName(name.c_str()))
                return holder;
    if (nameDependencies != nullptr)
        for (const core::string& name : *nameDependencies)
            if (AssetBundle* holder = tryName(name.c_str()))
                return holder;
    return nullptr;
}

// Works in two phases. With dependency names, the list is first widened depth first through the
// preload runs. Then, in either case, each id gets its sort keys and the list is filtered and
// sorted. Duplicates are dropped in the first phase only, so a call without dependency names keeps
// them.
void AssetBundleManager::ExpandPreloadList(AssetBundle* bundle, const std::vector<core::string>& dependencyNames,
                                           int mode, dynamic_array<InstanceID>& instanceIDs)
{
    if (instanceIDs.empty())
        return;
    if (!dependencyNames.empty())
    {
        // The loading thread's stack is small and runs come from downloaded bundles: an explicit
        // work list, each id followed once however deep or cyclic the references are.
        struct Work
        {
            InstanceID id;
            AssetBundle* bundle;
            // Ids of the list search the given names; a holder's run continues in its own.
            bool fromList;
        };
        AssetBundle::AssetLookup visited;
        // The lookup reserves 0 and -1 as its own marker keys. Neither may be inserted, which is
        // why the loop tests for both before it touches the table.
        visited.set_empty_key(0);
        visited.set_deleted_key(-1);
        std::vector<Work> work;
        dynamic_array<InstanceID> kept(kMemTempAlloc);
        // Pushed back to front because work is taken from the end: for ids 10 and 20, 10 is popped
        // first and its whole run is followed before 20.
        for (size_t i = instanceIDs.size(); i-- > 0;)
            work.push_back({instanceIDs[i], bundle, true});
        dynamic_array<InstanceID> run(kMemTempAlloc);
        while (!work.empty())
        {
            // Copied, not referenced: pop_back ends the element's life and the later push_back
            // calls may move the storage.
            const Work item = work.back();
            work.pop_back();
            // insert reports false for an id seen before, which ends cycles: if 10 leads to 30 and
            // 30 back to 10, the second 10 is dropped here.
            if (item.id == 0 || item.id == -1 || !visited.insert(std::make_pair(item.id, nullptr)).second)
                continue;
            // Kept before the loaded test: an object already in memory stays in the result, but
            // its references are not followed.
            kept.push_back(item.id);
            LockObjectMutex();
            const bool loaded = FindObjectInInstanceIDMap(item.id) != nullptr;
            UnlockObjectMutex();
            if (loaded)
                continue;
            run.clear();
            // The bundle may be null for ids of the original list, and FindHoldingBundle tests for
            // that. Ids from a run carry the holder that supplied them, which is not null, so its
            // dependencies can be read directly.
            AssetBundle* holder =
                item.fromList ? FindHoldingBundle(item.bundle, nullptr, &dependencyNames, item.id, run)
                              : FindHoldingBundle(item.bundle, &item.bundle->m_Dependencies, nullptr, item.id, run);
            // An id that no bundle knows stays in the result, just without references of its own.
            if (holder == nullptr)
                continue;
            for (size_t i = run.size(); i-- > 0;)
                work.push_back({run[i], holder, false});
        }
        instanceIDs.assign(kept.begin(), kept.end());
    }

    // The sort keys are looked up once per id and stored, so the comparisons below need no calls
    // into the persistent manager.
    struct Entry
    {
        InstanceID id;
        bool isScript;
        int32_t fileIndex;
        int64_t localIdentifier;
    };
    std::vector<Entry> entries;
    entries.reserve(instanceIDs.size());
    PersistentManager* manager = GetPersistentManagerPtr();
    for (InstanceID id : instanceIDs)
    {
        FileObjectKey key;
        // Stays -1 without a persistent manager. No id then counts as a script, and mode 1 leaves
        // the list empty.
        ClassID classID = -1;
        if (manager != nullptr)
        {
            manager->LookupFileObjectKey(id, key);
            classID = manager->StoredClassIDOfInstance(id);
        }
        const bool isScript = classID == kMonoScriptClassID;
        if (mode == 1 && !isScript)
            continue;
        entries.push_back({id, isScript, key.serializedFileIndex, key.localIdentifier});
    }
    // Sorts by script flag, then file, then position in the file. A script in file 2, then objects
    // 9 and 3 of file 1, become the script, 3 and 9. The sort is stable, so ids with equal keys
    // keep the order of the expansion.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isScript != b.isScript)
            return a.isScript;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localIdentifier < b.localIdentifier;
    });
    instanceIDs.clear();
    for (const Entry& entry : entries)
        instanceIDs.push_back(entry.id);
}

void AssetBundleManager::CollectRequestObjects(dynamic_array<InstanceID>& instanceIDs)
{
    // The set merges ids held by several requests and yields them in ascending order. They are
    // appended, so what the caller already had in the array stays.
    std::set<InstanceID> ids;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (const auto& request : m_AssetRequests)
        {
            // The arrays of a request are read only once it is flagged as done.
            if (request.second == nullptr || !request.second->done)
                continue;
            ids.insert(request.second->first.begin(), request.second->first.end());
            ids.insert(request.second->second.begin(), request.second->second.end());
        }
    }
    for (InstanceID id : ids)
        instanceIDs.push_back(id);
}

bool AssetBundleManager::CheckRuntimeCompatibility(const AssetBundle& bundle, const char* displayName,
                                                   core::string& message)
{
    message = core::string();
    // Zero is the one value that is refused; any other number passes.
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    message = FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                           "version of the Mirel runtime. Rebuild the AssetBundle to fix this error.",
                           displayName);
    return false;
}

// Compares the layout hash of each type in the file with that of the running program and stops at
// the first difference, which also selects the message. When no file is found for the path, or the
// file has type trees, the answer is true without any comparison.
bool AssetBundleManager::CheckFileCompatibility(const core::string& serializedFilePath, const char* displayName,
                                                core::string& message)
{
    message = core::string();
    PersistentManager* manager = GetPersistentManagerPtr();
    AssetDataFile* file = manager != nullptr ? manager->GetAssetDataFile(serializedFilePath) : nullptr;
    if (file == nullptr || file->HasTypeTrees())
        return true;
    const BuildSettings* settings = GetBuildSettings();
    for (const auto& [typeID, type] : file->GetTypes())
    {
        (void)typeID;
        // A negative class id marks a script type. Its current hash is looked up by the script's
        // own hash, that of a built-in type by its class id.
        const bool isScript = type.classID < 0;
        Hash128 current;
        if (settings != nullptr)
        {
            if (isScript)
            {
                Hash128 key;
                std::memcpy(key.u64, type.scriptHash, sizeof(key.u64));
                current = settings->GetScriptHash(key);
            }
            else
                current = settings->GetRuntimeClassHash(type.classID);
        }
        if (SameHash(type.layoutHash, current))
            continue;
        message = isScript ? FormatString("The AssetBundle '%s' could not be loaded because it references scripts "
                                          "that are not compatible with the currently loaded ones. Rebuild the "
                                          "AssetBundle to fix this error.",
                                          displayName)
                           : FormatString("The AssetBundle '%s' could not be loaded because it contains run-time "
                                          "classes of incompatible version. Rebuild the AssetBundle to fix this "
                                          "error.",
                                          displayName);
        return false;
    }
    return true;
}

AssetBundleManager* GetAssetBundleManagerPtr()
{
    return s_Manager.Get();
}

// For code that runs between the module's initialize and clean-up passes; elsewhere use the
// pointer form and test it.
AssetBundleManager& GetAssetBundleManager()
{
    return *s_Manager;
}

const RuntimeStaticBase& GetAssetBundleManagerStatic()
{
    return s_Manager;
}

void RegisterAssetBundleManagerModule(RuntimeCallbackRegistry& registry)
{
    // Has to run before the registry's initialize pass, since the manager is created in that pass.
    s_Manager.Register(registry, 0);
}
