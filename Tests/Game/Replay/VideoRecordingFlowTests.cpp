// The video recording flow over a state machine on the level suites' doubles, the recording option,
// the game's pause state and the recorder that records nothing, all on the level's object.
#include "Game/Levels/Flow/GamePauseState.h"
#include "Game/Levels/Flow/LevelStateMachine.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Replay/TestRecorder.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
    static void SetUpTestSuite() { OpenAssemblies("RecordingFlowTests.dll", &level_test::RegisterLevelTestClasses); }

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
        {LevelState::Driving, LevelState::Building, true}, {LevelState::Driving, LevelState::Driving, true},
        {LevelState::Driving, LevelState::Paused, true},   {LevelState::Result, LevelState::Driving, true},
        {LevelState::Result, LevelState::Building, true},  {LevelState::Result, LevelState::ResultPaused, true},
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

} // namespace
