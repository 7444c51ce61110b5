// The video recording flow over a state machine on the level suites' doubles, the recording option,
// the game's pause state and the recorder that records nothing, all on the level's object; then the
// share button and the run's replay recorded as a video over the replay recorder and player, a
// recorded cube and the saved replays' player; and the recording's pause and the two recorders that
// record nothing on their own.
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Replay/RecordingPauser.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Replay/Video/PopupRecorder.h"
#include "Game/Replay/Video/TestRecorder.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Game/Replay/Playback/ReplayPrefabLibrary.h"
#include "ScriptAPI/Core/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace recording_flow_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// A cube that the replay recorder records and the player makes again from the prefab "Cube".
class RecordedCube final : public ME::MonoBehaviour, public Game::IReplayTarget, public Game::IReplayable
{
    MIREL_CLASS(RecordedCube, ME::MonoBehaviour, "RecordingFlowTests", "RecordedCube")
    MIREL_IMPLEMENTS(Game::IReplayTarget)
    MIREL_IMPLEMENTS(Game::IReplayable)
    Ref<ME::GameObject> get_TargetGameObject() override { return get_gameObject(); }
    Ref<System::String> get_PrefabKey() override { return Ref<System::String>(System::String::New("Cube")); }
    Game::ReplayParentKind get_ParentKind() override { return Game::ReplayParentKind::ReplayRoot; }
    bool get_UsesWorldSpace() override { return false; }
    MIREL_METHOD(get_TargetGameObject)
    MIREL_METHOD(get_PrefabKey)
    MIREL_METHOD(get_ParentKind)
    MIREL_METHOD(get_UsesWorldSpace)
};

// The replay file store's reads: the bytes it was given.
class SavedBytesDouble final : public Tarnwell::InjectableBehaviour, public Game::ISavedReplayBytes
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedBytesDouble, Tarnwell::InjectableBehaviour, "RecordingFlowTests",
                                    "SavedBytesDouble")
    MIREL_IMPLEMENTS(Game::ISavedReplayBytes)
    SavedBytesDouble() : InjectableBehaviour() {}
    MIREL_FIELD(Ref<Game::ReplayClipSerializer::ByteArray>, bytes);
    Ref<Game::ReplayClipSerializer::ByteArray> Read(Ref<Game::ReplayEntry> entry) override
    {
        static_cast<void>(entry);
        return bytes;
    }
    MIREL_METHOD(Read)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterRecordingFlowTestClasses(SR::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<RecordedCube>(image);
    SR::RegisterClass<SavedBytesDouble>(image);
}
} // namespace recording_flow_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using SR::Ref;

constexpr const char* kOptionKey = "RecordingFlowTests.recording";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class RecordingFlowTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("RecordingFlowTests.dll", &recording_flow_test::RegisterRecordingFlowTestClasses);
    }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Ref<ME::GameObject> level = MakeGameObject("Level");
        level->SetActive(false);
        AddScript<level_test::PendingRequestDouble>(level);
        AddScript<level_test::LevelsDouble>(level)->sceneName = Text("Canyon");
        m_Machine = AddScript<Game::LevelStateMachine>(level);
        m_Options = AddScript<Game::Persistence::GameOptions>(level);
        m_Options->option = SR::New<Game::Persistence::PrefsBool>(Text(kOptionKey), true);
        m_Options->option->Set(true);
        m_Pause = AddScript<Game::GamePauseState>(level);
        m_Recorder = AddScript<Game::TestRecorder>(level);
        m_Flow = AddScript<Game::VideoRecordingFlow>(level);
        level->SetActive(true);
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        ASSERT_EQ(m_Flow->recorder.GetObject(), Ref<System::Object>(m_Recorder.Get()).GetObject());
        TakeLog();
    }

    // Begun, and the recorder started a frame later.
    void Record()
    {
        m_Flow->Begin();
        EXPECT_TRUE(m_Flow->get_Active());
        EXPECT_FALSE(m_Recorder->recording) << "started at once";
        Frames(2);
    }

    void Move(LevelState from, LevelState to)
    {
        m_Machine->state = int32_t(from);
        m_Machine->SetState(to);
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::Persistence::GameOptions> m_Options;
    Ref<Game::GamePauseState> m_Pause;
    Ref<Game::TestRecorder> m_Recorder;
    Ref<Game::VideoRecordingFlow> m_Flow;
};

TEST_F(RecordingFlowTest, ARunIsRecordedFromAFrameAfterItsBeginToItsStop)
{
    EXPECT_TRUE(std::isnan(m_Flow->startTime));
    EXPECT_TRUE(std::isnan(m_Flow->duration));
    Record();
    EXPECT_TRUE(m_Recorder->recording);
    EXPECT_EQ(m_Recorder->startCount, 1);
    EXPECT_TRUE(m_Flow->get_VideoAvailable());
    // A second begin while the first runs changes nothing.
    m_Flow->Begin();
    Frames(2);
    EXPECT_EQ(m_Recorder->startCount, 1);
    EXPECT_TRUE(m_Flow->get_VideoAvailable());
    const float started = m_Flow->startTime;
    Frames(30);
    m_Flow->Stop();
    EXPECT_FALSE(m_Flow->get_Active());
    EXPECT_FALSE(m_Recorder->recording);
    EXPECT_EQ(m_Recorder->stopCount, 1);
    EXPECT_NEAR(m_Flow->duration, ME::Time::get_time() - started, 1e-4f);
    EXPECT_NEAR(m_Flow->duration, 34.0f / 60.0f, 1e-3f);
    // The video of the run is offered until the next run begins.
    EXPECT_TRUE(m_Flow->get_VideoAvailable());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(RecordingFlowTest, WithTheOptionOffOrWithoutARecorderNothingIsRecorded)
{
    m_Options->option->Set(false);
    m_Flow->Begin();
    Frames(2);
    EXPECT_FALSE(m_Flow->get_Active());
    EXPECT_EQ(m_Recorder->startCount, 0);
    m_Flow->Stop();
    EXPECT_EQ(m_Recorder->stopCount, 0);

    m_Options->option->Set(true);
    m_Flow->recorder = nullptr;
    m_Flow->Begin();
    Frames(2);
    m_Flow->PauseOrResume(true);
    m_Flow->Stop();
    EXPECT_FALSE(m_Flow->get_VideoAvailable());
    EXPECT_EQ(m_Recorder->startCount, 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(RecordingFlowTest, PausingTheGamePausesTheRecordingAndResumingResumesIt)
{
    // Idle: the pause does nothing.
    m_Pause->set_IsPaused(true);
    Frames(2);
    m_Pause->set_IsPaused(false);
    Frames(2);
    EXPECT_FALSE(m_Recorder->paused);
    EXPECT_FALSE(m_Recorder->recording);

    Record();
    ASSERT_TRUE(m_Recorder->recording);
    m_Pause->set_IsPaused(true);
    Frames(2);
    EXPECT_TRUE(m_Recorder->paused);
    EXPECT_FALSE(m_Recorder->recording);
    EXPECT_TRUE(m_Flow->get_Active());
    m_Pause->set_IsPaused(false);
    Frames(2);
    EXPECT_FALSE(m_Recorder->paused);
    EXPECT_TRUE(m_Recorder->recording);
    EXPECT_EQ(m_Recorder->startCount, 1) << "resumed, not started again";
    EXPECT_EQ(TakeLog(), "");
}

// The recorder refuses the start: the flow is stopped, offers no video, and the next begin tries
// again.
TEST_F(RecordingFlowTest, ARecorderThatReportsFailureLeavesTheFlowStopped)
{
    m_Recorder->failStart = true;
    m_Flow->Begin();
    Frames(2);
    EXPECT_EQ(m_Recorder->startCount, 1);
    EXPECT_FALSE(m_Recorder->recording);
    EXPECT_FALSE(m_Flow->get_Active());
    EXPECT_FALSE(m_Flow->get_VideoAvailable());
    const std::string log = TakeLog();
    EXPECT_NE(log.find(Game::VideoRecordingFlow::kRecordingFailed), std::string::npos) << log;
    EXPECT_NE(log.find(Game::TestRecorder::kStartRefused), std::string::npos) << log;

    m_Recorder->failStart = false;
    Record();
    EXPECT_EQ(m_Recorder->startCount, 2);
    EXPECT_TRUE(m_Recorder->recording);
    EXPECT_TRUE(m_Flow->get_VideoAvailable());
    EXPECT_EQ(TakeLog(), "");
}

// Leaving driving or the result drops a start still waiting; the next run begins afresh.
TEST_F(RecordingFlowTest, LeavingTheRunDropsAPendingStart)
{
    struct Case
    {
        LevelState from, to;
        bool drops;
    };
    const Case cases[] = {
        {LevelState::Driving, LevelState::Building, true},  {LevelState::Driving, LevelState::Driving, true},
        {LevelState::Driving, LevelState::Paused, true},    {LevelState::Result, LevelState::Driving, true},
        {LevelState::Result, LevelState::Building, true},   {LevelState::Result, LevelState::ResultPaused, true},
        {LevelState::Building, LevelState::Driving, false}, {LevelState::Paused, LevelState::Driving, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        const int32_t starts = m_Recorder->startCount;
        m_Flow->Begin();
        Move(c.from, c.to);
        Frames(2);
        EXPECT_EQ(m_Flow->get_Active(), !c.drops);
        EXPECT_EQ(m_Recorder->startCount, starts + (c.drops ? 0 : 1));
        m_Flow->Stop();
    }
    EXPECT_EQ(TakeLog(), "");
}

// --- The share button and the run's replay recorded as a video ---

// Keyed values of one key, at its initial value.
Ref<Tarnwell::KeyedValues> WithKey(Ref<Tarnwell::KeyedValues> values, const char* key, const char* initial)
{
    values->entries = Tarnwell::KeyedValues::EntryArray::New(1);
    Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
    entry->key = Text(key);
    entry->initialValue = Text(initial);
    (*values->entries)[0] = entry;
    return values;
}

std::string MetadataText(const Ref<Game::VideoMetadata>& metadata, const char* key)
{
    Ref<System::Object> value;
    if (metadata.IsNull() || !metadata->TryGetValue(Text(key), value) || value.IsNull())
        return "<none>";
    return SR::RefCast<System::String>(value)->ToUTF8();
}

template <class T>
T MetadataFigure(const Ref<Game::VideoMetadata>& metadata, const char* key)
{
    Ref<System::Object> value;
    if (metadata.IsNull() || !metadata->TryGetValue(Text(key), value))
        return T(-1);
    return SR::Unbox<T>(value);
}

// The level as the screens hold it (level 3 of world 2), its replay recorder and player with a
// recorded cube, the saved replays' player, the analytics and the flow, all on the level's object.
class RecordingFlowReplayTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("RecordingFlowTests.dll", &recording_flow_test::RegisterRecordingFlowTestClasses);
    }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Ref<ME::GameObject> level = MakeGameObject("Level");
        level->SetActive(false);
        AddScript<level_test::PendingRequestDouble>(level);
        AddScript<level_test::LevelsDouble>(level)->sceneName = Text("Canyon");
        m_Machine = AddScript<Game::LevelStateMachine>(level);
        m_Options = AddScript<Game::Persistence::GameOptions>(level);
        m_Options->option = SR::New<Game::Persistence::PrefsBool>(Text(kOptionKey), true);
        m_Options->option->Set(true);
        AddScript<Game::GamePauseState>(level);
        m_Context = AddScript<Game::LevelItemContext>(level);
        m_Analytics = AddScript<Game::Online::AnalyticsEventReporter>(level);
        Ref<Game::ReplayRecordingEngine> recording = AddScript<Game::ReplayRecordingEngine>(level);
        recording->settings.interval = 0.1f;
        recording->settings.positionThreshold = 0.001f;
        recording->settings.rotationThreshold = 0.001f;
        recording->settings.scaleThreshold = 0.001f;
        m_ReplayRecorder = AddScript<Game::ReplayRecorder>(level);
        AddScript<Game::ReplayPlaybackEngine>(level);
        AddScript<Game::ReplayKeptTypesProvider>(level);
        m_Player = AddScript<Game::ReplayPlayer>(level);
        m_Library = SR::New<Game::ReplayPrefabLibrary>();
        m_Library->entries = Game::ReplayPrefabLibrary::EntryArray::New(1);
        Ref<Game::ReplayPrefabEntry> prefab = SR::New<Game::ReplayPrefabEntry>();
        prefab->name = Text("Cube");
        prefab->prefab = MakeGameObject("CubePrefab");
        (*m_Library->entries)[0] = prefab;
        m_Player->prefabLibrary = m_Library;
        m_Files = AddScript<recording_flow_test::SavedBytesDouble>(level);
        m_Saved = AddScript<Game::SavedReplayPlayer>(level);
        m_Recorder = AddScript<Game::TestRecorder>(level);
        m_Flow = AddScript<Game::VideoRecordingFlow>(level);
        m_Cube = MakeGameObject("Cube");
        level->SetActive(true);
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        ASSERT_EQ(m_Flow->replay.Get(), m_Player.Get());
        ASSERT_EQ(m_Flow->replayRecorder.Get(), m_ReplayRecorder.Get());
        ASSERT_EQ(m_Flow->savedReplays.Get(), m_Saved.Get());
        m_ReplayRecorder->Register(SR::RefCast<Game::IReplayTarget>(
            Ref<System::Object>(AddScript<recording_flow_test::RecordedCube>(m_Cube).Get())));

        // Made on the stack, which the collector scans (the fixture's members it does not), and
        // held by the context from then on.
        Ref<Game::LevelDefinition> definition = SR::New<Game::LevelDefinition>();
        definition->id = Text("Canyon3");
        Ref<Game::LevelRecord> record =
            SR::New<Game::LevelRecord>(definition, SR::New<Game::Persistence::LevelRecord>(),
                                       Game::LevelRecord::MaterialList::New());
        Ref<Game::WorldRecord> world = SR::New<Game::WorldRecord>();
        world->set_Number(2);
        record->set_World(world);
        record->set_Number(3);
        m_Context->SetNow(record);
        m_Level = record;
        m_Player->add_PlaybackFinished(
            Game::ReplayPlayer::PlaybackHandler::FromLambda([this] { m_FinishedAt = ME::Time::get_time(); }));
        TakeLog();
    }

    void TearDown() override
    {
        ME::Object::DestroyImmediate(Ref<ME::Object>(Game::ReplayRoots::get_Root().Get()), false);
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Library.Get()), true);
        FrameworkTest::TearDown();
    }

    // A run whose replay records the cube moving for half a second, then the level's pause, with
    // the replay still recording.
    void RunAndPause()
    {
        if (m_Machine->GetState() != int32_t(LevelState::Driving))
            m_Machine->SetState(LevelState::Driving);
        m_ReplayRecorder->Record();
        for (int i = 0; i < 30; ++i)
        {
            m_Cube->get_transform()->set_localPosition(ME::Vector3{float(i) * 0.05f, 0.0f, 0.0f});
            Frame();
        }
        m_Machine->SetState(LevelState::Paused);
    }

    // Frames until the replay's end; false when it did not come.
    bool PlayToTheEnd()
    {
        m_FinishedAt = NAN;
        for (int i = 0; i < 120 && std::isnan(m_FinishedAt); ++i)
            Frame();
        return !std::isnan(m_FinishedAt);
    }

    // The log without the copies' notes that the plain prefab has no IReplayable (each message
    // ends with a blank line).
    std::string FlowLog()
    {
        std::string kept;
        const std::string log = TakeLog();
        size_t start = 0;
        while (start < log.size())
        {
            size_t end = log.find("\n\n", start);
            end = end == std::string::npos ? log.size() : end + 2;
            const std::string message = log.substr(start, end - start);
            if (message.find("has no IReplayable") == std::string::npos)
                kept += message;
            start = end;
        }
        return kept;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::Persistence::GameOptions> m_Options;
    Ref<Game::LevelItemContext> m_Context;
    Ref<Game::Online::AnalyticsEventReporter> m_Analytics;
    Ref<Game::ReplayRecorder> m_ReplayRecorder;
    Ref<Game::ReplayPlayer> m_Player;
    Ref<Game::ReplayPrefabLibrary> m_Library;
    Ref<recording_flow_test::SavedBytesDouble> m_Files;
    Ref<Game::SavedReplayPlayer> m_Saved;
    Ref<Game::TestRecorder> m_Recorder;
    Ref<Game::VideoRecordingFlow> m_Flow;
    Ref<ME::GameObject> m_Cube;
    Ref<Game::LevelRecord> m_Level;
    float m_FinishedAt = NAN;
};

// With the recording option off there is no video of the run, so the share button records the
// replay as one: the replay's recording stops, the player plays it while the recorder records,
// and a second after its end the video is there, with the level, score, duration and date, and is
// shown on leaving the pause. Then the share button shows it, and the end of the share is reported.
TEST_F(RecordingFlowReplayTest, ShareWithoutAVideoRecordsTheRunsReplayAsOne)
{
    m_Options->option->Set(false);
    RunAndPause();
    ASSERT_TRUE(m_ReplayRecorder->IsRecording());
    EXPECT_FALSE(m_Flow->get_VideoAvailable());
    const float shared = ME::Time::get_time();
    m_Flow->Share();
    EXPECT_TRUE(m_Flow->get_ReplayToVideo());
    EXPECT_TRUE(m_Flow->get_Active());
    EXPECT_FALSE(m_ReplayRecorder->IsRecording());
    EXPECT_TRUE(m_Player->get_IsPlaying());
    // The recorder's last recording: its tracks, not copies.
    ASSERT_EQ(m_Player->get_CurrentClip()->tracks->Count(), 1);
    EXPECT_EQ(m_Player->get_CurrentClip()->tracks->get_Item(0).Get(),
              m_ReplayRecorder->GetClip()->tracks->get_Item(0).Get());
    EXPECT_TRUE(m_Recorder->recording);
    EXPECT_EQ(m_Recorder->startCount, 1);
    EXPECT_EQ(m_Recorder->stopCount, 1) << "the recorder starts afresh";
    // A second press while the replay plays changes nothing.
    Frames(5);
    m_Flow->Share();
    EXPECT_TRUE(m_Flow->get_Active());
    EXPECT_EQ(m_Recorder->startCount, 1);
    EXPECT_EQ(m_Recorder->stopCount, 1);

    ASSERT_TRUE(PlayToTheEnd());
    // The tail: the recording goes on for a second of game time.
    Frames(50);
    EXPECT_TRUE(m_Flow->get_ReplayToVideo());
    EXPECT_FALSE(m_Flow->get_VideoAvailable());
    EXPECT_TRUE(m_Recorder->recording);
    Frames(20);
    EXPECT_FALSE(m_Flow->get_ReplayToVideo());
    EXPECT_FALSE(m_Flow->get_Active());
    EXPECT_TRUE(m_Flow->get_VideoAvailable());
    EXPECT_FALSE(m_Recorder->recording);
    EXPECT_EQ(m_Recorder->stopCount, 2);
    EXPECT_TRUE(m_Flow->showPending);
    EXPECT_FALSE(m_Recorder->panelOpen) << "shown at the next occasion, not at once";

    // From the share to a second after the replay's end, to within the frame that ends the wait.
    EXPECT_NEAR(m_Flow->duration, m_FinishedAt + Game::VideoRecordingFlow::kReplayTail - shared, 1.5f / 60.0f);
    ASSERT_FALSE(m_Recorder->metadata.IsNull());
    EXPECT_EQ(m_Recorder->metadata->get_Count(), 4);
    EXPECT_EQ(MetadataText(m_Recorder->metadata, Game::VideoRecordingFlow::kLevelKey), "2-3");
    EXPECT_EQ(MetadataFigure<int32_t>(m_Recorder->metadata, Game::VideoRecordingFlow::kScoreKey), 0);
    EXPECT_EQ(MetadataFigure<float>(m_Recorder->metadata, Game::VideoRecordingFlow::kDurationKey), m_Flow->duration);
    EXPECT_NE(MetadataText(m_Recorder->metadata, Game::VideoRecordingFlow::kDateKey), "<none>");
    EXPECT_NE(MetadataText(m_Recorder->metadata, Game::VideoRecordingFlow::kDateKey), "");

    m_Machine->SetState(LevelState::Driving);
    EXPECT_TRUE(m_Recorder->panelOpen);
    EXPECT_FALSE(m_Flow->showPending);
    m_Recorder->ClosePanel();

    m_Flow->Share();
    EXPECT_TRUE(m_Recorder->panelOpen);
    EXPECT_FALSE(m_Flow->get_ReplayToVideo());
    EXPECT_EQ(m_Recorder->startCount, 1);
    EXPECT_EQ(m_Recorder->stopCount, 3);
    EXPECT_EQ(m_Analytics->get_VideoReportCount(), 0);
    m_Recorder->FinishShare();
    EXPECT_FALSE(m_Recorder->panelOpen);
    EXPECT_EQ(m_Analytics->get_VideoReportCount(), 1);
    EXPECT_EQ(m_Analytics->get_LastVideoLevel().Get(), m_Level.Get());
    EXPECT_EQ(FlowLog(), "");
}

// Leaving the pause, while the replay plays or during the second after it, abandons its video:
// the recorder stops, nothing is offered and nothing comes later.
TEST_F(RecordingFlowReplayTest, LeavingThePauseAbandonsAReplayBeingRecorded)
{
    struct Case
    {
        const char* when;
        bool toTheEnd;
        int frames;
        LevelState to;
    };
    const Case cases[] = {
        {"while the replay plays", false, 10, LevelState::Building},
        {"in the second after its end", true, 20, LevelState::Driving},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.when);
        RunAndPause();
        m_Flow->Share();
        ASSERT_TRUE(m_Flow->get_ReplayToVideo());
        if (c.toTheEnd)
        {
            ASSERT_TRUE(PlayToTheEnd());
        }
        Frames(c.frames);
        const int32_t starts = m_Recorder->startCount;
        m_Machine->SetState(c.to);
        EXPECT_FALSE(m_Flow->get_ReplayToVideo());
        EXPECT_FALSE(m_Flow->get_Active());
        EXPECT_FALSE(m_Flow->get_VideoAvailable());
        EXPECT_FALSE(m_Recorder->recording);
        Frames(120);
        EXPECT_FALSE(m_Flow->get_VideoAvailable());
        EXPECT_FALSE(m_Flow->showPending);
        EXPECT_FALSE(m_Recorder->panelOpen);
        EXPECT_EQ(m_Recorder->startCount, starts);
        m_Player->Stop();
    }
    EXPECT_EQ(FlowLog(), "");
}

// A saved replay that starts lends the video its score and date, and plays as it is; the next
// live run's begin takes them back.
TEST_F(RecordingFlowReplayTest, ASavedReplayLendsItsVideoItsScoreAndDate)
{
    RunAndPause();
    m_ReplayRecorder->Stop();
    m_Files->bytes = Game::ReplayClipSerializer::Serialize(Ref<System::Object>(m_ReplayRecorder->GetClip().Get()));
    Ref<Game::ReplayEntry> entry = SR::New<Game::ReplayEntry>(SR::New<Game::Persistence::LevelEntryRecord>(), m_Level);
    entry->set_Score(4321);
    entry->SetTime(System::DateTime(2026, 3, 14, 15, 9, 26).ToUniversalTime());
    m_Saved->PlayEntry(Ref<System::Object>(entry.Get()));
    EXPECT_EQ(m_Flow->replayData.Get(), entry.Get());
    Ref<Game::ReplayClip> saved = m_Player->get_CurrentClip();
    m_Flow->Share();
    EXPECT_EQ(m_Player->get_CurrentClip().Get(), saved.Get());
    ASSERT_TRUE(PlayToTheEnd());
    Frames(70);
    ASSERT_TRUE(m_Flow->get_VideoAvailable());
    EXPECT_EQ(MetadataFigure<int32_t>(m_Recorder->metadata, Game::VideoRecordingFlow::kScoreKey), 4321);
    EXPECT_EQ(MetadataText(m_Recorder->metadata, Game::VideoRecordingFlow::kDateKey),
              entry->get_Time().ToString()->ToUTF8());

    m_Flow->Begin();
    EXPECT_TRUE(m_Flow->replayData.IsNull());
    EXPECT_EQ(FlowLog(), "");
}

// While the recorder is not initialized or the device does not record, the share button only
// drops a start still waiting.
TEST_F(RecordingFlowReplayTest, ShareDoesNothingMoreWhileTheRecorderCannotRecord)
{
    struct Case
    {
        bool initialized, supported;
    };
    for (const Case c : {Case{false, true}, Case{true, false}})
    {
        SCOPED_TRACE(testing::Message() << "initialized " << c.initialized << ", supported " << c.supported);
        m_Recorder->initialized = c.initialized;
        m_Recorder->supported = c.supported;
        RunAndPause();
        m_Flow->Begin();
        m_Flow->Share();
        Frames(2);
        EXPECT_FALSE(m_Flow->get_Active());
        EXPECT_FALSE(m_Flow->get_ReplayToVideo());
        EXPECT_EQ(m_Recorder->startCount, 0);
        EXPECT_EQ(m_Recorder->stopCount, 0);
        EXPECT_TRUE(m_ReplayRecorder->IsRecording()) << "the replay is left alone";
        m_ReplayRecorder->Stop();
    }
    EXPECT_EQ(FlowLog(), "");
}

// The recorder refuses the replay's video: nothing plays, no video is offered then or after the
// replay's time, and the next press tries again.
TEST_F(RecordingFlowReplayTest, ARefusedReplayVideoOffersNoVideo)
{
    RunAndPause();
    m_Recorder->failStart = true;
    m_Flow->Share();
    EXPECT_FALSE(m_Flow->get_ReplayToVideo());
    EXPECT_FALSE(m_Flow->get_Active());
    EXPECT_FALSE(m_Player->get_IsPlaying());
    Frames(120);
    EXPECT_FALSE(m_Flow->get_VideoAvailable());
    EXPECT_FALSE(m_Flow->showPending);
    const std::string log = FlowLog();
    EXPECT_NE(log.find(Game::VideoRecordingFlow::kRecordingFailed), std::string::npos) << log;

    m_Recorder->failStart = false;
    m_Flow->Share();
    EXPECT_TRUE(m_Flow->get_ReplayToVideo());
    EXPECT_TRUE(m_Player->get_IsPlaying());
    EXPECT_TRUE(m_Recorder->recording);
    EXPECT_EQ(FlowLog(), "");
}

// --- The recording's pause and the recorders that record nothing ---

class RecordingFlowRecordersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("RecordingFlowTests.dll", &recording_flow_test::RegisterRecordingFlowTestClasses);
    }
};

// The pause follows the game's once all three are there; idle, or while a saved replay plays, it
// does nothing; a resume is a start of the paused recording, not a new one.
TEST_F(RecordingFlowRecordersTest, TheRecordingPausesWithTheGame)
{
    Ref<ME::GameObject> level = MakeGameObject("Level");
    level->SetActive(false);
    Ref<Game::GamePauseState> pause = AddScript<Game::GamePauseState>(level);
    Ref<Tarnwell::KeyedValues> modes =
        WithKey(AddScript<Tarnwell::KeyedValues>(level), Game::RecordingPauser::kModeKey, "Normal");
    Ref<Game::TestRecorder> recorder = AddScript<Game::TestRecorder>(level);
    AddScript<Game::RecordingPauser>(level);
    level->SetActive(true);
    Frames(3);

    struct Case
    {
        const char* mode;
        bool recording;
        bool pauses;
    };
    const Case cases[] = {
        {"Normal", false, false},
        {"Normal", true, true},
        {Game::RecordingPauser::kIgnoredMode, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << (c.recording ? ", recording" : ", idle"));
        modes->SetValue(Text(Game::RecordingPauser::kModeKey), Text(c.mode));
        if (c.recording)
            recorder->StartRecording();
        const int32_t starts = recorder->startCount;
        pause->set_IsPaused(true);
        Frames(2);
        EXPECT_EQ(recorder->paused, c.pauses);
        EXPECT_EQ(recorder->recording, c.recording && !c.pauses);
        pause->set_IsPaused(false);
        Frames(2);
        EXPECT_FALSE(recorder->paused);
        EXPECT_EQ(recorder->recording, c.recording);
        EXPECT_EQ(recorder->startCount, starts);
        recorder->StopRecording();
    }
    EXPECT_EQ(TakeLog(), "");
}

// The test recorder's flags, events and queries, and its panel's two buttons.
TEST_F(RecordingFlowRecordersTest, TheTestRecorderRaisesItsEventsAndKeepsItsFlags)
{
    Ref<Game::TestRecorder> recorder = AddScript<Game::TestRecorder>(MakeGameObject("Recorder"));
    Frames(2);
    std::string heard;
    recorder->add_RecordingStarted(Game::VideoRecorderHandler::FromLambda([&heard] { heard += "S"; }));
    recorder->add_RecordingStopped(Game::VideoRecorderHandler::FromLambda([&heard] { heard += "T"; }));
    recorder->add_UploadCompleted(Game::VideoRecorderHandler::FromLambda([&heard] { heard += "F"; }));
    EXPECT_TRUE(recorder->IsSupported());
    EXPECT_TRUE(recorder->IsRecordingSupported());
    EXPECT_TRUE(recorder->IsAvailable());
    EXPECT_TRUE(recorder->IsEnabled());
    EXPECT_FALSE(recorder->HasRecording());
    EXPECT_TRUE(recorder->IsStopped());

    recorder->StartRecording();
    EXPECT_TRUE(recorder->IsRecording());
    EXPECT_TRUE(recorder->HasRecording());
    EXPECT_FALSE(recorder->IsStopped());
    recorder->PauseRecording();
    EXPECT_TRUE(recorder->IsPaused());
    recorder->StartRecording();
    EXPECT_TRUE(recorder->IsRecording());
    recorder->StopRecording();
    EXPECT_TRUE(recorder->IsStopped());
    EXPECT_EQ(heard, "ST") << "a resume raises nothing";

    recorder->ShowSharing();
    EXPECT_TRUE(recorder->panelOpen);
    recorder->ClosePanel();
    EXPECT_FALSE(recorder->panelOpen);
    recorder->ShowSharing();
    recorder->FinishShare();
    EXPECT_FALSE(recorder->panelOpen);
    EXPECT_EQ(heard, "STF");
    EXPECT_EQ(TakeLog(), "");
}

// The popup recorder answers from its two flags and an idle state that its operations leave
// alone; its show logs and opens the video popup.
TEST_F(RecordingFlowRecordersTest, ThePopupRecorderOpensTheVideoPopup)
{
    struct Case
    {
        bool supported, sharing;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(testing::Message() << "supported " << c.supported << ", sharing " << c.sharing);
        Ref<ME::GameObject> screens = MakeGameObject("Screens");
        screens->SetActive(false);
        Ref<Tarnwell::KeyedValues> layers =
            WithKey(AddScript<Tarnwell::KeyedValues>(screens), Game::PopupRecorder::kPopupLayer, "None");
        Ref<Game::PopupRecorder> recorder = AddScript<Game::PopupRecorder>(screens);
        recorder->supported = c.supported;
        recorder->sharingSupported = c.sharing;
        screens->SetActive(true);
        Frames(2);
        recorder->StartRecording();
        recorder->PauseRecording();
        recorder->SetMetadata(Game::VideoMetadata::New());
        EXPECT_TRUE(recorder->IsSupported());
        EXPECT_TRUE(recorder->IsRecordingSupported());
        EXPECT_EQ(recorder->IsAvailable(), c.supported);
        EXPECT_EQ(recorder->IsEnabled(), c.sharing);
        EXPECT_FALSE(recorder->HasRecording());
        EXPECT_FALSE(recorder->IsRecording());
        EXPECT_FALSE(recorder->IsPaused());
        EXPECT_TRUE(recorder->IsStopped());
        recorder->StopRecording();
        EXPECT_FALSE(layers->Matches(Text(Game::PopupRecorder::kPopupLayer), Text(Game::PopupRecorder::kVideoPopup)));
        recorder->ShowSharing();
        EXPECT_TRUE(layers->Matches(Text(Game::PopupRecorder::kPopupLayer), Text(Game::PopupRecorder::kVideoPopup)));
        const std::string log = TakeLog();
        EXPECT_NE(log.find(Game::PopupRecorder::kShowing), std::string::npos) << log;
        ME::Object::DestroyImmediate(Ref<ME::Object>(screens.Get()), false);
    }
}

} // namespace
