/*
 * Builds a small asset bundle with the content builder, mounts it as an archive and checks what
 * the runtime reads back from it. The fixture writes fresh content into a temporary folder for
 * each test, and LoadBundle mounts the archive, loads the bundle object and registers it. The
 * tests then compare preload runs, unload in both modes, and check class hashes against the build
 * settings. The persistent manager, bundle manager and manager table are shared by the whole
 * process, so each test unloads and destroys what it loaded before the fixture takes the file
 * system down.
 */
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/TextAsset.h"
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
// transform, whose child (a game object and its transform) is stored in the archive's second file,
// listed against its path id order. The same build's settings carry its class hashes.
class BundleFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file system is global and may already exist. Only one created here is marked, so
        // TearDown never destroys a file system that somebody else still uses.
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        std::string error;
        // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
        // to mount an archive that was not written.
        ASSERT_TRUE(BuildContent(Sources(), m_Built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(m_Built, m_Folder.PathOf(""), error)) << error;
    }

    // The archive source names the two serialized files by their data names, bundle file first,
    // which LoadBundle relies on when it checks node 0. The parents and children refer to each
    // other across the files, so both files list the other as an external. Changing a path id here
    // means changing the expected runs as well.
    static std::vector<ContentSource> Sources()
    {
        return {
            {"managers", "globalgamemanagers", R"({"objects": [{"name": "Build", "class": "BuildSettings"}]})"},
            {"cab", "test-assets",
             R"({"typeTrees": false, "externals": ["test-parts"],
                 "bundle": {"name": "test", "assets": {"assets/note.txt": "Note", "assets/prefab.prefab": "Prefab",
                                                       "assets/arm.prefab": "Prefab/T"}},
                 "objects": [
                 {"name": "Note", "class": "TextAsset", "pathID": 10},
                 {"name": "Prefab", "class": "GameObject", "pathID": 11,
                  "fields": {"m_Component": [{"first": 4, "second": "Prefab/T"}]}},
                 {"name": "Prefab/T", "class": "Transform", "pathID": 12,
                  "fields": {"m_GameObject": "Prefab", "m_Children": [{"file": "test-parts", "name": "Child/T"}]}}]})"},
            {"parts", "test-parts",
             R"({"externals": ["test-assets"],
                 "objects": [
                 {"name": "Child/T", "class": "Transform", "pathID": 21,
                  "fields": {"m_GameObject": "Child", "m_Father": {"file": "test-assets", "name": "Prefab/T"}}},
                 {"name": "Child", "class": "GameObject", "pathID": 20,
                  "fields": {"m_Component": [{"first": 4, "second": "Child/T"}]}}]})"},
            {"archive", "test.bundle", R"({"archive": {"files": ["test-assets", "test-parts"]}})"},
        };
    }
    void TearDown() override
    {
        if (m_MadeFileSystem)
            DestroyFileSystem();
    }

    // Returns the registered bundle, or null after recording a failure. The checks are non-fatal
    // because the framework's fatal ones cannot be used in a function that returns a value;
    // callers therefore assert on the result themselves.
    AssetBundle* LoadBundle()
    {
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        EXPECT_EQ(reader->Initialize(m_Folder.PathOf("test.bundle").c_str(), 0), 0);
        // The builder named the bundle's file; the archive mounts under that name.
        const std::string cab = BundleFileName("test");
        EXPECT_EQ(reader->GetNodes().empty() ? "" : reader->GetNodes()[0].path.c_str(), cab);
        // The prefix supplies the folder part of the mounted path. With a node named like the
        // bundle's file, prefix and node path together give the "name/name" that BundlePath
        // builds, and the second file becomes "name/test-parts".
        reader->SetNodePrefix((cab + "/").c_str());
        EXPECT_TRUE(GetAssetBundleFileSystem().AddStorage(reader));
        PersistentManager& manager = GetPersistentManager();
        // Local id 1 is the bundle object. Its file is opened through the archive path, so the
        // storage has to be added before this lookup.
        auto* bundle = dynamic_cast<AssetBundle*>(
            DereferenceInstanceID(manager.InstanceIDForPathObject(BundlePath(), 1)));
        EXPECT_NE(bundle, nullptr);
        if (bundle == nullptr)
            return nullptr;
        // The bundle was read as a plain object and has to be tied to its storage by hand.
        // Unloading goes by this pointer: it is null once the unload has taken the archive away.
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
    BuiltContent m_Built;
};
} // namespace

TEST_F(BundleFiles, TheBuilderWritesTheContainerAndEachAssetsPreloadRun)
{
    AssetBundle* bundle = LoadBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "test");
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    // A run is the asset, then what its followed references reach (a game object's components,
    // a component's game object, a transform's children; not a transform's father), across files,
    // in file id and path id order.
    struct Case
    {
        const char* key;
        // Each pair is a file index and a path id, where 0 stands for the bundle's own file and 1
        // for test-parts.
        std::vector<std::pair<int, int64_t>> run;
    };
    const Case cases[] = {
        {"assets/note.txt", {{0, 10}}},
        {"assets/prefab.prefab", {{0, 11}, {0, 12}, {1, 20}, {1, 21}}},
        {"assets/arm.prefab", {{0, 12}, {0, 11}, {1, 20}, {1, 21}}},
    };
    PersistentManager& manager = GetPersistentManager();
    // The order matters: the file index of an expected pair selects the path from this array.
    const core::string files[] = {BundlePath(),
                                  core::string(("archive:/" + BundleFileName("test") + "/test-parts").c_str())};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The result is a range of matches, so two equal ends mean the key was not found. The next
        // check must stop the test then, because the first end is dereferenced afterwards.
        const auto entry = bundle->FindByPath(c.key);
        ASSERT_NE(entry.first, entry.second);
        dynamic_array<InstanceID> run;
        ASSERT_TRUE(bundle->GetPreloadData(entry.first->second.asset.GetInstanceID(), run));
        std::vector<InstanceID> expected;
        // Instance ids are handed out at run time, so the expected ids are looked up from path and
        // path id instead of being written down.
        for (const auto& [file, pathID] : c.run)
            expected.push_back(manager.InstanceIDForPathObject(files[file], pathID));
        EXPECT_EQ(std::vector<InstanceID>(run.begin(), run.end()), expected);
        // The asset leads even where sorting would put it later: arm.prefab names the transform,
        // so its run starts with 12 and only then comes 11.
        EXPECT_EQ(run[0], entry.first->second.asset.GetInstanceID());
    }

    // Another build of the same sources, with other instance ids, writes the same bytes.
    BuiltContent again;
    std::string error;
    ASSERT_TRUE(BuildContent(Sources(), again, error)) << error;
    ASSERT_EQ(again.serializedFiles.size(), m_Built.serializedFiles.size());
    // The bytes are compared inside a boolean check so that a failure prints the file's name and
    // not two long byte dumps.
    for (size_t i = 0; i < again.serializedFiles.size(); ++i)
        EXPECT_TRUE(again.serializedFiles[i].bytes == m_Built.serializedFiles[i].bytes) << again.serializedFiles[i].dataName;
    UnloadResourceFile(*bundle, true);
    DestroySingleObject(bundle);
}

TEST_F(BundleFiles, UnloadingKeepsOrDeletesTheLoadedObjectsAndASecondUnloadIsReported)
{
    ASSERT_NE(GetAssetBundleManagerPtr(), nullptr);
    // Both modes run on the same files, so the second pass also needs the first to have freed the
    // bundle's name and its mount.
    for (bool unloadAll : {false, true})
    {
        AssetBundle* bundle = LoadBundle();
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), bundle);
        // The id is taken while the bundle is still loaded, since it is the only handle left for
        // asking afterwards whether the note survived.
        const InstanceID noteID = bundle->FindByPath("assets/note.txt").first->second.asset.GetInstanceID();
        Object* note = DereferenceInstanceID(noteID);
        ASSERT_NE(note, nullptr);

        UnloadResourceFile(*bundle, unloadAll);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), nullptr);
        EXPECT_EQ(bundle->m_ArchiveStorage, nullptr);
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        // With unloadAll false the note must still be found, with true it must be gone.
        EXPECT_EQ(FindObjectInInstanceIDMap(noteID) != nullptr, !unloadAll) << unloadAll;
        {
            // The capture starts after the first unload, so the message can only come from the
            // second call. The bundle object itself is still alive here; only its storage is gone.
            LogCapture log;
            UnloadResourceFile(*bundle, unloadAll);
            EXPECT_NE(log.Text().find("Resource file has already been unloaded."), std::string::npos);
        }
        // Only the pass with unloadAll false gets in here. The kept note no longer belongs to a
        // loaded bundle, so the test has to destroy it.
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
    // The manager table outlives this test, so the former entry is kept to be put back at the end.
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
        // Flipping a single bit always gives a different value, whatever the hash was. The loop
        // edits a copy, so the settings see the change only once the list is set again.
        if (classID == TextAsset::kClassID)
            hash.u64[0] ^= 1;
    }
    settings->SetRuntimeClassHashes(changed);
    EXPECT_FALSE(AssetBundleManager::CheckFileCompatibility(path, "test", message));
    EXPECT_STREQ(message.c_str(), "The AssetBundle 'test' could not be loaded because it contains run-time classes of "
                                  "incompatible version. Rebuild the AssetBundle to fix this error.");

    // The table must stop pointing at these settings before they are destroyed on the next line.
    SetGlobalManager(kManagerBuildSettings, previous);
    DestroySingleObject(settings);
    // Closed before the fixture's file system goes: the persistent manager outlives it.
    GetPersistentManager().CloseFile(core::string(m_Folder.PathOf("globalgamemanagers").c_str()), true);
    UnloadResourceFile(*bundle, true);
    DestroySingleObject(bundle);
}
