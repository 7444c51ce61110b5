// The providers of the cloud store contract: the offline one and the document store off the phone,
// both unavailable, and the loopback store over a folder, which answers a frame later and journals
// every call.
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Tests/Game/Profile/CloudTestStore.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using cloud_test::Bytes;
using Game::Persistence::ICloudDocumentStore;
using Game::Persistence::ICloudOperation;
using Game::Persistence::OfflineCloudStore;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;

class CloudStoreTest : public cloud_test::CloudFolderTest
{
};

// Off the phone neither provider is available; the offline one refuses every transfer and the
// document store keeps names flat with a dollar sign for each slash.
TEST_F(CloudStoreTest, ProvidersOffThePhoneAreUnavailable)
{
    Ref<OfflineCloudStore> offline = SR::New<OfflineCloudStore>();
    EXPECT_FALSE(offline->get_IsAvailable());
    EXPECT_FALSE(offline->get_KeepsTimeStamps());
    EXPECT_FALSE(offline->Initialize()->MoveNext());
    EXPECT_EQ(offline->GetLocalPath(Text("a/b"))->ToUTF8(), "a/b");
    EXPECT_EQ(Raised([&] { offline->Write(Text("a"), nullptr); }), "InvalidOperationException");
    EXPECT_EQ(Raised([&] { offline->ListFiles(); }), "InvalidOperationException");

    Ref<ICloudDocumentStore> documents = AddScript<ICloudDocumentStore>(MakeGameObject("Cloud"));
    while (documents->Initialize()->MoveNext())
        ;
    EXPECT_FALSE(documents->get_IsAvailable());
    EXPECT_TRUE(documents->get_KeepsTimeStamps());
    EXPECT_EQ(ICloudDocumentStore::Mangle(Text("Replays/level 1.dat"))->ToUTF8(), "Replays$level 1.dat");
    EXPECT_EQ(ICloudDocumentStore::Unmangle(Text("Replays$level 1.dat"))->ToUTF8(), "Replays/level 1.dat");
    TakeLog();
}

// Each call is waiting in its own frame and answered in the next; names with a slash are kept flat;
// a missing file reads as none; every call is journalled.
TEST_F(CloudStoreTest, TheLoopbackStoreAnswersAFrameLaterOverItsFolder)
{
    EXPECT_FALSE(m_Store->get_IsAvailable());
    Ref<ICloudOperation> refused = m_Store->Write(Text("a.dat"), Bytes("x"));
    EXPECT_FALSE(refused->get_IsDone());
    EXPECT_TRUE(refused->get_IsDone());
    EXPECT_FALSE(refused->get_Succeeded());

    Connect();
    EXPECT_TRUE(m_Store->get_IsAvailable());
    EXPECT_TRUE(m_Store->get_KeepsTimeStamps());
    Ref<ICloudOperation> write = m_Store->Write(Text("Replays/level 1.dat"), Bytes("replay"));
    EXPECT_FALSE(write->get_IsDone());
    EXPECT_FALSE(InCloud("Replays$level 1.dat"));
    EXPECT_TRUE(write->get_IsDone());
    EXPECT_TRUE(write->get_Succeeded());
    EXPECT_EQ(CloudFile("Replays$level 1.dat"), "replay");

    const auto answered = [](Ref<ICloudOperation> operation) {
        EXPECT_FALSE(operation->get_IsDone());
        EXPECT_TRUE(operation->get_IsDone());
        return operation;
    };
    Ref<ICloudOperation> list = answered(m_Store->ListFiles());
    ASSERT_EQ(list->Names->GetLength(), 1);
    EXPECT_EQ((*list->Names)[0]->ToUTF8(), "Replays/level 1.dat");
    Ref<ICloudOperation> read = answered(m_Store->Read(Text("Replays/level 1.dat")));
    EXPECT_EQ(read->Bytes->GetLength(), 6);
    EXPECT_TRUE(answered(m_Store->Exists(Text("Replays/level 1.dat")))->Value);
    EXPECT_TRUE(answered(m_Store->Read(Text("none.dat")))->Bytes.IsNull());
    EXPECT_TRUE(answered(m_Store->Delete(Text("Replays/level 1.dat")))->get_Succeeded());
    EXPECT_FALSE(InCloud("Replays$level 1.dat"));
    for (const char* hostile : {"../x", "a$b", "a//b", ""})
        EXPECT_FALSE(answered(m_Store->Write(Text(hostile), Bytes("x")))->get_Succeeded()) << hostile;

    const std::vector<std::string> journal = Mirel::Services::TakeJournal();
    ASSERT_GE(journal.size(), 3u);
    EXPECT_NE(journal[2].find("CloudStore.Write(name=\"Replays/level 1.dat\""), std::string::npos) << journal[2];
}
} // namespace
