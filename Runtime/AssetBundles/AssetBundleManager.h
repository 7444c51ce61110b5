#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RefCountedName.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The asset bundle manager: the loaded bundles, their scenes, and load requests expanded across bundles.

class AssetBundle;
class RuntimeCallbackRegistry;
class RuntimeStaticBase;

// The mount folder of a bundle whose first serialized file has that name: "archive:/" and the
// mount prefix ("CAB..." and "CustomAssetBundle..." names themselves, "BuildPlayer..." names
// without their extension, each with a '/'; nothing for other names). Names that would reach
// another folder (holding '/', '\\' or "..") have no folder at all: the result is empty.
core::string GetArchiveFolder(const core::string& firstFileName);
// Whether the archive node names a serialized file: no extension, "assets" or "sharedAssets".
bool IsSerializedFileName(const core::string& path);

struct AssetRequestPointerHash
{
    size_t operator()(const void* pointer) const
    {
        return size_t(uint64_t(reinterpret_cast<uintptr_t>(pointer)) * 0x106689D45497FDB5ull);
    }
};

// Every loaded bundle by name and every scene the loaded scene bundles offer; expands load
// requests across bundles along their preload tables and dependencies; decides whether a bundle
// may be used at all. One instance for the process (a runtime module). m_Mutex guards the tables;
// the expansion runs on the loading thread and takes it only per search of a holding bundle,
// never together with the object mutex.
class AssetBundleManager
{
public:
    AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void RegisterBundle(AssetBundle& bundle);
    // Removes the bundle's name entry only while it still points at this bundle (a later bundle of
    // the same name keeps its entry), and the scenes that point at it.
    void UnregisterBundle(AssetBundle& bundle);
    AssetBundle* FindBundleByName(const char* name);
    // The scene file inside the bundle that offers the scene, or empty when none offers it or its
    // archive cannot be read directly.
    core::string GetScenePath(const std::string& sceneName);

    // Replaces instanceIDs by everything to load for them, scripts first, then file by file in
    // ascending local identifier. Without dependency names the ids stay as they are (only sorted
    // and, in mode 1, reduced to scripts). Loading thread.
    void ExpandPreloadList(AssetBundle* bundle, const std::vector<core::string>& dependencyNames, int mode,
                           dynamic_array<InstanceID>& instanceIDs);
    // The ids the asset requests still hold, for the collection of unused assets.
    void CollectRequestObjects(dynamic_array<InstanceID>& instanceIDs);

    // Both clear message first and answer true when the bundle may be used; displayName is the
    // "%s" of the message.
    static bool CheckRuntimeCompatibility(const AssetBundle& bundle, const char* displayName, core::string& message);
    static bool CheckFileCompatibility(const core::string& serializedFilePath, const char* displayName,
                                       core::string& message);

private:
    struct NamedBundle
    {
        RefCountedName name;
        AssetBundle* bundle = nullptr;
    };
    // A request's two id arrays; nothing in the engine makes requests yet.
    struct AssetRequestIDs
    {
        dynamic_array<InstanceID> first{kMemDynamicArray};
        dynamic_array<InstanceID> second{kMemDynamicArray};
        bool done = false;
    };
    using AssetRequestMap =
        google::dense_hash_map<const void*, AssetRequestIDs*, AssetRequestPointerHash, std::equal_to<const void*>,
                               LabelStlAllocator<std::pair<const void* const, AssetRequestIDs*>, kMemSTL>>;

    // Under m_Mutex.
    std::vector<NamedBundle>::iterator LowerBoundLocked(const char* name);
    AssetBundle* FindBundleByNameLocked(const char* name);
    // The first bundle (the given one, then the dependencies in order) with preload data of the
    // asset; its run is appended to run. Null when none has.
    AssetBundle* FindHoldingBundle(AssetBundle* bundle, const std::vector<RefCountedName>* bundleDependencies,
                                   const std::vector<core::string>* nameDependencies, InstanceID asset,
                                   dynamic_array<InstanceID>& run);

    std::vector<NamedBundle> m_BundlesByName;
    AssetRequestMap m_AssetRequests;
    std::map<std::string, AssetBundle*> m_ScenesToBundle;
    Mutex m_Mutex;
};

// Null outside the module's lifetime.
AssetBundleManager* GetAssetBundleManagerPtr();
AssetBundleManager& GetAssetBundleManager();
// The manager's descriptor among the runtime's named globals: area "AssetBundle", name
// "AssetBundleManager", the manager label, alignment 16.
const RuntimeStaticBase& GetAssetBundleManagerStatic();
// Start-up creates the manager, clean-up destroys it.
void RegisterAssetBundleManagerModule(RuntimeCallbackRegistry& registry);
