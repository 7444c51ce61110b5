// The tutorial's script run: groups from the script rows, the steps one after the other as their
// events fire, jumps, the timer, the restrictions a step sets while it lasts, the start's refusals,
// and rows that name what nothing gives, which are left out instead of waited for.
#include "Tests/Game/Levels/Tutorial/TutorialTestFixture.h"

#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Levels/Startup/ProfileAutoSaver.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace tutorial_test;

class TutorialFlowTest : public TutorialTest
{
protected:
    // Counts the tutorial's Finished.
    int* CountFinished()
    {
        int* count = &m_Finished;
        m_Tutorial->add_Finished(Game::TutorialFinishedHandler::FromLambda([count] { ++*count; }));
        return count;
    }
    int m_Finished = 0;
};

TEST_F(TutorialFlowTest, ScriptedTutorialRunsItsStepsToTheEndAsItsEventsFire)
{
    MakeLevel({
        {"Canyon", "Message", "", "T.Welcome", "", "", ""},
        {"", "Allow19:false", "", "T.Build", "", "BuildingChanged", ""},
        {"", "Instruction", "", "", "LevelState4", "BuildAction:done, PartsChanged", ""},
        {"", "Message", "", "T.Skipped", "", "", ""},
        {"done", "Wait", "", "", "", "Timer:0.5", ""},
        {"End", "Refresh", "", "", "", "", ""},
        // After the group's end and before the next header: not a step.
        {"", "Message", "", "T.Outside", "", "", ""},
    });
    Start();
    int* finished = CountFinished();
    ASSERT_EQ(m_Tutorial->get_Groups()->Count(), 1) << TakeLog();
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 0);
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Welcome");
    EXPECT_EQ(PopupLayer(), "MessagePanel");
    // Nobody waits for it yet: it does not count later.
    Fire("BuildingChanged");
    Fire("Continue");
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 1);
    EXPECT_EQ(PopupLayer(), "") << "the next action differs, so the panel is reset";
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Build");
    Fire("BuildingChanged");
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 2);
    // The step waits for its event before it runs.
    EXPECT_EQ(PopupLayer(), "");
    Fire("LevelState4");
    EXPECT_EQ(PopupLayer(), "InstructionPanel");
    Fire("BuildAction");
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 4) << "the condition's label jumps over the message";
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Build");
    Frames(20);
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 4) << "the timer runs half a second";
    EXPECT_EQ(*finished, 0);
    Frames(20);
    EXPECT_EQ(*finished, 1) << TakeLog();
    EXPECT_TRUE(m_Tutorial->get_FinishedOnce());
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 6);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(TutorialFlowTest, RestrictedToolRefusesWhileItsStepLastsAndWorksAfter)
{
    MakeLevel({
        {"Canyon", "Allow19:false", "", "", "", "Continue", ""},
        {"", "Allow19", "", "", "", "Continue", ""},
        {"", "Message", "", "", "", "", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    Start();
    // The switches start off while the tutorial runs; the step keeps drag building off.
    EXPECT_FALSE(m_Tutorial->get_DragBuildingAllowed());
    EXPECT_FALSE(m_Restrictions->GetSwitch(Game::TutorialFlow::kDragBuildingSwitch));
    Fire("BuildingChanged");
    EXPECT_FALSE(m_Tutorial->get_DragBuildingAllowed());
    Fire("Continue");
    EXPECT_TRUE(m_Tutorial->get_DragBuildingAllowed()) << "the next step allows it again";
    EXPECT_FALSE(m_Tutorial->get_TapRemovalAllowed()) << "switch 20 stays off until the end";
    Fire("Continue");
    Fire("Continue");
    EXPECT_FALSE(m_Tutorial->get_TapRemovalAllowed());
    Fire("Continue");
    EXPECT_TRUE(m_Tutorial->get_FinishedOnce());
    // The end turns every switch on.
    EXPECT_TRUE(m_Tutorial->get_TapRemovalAllowed());
    EXPECT_TRUE(m_Tutorial->get_JointMovingAllowed());
    for (int32_t id = 0; id < Game::TutorialRestrictions::kSwitchCount; ++id)
        EXPECT_TRUE(m_Restrictions->GetSwitch(id)) << id;
}

TEST_F(TutorialFlowTest, JumpsAndSamePanelRunsFollowTheirRules)
{
    struct Case
    {
        const char* conditions;
        int32_t expectedIndex;
    };
    // The first step's two conditions fire in one frame: the one listed first decides.
    const Case cases[] = {
        {"Continue:far, BuildAction:near", 3},
        {"BuildAction:near, Continue:far", 2},
        // A label that names no step, or the running one, goes on with the next step.
        {"Continue:nowhere", 1},
        {"Continue:Canyon", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.conditions);
        MakeLevel({
            {kSceneName, "Instruction", "", "", "", c.conditions, ""},
            {"", "Instruction", "", "", "", "Continue", ""},
            {"near", "Instruction", "", "", "", "Continue", ""},
            {"far", "Instruction", "", "", "", "Continue", ""},
            {"End", "Instruction", "", "", "", "Continue", ""},
        });
        Start();
        m_Tutorial->FireEvent(Text("Continue"));
        m_Tutorial->FireEvent(Text("BuildAction"));
        Frames(2);
        EXPECT_EQ(m_Tutorial->get_StepIndex(), c.expectedIndex) << TakeLog();
        // Instruction after instruction with no wait between: the panel stays open.
        EXPECT_EQ(PopupLayer(), "InstructionPanel");
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Level.Get()), false);
        TakeLog();
    }
}

TEST_F(TutorialFlowTest, TimerCountsRealTimeWhileTheGameRunsSlowed)
{
    MakeLevel({
        {"Canyon", "Wait", "", "", "", "Timer:0.5", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    m_Time->SetTimeScale(0.5f);
    Start();
    Frames(20);
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 0);
    // Half a second of real time is 30 frames; of scaled time it would be 60.
    Frames(16);
    EXPECT_EQ(m_Tutorial->get_StepIndex(), 1) << TakeLog();
    m_Time->SetTimeScale(1.0f);
}

TEST_F(TutorialFlowTest, StartRefusalsFinishAtOnceAndAllowEverything)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool pendingReplay;
        const char* groupName;
    };
    const Case cases[] = {
        {"runs", true, false, kSceneName},
        {"disabled", false, false, kSceneName},
        {"replay pending", true, true, kSceneName},
        {"no group for the scene", true, false, "Ridge"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeLevel({{c.groupName, "Message", "", "", "", "", ""}, {"End", "Message", "", "", "", "", ""}});
        m_Tutorial->tutorialEnabled = c.enabled;
        m_Level->GetComponent<level_test::PendingRequestDouble>()->pending = c.pendingReplay;
        Start();
        const bool runs = std::string(c.name) == "runs";
        EXPECT_EQ(m_Tutorial->get_FinishedOnce(), !runs) << TakeLog();
        EXPECT_EQ(m_Tutorial->get_DragBuildingAllowed(), !runs);
        EXPECT_EQ(PopupLayer(), runs ? "MessagePanel" : "");
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Level.Get()), false);
    }
}

TEST_F(TutorialFlowTest, RowsNamingWhatNothingGivesAreReportedAndSkippedNeverAwaited)
{
    MakeLevel({
        {"Canyon", "Message", "", "T.First", "", "", ""},
        // Nothing fires these events: waiting for them would never end.
        {"", "Instruction", "", "T.Unknown", "Bogus", "", ""},
        {"", "Instruction", "", "T.Unknown", "", "Continue:x, Nope:y", ""},
        // A timer that reads as no number.
        {"", "Wait", "", "T.Unknown", "", "Timer:soon", ""},
        // No target of this name is on screen when the step comes.
        {"", "Pointer", "", "T.Unknown", "", "", "Missing"},
        {"End", "Message", "", "T.Last", "", "", ""},
    });
    Start();
    const std::string built = TakeLog();
    EXPECT_NE(built.find("\"Bogus\""), std::string::npos) << built;
    EXPECT_NE(built.find("\"Nope\""), std::string::npos) << built;
    EXPECT_NE(built.find("Timer:soon"), std::string::npos) << built;
    Fire("Continue");
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Unknown") << "the target is given a second to register";
    Frames(60);
    const std::string ran = TakeLog();
    EXPECT_NE(ran.find("\"Missing\""), std::string::npos) << ran;
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Last") << "every bad row was passed over";
    EXPECT_EQ(PopupLayer(), "MessagePanel");
    Fire("Continue");
    EXPECT_TRUE(m_Tutorial->get_FinishedOnce());
}

// Another level's group waits for its own scene's bridge events, which this scene has none of: its
// rows are kept for that level and not reported here, while this level's own are still checked.
TEST_F(TutorialFlowTest, AnotherLevelsRowsAreNotCheckedAgainstThisLevelsEvents)
{
    MakeLevel({
        {"Gorge", "Message", "", "T.Other", "", "", ""},
        {"", "Instruction", "", "T.Other", "OtherDeckBuilt", "", ""},
        {"End", "Message", "", "", "", "", ""},
        {"Canyon", "Message", "", "T.First", "", "", ""},
        {"", "Instruction", "", "T.Unknown", "Bogus", "", ""},
        {"End", "Message", "", "T.Last", "", "", ""},
    });
    Start();
    const std::string built = TakeLog();
    EXPECT_EQ(built.find("OtherDeckBuilt"), std::string::npos) << built;
    EXPECT_NE(built.find("\"Bogus\""), std::string::npos) << built;
    EXPECT_EQ(m_Tutorial->get_Groups()->Count(), 2);
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.First");
}

TEST_F(TutorialFlowTest, SecondGroupOfOneNameIsReportedAndTheFirstRuns)
{
    MakeLevel({
        {"Canyon", "Message", "", "T.First", "", "", ""},
        {"End", "Message", "", "", "", "", ""},
        {"Canyon", "Message", "", "T.Second", "", "", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    Start();
    EXPECT_NE(TakeLog().find("\"Canyon\""), std::string::npos);
    EXPECT_EQ(m_Tutorial->get_Groups()->Count(), 1);
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.First");
}

TEST_F(TutorialFlowTest, HighlightAndCheckListCommandsAreTheTutorialsOwn)
{
    MakeLevel({
        {"Canyon", "ShowHighlight", "Budget", "", "", "Continue", ""},
        {"", "CheckList", "Basic, Cable", "", "", "true:yes, false:no", ""},
        {"no", "HideHighlight", "", "", "", "Continue", ""},
        {"yes", "HideHighlight", "", "T.Yes", "", "Continue", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    m_Tutorial->checkItems->Add(Text("Basic"));
    m_Tutorial->checkItems->Add(Text("Cable"));
    std::vector<std::string> heard;
    std::vector<std::string>* log = &heard;
    Start();
    m_Tutorial->add_HighlightChanged(Game::TutorialHighlightHandler::FromLambda(
        [log](bool shown, Ref<System::String> name) { log->push_back((shown ? "on " : "off ") + Utf8(name)); }));
    EXPECT_TRUE(m_Tutorial->get_HighlightShown());
    EXPECT_EQ(Utf8(m_Tutorial->get_HighlightName()), "Budget");
    Fire("Continue");
    Frames(15);
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Yes") << TakeLog();
    EXPECT_FALSE(m_Tutorial->get_HighlightShown());
    EXPECT_EQ(heard, (std::vector<std::string>{"off "}));
    // A command the restrictions do not know is reported by them.
    EXPECT_EQ(TakeLog(), "");
    m_Tutorial->ExecuteCommand(Text("Allow99"), Text(""));
    EXPECT_NE(TakeLog().find("\"Allow99\""), std::string::npos);
}

TEST_F(TutorialFlowTest, LevelStatesReachTheTutorialAsItsEvents)
{
    MakeLevel({
        {"Canyon", "Instruction", "", "T.Drive", "LevelState4", "LevelState5Or7", ""},
        {"End", "Message", "", "T.Result", "", "", ""},
    });
    AddScript<level_test::LevelsDouble>(m_Level)->sceneName = Text(kSceneName);
    Ref<Game::LevelStateMachine> machine = AddScript<Game::LevelStateMachine>(m_Level);
    Start();
    ASSERT_EQ(machine->GetState(), int32_t(Game::LevelState::Building)) << TakeLog();
    EXPECT_EQ(PopupLayer(), "");
    machine->SetState(Game::LevelState::Driving);
    Frames(2);
    EXPECT_EQ(PopupLayer(), "InstructionPanel");
    machine->SetState(Game::LevelState::Paused);
    Frames(2);
    EXPECT_EQ(Utf8(m_Tutorial->get_TextKey()), "T.Result") << TakeLog();
}

// --- The player's done flags ---

class TutorialFlowProfileTest : public TutorialFlowTest
{
protected:
    void SetUp() override
    {
        TutorialFlowTest::SetUp();
        profile_test::UsePersistentFolder();
        profile_test::ClearPersistentFolder();
        Ref<ME::GameObject> game = MakeGameObject("Game");
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        m_Profile = AddScript<Game::Persistence::PlayerProfile>(game);
        // As in the start scene: the level, a root of its own, finds the profile as a singleton.
        m_Profile->isSingleton = true;
        AddScript<Game::Persistence::ProfileAutoSaver>(game);
        for (int i = 0; i < 10 && !m_Profile->get_IsLoaded(); ++i)
            Frame();
        ASSERT_TRUE(m_Profile->get_IsLoaded()) << TakeLog();
        // The profile registers as the singleton at its start, which comes with a frame.
        Frames(2);
        TakeLog();
    }

    Ref<Game::Persistence::PlayerProfile> m_Profile;
};

TEST_F(TutorialFlowProfileTest, CompletedLevelMarksItsTutorialDoneAndItDoesNotRunAgain)
{
    MakeLevel({
        {"Canyon", "Message", "", "", "", "", ""},
        {"End", "Message", "", "", "", "", ""},
        {"Ridge", "Message", "", "", "", "", ""},
        {"End", "Message", "", "", "", "", ""},
    });
    Start();
    // Every group's flag is made, not yet done.
    EXPECT_TRUE(m_Profile->HasFlag(Text("Ridge")));
    EXPECT_FALSE(m_Profile->GetFlag(Text("Canyon")));
    EXPECT_FALSE(m_Tutorial->get_FinishedOnce());
    int* finished = CountFinished();
    m_Tutorial->OnLevelCompleted();
    EXPECT_TRUE(m_Profile->GetFlag(Text("Canyon")));
    EXPECT_FALSE(m_Profile->GetFlag(Text("Ridge")));
    m_Tutorial->StartForActiveScene();
    EXPECT_EQ(*finished, 1) << "done: finished at once";
    EXPECT_TRUE(m_Tutorial->get_FinishedOnce());
}

} // namespace
