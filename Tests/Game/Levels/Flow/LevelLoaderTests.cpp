// The level loader, the level scene start and the replay button on the framework's headless engine,
// with a build of three empty scenes the loader can load by name.
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Framework/Components/PreventSleeping.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Levels/Flow/LevelSceneStart.h"
#include "Game/Levels/SavedReplays/ReplayStarter.h"
#include "Game/Levels/Scene/StaticBatcher.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/Flow/LevelLoaderTestScripts.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::LevelDefinition;
using Game::LevelLoader;
using Game::LevelRecord;
using Game::LevelRegistry;
using Game::LevelSceneStart;
using Game::LoadingScreenModel;
using Game::ReplayEntry;
using Game::ReplayStarter;
using Game::Persistence::PlayerProfile;
using loader_test::MaterialSelectionDouble;
using profile_test::Text;
using SR::Ref;

core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

constexpr const char* kWorlds = "Id,World,Index,Budget\nW1,1,1,0\nW2,2,1,0\n";
// The first offered material of each level: A Basic, B Reinforced (over Cable), C Cable, D none;
// B starts driving in the other start mode, and so does the special level.
constexpr const char* kLevels =
    "Id,World,Scene,Theme,Basic,Reinforced,Cable,Budget,ScoreGoal,FrontFlips,BackFlips,Stars,PresetBridge,"
    "StartsDriving,AlternateStart\n"
    "A,W1,Canyon,test,true,false,true,1000,0,0,0,0,false,false,false\n"
    "B,W1,Gorge,test,false,true,true,1000,0,0,0,0,false,true,true\n"
    "special,W1,Special,test,false,false,false,0,0,0,0,0,false,false,true\n"
    "C,W2,Cliff,test,false,false,true,1000,0,0,0,0,false,false,false\n"
    "D,W2,Dunes,test,false,false,false,1000,0,0,0,0,false,false,false\n";

class LevelLoaderTest : public framework_test::FrameworkTest
{
protected:
    // The build: the menu and two level scenes, each empty, mapped into the persistent manager, and
    // a fourth listed scene whose level file the data lacks.
    static void SetUpTestSuite()
    {
        OpenAssemblies("LevelLoaderTests.dll", &loader_test::RegisterLoaderTestClasses);
        // The headless engine has no persistent manager of its own: the loads need one.
        CreatePersistentManager();
        s_Folder = new TempFolder();
        const std::string empty = R"({"objects": []})";
        const std::vector<ContentSource> sources = {
            {"gm", "globalgamemanagers",
             R"({"objects": [{"name": "BuildSettings", "class": "BuildSettings", "pathID": 11, "fields": {"scenes":
                 ["Assets/Scenes/Menu.scene", "Assets/Scenes/Canyon.scene", "Assets/Scenes/Gorge.scene",
                  "Assets/Scenes/Missing.scene"]}}]})"},
            {"l0", "level0", empty},
            {"l1", "level1", empty},
            {"l2", "level2", empty},
            {"s0", "sharedassets0.assets", empty},
            {"s1", "sharedassets1.assets", empty},
            {"s2", "sharedassets2.assets", empty},
        };
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent(sources, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, s_Folder->PathOf(""), error)) << error;
        PersistentManager& manager = GetPersistentManager();
        for (const BuiltSerializedFile& file : built.serializedFiles)
            manager.SetPathRemap(S(file.dataName), S(s_Folder->PathOf(file.dataName)));
        ::Object* build = DereferenceInstanceID(manager.InstanceIDForPathObject(S("globalgamemanagers"), 11));
        ASSERT_NE(build, nullptr);
        SetGlobalManager(kManagerBuildSettings, build);
    }
    static void TearDownTestSuite()
    {
        GetPreloadManager().StopLoadingThread();
        SetGlobalManager(kManagerBuildSettings, nullptr);
        if (::Object* build =
                FindObjectInInstanceIDMap(GetPersistentManager().InstanceIDForPathObject(S("globalgamemanagers"), 11)))
            DestroySingleObject(build);
        DestroyPreloadManager();
        CleanupPersistentManager();
        delete s_Folder;
    }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        CreateRuntimeSceneManager();
        // The test's objects stay out of the scenes, so loads replace only the scenes.
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName(S("Start"));
        // The sleep preventer reads the screen's own sleep time-out.
        CreateScreenManager();
        MaterialSelectionDouble::Selected().clear();
        TakeLog();
    }
    void TearDown() override
    {
        GetPreloadManager().WaitForAllOperations();
        // The roots a level start's static batching made.
        for (Ref<MirelEngine::GameObject> root = FindBatchRoot(); !root.IsNull(); root = FindBatchRoot())
            MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(root.Get()), false);
        FrameworkTest::TearDown();
        ReleaseScreenManager();
        DestroyRuntimeSceneManager();
    }

    static Ref<MirelEngine::GameObject> FindBatchRoot()
    {
        return MirelEngine::GameObject::Find(Text(Game::StaticBatcher::kBatchRootName));
    }
    static std::string ActiveSceneName() { return GetRuntimeSceneManager()->GetActiveScene()->GetName().c_str(); }
    static void SetActiveSceneName(const char* name) { GetRuntimeSceneManager()->GetActiveScene()->SetName(S(name)); }
    // The names of the scenes there are, loaded or being loaded, in order.
    static std::string SceneNames()
    {
        std::string names;
        for (SceneRecord* scene : GetRuntimeSceneManager()->GetScenes())
            names += (names.empty() ? "" : " ") + std::string(scene->GetName().c_str());
        return names;
    }
    // Every load begun finished and integrated.
    static void FinishLoads()
    {
        GetPreloadManager().WaitForAllOperations();
        GetPreloadManager().IntegrateFrame();
    }

    // The loader and its loading screen on one object, below the profile's when there is one.
    Ref<LevelLoader> MakeLoader()
    {
        Ref<MirelEngine::GameObject> host = MakeGameObject("Loader", m_Game);
        m_Screen = AddScript<LoadingScreenModel>(host);
        Ref<LevelLoader> loader = AddScript<LevelLoader>(host);
        loader->isSingleton = true;
        Frame();
        return loader;
    }
    // The start-up component, the profile's store and serializer and the profile, run until loaded.
    Ref<PlayerProfile> StartProfile()
    {
        m_Game = MakeGameObject("Game");
        // The level start finds it as a singleton.
        m_Startup = AddScript<Game::Levels::GameStartup>(m_Game);
        m_Startup->isSingleton = true;
        AddScript<Game::Persistence::ProfileStore>(m_Game);
        AddScript<Game::Persistence::ProfileSerializer>(m_Game);
        m_Profile = AddScript<PlayerProfile>(m_Game);
        for (int i = 0; i < 10 && !m_Profile->get_IsLoaded(); ++i)
            Frame();
        EXPECT_TRUE(m_Profile->get_IsLoaded()) << TakeLog();
        return m_Profile;
    }
    // The registry over the tables, below the loaded profile, with the option values beside it.
    Ref<LevelRegistry> StartRegistry()
    {
        StartProfile();
        Ref<MirelEngine::GameObject> host = MakeGameObject("Levels", m_Game);
        host->SetActive(false);
        AddScript<level_test::TablesDouble>(host)->SetTables(kWorlds, kLevels);
        m_Registry = AddScript<LevelRegistry>(host);
        m_Options = AddScript<Tarnwell::KeyedValues>(host);
        // The level scene's two keys that its start reads or writes.
        const char* keys[] = {"Screen", LevelSceneStart::kStartKey};
        m_Options->entries = Tarnwell::KeyedValues::EntryArray::New(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
            entry->key = Text(keys[i]);
            entry->initialValue = Text("Building");
            (*m_Options->entries)[i] = entry;
        }
        // Found as singletons by the scene's components.
        m_Registry->isSingleton = true;
        m_Options->isSingleton = true;
        host->SetActive(true);
        for (int i = 0; i < 10 && !m_Registry->get_IsReady(); ++i)
            Frame();
        EXPECT_TRUE(m_Registry->get_IsReady()) << TakeLog();
        return m_Registry;
    }
    Ref<LevelRecord> LevelWithId(const char* id)
    {
        for (const Ref<LevelRecord>& level : *m_Registry->get_Levels())
            if (level->get_Id()->ToUTF8() == id)
                return level;
        return nullptr;
    }
    std::string Screen() { return ValueOf("Screen"); }
    std::string ValueOf(const char* key)
    {
        return m_Options->Matches(Text(key), Text("Driving"))   ? "Driving"
               : m_Options->Matches(Text(key), Text("Loading")) ? "Loading"
                                                                : "Building";
    }

    // A level record of its own, in a scene of the name.
    static Ref<LevelRecord> Level(const char* id, const char* scene)
    {
        Ref<LevelDefinition> definition = SR::New<LevelDefinition>();
        definition->id = Text(id);
        definition->worldId = Text("W1");
        definition->sceneName = Text(scene);
        Ref<Game::Persistence::LevelRecord> progress = SR::New<Game::Persistence::LevelRecord>();
        return SR::New<LevelRecord>(definition, progress, LevelRecord::MaterialList::New());
    }

    static TempFolder* s_Folder;
    Ref<LoadingScreenModel> m_Screen;
    Ref<MirelEngine::GameObject> m_Game;
    Ref<Game::Levels::GameStartup> m_Startup;
    Ref<PlayerProfile> m_Profile;
    Ref<LevelRegistry> m_Registry;
    Ref<Tarnwell::KeyedValues> m_Options;
};
TempFolder* LevelLoaderTest::s_Folder = nullptr;

TEST_F(LevelLoaderTest, TwoLevelLoadsInOneFrameRunOneRoutineThatLoadsTheFirstScene)
{
    Ref<LevelLoader> loader = MakeLoader();
    m_Screen->SetMode(LoadingScreenModel::kNextWorldMode);
    loader->LoadLevel(Level("A", "Canyon"));
    loader->LoadLevel(Level("B", "Gorge"));
    EXPECT_TRUE(loader->get_IsLoadRunning());
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_EQ(m_Screen->get_Mode(), LoadingScreenModel::kLevelMode);
    EXPECT_FALSE(loader->HasPendingRequest());

    // Nothing before half a second of game time.
    Frames(28);
    EXPECT_EQ(SceneNames(), "Start");
    Frames(3);
    EXPECT_FALSE(loader->get_IsLoadRunning());
    EXPECT_EQ(SceneNames(), "Start Canyon");
    FinishLoads();
    EXPECT_EQ(ActiveSceneName(), "Canyon");
    EXPECT_EQ(SceneNames(), "Canyon");
    // The flag stays for the scene that was loaded.
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_FALSE(Contains(TakeLog(), LevelLoader::kProfileNotReady));
}

// A level whose scene the engine refuses (its level file is not in the data) loads nothing: the
// engine names the file, the loader is no longer loading, the screen given for a refusal is set
// back and the refusal counted; the next load is the scene of its own again, with no screen to set
// back.
TEST_F(LevelLoaderTest, ALevelLoadTheEngineRefusesLoadsNothingAndSetsTheRefusalScreenBack)
{
    StartRegistry();
    Ref<LevelLoader> loader = MakeLoader();
    TakeLog();
    loader->SetRefusalScreen(m_Options, Text("Screen"), Text("Driving"));
    loader->LoadLevel(Level("M", "Missing"));
    m_Options->SetValue(Text("Screen"), Text("Loading"));
    // A second request while the load waits changes neither the load nor what it sets back.
    loader->SetRefusalScreen(m_Options, Text("Screen"), Text("Building"));
    EXPECT_TRUE(loader->get_IsLoading());
    Frames(31);
    EXPECT_FALSE(loader->get_IsLoadRunning());
    EXPECT_FALSE(loader->get_IsLoading());
    EXPECT_EQ(SceneNames(), "Start");
    EXPECT_EQ(Screen(), "Driving");
    EXPECT_EQ(loader->get_RefusedLoads(), 1) << "the refusal is not counted for the screen's notice";
    EXPECT_TRUE(Contains(TakeLog(), "The scene 'Missing' was not found in the player data: 'level3' is not a file."));

    m_Options->SetValue(Text("Screen"), Text("Loading"));
    loader->LoadLevel(Level("A", "Canyon"));
    Frames(31);
    FinishLoads();
    EXPECT_EQ(ActiveSceneName(), "Canyon");
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_EQ(Screen(), "Loading");
    EXPECT_EQ(loader->get_RefusedLoads(), 1);
}

TEST_F(LevelLoaderTest, TheMenuLoadsAfterOneFrameAndLeavesTheModeAndTheLoadingFlag)
{
    Ref<LevelLoader> loader = MakeLoader();
    m_Screen->SetMode(LoadingScreenModel::kNextWorldMode);
    loader->LoadMenu();
    // A delay of 0 still waits for the next frame.
    EXPECT_EQ(SceneNames(), "Start");
    // While the menu load waits, a level load is ignored.
    loader->LoadLevel(Level("A", "Canyon"));
    EXPECT_EQ(m_Screen->get_Mode(), LoadingScreenModel::kNextWorldMode);
    EXPECT_FALSE(loader->get_IsLoading());
    Frames(2);
    EXPECT_FALSE(loader->get_IsLoadRunning());
    FinishLoads();
    EXPECT_EQ(ActiveSceneName(), "Menu");
    EXPECT_FALSE(loader->get_IsLoading());
    EXPECT_EQ(m_Screen->get_Mode(), LoadingScreenModel::kNextWorldMode);
}

TEST_F(LevelLoaderTest, AReplayLoadLeavesItsRequestPendingAcrossTheSceneChange)
{
    Ref<LevelLoader> loader = MakeLoader();
    Ref<ReplayEntry> entry = SR::New<ReplayEntry>(SR::New<Game::Persistence::LevelEntryRecord>(), Level("B", "Gorge"));
    loader->LoadReplay(entry);
    EXPECT_EQ(m_Screen->get_Mode(), LoadingScreenModel::kReplayMode);
    EXPECT_TRUE(loader->get_IsLoading());
    ASSERT_TRUE(loader->HasPendingRequest());
    EXPECT_EQ(loader->get_PendingRequest()->get_ReplayEntry().Get(), entry.Get());
    Frames(31);
    FinishLoads();
    EXPECT_EQ(ActiveSceneName(), "Gorge");
    EXPECT_TRUE(loader->HasPendingRequest());
    loader->ClearPendingRequest();
    EXPECT_FALSE(loader->HasPendingRequest());
}

// The profile decides when the delay ends: absent or ready, the scene loads; present but not
// ready, the load is skipped with one warning, and may be asked for again at once.
enum class ProfileCase
{
    Absent,
    Ready,
    NotReady,
};

class LevelLoaderProfileTest : public LevelLoaderTest, public testing::WithParamInterface<ProfileCase>
{
};

TEST_P(LevelLoaderProfileTest, ALoadWaitsForNoProfileOrAReadyOneAndReportsASkippedLoad)
{
    const ProfileCase profile = GetParam();
    if (profile == ProfileCase::Ready)
        StartProfile();
    else if (profile == ProfileCase::NotReady)
    {
        // Without its store it never loads.
        m_Game = MakeGameObject("Unready");
        AddScript<PlayerProfile>(m_Game);
        Frame();
    }
    TakeLog();
    Ref<LevelLoader> loader = MakeLoader();
    EXPECT_EQ(loader->profile.IsNull(), profile == ProfileCase::Absent);
    loader->LoadLevel(Level("A", "Canyon"));
    Frames(31);
    FinishLoads();
    const bool skipped = profile == ProfileCase::NotReady;
    EXPECT_EQ(ActiveSceneName(), skipped ? "Start" : "Canyon");
    EXPECT_FALSE(loader->get_IsLoadRunning());
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, LevelLoader::kProfileNotReady + std::string("Canyon")), skipped ? 1u : 0u) << log;
    loader->LoadLevel(Level("A", "Canyon"));
    EXPECT_TRUE(loader->get_IsLoadRunning());
}

INSTANTIATE_TEST_SUITE_P(Profiles, LevelLoaderProfileTest,
                         testing::Values(ProfileCase::Absent, ProfileCase::Ready, ProfileCase::NotReady));

// Each case: the active scene's name, then the level the start selects, its world, the material it
// hands the building input, the start mode and the start option; every other case batches the
// scene's static objects. The screen option stays on its main panel whichever way a level starts.
TEST_F(LevelLoaderTest, TheSceneStartSelectsTheScenesLevelItsFirstMaterialAndItsStartMode)
{
    struct Case
    {
        const char* scene;
        const char* level;
        const char* world;
        int material;
        int32_t startMode;
        const char* start;
    };
    const Case cases[] = {
        {"Canyon", "A", "W1", 1, 2, "Building"},
        {"Gorge", "B", "W1", 2, 5, "Driving"},
        {"Cliff", "C", "W2", 3, 2, "Building"},
        {"Dunes", "D", "W2", 0, 2, "Building"},
        // A scene of no level starts as the special level, with its start mode.
        {"Nowhere", "special", nullptr, 0, 5, "Building"},
    };
    StartRegistry();
    TakeLog();
    AddScript<MaterialSelectionDouble>(MakeGameObject("BuildingInput"))->isSingleton = true;
    Frame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        SetActiveSceneName(c.scene);
        MaterialSelectionDouble::Selected().clear();
        const bool batching = (&c - cases) % 2 == 0;
        m_Startup->staticBatching = batching;
        Ref<MirelEngine::GameObject> host = MakeGameObject("LevelStart");
        Ref<LevelSceneStart> start = AddScript<LevelSceneStart>(host);
        Frames(2);
        EXPECT_EQ(CountOf(TakeLog(), "Static batching: "), batching ? 1u : 0u);
        Ref<MirelEngine::GameObject> root = FindBatchRoot();
        EXPECT_EQ(!root.IsNull(), batching);
        if (!root.IsNull())
            MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(root.Get()), false);
        Ref<LevelRecord> selected = m_Registry->get_SelectedLevel();
        ASSERT_FALSE(selected.IsNull());
        EXPECT_EQ(start->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
        EXPECT_EQ(selected->get_Id()->ToUTF8(), c.level);
        if (c.world == nullptr)
            EXPECT_TRUE(m_Registry->get_SelectedWorld().IsNull());
        else
            EXPECT_EQ(m_Registry->get_SelectedWorld()->get_Definition()->id->ToUTF8(), c.world);
        EXPECT_EQ(MaterialSelectionDouble::Selected(), std::vector<int>{c.material});
        EXPECT_EQ(static_cast<int>(start->InitialMaterial()), c.material);
        EXPECT_EQ(start->get_StartMode(), c.startMode);
        EXPECT_EQ(ValueOf(LevelSceneStart::kStartKey), c.start);
        EXPECT_EQ(Screen(), "Building");
        // No overlay: no debug label.
        EXPECT_TRUE(start->GetDebugLabelText().IsNull());
        // Awake while the level runs, back to the system's sleeping after.
        EXPECT_EQ(Tarnwell::PreventSleeping::get_IdleTimeout(), LevelSceneStart::kIdleTimeout);
        host->SetActive(false);
        EXPECT_EQ(Tarnwell::PreventSleeping::get_IdleTimeout(), 0.0f);
        m_Options->SetValue(Text(LevelSceneStart::kStartKey), Text("Building"));
    }
    EXPECT_EQ(TakeLog(), "");
}

// The special level's debug label shows only while the overlay's debug option is on.
TEST_F(LevelLoaderTest, TheSpecialLevelsDebugLabelNeedsTheDebugOption)
{
    StartRegistry();
    AddScript<MaterialSelectionDouble>(MakeGameObject("BuildingInput"))->isSingleton = true;
    Frame();
    SetActiveSceneName("Nowhere");
    Ref<LevelSceneStart> start = AddScript<LevelSceneStart>(MakeGameObject("LevelStart"));
    Frames(2);
    ASSERT_EQ(m_Registry->get_SelectedLevel().Get(), m_Registry->get_SpecialLevel().Get());
    Ref<Game::DebugOverlay> overlay = AddScript<Game::DebugOverlay>(MakeGameObject("Debug"));
    overlay->forceEnabled = true;
    EXPECT_TRUE(start->GetDebugLabelText().IsNull()) << "the option is off";
    overlay->debugInfoOn = true;
    Ref<System::String> label = start->GetDebugLabelText();
    ASSERT_FALSE(label.IsNull());
    EXPECT_EQ(label->ToUTF8(), LevelSceneStart::kSpecialLevelLabel);
    m_Registry->SetSelected(LevelWithId("A")->get_World(), LevelWithId("A"));
    EXPECT_TRUE(start->GetDebugLabelText().IsNull()) << "a numbered level";
}

TEST_F(LevelLoaderTest, ATriggerIsActiveOnlyWithALiveZoneOfKindOne)
{
    EXPECT_FALSE(LevelSceneStart::AnyTriggerActive());
    Ref<Game::VehicleTriggerZone> goal = AddScript<Game::VehicleTriggerZone>(MakeGameObject("Goal"));
    goal->kind = 2;
    EXPECT_FALSE(LevelSceneStart::AnyTriggerActive());
    Ref<Game::VehicleTriggerZone> trigger = AddScript<Game::VehicleTriggerZone>(MakeGameObject("Trigger"));
    trigger->kind = 1;
    EXPECT_TRUE(LevelSceneStart::AnyTriggerActive());
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(trigger->get_gameObject().Get()), false);
    EXPECT_FALSE(LevelSceneStart::AnyTriggerActive());
}

TEST_F(LevelLoaderTest, AReplayButtonSelectsTheReplaysLevelAndLoadsItToPlayTheReplay)
{
    StartRegistry();
    Ref<LevelLoader> loader = MakeLoader();
    Ref<ReplayStarter> starter = AddScript<ReplayStarter>(MakeGameObject("Replay", m_Game));
    Frames(2);
    Ref<LevelRecord> level = LevelWithId("B");
    ASSERT_FALSE(level.IsNull());

    // Anything but a replay entry is refused with both types named.
    try
    {
        starter->PlayReplay(Ref<System::Object>(level.GetObject()));
        ADD_FAILURE() << "no failure raised";
    }
    catch (const SR::ManagedException& failure)
    {
        EXPECT_EQ(std::string(failure.GetException()->GetRuntimeClass()->name), "InvalidCastException");
        const std::string message = failure.GetException()->get_Message()->ToUTF8();
        EXPECT_TRUE(Contains(message, "'Game.LevelRecord'") && Contains(message, "'Game.ReplayEntry'")) << message;
    }
    EXPECT_FALSE(loader->get_IsLoadRunning());

    m_Registry->SetSelected(nullptr, m_Registry->get_SpecialLevel());
    Ref<ReplayEntry> entry = SR::New<ReplayEntry>(SR::New<Game::Persistence::LevelEntryRecord>(), level);
    starter->PlayReplay(Ref<System::Object>(entry.GetObject()));
    EXPECT_EQ(Screen(), "Loading");
    EXPECT_EQ(m_Registry->get_SelectedLevel().Get(), level.Get());
    EXPECT_EQ(m_Registry->get_SelectedWorld().Get(), level->get_World().Get());
    EXPECT_EQ(m_Screen->get_Mode(), LoadingScreenModel::kReplayMode);
    ASSERT_TRUE(loader->HasPendingRequest());
    EXPECT_EQ(loader->get_PendingRequest()->get_ReplayEntry().Get(), entry.Get());
    Frames(31);
    FinishLoads();
    EXPECT_EQ(ActiveSceneName(), "Gorge");
}

} // namespace
