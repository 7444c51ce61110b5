#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A bundle archive the content builder writes: its first serialized file, stored without type
// trees, holds the bundle object at local id 1, a text asset and a prefab of a game object and its
// transform. The same build's settings carry its class hashes.
class BundleFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        const std::vector<ContentSource> sources = {
            {"managers", "globalgamemanagers", R"({"objects": [{"name": "Build", "class": "BuildSettings"}]})"},
            {"cab", "test-assets",
             R"({"typeTrees": false,
                 "bundle": {"name": "test", "assets": {"assets/note.txt": "Note", "assets/prefab.prefab": "Prefab"}},
                 "objects": [
                 {"name": "Note", "class": "TextAsset"},
                 {"name": "Prefab", "class": "GameObject",
                  "fields": {"m_Component": [{"first": 4, "second": "Prefab/T"}]}},
                 {"name": "Prefab/T", "class": "Transform", "fields": {"m_GameObject": "Prefab"}}]})"},
            {"archive", "test.bundle", R"({"archive": {"files": ["test-assets"]}})"},
        };
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent(sources, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
    }
    void TearDown() override
    {
        if (m_MadeFileSystem)
            DestroyFileSystem();
    }

    AssetBundle* LoadBundle()
    {
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        EXPECT_EQ(reader->Initialize(m_Folder.PathOf("test.bundle").c_str(), 0), 0);
        // The builder named the bundle's file; the archive mounts under that name.
        const std::string cab = BundleFileName("test");
        EXPECT_EQ(reader->GetNodes().empty() ? "" : reader->GetNodes()[0].path.c_str(), cab);
        reader->SetNodePrefix((cab + "/").c_str());
        EXPECT_TRUE(GetAssetBundleFileSystem().AddStorage(reader));
        PersistentManager& manager = GetPersistentManager();
        auto* bundle = dynamic_cast<AssetBundle*>(
            DereferenceInstanceID(manager.InstanceIDForPathObject(BundlePath(), 1)));
        EXPECT_NE(bundle, nullptr);
        if (bundle == nullptr)
            return nullptr;
        bundle->m_ArchiveStorage = reader;
        GetAssetBundleManager().RegisterBundle(*bundle);
        return bundle;
    }

    static core::string BundlePath()
    {
        const std::string cab = BundleFileName("test");
        return core::string(("archive:/" + cab + "/" + cab).c_str());
    }

    TempFolder m_Folder;
    bool m_MadeFileSystem = false;
};
} // namespace

TEST_F(BundleFiles, TheBuilderWritesTheContainerAndEachAssetsPreloadRun)
{
    AssetBundle* bundle = LoadBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "test");
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    const auto prefab = bundle->FindByFileName("prefab");
    ASSERT_NE(prefab.first, prefab.second);
    dynamic_array<InstanceID> run;
    ASSERT_TRUE(bundle->GetPreloadData(prefab.first->second.asset.GetInstanceID(), run));
    // The asset itself and what its followed references reach (none of these classes marks a
    // reference as followed).
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0], prefab.first->second.asset.GetInstanceID());
    const auto note = bundle->FindByPath("assets/note.txt");
    ASSERT_NE(note.first, note.second);
    run.clear();
    ASSERT_TRUE(bundle->GetPreloadData(note.first->second.asset.GetInstanceID(), run));
    EXPECT_EQ(run.size(), 1u);
    UnloadResourceFile(*bundle, true);
    DestroySingleObject(bundle);
}

TEST_F(BundleFiles, UnloadingKeepsOrDeletesTheLoadedObjectsAndASecondUnloadIsReported)
{
    ASSERT_NE(GetAssetBundleManagerPtr(), nullptr);
    for (bool unloadAll : {false, true})
    {
        AssetBundle* bundle = LoadBundle();
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), bundle);
        const InstanceID noteID = bundle->FindByPath("assets/note.txt").first->second.asset.GetInstanceID();
        Object* note = DereferenceInstanceID(noteID);
        ASSERT_NE(note, nullptr);

        UnloadResourceFile(*bundle, unloadAll);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), nullptr);
        EXPECT_EQ(bundle->m_ArchiveStorage, nullptr);
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        EXPECT_EQ(FindObjectInInstanceIDMap(noteID) != nullptr, !unloadAll) << unloadAll;
        {
            LogCapture log;
            UnloadResourceFile(*bundle, unloadAll);
            EXPECT_NE(log.Text().find("Resource file has already been unloaded."), std::string::npos);
        }
        if (Object* kept = FindObjectInInstanceIDMap(noteID))
            DestroySingleObject(kept);
        // The prefab was never loaded: nothing of it is left behind either way.
        DestroySingleObject(bundle);
    }
}

TEST_F(BundleFiles, AFileWithoutTypeTreesPassesTheClassCheckOfItsBuildAndFailsAfterAClassChanged)
{
    AssetBundle* bundle = LoadBundle();
    ASSERT_NE(bundle, nullptr);
    auto* settings = dynamic_cast<BuildSettings*>(DereferenceInstanceID(GetPersistentManager().InstanceIDForPathObject(
        core::string(m_Folder.PathOf("globalgamemanagers").c_str()), 1)));
    ASSERT_NE(settings, nullptr);
    Object* previous = GetGlobalManager(kManagerBuildSettings);
    SetGlobalManager(kManagerBuildSettings, settings);

    const core::string path = BundlePath();
    core::string message;
    EXPECT_TRUE(AssetBundleManager::CheckFileCompatibility(path, "test", message)) << message.c_str();
    // Every engine class of the build is listed, ascending.
    BuildSettings::ClassHashes changed = settings->GetRuntimeClassHashes();
    std::vector<int32_t> classes;
    for (const auto& [classID, hash] : changed.entries)
        classes.push_back(classID);
    EXPECT_EQ(classes, (std::vector<int32_t>{GameObject::kClassID, Transform::kClassID, TextAsset::kClassID,
                                              BuildSettings::kClassID, AssetBundle::kClassID}));

    // A later build in which the text asset's class changed stores another hash for it.
    for (auto& [classID, hash] : changed.entries)
    {
        if (classID == TextAsset::kClassID)
            hash.u64[0] ^= 1;
    }
    settings->SetRuntimeClassHashes(changed);
    EXPECT_FALSE(AssetBundleManager::CheckFileCompatibility(path, "test", message));
    EXPECT_STREQ(message.c_str(), "The AssetBundle 'test' could not be loaded because it contains run-time classes of "
                                  "incompatible version. Rebuild the AssetBundle to fix this error.");

    SetGlobalManager(kManagerBuildSettings, previous);
    DestroySingleObject(settings);
    // Closed before the fixture's file system goes: the persistent manager outlives it.
    GetPersistentManager().CloseFile(core::string(m_Folder.PathOf("globalgamemanagers").c_str()), true);
    UnloadResourceFile(*bundle, true);
    DestroySingleObject(bundle);
}
