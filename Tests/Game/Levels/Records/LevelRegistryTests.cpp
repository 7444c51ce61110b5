#include "Game/Progress/LevelRegistry.h"
#include "Game/Bridge/SavedBridges/BridgeEntryStore.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Startup/LeaderboardComponents.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::BackFlipGoal;
using Game::BridgeEntry;
using Game::FinishGoal;
using Game::FrontFlipGoal;
using Game::LevelDefinition;
using Game::LevelRecord;
using Game::LevelRegistry;
using Game::ReplayEntry;
using Game::ScoreGoal;
using Game::WorldDefinition;
using Game::WorldRecord;
using Game::Persistence::BridgeSlotRecord;
using Game::Persistence::LevelEntryRecord;
using Game::Persistence::LevelGroupRecord;
using Game::Persistence::PlayerProfile;
using ProgressMessage = Game::Persistence::LevelRecord;
using profile_test::Raised;
using profile_test::Text;
using SR::Ref;

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

// Counts the notifications of a source.
struct NotifyCounter
{
    std::unique_ptr<int> count = std::make_unique<int>(0);
    Ref<Tarnwell::SourceChangedHandler> handler;

    explicit NotifyCounter(Tarnwell::IObservableSource* source)
    {
        int* counted = count.get();
        handler = Tarnwell::SourceChangedHandler::FromLambda([counted](Ref<Tarnwell::IObservableSource>) { ++*counted; });
        source->Subscribe(handler);
    }
    int Take()
    {
        const int value = *count;
        *count = 0;
        return value;
    }
};

Ref<LevelDefinition> Definition(const char* id, const char* world, int32_t score = 0, int32_t frontFlips = 0,
                                int32_t backFlips = 0, int32_t stars = 0)
{
    Ref<LevelDefinition> definition = SR::New<LevelDefinition>();
    definition->id = Text(id);
    definition->worldId = Text(world);
    definition->scoreGoal = score;
    definition->stuntGoalC = frontFlips;
    definition->stuntGoalA = backFlips;
    definition->starCount = stars;
    return definition;
}

Ref<ProgressMessage> Progress(const char* world, const char* level)
{
    Ref<ProgressMessage> message = SR::New<ProgressMessage>();
    message->id = Text(world);
    message->secondaryId = Text(level);
    return message;
}

Ref<LevelRecord> Record(Ref<LevelDefinition> definition, Ref<ProgressMessage> progress = nullptr)
{
    if (progress.IsNull())
        progress = Progress(Utf8(definition->worldId).c_str(), Utf8(definition->id).c_str());
    return SR::New<LevelRecord>(definition, progress, LevelRecord::MaterialList::New());
}

Ref<WorldRecord> World(const char* id)
{
    Ref<WorldDefinition> definition = SR::New<WorldDefinition>();
    definition->id = Text(id);
    Ref<LevelGroupRecord> progress = SR::New<LevelGroupRecord>();
    progress->id = Text(id);
    return SR::New<WorldRecord>(definition, progress);
}

std::string GoalText(const Ref<LevelRecord>& level)
{
    std::string text;
    for (const Ref<Game::LevelGoal>& goal : *level->get_Goals())
    {
        Ref<System::Object> object(goal.GetObject());
        const char* kind = !SR::RefCast<BackFlipGoal>(object).IsNull()    ? "back"
                           : !SR::RefCast<FrontFlipGoal>(object).IsNull() ? "front"
                           : !SR::RefCast<ScoreGoal>(object).IsNull()     ? "score"
                           : !SR::RefCast<FinishGoal>(object).IsNull()    ? "finish"
                                                                           : "?";
        text += (text.empty() ? "" : " ") + std::string(kind) +
                (std::string(kind) == "finish" ? "" : "(" + std::to_string(goal->get_Threshold()) + ")");
    }
    return text;
}

class LevelRecordTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelTests.dll", &level_test::RegisterLevelTestClasses); }
};

TEST_F(LevelRecordTest, GoalsFollowTheThresholdsBackFlipsFrontFlipsScoreThenFinish)
{
    struct Case
    {
        int32_t score, frontFlips, backFlips;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 0, "finish"},
        {0, 2, 0, "front(2) finish"},
        {-5, -1, -1, "finish"},
        {4000, 1, 3, "back(3) front(1) score(4000) finish"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoalText(Record(Definition("L", "W", c.score, c.frontFlips, c.backFlips))), c.expected)
            << c.score << " " << c.frontFlips << " " << c.backFlips;
}

TEST_F(LevelRecordTest, EntriesWrapTheStoredMessagesAndEditTheProgressInPlace)
{
    Ref<ProgressMessage> progress = Progress("W", "L");
    Ref<BridgeSlotRecord> stored = SR::New<BridgeSlotRecord>();
    stored->id = Text("stored");
    progress->bridges->Add(stored);
    Ref<LevelEntryRecord> replay = SR::New<LevelEntryRecord>();
    replay->id = Text("replay");
    progress->entries->Add(replay);
    Ref<LevelRecord> level = Record(Definition("L", "W"), progress);
    ASSERT_EQ(level->get_BridgeEntries()->Count(), 1);
    EXPECT_EQ((*level->get_BridgeEntries())[0]->get_Message().Get(), stored.Get());
    EXPECT_EQ((*level->get_BridgeEntries())[0]->get_Level().Get(), level.Get());
    ASSERT_EQ(level->get_ReplayEntries()->Count(), 1);
    EXPECT_EQ((*level->get_ReplayEntries())[0]->get_Message().Get(), replay.Get());
    NotifyCounter notified(level.Get());

    // The current bridge is made once, with a fresh id, and stored in the progress.
    Ref<BridgeEntry> current = level->GetCurrentBridgeEntry();
    EXPECT_EQ(level->GetCurrentBridgeEntry().Get(), current.Get());
    EXPECT_EQ(progress->currentBridge.Get(), current->get_Message().Get());
    EXPECT_EQ(notified.Take(), 1);

    Ref<BridgeEntry> first = level->AddBridgeEntry(Text("first"));
    Ref<BridgeEntry> second = level->AddBridgeEntry(Text("second"));
    EXPECT_EQ(notified.Take(), 2);
    level->RemoveBridgeEntry(first);
    EXPECT_EQ(notified.Take(), 1);
    std::string names;
    for (const Ref<BridgeSlotRecord>& message : *progress->bridges)
        names += Utf8(message->id == stored->id ? message->id : message->name) + ";";
    EXPECT_EQ(names, "stored;second;");
    ASSERT_EQ(level->get_BridgeEntries()->Count(), 2);
    EXPECT_EQ((*level->get_BridgeEntries())[1].Get(), second.Get());

    Ref<ReplayEntry> added = level->AddReplayEntry(Text("data"), 1234, 2);
    EXPECT_EQ(added->get_Message()->score, 1234);
    EXPECT_EQ(static_cast<int32_t>(added->get_Message()->kind), 2);
    EXPECT_EQ(Utf8(added->get_Message()->name), "data");
    EXPECT_EQ(progress->entries->Count(), 2);
    level->RemoveReplayEntry((*level->get_ReplayEntries())[0]);
    ASSERT_EQ(progress->entries->Count(), 1);
    EXPECT_EQ(progress->entries->operator[](0).Get(), added->get_Message().Get());
    EXPECT_EQ(notified.Take(), 2);

    // New ids: random GUIDs in the hyphenated form, all different.
    std::set<std::string> ids;
    for (const std::string& id : {Utf8(current->get_Id()), Utf8(first->get_Id()), Utf8(second->get_Id()),
                                  Utf8(added->get_Id())})
    {
        EXPECT_EQ(id.size(), 36u) << id;
        EXPECT_EQ(id[8], '-') << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(LevelRecordTest, ProgressFieldsNotifyAndUnlockRulesFollowWorldAndPredecessor)
{
    Ref<WorldRecord> firstWorld = World("W1");
    Ref<WorldRecord> secondWorld = World("W2");
    secondWorld->set_PreviousWorld(firstWorld);
    Ref<LevelRecord> first = Record(Definition("A", "W1", 0, 0, 0, 3));
    Ref<LevelRecord> second = Record(Definition("B", "W1"));
    Ref<LevelRecord> other = Record(Definition("C", "W2"));
    first->set_World(firstWorld);
    second->set_World(firstWorld);
    second->set_PreviousLevel(first);
    other->set_World(secondWorld);
    firstWorld->get_Levels()->Add(first);
    firstWorld->get_Levels()->Add(second);
    secondWorld->get_Levels()->Add(other);

    // The first world is open whatever its flag says; the second opens by its flag only.
    EXPECT_TRUE(firstWorld->get_IsUnlocked());
    EXPECT_TRUE(firstWorld->get_PreviousWorldCompleted());
    EXPECT_FALSE(secondWorld->get_IsUnlocked());
    EXPECT_TRUE(first->get_IsUnlocked());
    EXPECT_FALSE(second->get_IsUnlocked());
    EXPECT_FALSE(other->get_IsUnlocked());

    NotifyCounter levelNotified(first.Get());
    first->set_Completed(true);
    first->set_BestScore(700);
    first->set_Stars(2);
    EXPECT_EQ(levelNotified.Take(), 3);
    EXPECT_EQ(first->get_Progress()->stars, 700);
    EXPECT_EQ(first->get_Progress()->completions, 2);
    EXPECT_TRUE(first->get_Progress()->flag);
    EXPECT_TRUE(second->get_IsUnlocked());
    EXPECT_FALSE(first->get_HasAllStars());
    first->set_Stars(3);
    EXPECT_TRUE(first->get_HasAllStars());
    EXPECT_TRUE(second->get_HasAllStars());

    EXPECT_FALSE(secondWorld->get_PreviousWorldCompleted());
    second->set_Completed(true);
    EXPECT_TRUE(secondWorld->get_PreviousWorldCompleted());
    EXPECT_TRUE(secondWorld->PreviousWorldCompletedIfKindOne(1, false));
    EXPECT_FALSE(secondWorld->PreviousWorldCompletedIfKindOne(1, true));
    EXPECT_FALSE(secondWorld->PreviousWorldCompletedUnlessKindOne(5, 9, 1, false));
    EXPECT_TRUE(secondWorld->PreviousWorldCompletedUnlessKindOne(5, 9, 0, false));

    NotifyCounter worldNotified(secondWorld.Get());
    secondWorld->Unlock();
    secondWorld->Unlock();
    EXPECT_EQ(worldNotified.Take(), 1);
    EXPECT_TRUE(other->get_IsUnlocked());

    // Stars: three of three earned in the first world; a world of star-less levels is full.
    EXPECT_EQ(firstWorld->get_EarnedStars(), 3);
    EXPECT_EQ(firstWorld->get_AvailableStars(), 3);
    EXPECT_TRUE(secondWorld->get_IsFullyStarred());
    EXPECT_EQ(Utf8(secondWorld->get_NumberText()), "0");
}

// --- The registry ---

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\nW2,2,1,0\n";
constexpr const char* kLevelHeader = "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,"
                                     "Stars,PresetBridge,StartsDriving,AlternateStart\n";
// Two levels of the first world, one of the second, and the special level between them.
const std::string kLevels = std::string(kLevelHeader) +
                            "A,W1,sceneA,test,true,false,true,1000,0,2,0,3,false,false,false\n"
                            "B,W1,sceneB,test,true,true,false,1000,0,0,0,0,false,true,false\n"
                            "special,W1,sceneS,test,true,false,false,0,0,0,0,0,false,false,false\n"
                            "C,W2,sceneC,test,false,false,true,2000,0,0,0,2,false,false,false\n";

class LevelRegistryTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelTests.dll", &level_test::RegisterLevelTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        TakeLog();
    }

    // The start-up component, the profile's store and serializer and the profile, run until loaded.
    Ref<PlayerProfile> StartProfile()
    {
        m_Game = MakeGameObject("Game");
        AddScript<Game::Levels::GameStartup>(m_Game);
        AddScript<Game::Persistence::ProfileStore>(m_Game);
        AddScript<Game::Persistence::ProfileSerializer>(m_Game);
        m_Profile = AddScript<PlayerProfile>(m_Game);
        for (int i = 0; i < 10 && !m_Profile->get_IsLoaded(); ++i)
            Frame();
        EXPECT_TRUE(m_Profile->get_IsLoaded()) << TakeLog();
        return m_Profile;
    }

    // The tables and the registry below the loaded profile.
    Ref<LevelRegistry> StartRegistry(const std::string& levels = kLevels)
    {
        if (m_Profile.IsNull())
            StartProfile();
        Ref<MirelEngine::GameObject> host = MakeGameObject("Levels", m_Game);
        host->SetActive(false);
        AddScript<level_test::TablesDouble>(host)->SetTables(kWorlds, levels);
        Ref<LevelRegistry> registry = AddScript<LevelRegistry>(host);
        m_Built = 0;
        int* built = &m_Built;
        registry->add_Built(LevelRegistry::BuiltHandler::FromLambda([built] { ++*built; }));
        host->SetActive(true);
        for (int i = 0; i < 10 && !registry->get_IsReady(); ++i)
            Frame();
        EXPECT_TRUE(registry->get_IsReady()) << TakeLog();
        return registry;
    }

    static Ref<LevelRecord> LevelAt(const Ref<LevelRegistry>& registry, int index)
    {
        return (*registry->get_Levels())[index];
    }
    static Ref<WorldRecord> WorldAt(const Ref<LevelRegistry>& registry, int index)
    {
        return (*registry->get_Worlds())[index];
    }

    Ref<MirelEngine::GameObject> m_Game;
    Ref<PlayerProfile> m_Profile;
    Ref<level_test::BridgeFilesDouble> m_BridgeFiles;
    Ref<level_test::ReplayFilesDouble> m_ReplayFiles;
    int m_Built = 0;
};

TEST_F(LevelRegistryTest, AFreshProfileGainsOneMessagePerWorldAndLevelThatASecondBuildReuses)
{
    Ref<LevelRegistry> registry = StartRegistry();
    EXPECT_EQ(m_Built, 1);
    ASSERT_EQ(registry->get_Worlds()->Count(), 2);
    ASSERT_EQ(registry->get_Levels()->Count(), 3);
    ASSERT_FALSE(registry->get_SpecialLevel().IsNull());
    EXPECT_EQ(m_Profile->get_LevelGroups()->Count(), 2);
    ASSERT_EQ(m_Profile->get_Levels()->Count(), 3);
    std::string stored;
    for (const Ref<ProgressMessage>& message : *m_Profile->get_Levels())
        stored += Utf8(message->id) + "/" + Utf8(message->secondaryId) + ";";
    EXPECT_EQ(stored, "W1/A;W1/B;W2/C;");

    // Linked, numbered and selected; the second world's level is not the first world's neighbour.
    Ref<LevelRecord> a = LevelAt(registry, 0);
    Ref<LevelRecord> b = LevelAt(registry, 1);
    Ref<LevelRecord> c = LevelAt(registry, 2);
    EXPECT_EQ(a->get_World().Get(), WorldAt(registry, 0).Get());
    EXPECT_EQ(c->get_World().Get(), WorldAt(registry, 1).Get());
    EXPECT_EQ(WorldAt(registry, 0)->get_Levels()->Count(), 2);
    EXPECT_EQ(std::to_string(a->get_Number()) + std::to_string(b->get_Number()) + std::to_string(c->get_Number()) +
                  std::to_string(WorldAt(registry, 1)->get_Number()),
              "1212");
    EXPECT_EQ(a->get_NextLevel().Get(), b.Get());
    EXPECT_EQ(b->get_PreviousLevel().Get(), a.Get());
    EXPECT_TRUE(b->get_NextLevel().IsNull());
    EXPECT_TRUE(c->get_PreviousLevel().IsNull());
    EXPECT_EQ(WorldAt(registry, 1)->get_PreviousWorld().Get(), WorldAt(registry, 0).Get());
    EXPECT_TRUE(registry->get_SpecialLevel()->get_World().IsNull());
    EXPECT_EQ(registry->get_SelectedLevel().Get(), a.Get());
    EXPECT_EQ(SR::RefCast<Game::CurrentLevelSource>(registry)->GetCurrentLevel().Get(), a.Get());
    EXPECT_EQ(registry->get_SelectedWorld().Get(), WorldAt(registry, 0).Get());
    // Materials in ascending order; the scene lookup of the state machine.
    ASSERT_EQ(a->get_EnabledMaterials()->Count(), 2);
    EXPECT_EQ((*a->get_EnabledMaterials())[1], Game::PartMaterial::Cable);
    EXPECT_TRUE(registry->FirstLevelStartsDriving(Text("sceneB")));
    EXPECT_FALSE(registry->FirstLevelStartsDriving(Text("sceneA")));

    // A change of a record is the registry's change.
    NotifyCounter notified(registry.Get());
    c->set_BestScore(10);
    EXPECT_EQ(notified.Take(), 1);

    Ref<ProgressMessage> progressOfC = c->get_Progress();
    registry->Build();
    EXPECT_EQ(m_Built, 2);
    EXPECT_EQ(m_Profile->get_LevelGroups()->Count(), 2);
    EXPECT_EQ(m_Profile->get_Levels()->Count(), 3);
    EXPECT_EQ(LevelAt(registry, 2)->get_Progress().Get(), progressOfC.Get());
    EXPECT_EQ(LevelAt(registry, 2)->get_BestScore(), 10);
    EXPECT_EQ(registry->get_SelectedLevel().Get(), LevelAt(registry, 0).Get());

    // A load of the profile rebuilds.
    m_Profile->Load();
    EXPECT_EQ(m_Built, 3);
}

TEST_F(LevelRegistryTest, ASelectionMustPairALevelWithItsOwnWorld)
{
    Ref<LevelRegistry> registry = StartRegistry();
    Ref<LevelRecord> special = registry->get_SpecialLevel();
    Ref<WorldRecord> first = WorldAt(registry, 0);
    NotifyCounter notified(registry.Get());
    TakeLog();

    registry->SetSelected(first, special);
    std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "LevelRegistry.SetSelected: the special level belongs to no world")) << log;
    registry->SetSelected(WorldAt(registry, 1), LevelAt(registry, 0));
    log = TakeLog();
    EXPECT_TRUE(Contains(log, "LevelRegistry.SetSelected: the level belongs to another world")) << log;
    EXPECT_EQ(registry->get_SelectedLevel().Get(), LevelAt(registry, 0).Get());
    EXPECT_EQ(notified.Take(), 0);

    registry->SetSelected(nullptr, special);
    EXPECT_EQ(registry->get_SelectedLevel().Get(), special.Get());
    EXPECT_TRUE(registry->get_SelectedWorld().IsNull());
    EXPECT_EQ(notified.Take(), 1);
    registry->SetSelected(nullptr, special);
    EXPECT_EQ(notified.Take(), 0);
    EXPECT_EQ(TakeLog(), "");

    // A rebuild keeps the special level selected, as the new record of it.
    registry->Build();
    EXPECT_NE(registry->get_SpecialLevel().Get(), special.Get());
    EXPECT_EQ(registry->get_SelectedLevel().Get(), registry->get_SpecialLevel().Get());
    EXPECT_TRUE(registry->get_SelectedWorld().IsNull());
}

TEST_F(LevelRegistryTest, ARebuildKeepsAPlayableSelectionAndOtherwiseSelectsTheFirstLevel)
{
    Ref<LevelRegistry> registry = StartRegistry();
    LevelAt(registry, 0)->set_Completed(true);
    registry->SetSelected(WorldAt(registry, 0), LevelAt(registry, 1));
    registry->Build();
    EXPECT_EQ(Utf8(registry->get_SelectedLevel()->get_Id()), "B");
    // What the vehicle registry reads of the selection.
    Ref<Game::ISelectedLevel> selected = SR::RefCast<Game::ISelectedLevel>(registry);
    EXPECT_TRUE(selected->get_IsReady());
    EXPECT_EQ(Utf8(selected->get_SelectedLevelId()), "B");
    EXPECT_EQ(Utf8(selected->get_SelectedThemeKey()), "test");

    WorldAt(registry, 1)->Unlock();
    registry->SetSelected(WorldAt(registry, 1), LevelAt(registry, 2));
    registry->Build();
    EXPECT_EQ(Utf8(registry->get_SelectedLevel()->get_Id()), "C");
    // The second world locked again (a merged save): back to the first level.
    WorldAt(registry, 1)->get_Progress()->flag = false;
    registry->Build();
    EXPECT_EQ(Utf8(registry->get_SelectedLevel()->get_Id()), "A");
    EXPECT_EQ(registry->get_SelectedWorld().Get(), WorldAt(registry, 0).Get());
}

TEST_F(LevelRegistryTest, ProgressOfARemovedLevelStaysWithItsWorldsStarsButNotTheScoreTotal)
{
    StartProfile();
    Ref<ProgressMessage> removed = Progress("W2", "gone");
    removed->stars = 900;
    removed->completions = 2;
    m_Profile->AddLevel(removed);
    Ref<LevelRegistry> registry = StartRegistry();
    LevelAt(registry, 0)->set_Stars(1);
    LevelAt(registry, 0)->set_BestScore(50);

    Ref<WorldRecord> second = WorldAt(registry, 1);
    ASSERT_EQ(second->get_ExtraProgress()->Count(), 1);
    EXPECT_EQ(second->get_ExtraProgress()->operator[](0).Get(), removed.Get());
    EXPECT_EQ(WorldAt(registry, 0)->get_ExtraProgress()->Count(), 0);
    EXPECT_TRUE(registry->IsOrphanProgress(removed));
    EXPECT_FALSE(registry->IsOrphanProgress(LevelAt(registry, 0)->get_Progress()));
    EXPECT_EQ(second->get_EarnedStars(), 2);
    EXPECT_EQ(registry->get_TotalEarnedStars(), 3);
    EXPECT_EQ(registry->get_TotalBestScore(), 50);
}

TEST_F(LevelRegistryTest, DebugCompletionUnlocksTheWorldAndKeepsAHigherBestScore)
{
    Ref<LevelRegistry> registry = StartRegistry();
    LevelAt(registry, 0)->set_Completed(true);
    LevelAt(registry, 1)->set_BestScore(12000);
    registry->CompleteFirstOpenLevel();
    EXPECT_TRUE(LevelAt(registry, 1)->get_Completed());
    EXPECT_EQ(LevelAt(registry, 1)->get_BestScore(), 12000);

    Ref<LevelRecord> c = LevelAt(registry, 2);
    EXPECT_FALSE(c->get_World()->get_IsUnlocked());
    registry->CompleteFirstOpenLevel();
    EXPECT_TRUE(c->get_World()->get_IsUnlocked());
    EXPECT_TRUE(c->get_Completed());
    EXPECT_EQ(c->get_BestScore(), 10000);
    EXPECT_EQ(c->get_Stars(), 2);
    registry->CompleteFirstOpenLevel();
    EXPECT_TRUE(registry->UnlockFirstLockedWorld().IsNull());
}

TEST_F(LevelRegistryTest, EntriesWhoseFilesAreGoneAreDroppedFromTheRecordsOnly)
{
    for (const bool stores : {true, false})
    {
        m_Profile = nullptr;
        StartProfile();
        Ref<ProgressMessage> progress = Progress("W1", "A");
        auto bridge = [](const char* id) {
            Ref<BridgeSlotRecord> message = SR::New<BridgeSlotRecord>();
            message->id = Text(id);
            return message;
        };
        progress->currentBridge = bridge("current");
        progress->bridges->Add(bridge("gone"));
        progress->bridges->Add(bridge("kept"));
        for (const char* id : {"lost-replay", "kept-replay"})
        {
            Ref<LevelEntryRecord> replay = SR::New<LevelEntryRecord>();
            replay->id = Text(id);
            progress->entries->Add(replay);
        }
        m_Profile->AddLevel(progress);
        if (stores)
        {
            // Beside the profile, where the registry's lookup finds them.
            m_BridgeFiles = AddScript<level_test::BridgeFilesDouble>(m_Game);
            m_ReplayFiles = AddScript<level_test::ReplayFilesDouble>(m_Game);
            m_BridgeFiles->missing->Add(Text("current"));
            m_BridgeFiles->missing->Add(Text("gone"));
            m_ReplayFiles->missing->Add(Text("lost-replay"));
        }
        TakeLog();
        Ref<LevelRegistry> registry = StartRegistry();
        Ref<LevelRecord> a = LevelAt(registry, 0);
        const std::string log = TakeLog();
        std::string bridges;
        for (const Ref<BridgeEntry>& entry : *a->get_BridgeEntries())
            bridges += Utf8(entry->get_Id()) + ";";
        std::string replays;
        for (const Ref<ReplayEntry>& entry : *a->get_ReplayEntries())
            replays += Utf8(entry->get_Id()) + ";";
        if (stores)
        {
            // Dropped, each with its line; the slot made again takes the dropped one's id, so that
            // its file, should it turn up, is still named by the saved profile.
            EXPECT_TRUE(a->currentBridgeEntry.IsNull());
            EXPECT_EQ(bridges, "kept;");
            EXPECT_EQ(replays, "kept-replay;");
            EXPECT_TRUE(Contains(log, "dropped the replay entry lost-replay")) << log;
            for (const char* id : {"current", "gone"})
                EXPECT_EQ(CountOf(log, std::string(LevelRegistry::kBridgeFileMissing) + id), 1u) << log;
            EXPECT_FALSE(Contains(log, "kept-replay")) << log;
            EXPECT_FALSE(Contains(log, "entry kept")) << log;
            EXPECT_EQ(Utf8(a->GetCurrentBridgeEntry()->get_Id()), "current");
            EXPECT_EQ(progress->currentBridge->id->ToUTF8(), "current");
        }
        else
        {
            EXPECT_EQ(Utf8(a->GetCurrentBridgeEntry()->get_Id()), "current");
            EXPECT_EQ(bridges, "gone;kept;");
            EXPECT_EQ(replays, "lost-replay;kept-replay;");
        }
        EXPECT_EQ(progress->bridges->Count(), 2) << stores;
        EXPECT_EQ(progress->entries->Count(), 2) << stores;
        m_Game->SetActive(false);
        MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(m_Game.Get()), 0.0f);
        Frame();
        profile_test::ClearPersistentFolder();
    }
}

// Ids come from saved profiles: one damaged so that it cannot name a file (a flipped bit, a lost
// field) is an entry without a file, dropped with a warning, and the registry is built all the same.
TEST_F(LevelRegistryTest, ABridgeEntryWhoseIdCannotNameAFileIsDroppedWithAWarning)
{
    StartProfile();
    Ref<ProgressMessage> progress = Progress("W1", "A");
    const auto bridge = [](Ref<System::String> id) {
        Ref<BridgeSlotRecord> message = SR::New<BridgeSlotRecord>();
        message->id = id;
        return message;
    };
    // The flipped bit turns a GUID's hyphen into a slash.
    progress->currentBridge = bridge(Text("0f1e2d3c/4b5a-6978-8796-a5b4c3d2e1f0"));
    const Ref<System::String> refused[] = {nullptr,    Text(""),     Text("."),
                                           Text(".."), Text("a\\b"), Text(std::string("a\0b", 3))};
    for (const Ref<System::String>& id : refused)
        progress->bridges->Add(bridge(id));
    progress->bridges->Add(bridge(Text("kept")));
    m_Profile->AddLevel(progress);
    Ref<LevelGroupRecord> group = SR::New<LevelGroupRecord>();
    group->id = Text("W1");
    const std::string kept = Utf8(Game::Persistence::ProfileStore::AppendNamePart(
        Game::Persistence::ProfileStore::GetLevelPathPrefix(group, progress), Text("kept")));
    std::ofstream(kept, std::ios::binary) << "bridge";
    AddScript<Game::BridgeEntryStore>(m_Game);
    TakeLog();

    Ref<LevelRegistry> registry = StartRegistry();
    const std::string log = TakeLog();
    Ref<LevelRecord> a = LevelAt(registry, 0);
    std::string bridges;
    for (const Ref<BridgeEntry>& entry : *a->get_BridgeEntries())
        bridges += Utf8(entry->get_Id()) + ";";
    EXPECT_EQ(bridges, "kept;");
    EXPECT_NE(Utf8(a->GetCurrentBridgeEntry()->get_Id()), "0f1e2d3c/4b5a-6978-8796-a5b4c3d2e1f0");
    EXPECT_EQ(CountOf(log, Game::BridgeEntryStore::kNoFileNamePrefix), 7u) << log;
    EXPECT_TRUE(Contains(log, "0f1e2d3c/4b5a")) << log;
    EXPECT_FALSE(Contains(log, "Exception")) << log;
    // Only the records lose them; the profile keeps what it read.
    EXPECT_EQ(progress->bridges->Count(), 7);
}

// A damaged slot id (a flipped bit) leaves the slot's file named by nothing: the slot takes back the
// level's bridge file that no entry names (the latest written of several that read as a bridge, one
// with parts before an empty one), never one of a saved bridge or a replay, nor a file that holds no
// bridge, nor a newer one whose bytes frame but do not decode; without one it is dropped as before.
TEST_F(LevelRegistryTest, ASlotWhoseFileIsMissingTakesBackItsLevelsUnnamedBridgeFile)
{
    const std::string real = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    const std::string older = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f2";
    const std::string newer = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f3";
    const std::string bridgeBytes("\x02\0\0\0\x08\x01\0\0\0\0", 10);
    const std::string emptyBridge(8, '\0');
    std::string partBytes;
    {
        Ref<Game::Persistence::BridgeRecord> bridge = SR::New<Game::Persistence::BridgeRecord>();
        bridge->parts->Add(SR::New<Game::Persistence::BridgePartRecord>(
            Game::Persistence::BridgePartKind::Kind0, Game::Persistence::BridgePartFlag::Unset, 0, 0, 1, 0));
        Ref<Game::ModelBytesHelper::ByteArray> bytes;
        ASSERT_TRUE(Game::ModelBytesHelper::ToBytes(bridge, bytes));
        partBytes.assign(reinterpret_cast<const char*>(bytes->Data()), size_t(bytes->GetLength()));
    }
    // The bridge's first byte made field 30 of wire type 7: still two framed messages.
    std::string undecodable = partBytes;
    undecodable[8] = char(0xf7);
    struct Case
    {
        const char* name;
        std::string slotId;
        const char* namedBy; // "bridge", "replay" or nothing
        std::string content;
        bool olderFile;
        std::string expected;    // empty: dropped
        std::string newerFile{}; // the content of a newer unnamed file; empty: none
    };
    const Case cases[] = {
        {"a flipped digit", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", nullptr, bridgeBytes, false, real},
        {"a hyphen made a slash", "0f1e2d3c/4b5a-6978-8796-a5b4c3d2e1f0", nullptr, bridgeBytes, false, real},
        {"the latest of two", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", nullptr, bridgeBytes, true, real},
        {"a saved bridge's file", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", "bridge", bridgeBytes, false, ""},
        {"a replay's file", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", "replay", bridgeBytes, false, ""},
        {"a file that holds no bridge", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", nullptr, "not a bridge", false, ""},
        {"beside a newer empty bridge", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", nullptr, partBytes, false, real,
         emptyBridge},
        {"beside a newer copy that does not decode", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f1", nullptr, partBytes,
         false, real, undecodable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Profile = nullptr;
        StartProfile();
        Ref<ProgressMessage> progress = Progress("W1", "A");
        progress->currentBridge = SR::New<BridgeSlotRecord>();
        progress->currentBridge->id = Text(c.slotId);
        if (c.namedBy != nullptr && std::string(c.namedBy) == "bridge")
        {
            Ref<BridgeSlotRecord> saved = SR::New<BridgeSlotRecord>();
            saved->id = Text(real);
            progress->bridges->Add(saved);
        }
        if (c.namedBy != nullptr && std::string(c.namedBy) == "replay")
        {
            Ref<LevelEntryRecord> replay = SR::New<LevelEntryRecord>();
            replay->id = Text(real);
            progress->entries->Add(replay);
        }
        m_Profile->AddLevel(progress);
        Ref<LevelGroupRecord> group = SR::New<LevelGroupRecord>();
        group->id = Text("W1");
        const auto pathOf = [&](const std::string& id) {
            return Utf8(Game::Persistence::ProfileStore::AppendNamePart(
                Game::Persistence::ProfileStore::GetLevelPathPrefix(group, progress), Text(id)));
        };
        std::ofstream(pathOf(real), std::ios::binary) << c.content;
        if (c.olderFile)
        {
            std::ofstream(pathOf(older), std::ios::binary) << bridgeBytes;
            std::filesystem::last_write_time(pathOf(older), std::filesystem::last_write_time(pathOf(real)) -
                                                                 std::chrono::hours(1));
        }
        if (!c.newerFile.empty())
        {
            std::ofstream(pathOf(newer), std::ios::binary) << c.newerFile;
            std::filesystem::last_write_time(pathOf(newer), std::filesystem::last_write_time(pathOf(real)) +
                                                                 std::chrono::hours(1));
        }
        AddScript<Game::BridgeEntryStore>(m_Game);
        TakeLog();

        Ref<LevelRecord> a = LevelAt(StartRegistry(), 0);
        const std::string log = TakeLog();
        if (c.expected.empty())
        {
            EXPECT_TRUE(a->currentBridgeEntry.IsNull());
            EXPECT_EQ(CountOf(log, LevelRegistry::kBridgeFileMissing), 1u) << log;
            EXPECT_FALSE(Contains(log, LevelRegistry::kBridgeFileFound)) << log;
        }
        else
        {
            ASSERT_FALSE(a->currentBridgeEntry.IsNull());
            EXPECT_EQ(Utf8(a->currentBridgeEntry->get_Id()), c.expected);
            EXPECT_EQ(Utf8(progress->currentBridge->id), c.expected);
            EXPECT_TRUE(Contains(log, std::string(LevelRegistry::kBridgeFileFound) + c.slotId + " -> " + real)) << log;
        }
        EXPECT_EQ(profile_test::FileText(pathOf(real)), c.content);
        if (!c.newerFile.empty())
        {
            EXPECT_EQ(profile_test::FileText(pathOf(newer)), c.newerFile);
        }
        m_Game->SetActive(false);
        MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(m_Game.Get()), 0.0f);
        Frame();
        profile_test::ClearPersistentFolder();
    }
}

TEST_F(LevelRegistryTest, AnUnknownWorldOrAnEmptyLevelTableAbortsTheBuild)
{
    Ref<LevelRegistry> registry = StartRegistry();
    Ref<level_test::TablesDouble> tables = registry->get_gameObject()->GetComponent<level_test::TablesDouble>();
    tables->SetTables(kWorlds, std::string(kLevelHeader) + "X,W9,sceneX,test,true,false,false,0,0,0,0,0,0,0,0\n");
    EXPECT_EQ(Raised([&] { registry->Build(); }), "InvalidOperationException");
    EXPECT_FALSE(registry->get_IsReady());
    tables->SetTables(kWorlds, kLevelHeader);
    EXPECT_EQ(Raised([&] { registry->Build(); }), "InvalidOperationException");
    EXPECT_EQ(m_Built, 1);
}

TEST_F(LevelRegistryTest, BestScoreTotalIsPostedInTheLeaderboardForm)
{
    Ref<LevelRegistry> registry = StartRegistry();
    LevelAt(registry, 0)->set_BestScore(9000);
    LevelAt(registry, 1)->set_BestScore(999);
    Ref<MirelEngine::GameObject> services = MakeGameObject("Services");
    Ref<level_test::RecordingBackend> backend = AddScript<level_test::RecordingBackend>(services);
    Ref<Game::Online::Ludovane> service = AddScript<Game::Levels::GameServicesBinding>(services);
    level_test::AddLeaderboards(service, {Game::BestScoreTotalReporter::kLeaderboardId});
    service->DoSignIn();
    AddScript<Game::BestScoreTotalReporter>(registry->get_gameObject());
    Frames(2);
    EXPECT_EQ(backend->Take(), "report best_score_total 9999\n");
    LevelAt(registry, 1)->set_BestScore(3345);
    registry->NotifyChanged();
    Frames(2);
    EXPECT_EQ(backend->Take(), "report best_score_total 12320\n");
}

} // namespace
