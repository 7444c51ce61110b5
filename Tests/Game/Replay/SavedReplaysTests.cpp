// Saved replays over a save folder of the suite's own: the profile's services and the replay file
// store on one object, a level of a world whose progress message is the profile's own, and the
// replay screens' dialogs and list item with their collaborators set by hand. A replay is saved,
// renamed and deleted through the dialogs, and what the level's list, the files and the saved
// profile then hold is checked.
#include "Game/Progress/LevelRegistry.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/SavedReplays/ReplayDialogs.h"
#include "Game/Levels/SavedReplays/ReplayFileStore.h"
#include "Game/Levels/SavedReplays/ReplayListItem.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Replay/Playback/ReplayPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using namespace Game::Persistence;
using profile_test::Text;
using SR::Ref;

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// A clip of one recorded truck, as the recorder would hand it to the player.
Ref<Game::ReplayClip> OneTruckClip()
{
    Ref<RecordedObject> truck = SR::New<RecordedObject>(Text("Truck"), RecordedObjectKind::Kind1);
    Ref<Game::ReplayClip::Tracks> tracks = Game::ReplayClip::Tracks::New();
    tracks->Add(truck);
    return SR::New<Game::ReplayClip>(tracks, Game::ReplaySettings{0.1f, 0.01f, 0.02f, 0.03f, 0.04f});
}

// What the saved profile lists of a level's replays.
struct SavedReplay
{
    std::string id;
    std::string name;
    int32_t stars;
    int32_t score;
    bool operator==(const SavedReplay&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const SavedReplay& r)
    {
        return out << r.id << " \"" << r.name << "\" " << r.stars << " stars " << r.score;
    }
};

class SavedReplays : public profile_test::SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        Ref<ME::GameObject> services = MakeGameObject("Services");
        AddScript<Game::Levels::GameStartup>(services);
        AddScript<ProfileStore>(services);
        m_Serializer = AddScript<ProfileSerializer>(services);
        m_Profile = AddScript<PlayerProfile>(services);
        m_Store = AddScript<Game::ReplayFileStore>(services);
        for (int i = 0; i < 10 && m_Store->get_State() != Tarnwell::OperationState::Completed; ++i)
            Frame();
        ASSERT_EQ(m_Store->get_State(), Tarnwell::OperationState::Completed) << TakeLog();

        // The level's progress is the profile's own message, so that a saved profile shows it.
        Ref<Game::WorldDefinition> worldDefinition = SR::New<Game::WorldDefinition>();
        worldDefinition->id = Text("W1");
        Ref<LevelGroupRecord> worldProgress = SR::New<LevelGroupRecord>();
        worldProgress->id = Text("W1");
        m_World = SR::New<Game::WorldRecord>(worldDefinition, worldProgress);
        Ref<Game::LevelDefinition> definition = SR::New<Game::LevelDefinition>();
        definition->id = Text("L1");
        definition->worldId = Text("W1");
        Ref<LevelRecord> progress = SR::New<LevelRecord>();
        progress->id = Text("W1");
        progress->secondaryId = Text("L1");
        m_Profile->get_Levels()->Add(progress);
        m_Level = SR::New<Game::LevelRecord>(definition, progress, Game::LevelRecord::MaterialList::New());
        m_Level->set_World(m_World);

        // The screen, inactive so that nothing is injected over what the test sets.
        m_Screen = MakeGameObject("ReplayScreen");
        m_Screen->SetActive(false);
        m_Registry = AddScript<Game::LevelRegistry>(m_Screen);
        Ref<Game::EntrySelection> selection = AddScript<Game::EntrySelection>(m_Screen);
        selection->levelRegistry = m_Registry;
        Ref<Game::LevelItemContext> context = AddScript<Game::LevelItemContext>(m_Screen);
        context->SetNow(m_Level);
        m_Player = AddScript<Game::ReplayPlayer>(m_Screen);
        m_Player->currentClip = OneTruckClip();
        m_Save = AddScript<Game::SaveReplayDialog>(m_Screen);
        m_Save->levelContext = context;
        m_Save->store = m_Store;
        m_Save->player = m_Player;
        m_Rename = AddScript<Game::RenameReplayDialog>(m_Screen);
        m_Rename->selection = selection;
        m_Rename->store = m_Store;
        m_Delete = AddScript<Game::DeleteReplayDialog>(m_Screen);
        m_Delete->selection = selection;
        m_Delete->store = m_Store;
        m_Delete->registry = m_Registry;
        m_Item = AddScript<Game::ReplayListItem>(m_Screen);
        m_Item->registry = m_Registry;
        m_Item->store = m_Store;
        TakeLog();
    }

    std::string PathOf(const Ref<Game::ReplayEntry>& entry) { return Utf8(Game::ReplayFileStore::PathOf(entry)); }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const Ref<Game::ReplayEntry>& entry : *m_Level->get_ReplayEntries())
            names.push_back(Utf8(entry->get_Name()));
        return names;
    }

    // The level's replays as the profile file on disk lists them.
    std::vector<SavedReplay> SavedProfileReplays()
    {
        std::vector<SavedReplay> saved;
        const std::string bytes = profile_test::FileText(m_Root + "/" + ProfileStore::kProfileFileName);
        Ref<ByteArray> array = ByteArray::New(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(array->GetData()));
        Ref<ProfileModel> model;
        if (bytes.empty() || !m_Serializer->TryDeserialize(array, model) || model.IsNull())
            return saved;
        for (const Ref<LevelRecord>& level : *model->levels)
            if (Utf8(level->secondaryId) == "L1")
                for (const Ref<LevelEntryRecord>& entry : *level->entries)
                    saved.push_back({Utf8(entry->id), Utf8(entry->name), int32_t(entry->kind), entry->score});
        return saved;
    }

    // Saved as a watched replay with its own result, so that the run evaluation is not needed.
    Ref<Game::ReplayEntry> SaveWatched(const std::string& name, int32_t score, int32_t stars)
    {
        Ref<Game::ReplayEntry> watched = m_Level->AddReplayEntry(Text("watched"), score, stars);
        m_Level->RemoveReplayEntry(watched);
        m_Save->SetPlayedEntry(watched);
        const int32_t before = m_Level->get_ReplayEntries()->Count();
        EXPECT_TRUE(m_Save->Save(Text(name))) << TakeLog();
        EXPECT_EQ(m_Level->get_ReplayEntries()->Count(), before + 1);
        return before + 1 == m_Level->get_ReplayEntries()->Count() ? (*m_Level->get_ReplayEntries())[before]
                                                                   : Ref<Game::ReplayEntry>();
    }

    void TearDown() override
    {
        m_World = nullptr;
        m_Level = nullptr;
        SaveFolderTest::TearDown();
    }

    Ref<ProfileSerializer> m_Serializer;
    Ref<PlayerProfile> m_Profile;
    Ref<Game::ReplayFileStore> m_Store;
    // In static storage, which the collector scans (the fixture itself lives on the native heap):
    // no scene object holds the records.
    static inline Ref<Game::WorldRecord> m_World;
    static inline Ref<Game::LevelRecord> m_Level;
    Ref<ME::GameObject> m_Screen;
    Ref<Game::LevelRegistry> m_Registry;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<Game::SaveReplayDialog> m_Save;
    Ref<Game::RenameReplayDialog> m_Rename;
    Ref<Game::DeleteReplayDialog> m_Delete;
    Ref<Game::ReplayListItem> m_Item;
};

// A save adds the named entry with the watched replay's score and stars, writes the player's clip
// to the entry's file (which stamps its time in UTC) and saves the profile with it; the list item
// finds the file sound.
TEST_F(SavedReplays, SaveWritesTheFileStampsTheTimeAndListsTheEntry)
{
    const int64_t before = System::DateTime::get_UtcNow().get_Ticks();
    Ref<Game::ReplayEntry> entry = SaveWatched("Big jump", 1234, 2);
    ASSERT_FALSE(entry.IsNull());
    const int64_t after = System::DateTime::get_UtcNow().get_Ticks();

    EXPECT_EQ(Names(), std::vector<std::string>{"Big jump"});
    EXPECT_EQ(entry->get_Score(), 1234);
    EXPECT_EQ(entry->get_Stars(), 2);
    EXPECT_EQ(entry->get_Time().get_Kind(), System::DateTimeKind::Utc);
    EXPECT_GE(entry->get_Time().get_Ticks(), before);
    EXPECT_LE(entry->get_Time().get_Ticks(), after);
    EXPECT_EQ(SavedProfileReplays(), (std::vector<SavedReplay>{{Utf8(entry->get_Id()), "Big jump", 2, 1234}}));

    // The file is named by the id and holds the clip.
    ASSERT_TRUE(std::filesystem::is_regular_file(PathOf(entry))) << PathOf(entry);
    EXPECT_TRUE(Contains(PathOf(entry), Utf8(entry->get_Id())));
    Ref<Game::ReplayClip> read = Game::ReplayClipSerializer::Deserialize(m_Store->Read(entry));
    ASSERT_FALSE(read.IsNull()) << TakeLog();
    EXPECT_EQ(read->tracks->Count(), 1);
    EXPECT_FALSE(m_Item->IsDamaged(Ref<System::Object>(entry.Get()))) << TakeLog();
    EXPECT_TRUE(Contains(TakeLog(), Game::ReplayFileStore::kWritingPrefix + Utf8(entry->get_Id())));
}

// The profile's entry message holds at most 2 stars: a watched run of 3 is saved with 2 and a
// warning, and the profile is still saved, then and afterwards.
TEST_F(SavedReplays, StarsBeyondWhatTheEntryHoldsAreCappedAndTheProfileStillSaves)
{
    Ref<Game::ReplayEntry> entry = SaveWatched("All stars", 900, 3);
    ASSERT_FALSE(entry.IsNull());
    EXPECT_EQ(entry->get_Stars(), 2);
    EXPECT_TRUE(Contains(TakeLog(), Game::SaveReplayDialog::kStarsCappedPrefix));
    Ref<Game::ReplayEntry> next = SaveWatched("Next", 1, 1);
    ASSERT_FALSE(next.IsNull());
    EXPECT_EQ(SavedProfileReplays(), (std::vector<SavedReplay>{{Utf8(entry->get_Id()), "All stars", 2, 900},
                                                               {Utf8(next->get_Id()), "Next", 1, 1}}));
}

// A rename changes the entry and the saved profile, not the file; a delete of the selected replay
// removes the entry, its file and the selection, and the saved profile no longer lists it.
TEST_F(SavedReplays, RenameKeepsTheFileAndDeleteRemovesEntryFileAndSelection)
{
    Ref<Game::ReplayEntry> kept = SaveWatched("First", 10, 1);
    Ref<Game::ReplayEntry> gone = SaveWatched("Second", 20, 2);
    ASSERT_FALSE(kept.IsNull());
    ASSERT_FALSE(gone.IsNull());
    const std::string keptPath = PathOf(kept);
    const std::string keptBytes = profile_test::FileText(keptPath);

    m_Item->Select(Ref<System::Object>(kept.Get()));
    EXPECT_TRUE(m_Item->IsSelected(Ref<System::Object>(kept.Get())));
    EXPECT_FALSE(m_Item->IsSelected(Ref<System::Object>(gone.Get())));
    ASSERT_TRUE(m_Rename->Confirm(Text("Renamed"))) << TakeLog();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed", "Second"}));
    EXPECT_EQ(PathOf(kept), keptPath);
    EXPECT_EQ(profile_test::FileText(keptPath), keptBytes);
    EXPECT_EQ(SavedProfileReplays(), (std::vector<SavedReplay>{{Utf8(kept->get_Id()), "Renamed", 1, 10},
                                                               {Utf8(gone->get_Id()), "Second", 2, 20}}));

    const std::string gonePath = PathOf(gone);
    m_Item->Select(Ref<System::Object>(gone.Get()));
    m_Delete->Confirm();
    EXPECT_EQ(Names(), std::vector<std::string>{"Renamed"});
    EXPECT_FALSE(std::filesystem::exists(gonePath));
    EXPECT_TRUE(std::filesystem::exists(keptPath));
    EXPECT_TRUE(m_Registry->get_SelectedReplayEntry().IsNull());
    EXPECT_EQ(SavedProfileReplays(), (std::vector<SavedReplay>{{Utf8(kept->get_Id()), "Renamed", 1, 10}}));

    // With nothing selected, a delete does nothing and a rename is refused.
    m_Delete->Confirm();
    EXPECT_EQ(Names(), std::vector<std::string>{"Renamed"});
    EXPECT_FALSE(m_Rename->Confirm(Text("Other")));
    EXPECT_TRUE(Contains(TakeLog(), Game::RenameReplayDialog::kNoEntry));

    // Anything but a replay entry is no item of this list.
    EXPECT_EQ(profile_test::Raised([&] { m_Item->Select(Ref<System::Object>(Text("entry").Get())); }),
              "InvalidCastException");
}

// A replay name is a file name elsewhere: path separators, "..", control characters, no name, a
// blank one and names above 64 characters are refused by save and rename alike, with an error line, and nothing
// changes; 64 characters and a single dot are names.
TEST_F(SavedReplays, NamesThatCannotBeFileNamesAreRefused)
{
    Ref<Game::ReplayEntry> entry = SaveWatched("Kept", 5, 1);
    ASSERT_FALSE(entry.IsNull());
    m_Registry->set_SelectedReplayEntry(entry);
    const std::vector<SavedReplay> saved = SavedProfileReplays();
    TakeLog();

    struct Case
    {
        const char* what;
        Ref<System::String> name;
        const char* refusal;
    };
    const Case cases[] = {
        {"a slash", Text("a/b"), "path separator"},
        {"a backslash", Text("a\\b"), "path separator"},
        {"the parent folder", Text(".."), "\"..\""},
        {"two dots inside", Text("a..b"), "\"..\""},
        {"a line break", Text("a\nb"), "control character"},
        {"a NUL", Text(std::string("a\0b", 3)), "control character"},
        {"DEL", Text("a\x7F"), "control character"},
        {"a C1 control", Text("a\xC2\x85"), "control character"},
        {"65 characters", Text(std::string(65, 'x')), "longer than 64"},
        {"no name", nullptr, "no name"},
        {"an empty name", Text(""), "it is empty"},
        {"only blanks", Text(" \t "), "it is empty"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(m_Save->Save(c.name)) << c.what;
        std::string log = TakeLog();
        EXPECT_TRUE(Contains(log, Game::SaveReplayDialog::kRefusedPrefix)) << c.what << "\n" << log;
        EXPECT_TRUE(Contains(log, c.refusal)) << c.what << "\n" << log;
        EXPECT_FALSE(m_Rename->Confirm(c.name)) << c.what;
        log = TakeLog();
        EXPECT_TRUE(Contains(log, Game::RenameReplayDialog::kRefusedPrefix)) << c.what << "\n" << log;
        EXPECT_EQ(Names(), std::vector<std::string>{"Kept"}) << c.what;
    }
    EXPECT_EQ(SavedProfileReplays(), saved);
    std::vector<std::string> files;
    // The file store's own hidden work files aside: one replay and the profile.
    for (const auto& file : std::filesystem::directory_iterator(m_Root))
        if (file.path().filename().string()[0] != '.')
            files.push_back(file.path().filename().string());
    EXPECT_EQ(files.size(), 2u) << testing::PrintToString(files);

    for (const std::string& name : {std::string(64, 'y'), std::string("a.b"), std::string(".")})
        EXPECT_TRUE(m_Rename->Confirm(Text(name))) << name << "\n" << TakeLog();
}

// A file that cannot be read or holds no replay is listed as damaged, with a warning; nothing
// raises, and a sound file beside it stays sound.
TEST_F(SavedReplays, UnreadableFilesAreListedAsDamaged)
{
    Ref<Game::ReplayEntry> sound = SaveWatched("Sound", 1, 0);
    ASSERT_FALSE(sound.IsNull());
    struct Case
    {
        const char* what;
        std::string bytes;
        bool write;
        bool folder;
    };
    const Case cases[] = {
        {"no file", "", false, false},
        {"an empty file", "", true, false},
        {"bytes that hold no replay", "not a replay at all", true, false},
        {"a folder in the file's place", "", false, true},
    };
    for (const Case& c : cases)
    {
        Ref<Game::ReplayEntry> entry = m_Level->AddReplayEntry(Text(c.what), 0, 0);
        const std::string path = PathOf(entry);
        if (c.write)
            std::ofstream(path, std::ios::binary) << c.bytes;
        if (c.folder)
            std::filesystem::create_directory(path);
        bool damaged = false;
        EXPECT_EQ(profile_test::Raised([&] { damaged = m_Item->IsDamaged(Ref<System::Object>(entry.Get())); }), "")
            << c.what;
        EXPECT_TRUE(damaged) << c.what;
        EXPECT_FALSE(TakeLog().empty()) << c.what;
    }
    EXPECT_FALSE(m_Item->IsDamaged(Ref<System::Object>(sound.Get()))) << TakeLog();
    EXPECT_TRUE(m_Item->IsDamaged(Ref<System::Object>(Text("not an entry").Get())));
}

// Watching a saved replay and saving it again keeps that replay's figures until a new recording
// starts; the dialog listens for recordings once it is set up.
TEST_F(SavedReplays, ANewRecordingForgetsTheWatchedReplay)
{
    Ref<Game::RecordingController> controller = AddScript<Game::RecordingController>(m_Screen);
    m_Save->recordingController = controller;
    m_Save->OnDialogReady();
    Ref<Game::ReplayEntry> watched = m_Level->AddReplayEntry(Text("watched"), 77, 2);
    m_Save->SetPlayedEntry(watched);
    controller->BeginRecording();
    EXPECT_TRUE(m_Save->get_PlayedEntry().IsNull());
}

// The saved-replay player's start tells the dialog which replay is watched: a save then keeps that
// replay's score and stars, and after a new recording's start the next save takes the run
// evaluation's score and result. Once disabled the dialog no longer hears the player, and hears it again
// after the next set-up.
TEST_F(SavedReplays, AStartedSavedReplayGivesTheSaveItsFiguresUntilANewRecording)
{
    Ref<ME::GameObject> run = MakeGameObject("Run");
    run->SetActive(false);
    Ref<Game::ScoreEvaluator> evaluator = AddScript<Game::ScoreEvaluator>(run);
    Ref<Game::DestructionScore> destruction = AddScript<Game::DestructionScore>(run);
    destruction->destroyedUnits = 3;
    destruction->pointsPerUnit = 20;
    destruction->bonusCount = 0;
    Ref<Game::CollectCounter> stars = AddScript<Game::CollectCounter>(run);
    stars->count = 1;
    evaluator->destructionScore = destruction;
    evaluator->stuntLedger = AddScript<Game::StuntLedger>(run);
    evaluator->starCounter = stars;
    evaluator->levelRegistry = m_Registry;
    Ref<Game::RecordingController> controller = AddScript<Game::RecordingController>(m_Screen);
    Ref<Game::SavedReplayPlayer> savedPlayer = AddScript<Game::SavedReplayPlayer>(run);
    m_Save->evaluator = evaluator;
    m_Save->recordingController = controller;
    m_Save->savedReplayPlayer = savedPlayer;
    m_Save->OnDialogReady();

    Ref<Game::ReplayEntry> watched = m_Level->AddReplayEntry(Text("watched"), 4321, 2);
    savedPlayer->ReplayStarted.Raise(watched);
    EXPECT_EQ(m_Save->get_PlayedEntry().Get(), watched.Get());
    ASSERT_TRUE(m_Save->Save(Text("Again"))) << TakeLog();
    Ref<Game::ReplayEntry> again = m_Level->get_ReplayEntries()->operator[](1);
    EXPECT_EQ(again->get_Score(), 4321);
    EXPECT_EQ(again->get_Stars(), 2);

    // Without a watched replay the entry's stars are the run's result, not the one star collected.
    controller->BeginRecording();
    evaluator->set_Result(Game::RunResult::Won);
    ASSERT_TRUE(m_Save->Save(Text("Fresh"))) << TakeLog();
    Ref<Game::ReplayEntry> fresh = m_Level->get_ReplayEntries()->operator[](2);
    EXPECT_EQ(fresh->get_Score(), 60);
    EXPECT_EQ(fresh->get_Stars(), 2);
    evaluator->set_Result(Game::RunResult::Failed);
    ASSERT_TRUE(m_Save->Save(Text("Failed"))) << TakeLog();
    EXPECT_EQ(m_Level->get_ReplayEntries()->operator[](3)->get_Stars(), 1);

    // Disabled: a started replay no longer reaches the dialog.
    m_Save->OnDisableEx();
    savedPlayer->ReplayStarted.Raise(watched);
    EXPECT_TRUE(m_Save->get_PlayedEntry().IsNull());
    m_Save->OnDialogReady();
    savedPlayer->ReplayStarted.Raise(watched);
    EXPECT_EQ(m_Save->get_PlayedEntry().Get(), watched.Get());
    TakeLog();
}

// Each successful save is reported once, with its level; a refused one is not.
TEST_F(SavedReplays, TheAnalyticsReporterHearsEachSuccessfulSave)
{
    Ref<Game::Online::AnalyticsEventReporter> analytics = AddScript<Game::Online::AnalyticsEventReporter>(m_Screen);
    m_Save->analytics = analytics;
    ASSERT_FALSE(SaveWatched("First", 1, 1).IsNull());
    EXPECT_EQ(analytics->get_ReplaySavedReportCount(), 1);
    EXPECT_EQ(analytics->get_LastReplaySavedLevel().Get(), m_Level.Get());

    EXPECT_FALSE(m_Save->Save(Text("a/b")));
    m_Player->currentClip = nullptr;
    EXPECT_FALSE(m_Save->Save(Text("No clip")));
    EXPECT_EQ(analytics->get_ReplaySavedReportCount(), 1);
    TakeLog();

    m_Player->currentClip = OneTruckClip();
    ASSERT_FALSE(SaveWatched("Second", 2, 1).IsNull());
    EXPECT_EQ(analytics->get_ReplaySavedReportCount(), 2);
}

} // namespace
