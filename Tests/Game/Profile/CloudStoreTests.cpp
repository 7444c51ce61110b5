// The providers of the cloud store contract: the offline one and the document store off the phone,
// both unavailable; the loopback store over a folder, which answers a frame later and journals
// every call; and the document store over the same folder through the plugin's stand-in, with
// documents still on their way from another device and the plugin's change notifications.
#include "Game/Persistence/Cloud/CloudStore.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Tests/Game/Profile/CloudTestStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using cloud_test::Bytes;
using Game::Persistence::CloudChangeArray;
using Game::Persistence::ICloudDocumentStore;
using Game::Persistence::RemoteChangedHandler;
using Game::Persistence::ICloudOperation;
using Game::Persistence::OfflineCloudStore;
using profile_test::Raised;
namespace Services = Mirel::Services;
using profile_test::Text;
using SR::Ref;

class CloudStoreTest : public cloud_test::CloudFolderTest
{
protected:
    // The document store beside the host, its container looked for.
    Ref<ICloudDocumentStore> MakeDocumentStore()
    {
        Ref<ICloudDocumentStore> documents = AddScript<ICloudDocumentStore>(m_Host->get_gameObject());
        while (documents->Initialize()->MoveNext())
            ;
        return documents;
    }
    // Keeps every change list the store raises, in m_Raised.
    void Collect(const Ref<ICloudDocumentStore>& documents)
    {
        static SR::TracedVector<Ref<CloudChangeArray>>* target;
        m_Raised.clear();
        target = &m_Raised;
        documents->add_RemoteChanged(
            RemoteChangedHandler::FromLambda([](Ref<CloudChangeArray> changes) { target->push_back(changes); }));
    }
    // The names of a raised list, each with its kind.
    static std::vector<std::string> Names(const Ref<CloudChangeArray>& changes)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < changes->GetLength(); ++i)
            names.push_back((*changes)[i]->name->ToUTF8() + ":" + std::to_string((*changes)[i]->kind));
        return names;
    }
    SR::TracedVector<Ref<CloudChangeArray>> m_Raised;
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

// The plugin's container path: a local path or a well-formed file URI, without its leading slash
// and with one at its end; anything else finds no container.
TEST_F(CloudStoreTest, TheDocumentStoreTakesItsContainerFromALocalPathOrAFileUri)
{
    struct Case
    {
        std::string answer;
        const char* container;
    };
    const Case cases[] = {
        {"", ""},
        {"/var/mobile/Documents", "var/mobile/Documents/"},
        {"/var/mobile/Documents/", "var/mobile/Documents/"},
        {"file:///var/mobile/My%20Documents", "var/mobile/My Documents/"},
        {"file://localhost/var/x", "var/x/"},
        {"file://elsewhere/var/x", ""},
        {"file:///var/%zz", ""},
        {"file:///var/a b", ""},
        {"file://", ""},
        {"//var//mobile///", "var/mobile/"},
        {"file:////var//x//", "var/x/"},
        {std::string("\0//", 3), ""},
        {"file:///var/a%00b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ICloudDocumentStore::ContainerPathFrom(
                      Ref<System::String>(System::String::New(c.answer.data(), c.answer.size())))
                      ->ToUTF8(),
                  c.container)
            << c.answer;

    Connect();
    Ref<ICloudDocumentStore> documents = MakeDocumentStore();
    EXPECT_EQ(documents->get_ContainerPath()->ToUTF8(), m_Cloud.substr(1) + "/");
    TakeLog();
}

// A notification's records: name, downloaded flag and ticks; a record that does not read so
// (another flag, a time outside the calendar, a missing field) is skipped, the rest kept in order.
TEST_F(CloudStoreTest, TheNotificationRecordsSkipTheLinesThatDoNotRead)
{
    Ref<Game::Persistence::CloudDocumentRecordArray> records = Game::Persistence::CloudDocumentsPlugin::ReadRecords(
        Text(std::string("a$b.dat\t0\t5\0x\t2\t1\0y\t1\t-1\0z\t1\t99999999999999999999\0w\t1\0v\t1\t7x\0c.dat\t1\t0",
                         70)));
    ASSERT_EQ(records->GetLength(), 2);
    EXPECT_EQ((*records)[0]->path->ToUTF8(), "a$b.dat");
    EXPECT_FALSE((*records)[0]->downloaded);
    EXPECT_EQ((*records)[0]->modificationTime.get_Ticks(), 5);
    EXPECT_EQ((*records)[0]->modificationTime.get_Kind(), System::DateTimeKind::Utc);
    EXPECT_EQ((*records)[1]->path->ToUTF8(), "c.dat");
    EXPECT_TRUE((*records)[1]->downloaded);
    EXPECT_EQ(Game::Persistence::CloudDocumentsPlugin::ReadRecords(Text(""))->GetLength(), 0);
}

// Present: writes, deletes and existence answer at once under the flat name; a read of a
// document here answers at once; the list waits for a document still on its way (listed as a
// placeholder), leaves out the names that never sync, and turns the dollar signs back into
// slashes. Without a reachable network the store is unavailable.
TEST_F(CloudStoreTest, TheDocumentStoreWritesReadsListsAndDeletesThroughThePlugin)
{
    Connect();
    Ref<ICloudDocumentStore> documents = MakeDocumentStore();
    ASSERT_TRUE(documents->get_IsAvailable());
    Ref<ICloudOperation> write = documents->Write(Text("Replays/level 1.dat"), Bytes("replay"));
    EXPECT_TRUE(write->get_IsDone() && write->get_Succeeded());
    EXPECT_EQ(CloudFile("Replays$level 1.dat"), "replay");
    EXPECT_TRUE(documents->Exists(Text("Replays/level 1.dat"))->Value);
    EXPECT_FALSE(documents->Exists(Text("none.dat"))->Value);
    Ref<ICloudOperation> read = documents->Read(Text("Replays/level 1.dat"));
    ASSERT_TRUE(read->get_IsDone() && read->get_Succeeded());
    EXPECT_EQ(read->Bytes->GetLength(), 6);
    EXPECT_FALSE(documents->CheckFile(Text("Replays/level 1.dat"))->Value);
    EXPECT_EQ(Raised([&] { documents->ResolveFile(Text("Replays/level 1.dat")); }), "InvalidOperationException");

    // From another device: a profile on its way (here on the third ask after the first), a log.
    Services::CloudDocumentArrive("Profiles$b.dat", {'p', 'r'}, 0, 3);
    Services::CloudDocumentWrite("Logs$today.txt", std::vector<uint8_t>{'x'});
    EXPECT_FALSE(InCloud("Profiles$b.dat"));
    Ref<ICloudOperation> list = documents->ListFiles();
    EXPECT_FALSE(list->get_IsDone());
    Ref<ICloudOperation> early = documents->Read(Text("Profiles/b.dat"));
    for (int i = 0; i < 4 && !list->get_IsDone(); ++i)
        Frame();
    ASSERT_TRUE(list->get_IsDone() && list->get_Succeeded());
    ASSERT_EQ(list->Names->GetLength(), 2);
    EXPECT_EQ((*list->Names)[0]->ToUTF8(), "Profiles/b.dat");
    EXPECT_EQ((*list->Names)[1]->ToUTF8(), "Replays/level 1.dat");
    EXPECT_EQ(CloudFile("Profiles$b.dat"), "pr");
    Frame();
    ASSERT_TRUE(early->get_IsDone() && early->get_Succeeded()) << "a read waits for its document";
    EXPECT_EQ(early->Bytes->GetLength(), 2);

    EXPECT_TRUE(documents->Delete(Text("Replays/level 1.dat"))->get_IsDone());
    EXPECT_FALSE(InCloud("Replays$level 1.dat"));
    cloud_test::g_Reachability = 0;
    EXPECT_FALSE(documents->get_IsAvailable());
    TakeLog();
}

// A document that never arrives: the read and the list wait for it up to 30 s by the store's clock
// and not a tick longer; then the read fails with the timeout text, and the list logs the timeout
// and still names the document.
TEST_F(CloudStoreTest, TheDocumentStoresWaitsEndAfterThirtySeconds)
{
    static int64_t now = 630000000000000000;
    const int64_t start = now;
    struct ClockGuard
    {
        ICloudDocumentStore::ClockSource previous = ICloudDocumentStore::SetClockForTesting([] { return now; });
        ~ClockGuard() { ICloudDocumentStore::SetClockForTesting(previous); }
    } clock;
    Connect();
    Ref<ICloudDocumentStore> documents = MakeDocumentStore();
    Services::CloudDocumentArrive("Profiles$late.dat", {'l'}, 0, -1);
    Ref<ICloudOperation> read = documents->Read(Text("Profiles/late.dat"));
    Ref<ICloudOperation> list = documents->ListFiles();
    now = start + ICloudDocumentStore::kDownloadTimeoutTicks;
    Frames(2);
    EXPECT_FALSE(read->get_IsDone());
    EXPECT_FALSE(list->get_IsDone());
    TakeLog();
    now += 1;
    Frames(2);
    ASSERT_TRUE(read->get_IsDone());
    EXPECT_FALSE(read->get_Succeeded());
    EXPECT_EQ(read->Error->ToUTF8(),
              std::string(Game::Persistence::DocumentReadOperation::kTimeoutText) + ": Profiles$late.dat");
    ASSERT_TRUE(list->get_IsDone() && list->get_Succeeded());
    ASSERT_EQ(list->Names->GetLength(), 1);
    EXPECT_EQ((*list->Names)[0]->ToUTF8(), "Profiles/late.dat");
    EXPECT_NE(TakeLog().find("Cloud document did not arrive in time: Profiles$late.dat"), std::string::npos);
}

// The plugin's availability is asked on first use and again on each return from a pause (every
// pause asks the plugin to sync its key-value store); a change is raised once.
TEST_F(CloudStoreTest, TheDocumentStoreAsksForItsAvailabilityOnFirstUseAndOnEachReturn)
{
    Connect();
    Ref<ICloudDocumentStore> documents = MakeDocumentStore();
    static std::vector<bool>* heard;
    std::vector<bool> reports;
    heard = &reports;
    documents->add_AvailabilityChanged(
        Game::Persistence::AvailabilityHandler::FromLambda([](bool available) { heard->push_back(available); }));
    EXPECT_TRUE(documents->get_IsAvailable());
    Services::SetCloudStoreFolder("");
    EXPECT_TRUE(documents->get_IsAvailable()) << "kept until the next return";
    Services::TakeJournal();
    documents->OnPause(true);
    EXPECT_TRUE(documents->get_IsAvailable());
    documents->OnPause(false);
    EXPECT_FALSE(documents->get_IsAvailable());
    documents->OnPause(false);
    Connect();
    documents->OnPause(false);
    EXPECT_TRUE(documents->get_IsAvailable());
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    const std::vector<std::string> journal = Services::TakeJournal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& line) { return line.find("CloudDocuments.SyncKeyValues") == 0; }),
              4);
    TakeLog();
}

// A notification waits for its documents still on their way and raises one change of kind 1 a
// document, with its time and its name's slashes back; one whose documents never sync raises
// nothing; a second notification replaces one still in hand; a list once raised is never changed.
TEST_F(CloudStoreTest, TheDocumentStoreRaisesTheChangesOfEachNotificationOnceItsDocumentsAreHere)
{
    Connect();
    Ref<ICloudDocumentStore> documents = MakeDocumentStore();
    Collect(documents);
    const int64_t ticks = System::DateTime(2026, 5, 4, 3, 2, 1).get_Ticks();
    Services::CloudDocumentArrive("Profiles$p.dat", {'p'}, ticks, 2);
    Frame();
    EXPECT_TRUE(m_Raised.empty()) << "still on its way";
    Frame();
    ASSERT_EQ(m_Raised.size(), 1u);
    EXPECT_EQ(Names(m_Raised[0]), std::vector<std::string>{"Profiles/p.dat:1"});
    EXPECT_TRUE((*m_Raised[0])[0]->hasTime);
    EXPECT_EQ((*m_Raised[0])[0]->time.get_Ticks(), ticks);
    EXPECT_EQ(CloudFile("Profiles$p.dat"), "p");

    Services::CloudDocumentsNotify({{"Logs$a.txt", true, ticks}, {".p.dat", false, ticks}});
    Services::CloudDocumentsNotify({});
    Frames(3);
    EXPECT_EQ(m_Raised.size(), 1u) << "nothing that syncs";

    // One that never arrives is replaced by the next notification at once.
    Services::CloudDocumentArrive("Bridges$never.dat", {'n'}, ticks, -1);
    Services::CloudDocumentsNotify({{"Bridges$b.dat", true, ticks}, {"Logs$b.txt", true, ticks}});
    Frames(3);
    ASSERT_EQ(m_Raised.size(), 2u);
    EXPECT_EQ(Names(m_Raised[1]), std::vector<std::string>{"Bridges/b.dat:1"});
    EXPECT_EQ(Names(m_Raised[0]), std::vector<std::string>{"Profiles/p.dat:1"});

    // Disabled, the store hears nothing; enabled again, it takes what waited.
    documents->set_enabled(false);
    Services::CloudDocumentsNotify({{"Bridges$c.dat", true, ticks}});
    Frames(2);
    EXPECT_EQ(m_Raised.size(), 2u);
    documents->set_enabled(true);
    Frames(2);
    ASSERT_EQ(m_Raised.size(), 3u);
    EXPECT_EQ(Names(m_Raised[2]), std::vector<std::string>{"Bridges/c.dat:1"});
    TakeLog();
}

// A document's name may hold a line break or a tab, as a listed one may: its change is raised
// under its own name, never as a change of the document its name's last line spells.
TEST_F(CloudStoreTest, ANotifiedNameWithALineBreakOrTabIsRaisedWhole)
{
    Connect();
    Ref<ICloudDocumentStore> documents = MakeDocumentStore();
    Collect(documents);
    const int64_t ticks = System::DateTime(2026, 5, 4, 3, 2, 1).get_Ticks();
    Services::CloudDocumentsNotify(
        {{"Bridges$x\nBridges$b.dat", true, ticks}, {"Bridges$t\t1\t5.dat", true, ticks}, {"Bridges$c.dat", true, ticks}});
    Frames(3);
    ASSERT_EQ(m_Raised.size(), 1u);
    EXPECT_EQ(Names(m_Raised[0]),
              (std::vector<std::string>{"Bridges/x\nBridges/b.dat:1", "Bridges/t\t1\t5.dat:1", "Bridges/c.dat:1"}));
    TakeLog();
}
} // namespace
