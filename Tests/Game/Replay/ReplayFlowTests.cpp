#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/AlwaysOnBehaviour.h"
#include "Game/Levels/SavedReplays/DialogBinders.h"
#include "Game/Levels/Replay/RecordingController.h"
#include "Game/Levels/Replay/OperationStatus.h"
#include "Game/Levels/Replay/RecordedObject.h"
#include "Game/Levels/Replay/RecordingUiActivators.h"
#include "Game/Levels/Replay/ReplayFlowComponents.h"
#include "Game/Levels/Replay/ReplayStepButton.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Levels/Replay/SceneReloadKey.h"
#include "Game/Levels/Replay/ZoomScaler.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Playback/ReplayPrefabLibrary.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/Replay/Recording/ReplayRecordingEngine.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "ScriptAPI/Core/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The replay flow of a level scene on the framework's 1/60 s frames: a state machine on the level
// suites' doubles, the game's pause flag and screen-state store, the replay recorder and player
// with their engines, a recorded cube, and the flow's components below them.
namespace replay_flow_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// A cube that the recorder records and the player makes again from the prefab "Cube".
class RecordedCube final : public ME::MonoBehaviour, public Game::IReplayTarget, public Game::IReplayable
{
    MIREL_CLASS(RecordedCube, ME::MonoBehaviour, "ReplayFlowTests", "RecordedCube")
    MIREL_IMPLEMENTS(Game::IReplayTarget)
    MIREL_IMPLEMENTS(Game::IReplayable)
    Ref<ME::GameObject> get_TargetGameObject() override { return get_gameObject(); }
    Ref<System::String> get_PrefabKey() override { return Text("Cube"); }
    Game::ReplayParentKind get_ParentKind() override { return Game::ReplayParentKind::ReplayRoot; }
    bool get_UsesWorldSpace() override { return false; }
    MIREL_METHOD(get_TargetGameObject)
    MIREL_METHOD(get_PrefabKey)
    MIREL_METHOD(get_ParentKind)
    MIREL_METHOD(get_UsesWorldSpace)
};

// The run flow's first-activity event, raised by hand.
class RunActivityDouble final : public Tarnwell::InjectableBehaviour, public Game::IRunActivitySource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RunActivityDouble, Tarnwell::InjectableBehaviour, "ReplayFlowTests",
                                    "RunActivityDouble")
    MIREL_IMPLEMENTS(Game::IRunActivitySource)
    RunActivityDouble() : InjectableBehaviour() {}
    MIREL_FIELD_F(SR::Event<void()>, ActivityStarted, SR::kFieldPrivate);
    void add_ActivityStarted(Ref<ActivityHandler> handler) override { ActivityStarted += handler.Get(); }
    void remove_ActivityStarted(Ref<ActivityHandler> handler) override { ActivityStarted -= handler.Get(); }
    MIREL_METHOD(add_ActivityStarted)
    MIREL_METHOD(remove_ActivityStarted)
    void Raise() { ActivityStarted.Raise(); }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The replay file store's reads: the bytes it was given, and the entries asked for.
class SavedBytesDouble final : public Tarnwell::InjectableBehaviour, public Game::ISavedReplayBytes
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedBytesDouble, Tarnwell::InjectableBehaviour, "ReplayFlowTests",
                                    "SavedBytesDouble")
    MIREL_IMPLEMENTS(Game::ISavedReplayBytes)
    SavedBytesDouble() : InjectableBehaviour() {}
    MIREL_FIELD(Ref<Game::ReplayClipSerializer::ByteArray>, bytes);
    MIREL_FIELD(int32_t, reads) = 0;
    Ref<Game::ReplayClipSerializer::ByteArray> Read(Ref<Game::ReplayEntry> entry) override
    {
        static_cast<void>(entry);
        ++reads;
        return bytes;
    }
    MIREL_METHOD(Read)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The camera controller's zoom range, set by hand.
class ZoomRangeDouble final : public Tarnwell::InjectableBehaviour, public Game::ICameraZoomRange
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ZoomRangeDouble, Tarnwell::InjectableBehaviour, "ReplayFlowTests",
                                    "ZoomRangeDouble")
    MIREL_IMPLEMENTS(Game::ICameraZoomRange)
    ZoomRangeDouble() : InjectableBehaviour() {}
    MIREL_FIELD(ME::Vector2, range) = {10.0f, 50.0f};
    ME::Vector2 get_ZoomRange() override { return range; }
    MIREL_METHOD(get_ZoomRange)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A text-input dialog with a fixed title, whose input starts as the text of "DefaultName".
class TitledDialog final : public Game::TextInputDialog
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TitledDialog, Game::TextInputDialog, "ReplayFlowTests", "TitledDialog")
    TitledDialog() : TextInputDialog() {}
    Ref<System::String> get_Title() override { return Text("Save the run"); }
    Ref<System::String> GetDefaultTextKey() override { return Text("DefaultName"); }
    MIREL_METHOD(get_Title)
    MIREL_METHOD(GetDefaultTextKey)
};

// One English table of the text it is given.
class TableLocalization final : public Game::LocalizationService
{
    MIREL_CLASS(TableLocalization, Game::LocalizationService, "ReplayFlowTests", "TableLocalization")
    MIREL_FIELD(Ref<System::String>, tableText);
    Ref<Game::LanguageTable> LoadTable(Ref<System::String> language) override
    {
        if (FindLanguage(language).IsNull())
        {
            Ref<Game::LanguageTable> table =
                SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(this), language);
            table->Load(tableText);
            AddLanguage(table);
        }
        return FindLanguage(language);
    }
    MIREL_METHOD(LoadTable)
};

// A label that shows a text value of its own object, as the screens' labels show computed texts.
class StringValueText final : public Tarnwell::UITextBinding<Tarnwell::IValue<Ref<System::String>>>
{
    using LabelBase = Tarnwell::UITextBinding<Tarnwell::IValue<Ref<System::String>>>;
    MIREL_CLASS(StringValueText, LabelBase, "ReplayFlowTests", "StringValueText")
    Ref<System::String> GetText(Ref<Tarnwell::IValue<Ref<System::String>>> value) override
    {
        return value->get_Value();
    }
    MIREL_METHOD(GetText)
};

// The scene loads scripts ask for, in place of the engine's (which finds no scene in a test's
// build and makes no operation, as this one).
struct SceneLoad
{
    std::string name;
    int32_t index;
    bool additive;
    bool mustCompleteNextFrame;
    bool operator==(const SceneLoad&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const SceneLoad& l)
    {
        return out << "\"" << l.name << "\" " << l.index << (l.additive ? " additive" : " single")
                   << (l.mustCompleteNextFrame ? " next frame" : " async");
    }
};
std::vector<SceneLoad> g_SceneLoads;
System::Object* RecordSceneLoad(System::String* name, int32_t index, int32_t additive, int32_t nextFrame)
{
    g_SceneLoads.push_back(
        {name != nullptr ? SR::ToUTF8(name) : std::string("<null>"), index, additive != 0, nextFrame != 0});
    return nullptr;
}

void RegisterFlowTestClasses(SR::AssemblyImage* image)
{
    // Before any script's load resolves the call: a resolved call keeps what it found.
    SR::RegisterInternalCall("MirelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                             &RecordSceneLoad);
    SR::RegisterClass<TitledDialog>(image);
    SR::RegisterClass<TableLocalization>(image);
    SR::RegisterClass<StringValueText>(image);
    SR::RegisterClass<ZoomRangeDouble>(image);
    SR::RegisterClass<SavedBytesDouble>(image);
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<RecordedCube>(image);
    SR::RegisterClass<RunActivityDouble>(image);
}

class ReplayFlowTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ReplayFlowTests.dll", &RegisterFlowTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        CreateRuntimeSceneManager();
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName(Text("Canyon")->ToUTF8().c_str());

        m_Level = MakeGameObject("Level");
        m_Level->SetActive(false);
        AddScript<level_test::PendingRequestDouble>(m_Level);
        AddScript<level_test::LevelsDouble>(m_Level)->sceneName = Text("Canyon");
        m_Machine = AddScript<Game::LevelStateMachine>(m_Level);
        m_Pause = AddScript<Game::GamePauseState>(m_Level);
        m_Screens = AddScript<Tarnwell::KeyedValues>(m_Level);
        m_Screens->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(Game::RecordingPauseSync::kScreenKey);
        entry->initialValue = Text("Driving");
        (*m_Screens->entries)[0] = entry;
        m_Activity = AddScript<RunActivityDouble>(m_Level);

        Ref<Game::ReplayRecordingEngine> recording = AddScript<Game::ReplayRecordingEngine>(m_Level);
        recording->settings.interval = 0.1f;
        recording->settings.positionThreshold = 0.001f;
        recording->settings.rotationThreshold = 0.001f;
        recording->settings.scaleThreshold = 0.001f;
        m_Recorder = AddScript<Game::ReplayRecorder>(m_Level);
        AddScript<Game::ReplayPlaybackEngine>(m_Level);
        AddScript<Game::ReplayKeptTypesProvider>(m_Level);
        m_Player = AddScript<Game::ReplayPlayer>(m_Level);
        m_Library = SR::New<Game::ReplayPrefabLibrary>();
        m_Library->entries = Game::ReplayPrefabLibrary::EntryArray::New(1);
        Ref<Game::ReplayPrefabEntry> prefab = SR::New<Game::ReplayPrefabEntry>();
        prefab->name = Text("Cube");
        prefab->prefab = MakeGameObject("CubePrefab");
        (*m_Library->entries)[0] = prefab;
        m_Player->prefabLibrary = m_Library;

        Ref<ME::GameObject> flow = MakeGameObject("Flow", m_Level);
        m_Controller = AddScript<Game::RecordingController>(flow);
        m_Playback = AddScript<Game::ReplayPlaybackController>(flow);
        AddScript<Game::RecordingPauseSync>(flow);
        m_PauseButton = AddScript<Game::PauseButton>(flow);
        Ref<ME::GameObject> timeline = MakeGameObject("Timeline", m_Level);
        m_Slider = AddScript<ME::UI::Slider>(timeline);
        AddScript<Game::ReplayTimeline>(timeline);
        Ref<ME::GameObject> time = MakeGameObject("Time", m_Level);
        m_TimeText = AddScript<ME::UI::Text>(time);
        AddScript<Game::ReplayTimeText>(time);

        m_Files = AddScript<SavedBytesDouble>(m_Level);
        m_Saved = AddScript<Game::SavedReplayPlayer>(flow);
        AddScript<Game::ReplayTargetStateSync>(flow);

        m_Cube = MakeGameObject("Cube");
        m_Level->SetActive(true);
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        m_Recorder->Register(
            SR::RefCast<Game::IReplayTarget>(Ref<System::Object>(AddScript<RecordedCube>(m_Cube).Get())));
        TakeLog();
    }

    void TearDown() override
    {
        ME::Object::DestroyImmediate(Ref<ME::Object>(Game::ReplayRoots::get_Root().Get()), false);
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Library.Get()), true);
        FrameworkTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // Drives with the cube moving for a second and a half after the run's first activity.
    void Drive()
    {
        m_Machine->SetState(LevelState::Driving);
        m_Activity->Raise();
        for (int i = 0; i < 90; ++i)
        {
            m_Cube->get_transform()->set_localPosition(ME::Vector3{float(i) * 0.05f, 0.0f, 0.0f});
            Frame();
        }
    }

    std::string Shown() { return m_TimeText->get_text()->ToUTF8(); }

    // The pause button pressed; the copy made from the plain prefab notes that it has no
    // IReplayable, which is all the log may hold then.
    void PauseAndPlay()
    {
        m_PauseButton->Pause();
        const std::string log = TakeLog();
        EXPECT_TRUE(log.empty() || log.find("has no IReplayable") != std::string::npos) << log;
    }

    Ref<ME::GameObject> m_Level;
    Ref<ME::GameObject> m_Cube;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::GamePauseState> m_Pause;
    Ref<Tarnwell::KeyedValues> m_Screens;
    Ref<RunActivityDouble> m_Activity;
    Ref<Game::ReplayRecorder> m_Recorder;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<Game::ReplayPrefabLibrary> m_Library;
    Ref<Game::RecordingController> m_Controller;
    Ref<Game::ReplayPlaybackController> m_Playback;
    Ref<Game::PauseButton> m_PauseButton;
    Ref<ME::UI::Slider> m_Slider;
    Ref<ME::UI::Text> m_TimeText;
    Ref<SavedBytesDouble> m_Files;
    Ref<Game::SavedReplayPlayer> m_Saved;
};

// The run's recording ends as the level pauses, the pause plays it, the timeline and the label
// follow it, and it stops at its recorded end however many frames go by.
TEST_F(ReplayFlowTest, PausingAfterARunPlaysItsRecordingToTheRecordedEnd)
{
    Drive();
    ASSERT_TRUE(m_Recorder->IsRecording()) << TakeLog();
    // A second activity in the same run starts nothing new.
    m_Activity->Raise();
    Frame();
    EXPECT_TRUE(m_Recorder->IsRecording());

    PauseAndPlay();
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::Paused));
    EXPECT_TRUE(m_Recorder->IsIdle());
    ASSERT_TRUE(m_Player->get_IsPlaying()) << TakeLog();
    const float length = m_Player->get_Length();
    EXPECT_GT(length, 1.4f);

    Frames(30);
    EXPECT_TRUE(m_Player->get_IsPlaying());
    EXPECT_NEAR(m_Slider->get_value(), m_Player->get_Time() / length, 1e-6f);
    EXPECT_EQ(Shown(), "0:00");

    Frames(200);
    EXPECT_TRUE(m_Player->get_IsPaused());
    EXPECT_FLOAT_EQ(m_Player->get_Time(), length);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 1.0f);
    EXPECT_EQ(Shown(), "0:01");
    EXPECT_EQ(TakeLog(), "");
}

// Pausing the game holds the recording and the playback; on the replay list's screen the recording
// runs on.
TEST_F(ReplayFlowTest, PausingTheGameHoldsTheRecordingAndThePlayback)
{
    Drive();
    m_Pause->set_IsPaused(true);
    Frame();
    EXPECT_TRUE(m_Recorder->IsPaused());
    m_Pause->set_IsPaused(false);
    Frame();
    EXPECT_TRUE(m_Recorder->IsRecording());

    m_Screens->SetValue(Text(Game::RecordingPauseSync::kScreenKey), Text(Game::RecordingPauseSync::kReplayListScreen));
    m_Pause->set_IsPaused(true);
    Frame();
    EXPECT_TRUE(m_Recorder->IsRecording());
    m_Pause->set_IsPaused(false);
    m_Screens->SetValue(Text(Game::RecordingPauseSync::kScreenKey), Text("Driving"));
    Frame();

    PauseAndPlay();
    Frames(10);
    const float held = m_Player->get_Time();
    m_Pause->set_IsPaused(true);
    Frames(10);
    EXPECT_TRUE(m_Player->get_IsPlaying());
    EXPECT_FLOAT_EQ(m_Player->get_Time(), held);
    EXPECT_EQ(TakeLog(), "");
}

// Every way out of driving or the result ends the run's recording; into the result it runs on.
// The run's next activity starts the next one, and an advertisement that ends over a recording
// that was not held resumes nothing.
TEST_F(ReplayFlowTest, TheRunsRecordingStopsOnEveryWayOutOfDrivingAndTheResult)
{
    struct Case
    {
        const char* name;
        bool viaResult;
        LevelState to;
    };
    const Case cases[] = {
        {"driving to building", false, LevelState::Building}, {"driving again", false, LevelState::Driving},
        {"driving to paused", false, LevelState::Paused},     {"result to driving", true, LevelState::Driving},
        {"result to building", true, LevelState::Building},   {"result to paused", true, LevelState::ResultPaused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Machine->state = int32_t(LevelState::Building);
        m_Machine->SetState(LevelState::Driving);
        m_Activity->Raise();
        Frames(2);
        ASSERT_TRUE(m_Recorder->IsRecording());
        if (c.viaResult)
        {
            m_Machine->SetState(LevelState::Result);
            EXPECT_TRUE(m_Recorder->IsRecording());
        }
        m_Machine->SetState(c.to);
        EXPECT_TRUE(m_Recorder->IsIdle());
        EXPECT_FALSE(m_Controller->get_Started());
        m_Player->Stop();
    }
    m_Controller->OnAdvertisement(false);
    EXPECT_TRUE(m_Recorder->IsIdle());

    // Disabled, the controller hears neither the run flow nor the state machine.
    m_Machine->state = int32_t(LevelState::Building);
    m_Machine->SetState(LevelState::Driving);
    m_Activity->Raise();
    Frames(2);
    m_Controller->set_enabled(false);
    m_Machine->SetState(LevelState::Building);
    EXPECT_FALSE(m_Recorder->IsIdle());
    m_Recorder->Stop();
    m_Activity->Raise();
    Frames(2);
    EXPECT_TRUE(m_Recorder->IsIdle());
    TakeLog();
}

// The replay watched in a pause or from the result goes when the level goes on to building or a
// run: the player stops, its copy is gone and the live object it hid is shown again. Back on the
// result from its pause, the replay plays on behind it.
TEST_F(ReplayFlowTest, TheReplayIsPutAwayWhenTheLevelLeavesItsPauseOrResultForBuildingOrARun)
{
    // Recorded as well, under the prefab key the library has.
    Ref<ME::GameObject> live = MakeGameObject("Cube", m_Level);
    AddScript<Game::RecordedObject>(live);
    Frames(2);
    struct Case
    {
        const char* name;
        bool fromResult;
        LevelState to;
    };
    const Case cases[] = {
        {"pause to building", false, LevelState::Building},
        {"pause to driving", false, LevelState::Driving},
        {"result to building", true, LevelState::Building},
        {"result to driving", true, LevelState::Driving},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Machine->state = int32_t(LevelState::Building);
        Drive();
        if (c.fromResult)
        {
            m_Machine->SetState(LevelState::Result);
            PauseAndPlay();
            ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::ResultPaused));
            m_Machine->SetState(LevelState::Result);
            Frames(5);
            EXPECT_TRUE(m_Player->get_IsPlaying()) << "Back on the result stopped the replay";
        }
        else
            PauseAndPlay();
        ASSERT_TRUE(m_Player->get_HasClip()) << TakeLog();
        ASSERT_GT(Game::ReplayRoots::get_Root()->get_transform()->get_childCount(), 0);
        ASSERT_FALSE(live->get_activeSelf());

        m_Machine->SetState(c.to);
        EXPECT_TRUE(m_Player->get_IsStopped());
        EXPECT_TRUE(live->get_activeSelf());
        // The copies are destroyed at the end of the frame.
        Frame();
        EXPECT_EQ(Game::ReplayRoots::get_Root()->get_transform()->get_childCount(), 0);
        TakeLog();
    }
}

// The views follow the player, and the replay button is usable once a run has been recorded unless
// the tutorial holds the replay buttons back.
TEST_F(ReplayFlowTest, TheViewsFollowThePlayerAndTheButtonTheRecording)
{
    Ref<Game::TutorialFlow> tutorial = AddScript<Game::TutorialFlow>(m_Level);
    auto viewOn = [this](const char* name) {
        Ref<ME::GameObject> host = MakeGameObject(name, m_Level);
        MakeGameObject("Content", host);
        return host;
    };
    Ref<Game::IsReplayPlayingView> playing = AddScript<Game::IsReplayPlayingView>(viewOn("Playing"));
    Ref<Game::IsReplayPausedView> paused = AddScript<Game::IsReplayPausedView>(viewOn("Paused"));
    // Held back by the tutorial, the button keeps what it showed; let go, it shows that there is no
    // recording yet.
    tutorial->set_ReplayButtonsEnabled(false);
    Ref<ME::GameObject> button = MakeGameObject("ReplayButton", m_Level);
    Ref<ME::CanvasGroup> group = AddScript<ME::CanvasGroup>(button);
    AddScript<Game::ReplayButtonFader>(button);
    Frames(2);
    EXPECT_TRUE(group->get_interactable());
    tutorial->set_ReplayButtonsEnabled(true);
    Frame();
    EXPECT_FALSE(group->get_interactable());

    // The run's recording, stopped by the pause, makes it usable.
    Drive();
    PauseAndPlay();
    Frame();
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(playing->get_Visible().value);
    EXPECT_FALSE(paused->get_Visible().value);
    m_Player->Pause();
    Frame();
    EXPECT_FALSE(playing->get_Visible().value);
    EXPECT_TRUE(paused->get_Visible().value);
    TakeLog();
}

// The button pauses driving and building, and a result into its own pause; elsewhere nothing.
TEST_F(ReplayFlowTest, ThePauseButtonPausesOnlyDrivingBuildingAndAResult)
{
    struct Case
    {
        const char* name;
        std::initializer_list<LevelState> path;
        LevelState after;
    };
    const Case cases[] = {
        {"building", {}, LevelState::Paused},
        {"driving", {LevelState::Driving}, LevelState::Paused},
        {"result", {LevelState::Driving, LevelState::Result}, LevelState::ResultPaused},
        {"paused", {LevelState::Paused}, LevelState::Paused},
        {"result paused",
         {LevelState::Driving, LevelState::Result, LevelState::ResultPaused},
         LevelState::ResultPaused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Machine->state = int32_t(LevelState::Building);
        for (LevelState state : c.path)
            m_Machine->SetState(state);
        m_PauseButton->Pause();
        EXPECT_EQ(m_Machine->GetState(), int32_t(c.after));
    }
}

// Moving the slider seeks and pauses, except onto the position it already shows; with no replay
// loaded it neither seeks nor follows.
TEST_F(ReplayFlowTest, TheTimelineSeeksOnlyWhenMovedAndOnlyWithAReplay)
{
    m_Slider->set_value(0.5f);
    Frame();
    EXPECT_FALSE(m_Player->get_HasClip());
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 0.5f);
    EXPECT_FLOAT_EQ(m_Player->get_Time(), 0.0f);

    Drive();
    PauseAndPlay();
    // The slider follows the playback frame by frame without stopping it.
    Frames(6);
    ASSERT_TRUE(m_Player->get_IsPlaying());
    EXPECT_GT(m_Slider->get_value(), 0.0f);
    const float length = m_Player->get_Length();
    // Moved onto the position it shows, nothing; moved elsewhere, a seek and a pause.
    m_Player->SetTime(length * 0.5f);
    m_Slider->set_value(0.5f);
    EXPECT_TRUE(m_Player->get_IsPlaying());
    m_Slider->set_value(0.75f);
    EXPECT_TRUE(m_Player->get_IsPaused());
    EXPECT_FLOAT_EQ(m_Player->get_Time(), length * 0.75f);
    Frame();
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 0.75f);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ReplayFlowTest, TheTimeTextShowsWholeMinutesAndTwoDigitSeconds)
{
    const struct
    {
        float seconds;
        const char* shown;
    } cases[] = {{0.0f, "0:00"},  {5.99f, "0:05"},  {59.999f, "0:59"},
                 {60.0f, "1:00"}, {125.7f, "2:05"}, {3600.0f, "60:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(Game::ReplayTimeText::Format(c.seconds)->ToUTF8(), c.shown) << c.seconds;
}

// A saved replay pauses the level into the target state, which follows where the level last
// paused from, and plays the entry's file; another kind of entry fails before any file is read.
TEST_F(ReplayFlowTest, ASavedReplayPlaysInThePauseTheLevelLastTook)
{
    Drive();
    m_Machine->SetState(LevelState::Result);
    m_Files->bytes = Game::ReplayClipSerializer::Serialize(Ref<System::Object>(m_Recorder->GetClip().Get()));
    int started = 0;
    m_Saved->add_ReplayStarted(
        Game::SavedReplayPlayer::StartedHandler::FromLambda([&started](Ref<Game::ReplayEntry>) { ++started; }));

    // From the result: the result's pause, once the level has taken it.
    EXPECT_EQ(m_Saved->get_TargetState(), int32_t(LevelState::Paused));
    m_PauseButton->Pause();
    EXPECT_EQ(m_Saved->get_TargetState(), int32_t(LevelState::ResultPaused));
    m_Player->Stop();
    TakeLog();
    m_Saved->PlayEntry(Ref<System::Object>(SR::New<Game::ReplayEntry>()));
    EXPECT_EQ(m_Machine->GetState(), int32_t(LevelState::ResultPaused));
    EXPECT_TRUE(m_Player->get_IsPlaying());
    EXPECT_EQ(m_Files->reads, 1);
    EXPECT_EQ(started, 1);

    EXPECT_THROW(m_Saved->PlayEntry(Ref<System::Object>(Text("not an entry").Get())), SR::ManagedException);
    EXPECT_EQ(m_Files->reads, 1);
    EXPECT_EQ(started, 1);

    // Back to driving and paused from there: the plain pause again.
    m_Machine->SetState(LevelState::Result);
    m_Machine->SetState(LevelState::Driving);
    m_PauseButton->Pause();
    EXPECT_EQ(m_Saved->get_TargetState(), int32_t(LevelState::Paused));
    TakeLog();
}

// The recording screens' elements: revealed only when recording is available and the build's switch
// is on, moved down 140 units (both corner offsets, so the size stays) only through an active gate.
class ReplayFlowUiTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ReplayFlowTests.dll", &RegisterFlowTestClasses); }

    Ref<ME::RectTransform> MakeRect(const char* name)
    {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        m_Made.push_back(object.GetInstanceID());
        Ref<ME::RectTransform> rect =
            Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
        rect->set_sizeDelta(ME::Vector2{200.0f, 80.0f});
        rect->get_gameObject()->SetActive(false);
        return rect;
    }
    static Ref<System::TypeArrayOf<ME::GameObject>> Objects(const Ref<ME::RectTransform>& rect)
    {
        Ref<System::TypeArrayOf<ME::GameObject>> objects = System::TypeArrayOf<ME::GameObject>::New(1);
        (*objects)[0] = rect->get_gameObject();
        return objects;
    }
};

TEST_F(ReplayFlowUiTest, RecordingElementsAreRevealedAndMovedOnlyWhenRecordingIsAvailable)
{
    struct Case
    {
        const char* name;
        bool available;
        bool ui, alt, layout;
        bool gateShown, altShown, shifterShown;
        float moved;
    };
    const Case cases[] = {
        {"unavailable, every switch on", false, true, true, true, false, false, false, 0.0f},
        {"available, every switch on", true, true, true, true, true, true, true, -140.0f},
        {"available, gate off", true, false, true, true, false, true, true, 0.0f},
        {"available, switches off", true, false, false, false, false, false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> screen = MakeGameObject("Screen");
        screen->SetActive(false);
        AddScript<Game::VideoRecordingWrapper>(screen)->recordingAvailable = c.available;
        Ref<Game::BuildFlags> flags = AddScript<Game::BuildFlags>(screen);
        flags->recordingUiFlag = c.ui;
        flags->recordingUiAltFlag = c.alt;
        flags->recordingLayoutFlag = c.layout;
        Ref<ME::RectTransform> gateElement = MakeRect("GateElement");
        Ref<ME::RectTransform> altElement = MakeRect("AltElement");
        Ref<ME::RectTransform> shifted = MakeRect("Shifted");
        // The gate comes after those that read it.
        Ref<ME::GameObject> altHost = MakeGameObject("Alt", screen);
        Ref<ME::GameObject> shifterHost = MakeGameObject("Shifter", screen);
        Ref<Game::RecordingUiActivator> gate = AddScript<Game::RecordingUiActivator>(MakeGameObject("Gate", screen));
        gate->objects = Objects(gateElement);
        Ref<Game::RecordingUiActivatorAlt> alt = AddScript<Game::RecordingUiActivatorAlt>(altHost);
        alt->objects = Objects(altElement);
        alt->layoutGate = gate;
        Ref<Game::RecordingLayoutShifter> shifter = AddScript<Game::RecordingLayoutShifter>(shifterHost);
        shifter->objects = Objects(shifted);
        shifter->layoutGate = gate;
        screen->SetActive(true);
        Frames(3);

        EXPECT_EQ(gate->get_IsActive(), c.gateShown);
        EXPECT_EQ(gateElement->get_gameObject()->get_activeSelf(), c.gateShown);
        EXPECT_EQ(altElement->get_gameObject()->get_activeSelf(), c.altShown);
        EXPECT_EQ(shifted->get_gameObject()->get_activeSelf(), c.shifterShown);
        for (const Ref<ME::RectTransform>& rect : {altElement, shifted})
        {
            EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, c.moved);
            EXPECT_FLOAT_EQ(rect->get_anchoredPosition().x, 0.0f);
            EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 200.0f);
            EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 80.0f);
        }
        ME::Object::DestroyImmediate(Ref<ME::Object>(screen.Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The dialog's labels: the title binder's value is the dialog's title, the text binder's the input
// text, which its label follows as it is reset on the dialog's show and as it is typed.
TEST_F(ReplayFlowUiTest, TheDialogBindersShowTheTitleAndFollowTheTypedText)
{
    Ref<ME::GameObject> screen = MakeGameObject("Screen");
    screen->SetActive(false);
    Ref<TableLocalization> localization = AddScript<TableLocalization>(screen);
    localization->tableText = Text("DefaultName\tMy run\r\n");
    ASSERT_TRUE(localization->Load(Text("en")));
    Ref<Tarnwell::UIView> view = AddScript<Tarnwell::UIView>(screen);
    AddScript<Tarnwell::KeyedValues>(screen)->entries = Tarnwell::KeyedValues::EntryArray::New(0);
    Ref<TitledDialog> dialog = AddScript<TitledDialog>(screen);
    Ref<ME::GameObject> titleHost = MakeGameObject("Title", screen);
    Ref<ME::UI::Text> title = AddScript<ME::UI::Text>(titleHost);
    Ref<Game::DialogTitleBinder> titleBinder = AddScript<Game::DialogTitleBinder>(titleHost);
    AddScript<StringValueText>(titleHost);
    Ref<ME::GameObject> textHost = MakeGameObject("Input", screen);
    Ref<ME::UI::Text> text = AddScript<ME::UI::Text>(textHost);
    Ref<Game::DialogTextBinder> textBinder = AddScript<Game::DialogTextBinder>(textHost);
    AddScript<StringValueText>(textHost);
    screen->SetActive(true);
    Frames(3);
    // The labels are the view's content, shown with it; showing it resets the input text.
    dialog->set_InputText(Text("Left over"));
    view->SetVisible(Tarnwell::OptionalBool::Of(true));
    Frames(3);
    EXPECT_EQ(Utf8(titleBinder->get_Value()), "Save the run") << TakeLog();
    EXPECT_EQ(Utf8(title->get_text()), "Save the run");
    EXPECT_EQ(Utf8(textBinder->get_Value()), "My run");
    EXPECT_EQ(Utf8(text->get_text()), "My run");

    dialog->set_InputText(Text("Big jump"));
    Frames(2);
    EXPECT_EQ(Utf8(textBinder->get_Value()), "Big jump");
    EXPECT_EQ(Utf8(text->get_text()), "Big jump");
    EXPECT_EQ(Utf8(title->get_text()), "Save the run");
    ME::Object::DestroyImmediate(Ref<ME::Object>(screen.Get()), false);
    EXPECT_EQ(TakeLog(), "");
}

// Each click adds the step to the slider's value, which the slider clamps to its range and rounds
// when it holds whole numbers.
TEST_F(ReplayFlowUiTest, AStepButtonMovesTheSliderByItsStepWithinTheSlidersRange)
{
    const struct
    {
        const char* name;
        float max;
        bool whole;
        float start, step;
        std::vector<float> after;
    } cases[] = {
        {"forward", 1.0f, false, 0.25f, 0.25f, {0.5f, 0.75f}},
        {"to the end", 1.0f, false, 0.75f, 0.2f, {0.95f, 1.0f, 1.0f}},
        {"back to the start", 1.0f, false, 0.25f, -0.2f, {0.05f, 0.0f}},
        {"whole numbers", 10.0f, true, 4.0f, 1.4f, {5.0f, 6.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> screen = MakeGameObject("Screen");
        screen->SetActive(false);
        Ref<ME::UI::Slider> slider = AddScript<ME::UI::Slider>(MakeGameObject("Slider", screen));
        slider->set_maxValue(c.max);
        slider->set_wholeNumbers(c.whole);
        slider->set_value(c.start);
        Ref<ME::GameObject> buttonHost = MakeGameObject("Step", screen);
        Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(buttonHost);
        Ref<Game::ReplayStepButton> step = AddScript<Game::ReplayStepButton>(buttonHost);
        step->step = c.step;
        step->slider = slider;
        screen->SetActive(true);
        Frames(2);
        for (float expected : c.after)
        {
            button->get_onClick()->Invoke();
            EXPECT_NEAR(slider->get_value(), expected, 1e-6f);
        }
        ME::Object::DestroyImmediate(Ref<ME::Object>(screen.Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

// A behaviour counts as on while it is active and enabled; the always-on one counts as on whatever
// its state.
TEST_F(ReplayFlowUiTest, OnlyTheAlwaysOnBehaviourCountsAsOnWhenDisabledOrInactive)
{
    const struct
    {
        const char* name;
        bool enabled, active;
        bool plainOn;
    } cases[] = {
        {"active and enabled", true, true, true},
        {"disabled", false, true, false},
        {"inactive", true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> host = MakeGameObject("Host");
        Ref<RunActivityDouble> plain = AddScript<RunActivityDouble>(host);
        Ref<Game::AlwaysOnBehaviour> always = AddScript<Game::AlwaysOnBehaviour>(host);
        Frames(2);
        plain->set_enabled(c.enabled);
        always->set_enabled(c.enabled);
        host->SetActive(c.active);
        EXPECT_EQ(plain->IsOn(), c.plainOn);
        EXPECT_TRUE(always->IsOn());
        ME::Object::DestroyImmediate(Ref<ME::Object>(host.Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The scale grows from base x zoomed-in at the near end to that plus the difference on every axis
// at the far end; an empty range reads as the near end.
TEST_F(ReplayFlowUiTest, TheZoomScalerGrowsWithTheCamerasZoom)
{
    const ME::Vector3 base{2.0f, 1.0f, 0.5f};
    const struct
    {
        const char* name;
        ME::Vector2 range;
        float zoom;
        float grown;
    } cases[] = {
        {"near end", {10.0f, 50.0f}, 10.0f, 0.0f},    {"far end", {10.0f, 50.0f}, 50.0f, 1.5f},
        {"halfway", {10.0f, 50.0f}, 30.0f, 0.75f},    {"past the far end", {10.0f, 50.0f}, 80.0f, 1.5f},
        {"empty range", {20.0f, 20.0f}, 40.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> scene = MakeGameObject("Scene");
        scene->SetActive(false);
        // The view's zoom is half its distance to the plane z = 0 along its view.
        scene->get_transform()->set_position(ME::Vector3{3.0f, 4.0f, -2.0f * c.zoom});
        AddScript<Game::CameraView>(scene);
        AddScript<ZoomRangeDouble>(scene)->range = c.range;
        Ref<ME::GameObject> marker = MakeGameObject("Marker", scene);
        marker->get_transform()->set_localScale(base);
        AddScript<Game::ZoomScaler>(marker);
        scene->SetActive(true);
        Frames(3);
        const ME::Vector3 scale = marker->get_transform()->get_localScale();
        EXPECT_NEAR(scale.x, base.x + c.grown, 1e-5f);
        EXPECT_NEAR(scale.y, base.y + c.grown, 1e-5f);
        EXPECT_NEAR(scale.z, base.z + c.grown, 1e-5f);
        ME::Object::DestroyImmediate(Ref<ME::Object>(scene.Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The reload key loads the scene active at the press by its name, asynchronously and not
// additively, once per press however long the key is held; other keys load nothing.
TEST_F(ReplayFlowTest, TheReloadKeyReloadsTheActiveSceneOncePerPress)
{
    InputManager* input =
        static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerInputManager, input);
    Ref<ME::GameObject> host = MakeGameObject("Reload");
    AddScript<Game::SceneReloadKey>(host);
    Frame();
    g_SceneLoads.clear();
    // A frame of its own for each state of the key.
    auto key = [&](ME::KeyCode code, bool down) {
        input->EndFrame();
        input->SetKeyState(static_cast<int>(code), down);
        input->Update();
        Frame();
    };
    key(ME::KeyCode::F5, true);
    key(ME::KeyCode::F5, true);
    Frame();
    key(ME::KeyCode::F5, false);
    key(ME::KeyCode::R, true);
    key(ME::KeyCode::R, false);
    GetRuntimeSceneManager()->GetActiveScene()->SetName("Gorge");
    key(ME::KeyCode::F5, true);
    key(ME::KeyCode::F5, false);
    EXPECT_EQ(g_SceneLoads, (std::vector<SceneLoad>{{"Canyon", -1, false, false}, {"Gorge", -1, false, false}}));
    EXPECT_EQ(TakeLog(), "");
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(input);
}

TEST_F(ReplayFlowTest, RankedEntriesPutKindOneFirstThenTheLargerValue)
{
    using Game::OperationStatus;
    using Game::RankedEntry;
    const struct
    {
        int32_t kindA;
        float valueA;
        int32_t kindB;
        float valueB;
        int32_t order;
    } cases[] = {
        {1, 1.0f, 2, 9.0f, -1}, {2, 9.0f, 1, 1.0f, 1}, {1, 5.0f, 1, 3.0f, -1},
        {0, 3.0f, 2, 5.0f, 1},  {2, 4.0f, 0, 4.0f, 0}, {1, 2.0f, 1, 2.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperationStatus::CompareEntries(SR::New<RankedEntry>(c.kindA, c.valueA),
                                                  SR::New<RankedEntry>(c.kindB, c.valueB)),
                  c.order)
            << c.kindA << " " << c.valueA << " vs " << c.kindB << " " << c.valueB;
    EXPECT_TRUE(OperationStatus::IsFinished(nullptr));
}

} // namespace replay_flow_test
