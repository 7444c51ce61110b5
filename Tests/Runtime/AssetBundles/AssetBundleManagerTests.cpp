/*
 * Checks how AssetBundleManager finds bundles and scenes by name, maps archive names to folders
 * and expands preload lists. Bundles are assembled in memory, with small archives on disk where a
 * scene path needs one. The order is fill, rebuild, register: AddAsset extends the preload table
 * and container, RebuildLookups derives the search tables, and RegisterBundle makes the bundle
 * visible to the manager. The tests own the bundles and unregister them before they are destroyed.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace asset_bundle_manager_tests
{
namespace
{
// Bundles come from ProduceObject, so they are released through DestroySingleObject and not with a
// plain delete.
struct BundleDeleter
{
    void operator()(AssetBundle* bundle) const { DestroySingleObject(bundle); }
};
using BundlePtr = std::unique_ptr<AssetBundle, BundleDeleter>;

BundlePtr NewBundle(const char* name)
{
    // The cast is unchecked: the class id passed here has to be the one registered for
    // AssetBundle.
    BundlePtr bundle(static_cast<AssetBundle*>(ProduceObject(142, 0, kMemBaseObject, kCreateObjectDefault)));
    bundle->m_AssetBundleName.Assign(name, kMemString);
    return bundle;
}

// Appends the run to the end of the preload table and records where it begins. Pass rebuild =
// false when adding many assets, then call RebuildLookups once; until then searches do not know
// the new entries.
void AddAsset(AssetBundle& bundle, const char* key, InstanceID asset, std::vector<InstanceID> run,
              bool rebuild = true)
{
    AssetInfo info;
    // Must be read before the ids are pushed: with 2 entries in the table, a new run starts at
    // index 2.
    info.preloadIndex = int32_t(bundle.m_PreloadTable.size());
    info.preloadSize = int32_t(run.size());
    info.asset = PPtr<Object>(asset);
    for (InstanceID id : run)
        bundle.m_PreloadTable.push_back(PPtr<Object>(id));
    bundle.m_Container.emplace(key, info);
    if (rebuild)
        bundle.RebuildLookups();
}

std::vector<InstanceID> Expand(AssetBundleManager& manager, AssetBundle* bundle, std::vector<core::string> names,
                               std::vector<InstanceID> ids, int mode = 0)
{
    dynamic_array<InstanceID> list;
    for (InstanceID id : ids)
        list.push_back(id);
    // The list is both input and output: it goes in with the starting ids and comes back expanded
    // or filtered.
    manager.ExpandPreloadList(bundle, names, mode, list);
    return std::vector<InstanceID>(list.begin(), list.end());
}
} // namespace

TEST(AssetBundleManager, IsANamedGlobalOfTheRuntimeCallbacks)
{
    const RuntimeStaticBase& descriptor = GetAssetBundleManagerStatic();
    EXPECT_STREQ(descriptor.GetAreaName(), "AssetBundle");
    EXPECT_STREQ(descriptor.GetObjectName(), "AssetBundleManager");
    EXPECT_EQ(descriptor.GetMemoryLabel(), kMemManager);
    EXPECT_EQ(descriptor.GetAlignment(), 16);
    if (GetAssetBundleManagerPtr() != nullptr)
        return; // the suite's start-up made it already
    // Reached only when no manager exists yet. The cleanup below destroys the global, which would
    // take the manager away from the other tests if the suite had made it.
    RuntimeCallbackRegistry registry;
    RegisterAssetBundleManagerModule(registry);
    registry.RunInitializeCallbacks();
    ASSERT_NE(GetAssetBundleManagerPtr(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetAssetBundleManagerPtr()) % 16, 0u);
    registry.RunCleanupCallbacks();
    EXPECT_EQ(GetAssetBundleManagerPtr(), nullptr);
}

TEST(AssetBundleManager, ArchiveFoldersAndSerializedFileNames)
{
    // Three prefixes get a folder of their own, and for BuildPlayer names the .sharedAssets ending
    // is dropped first. Other names go to the archive root, while a separator or ".." after a
    // prefix gives an empty string.
    const std::pair<const char*, const char*> folders[] = {
        {"CAB-1234", "archive:/CAB-1234/"},
        {"CustomAssetBundle-9", "archive:/CustomAssetBundle-9/"},
        {"BuildPlayer-Level1.sharedAssets", "archive:/BuildPlayer-Level1/"},
        {"BuildPlayer-Level1", "archive:/BuildPlayer-Level1/"},
        {"data.bin", "archive:/"},
        // Names that would mount into another folder have none.
        {"CAB-../other", ""},
        {"CAB-a/b", ""},
        {"CAB-a\\b", ""},
        {"BuildPlayer-..", ""},
    };
    for (const auto& [name, folder] : folders)
        EXPECT_EQ(GetArchiveFolder(name), core::string(folder)) << name;

    // A name without an extension counts as serialized, even with a folder in front. The
    // comparison is case sensitive, so "x.Assets" does not count.
    for (const char* name : {"x.sharedAssets", "x.assets", "x", "a/b"})
        EXPECT_TRUE(IsSerializedFileName(name)) << name;
    for (const char* name : {"x.resource", "x.Assets", "x.resS"})
        EXPECT_FALSE(IsSerializedFileName(name)) << name;
}

TEST(AssetBundleManager, NamesAndScenesOfLoadedBundles)
{
    AssetBundleManager manager;
    BundlePtr first = NewBundle("levels");
    first->m_IsStreamedSceneAssetBundle = true;
    AddAsset(*first, "Assets/Scenes/Level1.mirel", 0, {});
    BundlePtr second = NewBundle("levels");
    second->m_IsStreamedSceneAssetBundle = true;
    AddAsset(*second, "Other/Level1.mirel", 0, {});
    AddAsset(*second, "Other/Level2.mirel", 0, {});

    // Both bundles are called "levels" and both offer Level1, the file name of their keys without
    // folder and extension. Names and scenes settle such a clash in opposite ways: the last bundle
    // wins the name, the first one the scene.
    manager.RegisterBundle(*first);
    {
        LogCapture log;
        manager.RegisterBundle(*second);
        EXPECT_NE(log.Text().find("Level 'Level1' is already registered with another AssetBundle"), std::string::npos);
    }
    // The later bundle takes the name over; the first keeps its scene.
    EXPECT_EQ(manager.FindBundleByName("levels"), second.get());
    EXPECT_EQ(manager.FindBundleByName("level"), nullptr);
    // No archive reader yet: no path.
    EXPECT_EQ(manager.GetScenePath("Level1"), core::string());

    // The first bundle leaving does not take the later bundle's name entry with it.
    manager.UnregisterBundle(*first);
    // Removal has to compare the entry with the leaving bundle, not just its name, or the second
    // bundle could no longer be found.
    EXPECT_EQ(manager.FindBundleByName("levels"), second.get());
    manager.UnregisterBundle(*second);
    EXPECT_EQ(manager.FindBundleByName("levels"), nullptr);

    // An empty name must pass through registration and removal without trouble.
    BundlePtr unnamed = NewBundle("");
    manager.RegisterBundle(*unnamed);
    manager.UnregisterBundle(*unnamed);
}

TEST(AssetBundleManager, AScenePathPointsIntoTheFirstBundleThatOffersIt)
{
    TempFolder folder;
    // This ASSERT can leave the test early, so it stands before CreateFileSystem; later checks are
    // EXPECTs, and DestroyFileSystem is always reached.
    ASSERT_TRUE(folder.IsValid());
    CreateFileSystem();
    // Writes an archive holding one small file and returns a reader for it, which the caller must
    // release. Only EXPECT works in here, since a failing ASSERT returns without a value.
    auto openArchive = [&](const std::string& firstFile) {
        const std::string path = folder.PathOf(firstFile + ".bundle");
        const std::vector<ArchiveWriterFile> files = {{core::string(firstFile.c_str()), {1, 2, 3}, 4}};
        EXPECT_TRUE(WriteArchive(core::string(path.c_str()), files, ArchiveWriterSettings()));
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        EXPECT_EQ(reader->Initialize(path.c_str(), 0), 0);
        reader->CloseFile();
        return reader;
    };
    AssetBundleManager manager;
    BundlePtr first = NewBundle("");
    BundlePtr second = NewBundle("");
    for (AssetBundle* bundle : {first.get(), second.get()})
    {
        bundle->m_IsStreamedSceneAssetBundle = true;
        AddAsset(*bundle, "Assets/Level1.mirel", 0, {});
    }
    first->m_ArchiveStorage = openArchive("BuildPlayer-Level1.sharedAssets");
    second->m_ArchiveStorage = openArchive("BuildPlayer-Other.sharedAssets");
    manager.RegisterBundle(*first);
    LogCapture log;
    manager.RegisterBundle(*second);
    EXPECT_NE(log.Text().find("Level 'Level1' is already registered with another AssetBundle"), std::string::npos);
    // The archive's file name gives the folder archive:/BuildPlayer-Level1/, and the same name
    // without .sharedAssets follows as the file. The other archive has a different name, so the
    // path shows which bundle answered.
    EXPECT_EQ(manager.GetScenePath("Level1"), core::string("archive:/BuildPlayer-Level1/BuildPlayer-Level1"));
    EXPECT_EQ(manager.GetScenePath("Level2"), core::string());
    // Once the first bundle goes, the scene is no longer offered: the second never registered it.
    manager.UnregisterBundle(*first);
    EXPECT_EQ(manager.GetScenePath("Level1"), core::string());
    manager.UnregisterBundle(*second);
    for (AssetBundle* bundle : {first.get(), second.get()})
    {
        // The readers go before the file system they were opened through. Clearing the pointer
        // keeps the bundle's later destruction from meeting a released reader.
        bundle->m_ArchiveStorage->Release();
        bundle->m_ArchiveStorage = nullptr;
    }
    DestroyFileSystem();
}

TEST(AssetBundleManager, ExpansionFollowsRunsAcrossDependenciesOnce)
{
    AssetBundleManager manager;
    // Ids that no loaded object and no file has: every one is expanded.
    BundlePtr main = NewBundle("main");
    BundlePtr shared = NewBundle("shared");
    BundlePtr deep = NewBundle("deep");
    main->m_Dependencies.resize(1);
    main->m_Dependencies[0].Assign("shared", kMemString);
    shared->m_Dependencies.resize(1);
    shared->m_Dependencies[0].Assign("deep", kMemString);
    // From 1002 the walk takes main's run (1002, 1004), then shared's run for 1004 (1006, 1004),
    // then deep's run for 1006 (1008, 1002). Ids already listed are skipped, which ends the cycle.
    // Only "shared" is named by the caller; "deep" is reached through shared's own dependencies.
    AddAsset(*main, "a", 1002, {1002, 1004});
    AddAsset(*shared, "b", 1004, {1006, 1004});
    AddAsset(*deep, "c", 1006, {1008, 1002}); // back to the first asset: a cycle
    manager.RegisterBundle(*main);
    manager.RegisterBundle(*shared);
    manager.RegisterBundle(*deep);

    // The list's ids search the given names; each run continues in its holder's own dependencies.
    const std::vector<core::string> names = {"shared"};
    // Without file keys every entry sorts equal: the order of the visits is kept.
    EXPECT_EQ(Expand(manager, main.get(), names, {1002}), (std::vector<InstanceID>{1002, 1004, 1006, 1008}));
    // Without dependency names the list stays as it is.
    EXPECT_EQ(Expand(manager, main.get(), {}, {1002}), (std::vector<InstanceID>{1002}));
    // Mode 1 keeps only scripts.
    EXPECT_TRUE(Expand(manager, main.get(), names, {1002}, 1).empty());

    // A long chain does not grow the stack.
    BundlePtr chain = NewBundle("chain");
    // Assets 3000, 3002 up to 42998 each name the next one. The last names 43000, which has no
    // entry but is still listed, so 20000 assets give 20001 ids. Rebuilding after each of them
    // would repeat the work 20000 times.
    for (InstanceID id = 3000; id < 3000 + 2 * 20000; id += 2)
        AddAsset(*chain, std::to_string(id).c_str(), id, {id + 2}, false);
    chain->RebuildLookups();
    manager.RegisterBundle(*chain);
    const std::vector<core::string> chainNames = {"chain"};
    EXPECT_EQ(Expand(manager, nullptr, chainNames, {3000}).size(), 20001u);

    // The manager outlives the bundles here, as it was declared first, so none may stay registered
    // when they are destroyed.
    for (AssetBundle* bundle : {main.get(), shared.get(), deep.get(), chain.get()})
        manager.UnregisterBundle(*bundle);
}

TEST(AssetBundleManager, RuntimeCompatibility)
{
    BundlePtr bundle = NewBundle("b");
    core::string message("old");
    // Success also clears the message, so text left from an earlier call is not taken for an
    // error.
    EXPECT_TRUE(AssetBundleManager::CheckRuntimeCompatibility(*bundle, "b", message));
    EXPECT_TRUE(message.empty());
    // A new bundle carries stamp 1, which passes. Stamp 0 is what bundles read from the two older
    // stored layouts end up with.
    bundle->m_RuntimeCompatibility = 0;
    EXPECT_FALSE(AssetBundleManager::CheckRuntimeCompatibility(*bundle, "b", message));
    EXPECT_EQ(message, core::string("The AssetBundle 'b' could not be loaded because it is not compatible with this "
                                    "newer version of the Mirel runtime. Rebuild the AssetBundle to fix this error."));
    AssetBundleManager manager;
    dynamic_array<InstanceID> held;
    manager.CollectRequestObjects(held);
    EXPECT_TRUE(held.empty());
}
} // namespace asset_bundle_manager_tests
