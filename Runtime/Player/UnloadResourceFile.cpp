/*
 * Tears a bundle down in stages: objects are deleted while their file is still open, files are
 * closed while the archive is still mounted, and the data path is given up last. The bundle's
 * archive pointer tells a loaded bundle from an unloaded one, so a repeated call stops there. The
 * bundle object itself is not deleted. Start-up and clean-up callbacks set and clear the function
 * as the unloader.
 */
#include "Runtime/Player/UnloadResourceFile.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <set>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kSerializedFileNodeFlag = 4;

void InstallUnloader(void*)
{
    SetAssetBundleUnloadFunction(&UnloadResourceFile);
}

void RemoveUnloader(void*)
{
    SetAssetBundleUnloadFunction(nullptr);
}
}

void UnloadResourceFile(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    const InstanceID bundleID = bundle.GetInstanceID();
    // Unregisters only if the ID map holds this very bundle under its ID. This comes before the
    // archive check, so it also runs on a repeated call.
    if (AssetBundleManager* manager = GetAssetBundleManagerPtr())
        if (Object* registered = FindObjectInInstanceIDMap(bundleID); registered == &bundle)
            manager->UnregisterBundle(bundle);

    ArchiveStorageReader* reader = bundle.m_ArchiveStorage;
    if (reader == nullptr)
    {
        LogMessage("Resource file has already been unloaded.", 0, "", 653, kLogError, bundleID, 0, 0);
        return;
    }
    const std::string dataPath = bundle.m_DataPath;
    const bool isCached = bundle.m_IsCached;

    // Prefix and node path are joined without adding a separator: "abc/" and "level" give
    // "archive:/abc/level".
    core::string folder("archive:/");
    folder += core::string(reader->GetNodePrefix().c_str());
    std::vector<core::string> serializedFiles;
    for (const ArchiveNode& node : reader->GetNodes())
    {
        // A bit test, not an equality: flags 4 and 5 pass, 3 is skipped.
        if ((node.flags & kSerializedFileNodeFlag) == 0)
            continue;
        core::string path = folder;
        path += core::string(node.path.c_str());
        serializedFiles.push_back(path);
    }

    PersistentManager* persistent = GetPersistentManagerPtr();
    for (const core::string& path : serializedFiles)
    {
        if (persistent == nullptr)
            break;
        if (unloadAllLoadedObjects)
        {
            // IDs rather than pointers are collected, and each is looked up under the lock, so one
            // with no object is skipped.
            std::set<InstanceID> loaded;
            persistent->CollectLoadedObjectsOfFile(path, loaded);
            // The bundle object itself lives on until its caller destroys it.
            loaded.erase(bundleID);
            LockObjectMutex();
            for (InstanceID id : loaded)
                if (Object* object = FindObjectInInstanceIDMap(id))
                    DeleteObjectInternal(object);
            UnlockObjectMutex();
        }
        persistent->CloseFile(path, true);
    }
    if (persistent != nullptr)
    {
        // Runs only after every file is closed, and takes the bundle off its file before the
        // files' objects are forgotten.
        persistent->DetachObjectFromFile(bundleID, false);
        for (const core::string& path : serializedFiles)
            persistent->ForgetFileObjects(path);
    }

    GetAssetBundleFileSystem().RemoveStorage(reader);
    // Cleared before the release, so the bundle never keeps a pointer to a reader it has given up.
    bundle.m_ArchiveStorage = nullptr;
    reader->Release();

    // Cached data belongs to the bundle cache, which keeps its own entries (the folder may be
    // evicted from now on); a temporary data file is the bundle's to delete.
    if (!dataPath.empty() && isCached)
    {
        if (CachingManager* caching = GetCachingManagerPtr())
            caching->ReleaseInUse(core::string(dataPath.c_str()));
    }
    if (!dataPath.empty() && !isCached)
        DeleteFileOrDirectory(dataPath.c_str());
}

void RegisterUnloadResourceFileModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InstallUnloader, &RemoveUnloader, 0, nullptr);
}
