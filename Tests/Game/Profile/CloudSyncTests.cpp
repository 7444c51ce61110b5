// The sync component: the rule that compares remote changes with the local stamps, its states, the
// conflict flag, and whole syncs of a save folder with the offline and the loopback store.
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Levels/SavedReplays/ReplayFileStore.h"
#include "Game/Levels/Scene/CloudSyncSwitch.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/Cloud/CloudRecords.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/UI/SideScene.h"
#include "Game/Utilities/ReleaseConfiguration.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Tests/Game/Profile/CloudTestStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using cloud_test::Bytes;
using Game::Persistence::CloudChange;
using Game::Persistence::CloudChangeArray;
using Game::Persistence::CloudConflictFlag;
using Game::Persistence::CloudSync;
using Game::Persistence::CloudTimeStamps;
using Game::Persistence::ConflictChoice;
using profile_test::Text;
using SR::Ref;
namespace State = Game::Persistence::CloudSyncState;

constexpr int64_t kSecond = System::DateTime::kTicksPerSecond;

System::DateTime At(int64_t ticks)
{
    return System::DateTime(ticks, System::DateTimeKind::Utc);
}

Ref<CloudChangeArray> Changes(std::initializer_list<Ref<CloudChange>> list)
{
    Ref<CloudChangeArray> changes = CloudChangeArray::New(int32_t(list.size()));
    int32_t i = 0;
    for (const Ref<CloudChange>& change : list)
        (*changes)[i++] = change;
    return changes;
}

std::string Utf8List(const Ref<Game::Persistence::NameList>& names)
{
    std::string text;
    for (int32_t i = 0; i < names->get_Count(); ++i)
        text += names->get_Item(i)->ToUTF8() + ";";
    return text;
}

Ref<CloudChange> Timed(const char* name, int64_t ticks)
{
    return SR::New<CloudChange>(Text(name), 1, true, At(ticks));
}

Ref<CloudChange> Timeless(const char* name)
{
    return SR::New<CloudChange>(Text(name), 1, false, System::DateTime());
}

class CloudSyncTest : public cloud_test::CloudFolderTest
{
public:
    // The providers a sync may be given: the offline store, the loopback one, the document store
    // beside the host.
    static constexpr int32_t kOffline = 0;
    static constexpr int32_t kLoopback = 1;
    static constexpr int32_t kDocuments = 2;

protected:

    // A sync on the host with a switch beside it, initialised with the given store to Ready; the
    // game's callbacks record what they were asked.
    Ref<CloudSync> Initialised(int32_t provider, int32_t choice = 0)
    {
        SetUpSync(provider, choice);
        RunOnHost(m_Sync->Initialize(nullptr, nullptr, m_Ask, m_BeforeUpdate), 20);
        EXPECT_EQ(m_Sync->get_SyncState(), State::kReady);
        TakeLog();
        return m_Sync;
    }
    void SetUpSync(int32_t provider, int32_t choice)
    {
        Game::Persistence::SaveFileStore::SetRootPath(Text(m_Root));
        if (provider == kLoopback)
            m_Host->SetContext(Context());
        else if (provider == kDocuments)
            AddScript<Game::Persistence::ICloudDocumentStore>(m_Host->get_gameObject());
        else
            m_Host->useComponentProvider = false;
        AddScript<Game::CloudSyncSwitch>(m_Host->get_gameObject());
        m_Sync = AddScript<CloudSync>(m_Host->get_gameObject());
        std::string* asked = m_Asked;
        m_Ask = Game::Persistence::ConflictRoutineFactory::FromLambda(
            [asked, choice](Ref<ConflictChoice> answer) -> Game::Persistence::Routine {
                *asked += "conflict;";
                answer->choice = choice;
                return Game::Persistence::Routine();
            });
        m_BeforeUpdate = Game::Persistence::RoutineFactory::FromLambda([asked]() -> Game::Persistence::Routine {
            *asked += "update;";
            return Game::Persistence::Routine();
        });
    }

    // A level of a world and the stores of its saved bridges and replays, on an inactive object so
    // that nothing is injected: their file calls need none of it.
    struct EntryFiles
    {
        Ref<Game::LevelRecord> level;
        Ref<Game::BridgeEntryStore> bridges;
        Ref<Game::ReplayFileStore> replays;
    };
    EntryFiles MakeEntryFiles()
    {
        Ref<Game::WorldDefinition> worldDefinition = SR::New<Game::WorldDefinition>();
        worldDefinition->id = Text("W1");
        Ref<Game::Persistence::LevelGroupRecord> worldProgress = SR::New<Game::Persistence::LevelGroupRecord>();
        worldProgress->id = Text("W1");
        Ref<Game::LevelDefinition> definition = SR::New<Game::LevelDefinition>();
        definition->id = Text("L1");
        definition->worldId = Text("W1");
        Ref<Game::Persistence::LevelRecord> progress = SR::New<Game::Persistence::LevelRecord>();
        progress->id = Text("L1");
        EntryFiles files;
        files.level = SR::New<Game::LevelRecord>(definition, progress, Game::LevelRecord::MaterialList::New());
        files.level->set_World(SR::New<Game::WorldRecord>(worldDefinition, worldProgress));
        Ref<MirelEngine::GameObject> stores = MakeGameObject("EntryStores");
        stores->SetActive(false);
        files.bridges = AddScript<Game::BridgeEntryStore>(stores);
        files.replays = AddScript<Game::ReplayFileStore>(stores);
        return files;
    }
    // The file's name under the save root, which is its cloud name and its stamp's key.
    std::string NameUnderRoot(Ref<System::String> path) { return path->ToUTF8().substr(m_Root.size() + 1); }

    Ref<CloudSync> m_Sync;
    Ref<Game::Persistence::ConflictRoutineFactory> m_Ask;
    Ref<Game::Persistence::RoutineFactory> m_BeforeUpdate;
    std::string m_AskedText;
    std::string* m_Asked = &m_AskedText;
};

// A remote time 3 s after the stamp is newer, 2.999 s is not, an unstamped file always counts.
// Without times on every change: a sync unless some change matches a stamp, and a timeless change
// matches a file written here within the last 90 s.
TEST_F(CloudSyncTest, RemoteChangesAreComparedWithTheLocalStamps)
{
    const int64_t stamp = 630000000000000000;
    CloudTimeStamps::Set(Text("profile.dat"), At(stamp));
    const struct
    {
        int64_t remote;
        bool newer;
    } cases[] = {{stamp + 3 * kSecond, true}, {stamp + 3 * kSecond - 10000, false}, {stamp - 60 * kSecond, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CloudSync::CompareWithLocal(Changes({Timed("profile.dat", c.remote)})), c.newer) << c.remote;
    EXPECT_TRUE(CloudSync::CompareWithLocal(Changes({Timed("unstamped.dat", stamp)})));

    const int64_t now = System::DateTime::get_UtcNow().get_Ticks();
    CloudTimeStamps::Set(Text("recent.dat"), At(now - 85 * kSecond));
    CloudTimeStamps::Set(Text("old.dat"), At(now - 95 * kSecond));
    EXPECT_TRUE(CloudSync::MatchesLocalStamp(Timeless("recent.dat")));
    EXPECT_FALSE(CloudSync::MatchesLocalStamp(Timeless("old.dat")));
    EXPECT_FALSE(CloudSync::MatchesLocalStamp(Timeless("unstamped.dat")));
    Ref<CloudSync> sync = AddScript<CloudSync>(MakeGameObject("Sync"));
    EXPECT_FALSE(sync->ShouldSyncForChanges(Changes({Timeless("recent.dat"), Timed("profile.dat", stamp)})));
    EXPECT_TRUE(
        sync->ShouldSyncForChanges(Changes({Timeless("old.dat"), Timed("profile.dat", stamp - 60 * kSecond)})));

    EXPECT_TRUE(CloudSync::IsAlreadyApplied(SR::New<CloudChange>(Text(".hidden"), 0, false, System::DateTime())));
    EXPECT_TRUE(CloudSync::IsAlreadyApplied(SR::New<CloudChange>(Text("x"), 2, false, System::DateTime())));
    EXPECT_EQ(profile_test::Raised([] {
                  CloudSync::IsAlreadyApplied(SR::New<CloudChange>(Text("x"), 3, false, System::DateTime()));
              }),
              "InvalidOperationException");
    TakeLog();
}

// Offline: the sync ends Ready with its store unavailable, a save stays local only and sets the
// conflict flag, and remote changes are ignored outside Ready.
TEST_F(CloudSyncTest, WithTheOfflineStoreEverySaveStaysLocal)
{
    Ref<CloudSync> sync = Initialised(kOffline);
    EXPECT_FALSE(sync->store->get_IsAvailable());
    EXPECT_FALSE(sync->IsConflictPending());
    ASSERT_FALSE(sync->FileStore.IsNull());
    sync->Write(Text(m_Root + "/profile.dat"), Bytes("local"));
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "local");
    EXPECT_EQ(Utf8List(sync->ListLocalFiles()), "profile.dat;");
    EXPECT_TRUE(CloudConflictFlag::GetConflictFlag());

    sync->SetState(State::kTransferring);
    sync->OnRemoteChanges(Changes({Timed("profile.dat", 0)}));
    Frames(3);
    EXPECT_EQ(sync->get_SyncState(), State::kTransferring);
    EXPECT_EQ(*m_Asked, "");
    TakeLog();
}

// With the loopback store a start seeds the empty cloud; a later remote change newer than the stamp
// updates this folder from the cloud.
TEST_F(CloudSyncTest, ALoopbackSyncSeedsThenPullsRemoteChanges)
{
    Connect();
    WriteLocal(m_Root + "/profile.dat", "first");
    Ref<CloudSync> sync = Initialised(kLoopback);
    EXPECT_EQ(CloudFile("profile.dat"), "first");

    WriteLocal(m_Cloud + "/profile.dat", "from another device");
    const int64_t later = System::DateTime::get_UtcNow().get_Ticks() + 60 * kSecond;
    sync->OnRemoteChanges(Changes({Timed("profile.dat", later)}));
    Frames(20);
    EXPECT_EQ(*m_Asked, "update;") << TakeLog();
    EXPECT_EQ(sync->get_SyncState(), State::kReady);
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "from another device");
    TakeLog();
}

// Two changed copies: a remote list that would download over a local save newer than the cloud's
// puts the conflict to the player instead (the flag set, nothing downloaded before the choice), and
// the choice left at 0 keeps this device's files by replacing the cloud's.
TEST_F(CloudSyncTest, TwoChangedCopiesSetTheConflictFlag)
{
    Connect();
    WriteLocal(m_Root + "/profile.dat", "seed");
    Ref<CloudSync> sync = Initialised(kLoopback);
    sync->Write(Text(m_Root + "/profile.dat"), Bytes("newer here"));
    Frames(3);
    WriteLocal(m_Cloud + "/profile.dat", "older there");
    WriteLocal(m_Cloud + "/bridge-1.dat", "new there");
    const int64_t now = System::DateTime::get_UtcNow().get_Ticks();
    m_Asked->clear();
    sync->OnRemoteChanges(
        Changes({Timed("profile.dat", now - 60 * kSecond), Timed("bridge-1.dat", now + 60 * kSecond)}));
    EXPECT_EQ(*m_Asked, "conflict;");
    EXPECT_NE(TakeLog().find("conflict"), std::string::npos);
    Frames(20);
    EXPECT_EQ(sync->get_SyncState(), State::kReady);
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "newer here");
    EXPECT_EQ(CloudFile("profile.dat"), "newer here");
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());
    TakeLog();
}

// A game save made in any frame of an update (before its transfer reads the file, while the cloud
// answers, after it) is what the local file and the cloud end with, through either provider and
// in both directions: an empty cloud is seeded, a cloud that holds the file is pulled from.
class CloudSaveDuringUpdateTest : public CloudSyncTest, public testing::WithParamInterface<int32_t>
{
};

TEST_P(CloudSaveDuringUpdateTest, TheSaveIsWhatBothSidesEndWith)
{
    Connect();
    const std::string path = m_Root + "/profile.dat";
    WriteLocal(path, "seed");
    Ref<CloudSync> sync = Initialised(GetParam());
    for (const bool pull : {false, true})
        for (int frames = 0; frames < 14; ++frames)
        {
            for (const auto& entry : std::filesystem::directory_iterator(m_Cloud))
                std::filesystem::remove_all(entry.path());
            WriteLocal(path, "older save");
            if (pull)
                WriteLocal(m_Cloud + "/profile.dat", "cloud save");
            const int64_t now = System::DateTime::get_UtcNow().get_Ticks();
            sync->OnRemoteChanges(Changes({Timed("profile.dat", now + 60 * kSecond)}));
            Frames(frames);
            sync->Write(Text(path), Bytes("newer save"));
            Frames(30);
            const std::string log = TakeLog();
            const std::string what =
                std::string(pull ? "pull" : "seed") + ", saved after frame " + std::to_string(frames);
            EXPECT_EQ(sync->get_SyncState(), State::kReady) << what;
            EXPECT_EQ(profile_test::FileText(path), "newer save") << what << log;
            EXPECT_EQ(CloudFile("profile.dat"), "newer save") << what << log;
        }
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());
}

INSTANTIATE_TEST_SUITE_P(Providers, CloudSaveDuringUpdateTest,
                         testing::Values(CloudSyncTest::kLoopback, CloudSyncTest::kDocuments),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return info.param == CloudSyncTest::kLoopback ? "Loopback" : "Documents";
                         });

// The conflict flag stays set while the player is asked and until the answer's transfer has gone
// through; a replace of the cloud keeps the cloud's files on this device first, in a folder of its
// own, and leaves the cloud as it is when one cannot be kept here (a local failure counts as one);
// an answer whose transfer fails leaves the conflict open and the sync comes back to Ready. A
// cloud file whose name cannot be a file here stays in the cloud, named in the log, and blocks
// neither answer.
namespace Obstacle
{
constexpr int32_t kNone = 0;
constexpr int32_t kCloudGoesAway = 1;
// Cloud files named "odd$$name.dat" in the flat store ("odd//name.dat", with an empty part) and
// "x$y.dat" beside "x" (a folder part that another file takes).
constexpr int32_t kUnkeepableName = 2;
// A plain file where the copies' folder would be.
constexpr int32_t kFileNamedLikeTheCopies = 3;
// Every write under the copies' folder fails, inside the download's success callback.
constexpr int32_t kCopyWriteFails = 4;
// Cloud files whose names the store refuses or its listing cannot carry as they are: a backslash,
// a line break, bytes that are not UTF-8.
constexpr int32_t kNamesTheStoreRefuses = 5;
} // namespace Obstacle

struct ConflictCase
{
    const char* name;
    int32_t provider;
    int32_t choice;
    int32_t obstacle;
    bool settled;
};

class CloudConflictTest : public CloudSyncTest, public testing::WithParamInterface<ConflictCase>
{
};

// The folders under the copies' folder, one a replace, in name order.
std::vector<std::string> KeptSets(const std::string& kept)
{
    std::vector<std::string> sets;
    std::error_code error;
    if (!std::filesystem::is_directory(kept, error))
        return sets;
    for (const auto& entry : std::filesystem::directory_iterator(kept, error))
        sets.push_back(entry.path().string());
    std::sort(sets.begin(), sets.end());
    return sets;
}

TEST_P(CloudConflictTest, TheConflictStaysOpenUntilItsAnswerWentThroughAndTheCloudsCopiesAreKept)
{
    const ConflictCase& c = GetParam();
    const std::string kept = m_Root + "/" + Game::Persistence::CloudFileRoutines::kCloudCopiesFolder;
    Connect();
    WriteLocal(m_Root + "/profile.dat", "seed");
    Initialised(c.provider, c.choice);
    m_Sync->Write(Text(m_Root + "/profile.dat"), Bytes("newer here"));
    Frames(3);
    WriteLocal(m_Cloud + "/profile.dat", "older there");
    WriteLocal(m_Cloud + "/bridge-1.dat", "new there");
    if (c.obstacle == Obstacle::kUnkeepableName)
    {
        WriteLocal(m_Cloud + "/odd$$name.dat", "unkeepable");
        WriteLocal(m_Cloud + "/x", "a file");
        WriteLocal(m_Cloud + "/x$y.dat", "under the file");
    }
    const std::string refused[] = {"x\\y.dat", "new\nline.dat", "bad\xff.dat"};
    if (c.obstacle == Obstacle::kNamesTheStoreRefuses)
        for (const std::string& name : refused)
            WriteLocal(m_Cloud + "/" + name, "refused");
    if (c.obstacle == Obstacle::kFileNamedLikeTheCopies)
        WriteLocal(kept, "a file of the player's");
    if (c.obstacle == Obstacle::kCopyWriteFails)
        Game::Persistence::LocalFileStore::BeforeReplace =
            Game::Persistence::LocalFileStore::ReplaceHook::FromLambda([](Ref<System::String> path) {
                if (path->ToUTF8().find(Game::Persistence::CloudFileRoutines::kCloudCopiesFolder) != std::string::npos)
                    SR::Raise<System::IO::IOException>("No space left on device");
            });
    bool flagWhileAsked = false;
    bool* flag = &flagWhileAsked;
    const int32_t choice = c.choice;
    const bool goesAway = c.obstacle == Obstacle::kCloudGoesAway;
    m_Sync->ResolveConflict = Game::Persistence::ConflictRoutineFactory::FromLambda(
        [flag, choice, goesAway](Ref<ConflictChoice> answer) -> Game::Persistence::Routine {
            *flag = CloudConflictFlag::GetConflictFlag();
            answer->choice = choice;
            if (goesAway)
                Mirel::Services::SetCloudStoreFolder("");
            return Game::Persistence::Routine();
        });
    const int64_t now = System::DateTime::get_UtcNow().get_Ticks();
    m_Sync->OnRemoteChanges(
        Changes({Timed("profile.dat", now - 60 * kSecond), Timed("bridge-1.dat", now + 60 * kSecond)}));
    Frames(30);
    Game::Persistence::LocalFileStore::BeforeReplace = nullptr;
    const std::string log = TakeLog();
    EXPECT_EQ(m_Sync->get_SyncState(), State::kReady) << log;
    EXPECT_TRUE(flagWhileAsked);
    EXPECT_EQ(CloudConflictFlag::GetConflictFlag(), !c.settled) << log;
    if (goesAway)
        Connect();
    const bool replacedCloud = c.choice == 0 && c.settled;
    const bool replacedLocal = c.choice == 1 && c.settled;
    EXPECT_EQ(CloudFile("profile.dat"), replacedCloud ? "newer here" : "older there") << log;
    EXPECT_EQ(InCloud("bridge-1.dat"), !replacedCloud) << log;
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), replacedLocal ? "older there" : "newer here");
    if (c.obstacle == Obstacle::kUnkeepableName)
    {
        EXPECT_EQ(CloudFile("odd$$name.dat"), "unkeepable") << log;
        EXPECT_EQ(CloudFile("x$y.dat"), "under the file") << log;
        EXPECT_EQ(InCloud("x"), !replacedCloud) << log;
        EXPECT_FALSE(std::filesystem::exists(m_Root + "/odd")) << log;
        EXPECT_EQ(profile_test::FileText(m_Root + "/x"), replacedLocal ? "a file" : "") << log;
        EXPECT_NE(log.find("cannot be kept here: \"odd//name.dat\""), std::string::npos) << log;
        EXPECT_NE(log.find("cannot be kept here: \"x/y.dat\""), std::string::npos) << log;
    }
    if (c.obstacle == Obstacle::kNamesTheStoreRefuses)
    {
        for (const std::string& name : refused)
            EXPECT_EQ(CloudFile(name), "refused") << log;
        for (const char* name : {"x\\y.dat", "new\nline.dat", "bad\xEF\xBF\xBD.dat"})
            EXPECT_NE(log.find("cannot be kept here: \"" + std::string(name) + "\""), std::string::npos) << name << log;
        EXPECT_FALSE(std::filesystem::exists(m_Root + "/x")) << log;
        EXPECT_FALSE(std::filesystem::exists(m_Root + "/new")) << log;
    }
    const std::vector<std::string> sets = KeptSets(kept);
    if (replacedCloud)
    {
        ASSERT_EQ(sets.size(), 1u) << log;
        EXPECT_EQ(profile_test::FileText(sets[0] + "/profile.dat"), "older there");
        EXPECT_EQ(profile_test::FileText(sets[0] + "/bridge-1.dat"), "new there");
        if (c.obstacle == Obstacle::kUnkeepableName)
        {
            EXPECT_EQ(profile_test::FileText(sets[0] + "/x"), "a file");
        }
    }
    else if (c.obstacle == Obstacle::kFileNamedLikeTheCopies)
    {
        EXPECT_EQ(profile_test::FileText(kept), "a file of the player's");
    }
    else if (c.obstacle != Obstacle::kCopyWriteFails)
    {
        EXPECT_FALSE(std::filesystem::exists(kept));
    }
    // The kept copies stay on this device: the sync's listing of the local files leaves them out.
    EXPECT_EQ(Utf8List(m_Sync->ListLocalFiles()).find("CloudCopies"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloudConflictTest,
    testing::Values(
        ConflictCase{"ThisDevicesFiles", CloudSyncTest::kLoopback, 0, Obstacle::kNone, true},
        ConflictCase{"TheCloudsFiles", CloudSyncTest::kLoopback, 1, Obstacle::kNone, true},
        ConflictCase{"TheCloudGoneWhileAsking", CloudSyncTest::kLoopback, 0, Obstacle::kCloudGoesAway, false},
        ConflictCase{"ACloudFileThatCannotBeKept", CloudSyncTest::kLoopback, 0, Obstacle::kUnkeepableName, true},
        ConflictCase{"ADocumentThatCannotBeKept", CloudSyncTest::kDocuments, 0, Obstacle::kUnkeepableName, true},
        ConflictCase{"ADocumentThatCannotBeKeptWithTheCloudsFiles", CloudSyncTest::kDocuments, 1,
                     Obstacle::kUnkeepableName, true},
        ConflictCase{"AFileWhereTheCopiesGo", CloudSyncTest::kLoopback, 0, Obstacle::kFileNamedLikeTheCopies, false},
        ConflictCase{"AFileWhereTheCopiesGoThroughDocuments", CloudSyncTest::kDocuments, 0,
                     Obstacle::kFileNamedLikeTheCopies, false},
        ConflictCase{"ACopyThatCannotBeWritten", CloudSyncTest::kDocuments, 0, Obstacle::kCopyWriteFails, false},
        ConflictCase{"ACopyThatCannotBeWrittenFromTheLoopback", CloudSyncTest::kLoopback, 0, Obstacle::kCopyWriteFails,
                     false},
        ConflictCase{"NamesTheStoreRefuses", CloudSyncTest::kLoopback, 0, Obstacle::kNamesTheStoreRefuses, true},
        ConflictCase{"NamesTheStoreRefusesWithTheCloudsFiles", CloudSyncTest::kLoopback, 1,
                     Obstacle::kNamesTheStoreRefuses, true},
        ConflictCase{"DocumentsTheStoreRefuses", CloudSyncTest::kDocuments, 0, Obstacle::kNamesTheStoreRefuses, true},
        ConflictCase{"DocumentsTheStoreRefusesWithTheCloudsFiles", CloudSyncTest::kDocuments, 1,
                     Obstacle::kNamesTheStoreRefuses, true}),
    [](const testing::TestParamInfo<ConflictCase>& info) { return info.param.name; });

// Each answer that keeps this device's files keeps the cloud's copies of that moment apart: a
// second conflict's copies, also within the same second, leave the first's as they were.
TEST_F(CloudSyncTest, ASecondAnswerKeepsItsCopiesBesideTheFirsts)
{
    const std::string kept = m_Root + "/" + Game::Persistence::CloudFileRoutines::kCloudCopiesFolder;
    Connect();
    WriteLocal(m_Root + "/profile.dat", "seed");
    Initialised(kDocuments, 0);
    for (const char* there : {"first there", "second there"})
    {
        m_Sync->Write(Text(m_Root + "/profile.dat"), Bytes("newer here"));
        Frames(3);
        WriteLocal(m_Cloud + "/profile.dat", there);
        WriteLocal(m_Cloud + "/bridge-1.dat", "new there");
        const int64_t now = System::DateTime::get_UtcNow().get_Ticks();
        m_Asked->clear();
        m_Sync->OnRemoteChanges(
            Changes({Timed("profile.dat", now - 60 * kSecond), Timed("bridge-1.dat", now + 60 * kSecond)}));
        Frames(30);
        EXPECT_EQ(*m_Asked, "conflict;") << there;
        EXPECT_EQ(m_Sync->get_SyncState(), State::kReady) << there;
        EXPECT_FALSE(CloudConflictFlag::GetConflictFlag()) << there;
    }
    const std::string log = TakeLog();
    const std::vector<std::string> sets = KeptSets(kept);
    ASSERT_EQ(sets.size(), 2u) << log;
    std::string copies;
    for (const std::string& set : sets)
        copies += profile_test::FileText(set + "/profile.dat") + ";";
    EXPECT_EQ(copies, "first there;second there;") << log;
    EXPECT_EQ(CloudFile("profile.dat"), "newer here");
}

// Documents still on their way are waited for together, each asked every frame, not one after
// another: by the listing of an update, and by a notification that names them. Four that each
// arrive after 40 asks are all here within about 40 frames and the update is back to Ready.
TEST_F(CloudSyncTest, DocumentsOnTheirWayAreWaitedForTogether)
{
    Connect();
    WriteLocal(m_Root + "/profile.dat", "seed");
    Ref<CloudSync> sync = Initialised(kDocuments);
    const char* names[] = {"a.dat", "b.dat", "c.dat", "d.dat"};
    for (const bool notified : {false, true})
    {
        const int64_t later = System::DateTime::get_UtcNow().get_Ticks() + 60 * kSecond;
        const std::string content = notified ? "notified" : "listed";
        std::vector<Mirel::Services::CloudDocumentRecord> records;
        for (const char* name : names)
        {
            WriteLocal(m_Root + "/" + name, "older");
            Mirel::Services::CloudDocumentArrive(name, std::vector<uint8_t>(content.begin(), content.end()), later, 40);
            records.push_back({name, false, later});
        }
        // The arrivals' own notifications are raised with the next frame's update, each replacing
        // the one before: the last one names all four. Unnotified, the update is started here.
        if (notified)
            Mirel::Services::CloudDocumentsNotify(records);
        else
            sync->OnRemoteChanges(Changes({Timed("a.dat", later)}));
        int frames = 0;
        const auto landed = [&] {
            for (const char* name : names)
                if (profile_test::FileText(m_Root + "/" + name) != content)
                    return false;
            return sync->get_SyncState() == State::kReady;
        };
        for (; !landed() && frames < 200; ++frames)
            Frames(1);
        const std::string log = TakeLog();
        EXPECT_LT(frames, 60) << content << log;
    }
}

// A save while the cloud is away sets the flag; the next remote change opens the conflict instead
// of updating, and taking the cloud's files downloads them.
TEST_F(CloudSyncTest, ASaveWhileAwayOpensTheConflictOnTheNextChange)
{
    WriteLocal(m_Root + "/profile.dat", "seed");
    Initialised(kLoopback, 1);
    m_Sync->Write(Text(m_Root + "/profile.dat"), Bytes("made away"));
    EXPECT_TRUE(CloudConflictFlag::GetConflictFlag());
    Connect();
    WriteLocal(m_Cloud + "/profile.dat", "cloud's");
    m_Sync->OnRemoteChanges(Changes({Timeless("other.dat")}));
    Frames(20);
    EXPECT_EQ(*m_Asked, "conflict;");
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "cloud's");
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());
    TakeLog();
}

// Through the document store over the plugin's stand-in: the start seeds the empty cloud with the
// save folder (a file in a subfolder kept flat); another device's newer save arrives with the
// plugin's notification, waits until it is here, and the update brings it into this folder.
TEST_F(CloudSyncTest, ThroughTheDocumentStoreASaveSeedsTheCloudAndAnotherDevicesSaveComesDown)
{
    Connect();
    WriteLocal(m_Root + "/profile.dat", "first");
    WriteLocal(m_Root + "/Bridges/level-1.dat", "bridge");
    Ref<CloudSync> sync = Initialised(kDocuments);
    EXPECT_EQ(CloudFile("profile.dat"), "first");
    EXPECT_EQ(CloudFile("Bridges$level-1.dat"), "bridge");

    const int64_t later = System::DateTime::get_UtcNow().get_Ticks() + 60 * kSecond;
    Mirel::Services::CloudDocumentArrive("profile.dat", {'t', 'h', 'e', 'r', 'e'}, later, 2);
    Frames(20);
    EXPECT_EQ(*m_Asked, "update;") << TakeLog();
    EXPECT_EQ(sync->get_SyncState(), State::kReady);
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "there");
    EXPECT_EQ(profile_test::FileText(m_Root + "/Bridges/level-1.dat"), "bridge");
    TakeLog();
}

// The profile store writes through the scene's live sync: once initialised, a profile save is
// stamped and mirrored to the cloud, and reads come from the local file.
TEST_F(CloudSyncTest, AProfileSaveGoesThroughTheSyncIntoTheCloud)
{
    Connect();
    Ref<Game::Persistence::ProfileStore> profiles = AddScript<Game::Persistence::ProfileStore>(m_Host->get_gameObject());
    Ref<CloudSync> sync = Initialised(kLoopback);
    ASSERT_EQ(Game::Persistence::ProfileStore::LiveSync().Get(), sync.Get());
    profiles->Write(Bytes("saved"));
    System::DateTime stamp;
    EXPECT_TRUE(CloudTimeStamps::TryGet(Text(Game::Persistence::ProfileStore::kProfileFileName), stamp));
    Frames(4);
    EXPECT_EQ(CloudFile(Game::Persistence::ProfileStore::kProfileFileName), "saved");
    EXPECT_TRUE(profiles->Exists());
    EXPECT_EQ(profiles->Read()->GetLength(), 5);
    TakeLog();
}

// The saved bridges' and replays' stores save, read and delete through the live sync: a save is
// stamped and mirrored, a delete reaches the cloud, reads keep their length bound, and a second
// profile folder gets the saves with its next sync.
TEST_F(CloudSyncTest, BridgeAndReplaySavesGoThroughTheSyncIntoASecondFolder)
{
    Connect();
    Initialised(kLoopback);
    EntryFiles files = MakeEntryFiles();
    Ref<Game::BridgeEntry> bridge = files.level->AddBridgeEntry(Text("arch"));
    Ref<Game::ReplayEntry> replay = files.level->AddReplayEntry(Text("run"), 120, 2);
    Ref<Game::BridgeEntry> dropped = files.level->AddBridgeEntry(Text("dropped"));
    files.bridges->Write(bridge, Bytes("bridge A"));
    files.replays->Write(replay, Bytes("replay A"));
    files.bridges->Write(dropped, Bytes("gone soon"));
    const std::string bridgeName = NameUnderRoot(Game::BridgeEntryStore::PathOf(bridge));
    const std::string replayName = NameUnderRoot(Game::ReplayFileStore::PathOf(replay));
    const std::string droppedName = NameUnderRoot(Game::BridgeEntryStore::PathOf(dropped));
    for (const std::string& name : {bridgeName, replayName})
    {
        System::DateTime stamp;
        EXPECT_TRUE(CloudTimeStamps::TryGet(Text(name), stamp)) << name;
    }
    Frames(4);
    EXPECT_EQ(CloudFile(bridgeName), "bridge A");
    EXPECT_EQ(CloudFile(replayName), "replay A");
    ASSERT_TRUE(InCloud(droppedName));
    files.bridges->Delete(dropped);
    Frames(4);
    EXPECT_FALSE(InCloud(droppedName));
    EXPECT_FALSE(files.bridges->Exists(dropped));
    EXPECT_TRUE(files.bridges->Exists(bridge));
    EXPECT_EQ(files.bridges->ReadForLoad(bridge)->GetLength(), 8);
    EXPECT_EQ(files.replays->Read(replay)->GetLength(), 8);
    std::filesystem::resize_file(m_Root + "/" + bridgeName, Game::BridgeEntryStore::kMaxFileLength + 1);
    EXPECT_EQ(profile_test::Raised([&] { files.bridges->Read(bridge); }), "IOException");
    std::filesystem::resize_file(m_Root + "/" + bridgeName, 8);
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());

    Game::Persistence::SaveFileStore::SetRootPath(Text(m_Root + "/DeviceB"));
    Ref<Game::Persistence::CloudTransferWorker> worker = SR::New<Game::Persistence::CloudTransferWorker>(Context());
    RunOnHost(worker->Sync(Game::Persistence::TransferMode::kPullOrSeed), 20);
    EXPECT_EQ(profile_test::FileText(m_Root + "/DeviceB/" + bridgeName), "bridge A");
    EXPECT_EQ(profile_test::FileText(m_Root + "/DeviceB/" + replayName), "replay A");
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/DeviceB/" + droppedName));
    TakeLog();
}

// A bridge saved while the cloud is away is stamped and flags a conflict; when another device's
// newer copy of it arrives, the player is asked with both copies still in place, and the choice
// left at 0 keeps this device's bridge and puts it in the cloud.
TEST_F(CloudSyncTest, ABridgeSavedWhileAwayPutsTheConflictWithBothCopiesKept)
{
    Initialised(kLoopback);
    EntryFiles files = MakeEntryFiles();
    Ref<Game::BridgeEntry> bridge = files.level->AddBridgeEntry(Text("arch"));
    files.bridges->Write(bridge, Bytes("made away"));
    const std::string path = Game::BridgeEntryStore::PathOf(bridge)->ToUTF8();
    const std::string name = NameUnderRoot(Text(path));
    System::DateTime stamp;
    ASSERT_TRUE(CloudTimeStamps::TryGet(Text(name), stamp));
    EXPECT_TRUE(CloudConflictFlag::GetConflictFlag());

    Connect();
    WriteLocal(m_Cloud + "/" + name, "cloud's");
    // What the two copies hold when the player is asked.
    std::string seenAtAsk;
    std::string* seen = &seenAtAsk;
    const std::string cloudPath = m_Cloud + "/" + name;
    const std::string* local = &path;
    const std::string* remote = &cloudPath;
    m_Sync->ResolveConflict = Game::Persistence::ConflictRoutineFactory::FromLambda(
        [seen, local, remote](Ref<ConflictChoice>) -> Game::Persistence::Routine {
            *seen += profile_test::FileText(*local) + " | " + profile_test::FileText(*remote) + ";";
            return Game::Persistence::Routine();
        });
    m_Sync->OnRemoteChanges(Changes({Timed(name.c_str(), stamp.get_Ticks() + 60 * kSecond)}));
    EXPECT_EQ(seenAtAsk, "made away | cloud's;") << TakeLog();
    Frames(20);
    EXPECT_EQ(m_Sync->get_SyncState(), State::kReady);
    EXPECT_EQ(profile_test::FileText(path), "made away");
    EXPECT_EQ(CloudFile(name), "made away");
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());
    TakeLog();
}

// The start-up in the entry scene initialises the switched-on sync with its own routines: a
// conflict left from the last run loads the dialog scene named by the setting and hands its dialog
// the choice and a completion; the menu waits while the dialog is open and while the transfer the
// answer started runs, and loads once the sync is Ready. A sync that is not Ready holds the menu
// back.
TEST_F(CloudSyncTest, TheStartUpPutsAPendingConflictToItsDialogAndLoadsTheMenuOnceReady)
{
    constexpr const char* kMenuLine = "GameStartup: loading the scene Menu";
    Connect();
    WriteLocal(m_Root + "/profile.dat", "made away");
    WriteLocal(m_Cloud + "/profile.dat", "cloud's");
    CloudConflictFlag::SetConflictFlag(1);
    SetUpSync(kLoopback, 0);
    Ref<MirelEngine::GameObject> game = m_Host->get_gameObject();
    AddScript<Game::ReleaseConfiguration>(game);
    Ref<Game::Levels::GameStartup> startup = AddScript<Game::Levels::GameStartup>(game);
    Ref<Game::UI::SideSceneDialog> dialog =
        AddScript<Game::UI::SideSceneDialog>(MakeGameObject("Conflict"));
    std::string log;
    for (int i = 0; i < 20 && !dialog->opened; ++i)
    {
        Frame();
        log += TakeLog();
    }
    ASSERT_TRUE(dialog->opened) << log;
    EXPECT_NE(log.find("GameStartup: loading the scene CloudConflict"), std::string::npos) << log;
    Ref<ConflictChoice> choice = SR::RefCast<ConflictChoice>(dialog->argument);
    ASSERT_FALSE(choice.IsNull());
    EXPECT_EQ(m_Sync->get_SyncState(), State::kResolvingConflict);
    Frames(5);
    log += TakeLog();
    EXPECT_EQ(log.find(kMenuLine), std::string::npos) << "the menu waits for the player's answer";

    choice->choice = 1;
    dialog->Close();
    bool menuBeforeReady = false;
    for (int i = 0; i < 30 && log.find(kMenuLine) == std::string::npos; ++i)
    {
        Frame();
        log += TakeLog();
        menuBeforeReady = menuBeforeReady || (!m_Sync->IsReady() && log.find(kMenuLine) != std::string::npos);
    }
    EXPECT_NE(log.find(kMenuLine), std::string::npos) << log;
    EXPECT_FALSE(menuBeforeReady) << log;
    EXPECT_EQ(m_Sync->get_SyncState(), State::kReady);
    EXPECT_EQ(profile_test::FileText(m_Root + "/profile.dat"), "cloud's");
    EXPECT_FALSE(CloudConflictFlag::GetConflictFlag());

    EXPECT_TRUE(startup->IsCloudSyncAbsentOrReady());
    startup->cloudSync = AddScript<CloudSync>(MakeGameObject("Uninitialised"));
    EXPECT_FALSE(startup->IsCloudSyncAbsentOrReady());
    startup->cloudSync = nullptr;
    EXPECT_TRUE(startup->IsCloudSyncAbsentOrReady());
    TakeLog();
}

// The conflict routine takes a given scene name over the setting's; a scene without a dialog is
// reported and the routine ends with the choice at 0, this device's files.
TEST_F(CloudSyncTest, TheStartUpsConflictRoutineLoadsTheNamedSceneAndEndsWithoutADialog)
{
    Ref<Game::Levels::GameStartup> startup = AddScript<Game::Levels::GameStartup>(MakeGameObject("Start"));
    Frames(2);
    TakeLog();
    Ref<ConflictChoice> choice = SR::New<ConflictChoice>();
    Ref<Tarnwell::RoutineRunner> missing =
        startup->StartOwnedRoutine(startup->ShowConflictDialog(choice, Text("OtherConflict")));
    Frames(3);
    EXPECT_EQ(missing->get_State(), Tarnwell::OperationState::Completed);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("GameStartup: loading the scene OtherConflict"), std::string::npos) << log;
    EXPECT_NE(log.find("the cloud conflict's scene has no dialog"), std::string::npos) << log;
    EXPECT_EQ(choice->choice, 0);
}
} // namespace
