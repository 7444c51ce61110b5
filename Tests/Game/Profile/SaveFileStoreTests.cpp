// The save-file store: its root (the persistent data path until set, slashes only), relative
// names, local writes that are stamped and mirrored to the cloud when it is there, and the save
// files' digests logged one line a file.
#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/Cloud/SaveFileChecksums.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "ScriptAPI/Core/Application.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Profile/CloudTestStore.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using cloud_test::Bytes;
using Game::Persistence::CloudConflictFlag;
using Game::Persistence::CloudContext;
using Game::Persistence::CloudSync;
using Game::Persistence::CloudTimeStamps;
using Game::Persistence::ICloudStore;
using Game::Persistence::OfflineCloudStore;
using Game::Persistence::SaveFileChecksums;
using Game::Persistence::SaveFileStore;
using profile_test::Text;

class SaveFileStoreTest : public profile_test::SaveFolderTest
{
protected:
    void TearDown() override
    {
        SaveFileStore::rootPath = nullptr;
        SaveFolderTest::TearDown();
    }
    void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_Root + "/" + name, std::ios::binary) << bytes;
    }
};

TEST_F(SaveFileStoreTest, TheRootIsThePersistentDataPathUntilSetWithSlashesOnly)
{
    for (const char* empty : {static_cast<const char*>(nullptr), ""})
    {
        SaveFileStore::rootPath = empty == nullptr ? nullptr : Text(empty);
        EXPECT_EQ(SaveFileStore::GetRootPath()->ToUTF8(), ME::Application::get_persistentDataPath()->ToUTF8());
    }
    SaveFileStore::SetRootPath(Text("C:\\saves\\dev/one\\"));
    EXPECT_EQ(SaveFileStore::GetRootPath()->ToUTF8(), "C:/saves/dev/one/");
}

// Each regular file of the save folder, in name order, with the digest of its bytes; hidden files
// (a write's own and kept copies) and folders are passed over; until the sync has its store nothing
// is logged.
TEST_F(SaveFileStoreTest, TheChecksumsLogEachSaveFileWithItsDigest)
{
    WriteFile("profile.dat", "abc");
    WriteFile("bridge-1.dat", "");
    WriteFile(".profile.dat.kept", "old");
    std::filesystem::create_directory(m_Root + "/Replays");
    TakeLog();
    SaveFileChecksums::Log();
    EXPECT_EQ(TakeLog().find(SaveFileChecksums::kSeparator), std::string::npos);

    SR::Ref<CloudSync> sync = AddScript<CloudSync>(MakeGameObject("Saves"));
    SaveFileChecksums::Log();
    EXPECT_EQ(TakeLog().find(SaveFileChecksums::kSeparator), std::string::npos);
    SR::Ref<ICloudStore> offline = SR::RefCast<ICloudStore>(SR::Ref<System::Object>(SR::New<OfflineCloudStore>()));
    sync->FileStore = SR::New<SaveFileStore>(SR::New<CloudContext>(nullptr, offline, 1));
    SaveFileChecksums::Log();
    const std::string log = TakeLog();
    // md5sum of "" and of "abc".
    const std::string empty = std::string("bridge-1.dat") + SaveFileChecksums::kSeparator + "d41d8cd98f00b204e9800998ecf8427e";
    const std::string abc = std::string("profile.dat") + SaveFileChecksums::kSeparator + "900150983cd24fb0d6963f7d28e17f72";
    const size_t first = log.find(empty);
    const size_t second = log.find(abc);
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_EQ(log.find("kept"), std::string::npos) << log;
    EXPECT_EQ(log.find("Replays"), std::string::npos) << log;
}

class SaveFileStoreMirrorTest : public cloud_test::CloudFolderTest
{
protected:
    SR::Ref<SaveFileStore> Store()
    {
        SR::Ref<SaveFileStore> store = SR::New<SaveFileStore>(Context());
        store->add_Changed(Game::Persistence::ChangedHandler::FromLambda([this] { ++m_Changes; }));
        return store;
    }
    int m_Changes = 0;
};

TEST_F(SaveFileStoreMirrorTest, RelativePathsAreTheNamesUnderTheRoot)
{
    SaveFileStore::SetRootPath(Text(m_Root));
    EXPECT_EQ(SaveFileStore::GetRelativePath(Text(m_Root + "/profile.dat"))->ToUTF8(), "profile.dat");
    EXPECT_EQ(SaveFileStore::GetRelativePath(Text(m_Root + "/Replays/level 1.dat"))->ToUTF8(), "Replays/level 1.dat");
    EXPECT_EQ(SaveFileStore::GetFullPath(Text("a.dat"))->ToUTF8(), m_Root + "/a.dat");
    EXPECT_EQ(profile_test::Raised([&] { SaveFileStore::GetRelativePath(Text("profile.dat")); }), "ArgumentException");
}

// Unavailable: the local file and its stamp are written, no cloud call is made, Changed is raised and
// the sync sets its conflict flag. Deleting a file that is not there does nothing at all.
TEST_F(SaveFileStoreMirrorTest, AWriteWhileTheCloudIsAwayStaysLocalAndIsStamped)
{
    SaveFileStore::SetRootPath(Text(m_Root));
    SR::Ref<SaveFileStore> store = Store();
    SR::Ref<CloudSync> sync = AddScript<CloudSync>(MakeGameObject("Sync"));
    sync->store = m_Store;
    store->add_Changed(Game::Persistence::ChangedHandler::FromLambda([sync] { sync->OnLocalFilesChanged(); }));
    Mirel::Services::TakeJournal();
    store->Write(Text(m_Root + "/profile.dat"), Bytes("saved"));
    Frames(3);
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "saved");
    System::DateTime stamp;
    EXPECT_TRUE(CloudTimeStamps::TryGet(Text("profile.dat"), stamp));
    EXPECT_EQ(m_Changes, 1);
    EXPECT_TRUE(CloudConflictFlag::GetConflictFlag());
    EXPECT_TRUE(Mirel::Services::TakeJournal().empty());

    store->Delete(Text(m_Root + "/none.dat"));
    EXPECT_EQ(m_Changes, 1);
    EXPECT_TRUE(Mirel::Services::TakeJournal().empty());
}

// Available: the cloud copy follows in the background under the relative name, spaces unescaped; a
// delete removes both copies.
TEST_F(SaveFileStoreMirrorTest, WritesAndDeletesAreMirroredToTheCloud)
{
    SaveFileStore::SetRootPath(Text(m_Root));
    Connect();
    SR::Ref<SaveFileStore> store = Store();
    std::filesystem::create_directory(m_Root + "/Replays");
    store->Write(Text(m_Root + "/Replays/level 1.dat"), Bytes("replay"));
    EXPECT_EQ(profile_test::FileText(m_Root + "/Replays/level 1.dat"), "replay");
    Frames(3);
    EXPECT_EQ(CloudFile("Replays$level 1.dat"), "replay");
    EXPECT_TRUE(store->Exists(Text(m_Root + "/Replays/level 1.dat")));

    store->Delete(Text(m_Root + "/Replays/level 1.dat"));
    EXPECT_FALSE(store->Exists(Text(m_Root + "/Replays/level 1.dat")));
    Frames(3);
    EXPECT_FALSE(InCloud("Replays$level 1.dat"));
    EXPECT_EQ(m_Changes, 2);
    TakeLog();
}
} // namespace
