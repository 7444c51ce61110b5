#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A bundle archive the content builder writes: its first serialized file holds the bundle
// object at local id 1 and one text asset at 2.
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
            {"cab", "CAB-test",
             R"({"objects": [
                 {"name": "bundle", "class": "AssetBundle", "pathID": 1,
                  "fields": {"m_AssetBundleName": "test", "m_RuntimeCompatibility": 1,
                             "m_Container": [{"first": "assets/note.txt",
                                              "second": {"preloadIndex": 0, "preloadSize": 0, "asset": "Note"}}]}},
                 {"name": "Note", "class": "TextAsset", "pathID": 2}]})"},
            {"archive", "test.bundle", R"({"archive": {"files": ["CAB-test"]}})"},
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
        reader->SetNodePrefix("CAB-test/");
        EXPECT_TRUE(GetAssetBundleFileSystem().AddStorage(reader));
        PersistentManager& manager = GetPersistentManager();
        auto* bundle = dynamic_cast<AssetBundle*>(
            DereferenceInstanceID(manager.InstanceIDForPathObject(core::string("archive:/CAB-test/CAB-test"), 1)));
        EXPECT_NE(bundle, nullptr);
        if (bundle == nullptr)
            return nullptr;
        bundle->m_ArchiveStorage = reader;
        GetAssetBundleManager().RegisterBundle(*bundle);
        return bundle;
    }

    TempFolder m_Folder;
    bool m_MadeFileSystem = false;
};
} // namespace

TEST_F(BundleFiles, UnloadingKeepsOrDeletesTheLoadedObjectsAndASecondUnloadIsReported)
{
    ASSERT_NE(GetAssetBundleManagerPtr(), nullptr);
    for (bool unloadAll : {false, true})
    {
        AssetBundle* bundle = LoadBundle();
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), bundle);
        const InstanceID noteID = bundle->m_Container.begin()->second.asset.GetInstanceID();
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
        DestroySingleObject(bundle);
    }
}
