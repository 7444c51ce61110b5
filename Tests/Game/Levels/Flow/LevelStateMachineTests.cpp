/*
 * Runs the level state machine on the headless engine and checks how it picks its first state,
 * which transitions it accepts, and in what order its listeners run. MakeMachine puts the machine
 * beside doubles for the loader and the registry; the frames run afterwards carry it through
 * set-up and Begin. Callbacks write to the shared run log, which the tests compare as a whole, so
 * a missing, repeated or misplaced call shows up alike. The engine log is the second witness:
 * refused transitions must appear there, and accepted ones must leave it empty.
 */
#include "Game/LevelState/LevelStateMachine.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::LevelState;
using Game::LevelStateMachine;
using Game::StateTransitionCallback;
using Game::StateTransitionListener;
using level_test::LevelsDouble;
using level_test::PendingRequestDouble;
using level_test::RunLog;
using level_test::TransitionProbe;
using SR::Ref;

// Names both the active scene and, by default, the level the registry double offers, so the two
// match unless a test passes another name.
constexpr const char* kSceneName = "Canyon";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A callback that writes its tag and the state it saw to the run log.
Ref<StateTransitionCallback> Tagged(Ref<LevelStateMachine> machine, int tag)
{
    // The state is read when the callback runs, not when it is made: tag 1 run in state 2 writes
    // "1@2".
    return StateTransitionCallback::FromLambda([machine, tag] {
        RunLog().push_back(std::to_string(tag) + "@" + std::to_string(machine->GetState()));
    });
}

// Lower priorities run earlier, so the default of 0 falls between the -10 and the 5 used below.
Ref<StateTransitionListener> Listener(LevelState from, LevelState to, Ref<StateTransitionCallback> callback,
                                      int32_t priority = 0)
{
    return SR::New<StateTransitionListener>(from, to, callback, priority);
}

class LevelStateMachineTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelTests.dll", &level_test::RegisterLevelTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Must exist before the root list check and the scene creation below, which both go
        // through it.
        CreateRuntimeSceneManager();
        // Only the active scene's name is read: the test's objects stay out of its root list.
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName(kSceneName);
        // The log is reached through a free function and not held by the fixture, so entries of an
        // earlier test would otherwise be compared here.
        RunLog().clear();
        // Drops what the set-up logged, so that a later check for an empty log covers the test's
        // own steps.
        TakeLog();
    }
    void TearDown() override
    {
        // The base tear-down runs while the scene manager still exists; the manager goes last.
        FrameworkTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // The loader and registry doubles and the machine on one object; the machine's set-up and
    // Begin run in the frames that Start runs.
    Ref<LevelStateMachine> MakeMachine(bool pending = false, const char* levelScene = kSceneName,
                                       bool startsDriving = false)
    {
        Ref<MirelEngine::GameObject> level = MakeGameObject("Level");
        // Both doubles are on the object, with their values set, before the machine is added.
        AddScript<PendingRequestDouble>(level)->pending = pending;
        m_Levels = AddScript<LevelsDouble>(level);
        m_Levels->sceneName = Text(levelScene);
        m_Levels->startsDriving = startsDriving;
        // Returned before any frame has run, so a caller can still register listeners that the
        // first transition will reach.
        return AddScript<LevelStateMachine>(level);
    }
    // A machine that has begun and stands in the state, reached along allowed transitions.
    Ref<LevelStateMachine> MachineIn(LevelState state)
    {
        Ref<LevelStateMachine> machine = MakeMachine();
        // Enough frames for set-up and Begin; with the doubles' defaults the machine then stands
        // in Building, state 2.
        Frames(3);
        EXPECT_EQ(machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        // Building and Driving are the states this helper can reach; any other argument fails the
        // expectation below.
        if (state == LevelState::Driving)
            machine->SetState(LevelState::Driving);
        EXPECT_EQ(machine->GetState(), int32_t(state));
        TakeLog();
        return machine;
    }

    // The double of the latest MakeMachine call; each new machine replaces it.
    Ref<LevelsDouble> m_Levels;
};

TEST_F(LevelStateMachineTest, StartsFromTheLoaderAndTheActiveScenesLevelThenBeginsOnce)
{
    struct Case
    {
        const char* name;
        bool pending;
        const char* levelScene;
        bool startsDriving;
        // The state the set-up writes, which the first transition leaves.
        LevelState initial;
        // The state after Begin; the pair from initial to begun must be an allowed one, or its
        // listener would not be held.
        LevelState begun;
    };
    // The first and last rows set startsDriving and still do not start driving: the first because
    // a replay is pending, the last because "Quarry" is not the active scene "Canyon".
    const Case cases[] = {
        {"a pending replay wins over the level", true, kSceneName, true, LevelState::StartReplay, LevelState::Paused},
        {"the scene's level starts driving", false, kSceneName, true, LevelState::StartDriving, LevelState::Driving},
        {"the scene's level starts building", false, kSceneName, false, LevelState::StartBuilding,
         LevelState::Building},
        {"no level of the scene", false, "Quarry", true, LevelState::StartBuilding, LevelState::Building},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RunLog().clear();
        Ref<LevelStateMachine> machine = MakeMachine(c.pending, c.levelScene, c.startsDriving);
        // Registered before the set-up, as components of the scene do before Start.
        machine->AddTransitionListener(Listener(c.initial, c.begun, Tagged(machine, 1)));
        // Runs set-up and Begin, and leaves frames in which a second Begin would add another entry
        // to the run log.
        Frames(3);
        EXPECT_EQ(machine->GetState(), int32_t(c.begun)) << TakeLog();
        // The first transition ran once, from the initial state the set-up wrote.
        EXPECT_EQ(RunLog(), std::vector<std::string>{"1@" + std::to_string(int32_t(c.initial))});
        // Even in the "Quarry" row the registry is asked for "Canyon": the name comes from the
        // active scene, not from the level on offer. The replay row makes no claim about the
        // question.
        if (!c.pending)
        {
            EXPECT_EQ(SR::ToUTF8(m_Levels->askedFor.Get()), kSceneName);
        }
        EXPECT_EQ(TakeLog(), "");
    }
}

TEST_F(LevelStateMachineTest, OnlyTheTablesPairsAreTransitions)
{
    int32_t allowed = 0;
    // Walks 11 by 11, so 121 pairs, including the numbers -1, 0 and 9 at the edges. The count
    // catches a pair added to or dropped from the table that the samples below do not name.
    for (int32_t from = -1; from <= 9; ++from)
        for (int32_t to = -1; to <= 9; ++to)
            allowed += LevelStateMachine::IsValidTransition(from, to) ? 1 : 0;
    EXPECT_EQ(allowed, 17);
    struct Case
    {
        int32_t from;
        int32_t to;
        bool valid;
    };
    // Direction matters: 8 -> 4 is allowed while 8 -> 2 is not. Staying in a state is allowed for
    // 4 but refused for 2 and 0.
    const Case cases[] = {{4, 4, true},  {8, 4, true},  {1, 5, true},  {7, 6, true},
                          {5, 2, true},  {2, 2, false}, {0, 0, false}, {3, 4, false},
                          {2, 6, false}, {6, 5, false}, {8, 2, false}, {9, 4, false}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelStateMachine::IsValidTransition(c.from, c.to), c.valid) << c.from << " -> " << c.to;
}

TEST_F(LevelStateMachineTest, ARefusedTransitionLogsAndRunsNothing)
{
    Ref<LevelStateMachine> machine = MachineIn(LevelState::Building);
    // Listeners wait on several pairs that leave Building, so a refused request that ran the wrong
    // pair's listeners would show in the run log.
    for (LevelState to : {LevelState::Driving, LevelState::Paused, LevelState::BuildingOverlay})
        machine->AddTransitionListener(Listener(LevelState::Building, to, Tagged(machine, int(to))));
    int changes = 0;
    machine->AddChangeListener(Tarnwell::SourceChangedHandler::FromLambda(
        [&changes](Ref<Tarnwell::IObservableSource>) { ++changes; }));

    // Three kinds of refusal: a pair outside the table, a state to itself, and a number far
    // outside the range tried above.
    machine->SetState(LevelState::Result);
    machine->SetState(LevelState::Building);
    machine->SetState(42);
    EXPECT_EQ(machine->GetState(), int32_t(LevelState::Building));
    EXPECT_TRUE(RunLog().empty());
    EXPECT_EQ(changes, 0);
    // TakeLog is read once and kept, because all three refusals are looked up in the same text.
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "2 -> 6")) << log;
    EXPECT_TRUE(Contains(log, "2 -> 2")) << log;
    EXPECT_TRUE(Contains(log, "2 -> 42")) << log;
}

TEST_F(LevelStateMachineTest, CallbacksRunByPriorityThenRegistrationWhileTheOldStateHolds)
{
    Ref<LevelStateMachine> machine = MachineIn(LevelState::Building);
    int changes = 0;
    // No state has this value, so a handler that was not called cannot pass for one that heard
    // Driving.
    int32_t stateHeard = -1;
    machine->AddChangeListener(Tarnwell::SourceChangedHandler::FromLambda(
        [&changes, &stateHeard, machine](Ref<Tarnwell::IObservableSource>) {
            // Change listeners are told after the new state is written, whereas transition
            // callbacks still see the old one.
            ++changes;
            stateHeard = machine->GetState();
        }));
    // Tag and priority; equal priorities keep their registration order.
    const std::pair<int, int32_t> registrations[] = {{1, 0}, {2, -10}, {3, 0}, {4, 5}, {5, -10}, {6, 0}};
    for (const auto& [tag, priority] : registrations)
        machine->AddTransitionListener(Listener(LevelState::Building, LevelState::Driving, Tagged(machine, tag),
                                                priority));
    // Registered for other pairs: not run by 2 -> 4.
    machine->AddTransitionListener(Listener(LevelState::Driving, LevelState::Driving, Tagged(machine, 7)));
    // Shares the old state with the transition that runs, so matching on the old state alone would
    // add "8@2" to the log.
    machine->AddTransitionListener(Listener(LevelState::Building, LevelState::Paused, Tagged(machine, 8)));

    machine->SetState(LevelState::Driving);
    // Priority -10 gives 2 and 5, priority 0 gives 1, 3 and 6, and priority 5 gives 4. Each entry
    // ends in 2 because Building still holds.
    EXPECT_EQ(RunLog(), (std::vector<std::string>{"2@2", "5@2", "1@2", "3@2", "6@2", "4@2"}));
    EXPECT_EQ(machine->GetState(), int32_t(LevelState::Driving));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stateHeard, int32_t(LevelState::Driving));

    // The restart of a run: 4 -> 4 runs its listeners and the state stays.
    RunLog().clear();
    machine->SetState(LevelState::Driving);
    EXPECT_EQ(RunLog(), std::vector<std::string>{"7@4"});
    EXPECT_EQ(machine->GetState(), int32_t(LevelState::Driving));
    // The restart counts as a change although the state's number is the same before and after.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LevelStateMachineTest, CallbacksThatAddOrRemoveListenersNeitherSkipNorRepeatOne)
{
    Ref<LevelStateMachine> machine = MachineIn(LevelState::Building);
    auto named = [](const char* name) {
        return StateTransitionCallback::FromLambda([name] { RunLog().push_back(name); });
    };
    // Captures the machine by value, so the copy of this lambda inside the "adds" callback can
    // register while a walk is under way.
    auto add = [machine](Ref<StateTransitionCallback> callback, int32_t priority) {
        machine->AddTransitionListener(Listener(LevelState::Building, LevelState::Driving, callback, priority));
    };
    // Kept in variables because the callbacks below remove or add these same callbacks during the
    // walk.
    Ref<StateTransitionCallback> early = named("early");
    Ref<StateTransitionCallback> earlier = named("earlier");
    Ref<StateTransitionCallback> late = named("late");
    add(early, -1);
    // Removes a listener that already ran, before its own position.
    add(StateTransitionCallback::FromLambda([machine, early] {
            RunLog().push_back("removes");
            machine->RemoveTransitionListener(early);
        }),
        0);
    // The one at risk of being skipped: removing "early" moves the later listeners one place
    // forward while the walk stands just before this one.
    add(named("next"), 0);
    // Adds one before its own position (runs from the next walk on) and one after it (runs now).
    add(StateTransitionCallback::FromLambda([add, earlier, late] {
            RunLog().push_back("adds");
            add(earlier, -10);
            add(late, 10);
        }),
        5);

    machine->SetState(LevelState::Driving);
    // "earlier" is absent because it was put in at -10, behind the walk, and "adds" still appears
    // once although that insertion pushed it one place back.
    EXPECT_EQ(RunLog(), (std::vector<std::string>{"early", "removes", "next", "adds", "late"}));
    RunLog().clear();
    // Goes back to Building so that 2 -> 4 can run again; no listener is registered for the way
    // back.
    machine->SetState(LevelState::Building);
    machine->SetState(LevelState::Driving);
    // "early" is gone and "earlier" now leads. The second round adds "earlier" and "late" again,
    // but both are already held, so "late" still runs once.
    EXPECT_EQ(RunLog(), (std::vector<std::string>{"earlier", "removes", "next", "adds", "late"}));
}

TEST_F(LevelStateMachineTest, EqualListenersRegisterOnceAndRemovalTakesEveryPair)
{
    Ref<LevelStateMachine> machine = MachineIn(LevelState::Building);
    Ref<TransitionProbe> probe = SR::New<TransitionProbe>();
    Ref<TransitionProbe> otherProbe = SR::New<TransitionProbe>();
    // Separate delegate objects of one target and method are equal callbacks.
    auto reset = [](Ref<TransitionProbe> target) {
        // Builds a new delegate on each call, so the matches below rest on target and method and
        // not on object identity.
        return Ref<StateTransitionCallback>(StateTransitionCallback::Bind<&TransitionProbe::ResetRun>(target));
    };
    Ref<StateTransitionListener> first = Listener(LevelState::Building, LevelState::Driving, reset(probe), 0);
    machine->AddTransitionListener(first);
    machine->AddTransitionListener(first);
    // Priority is no part of the comparison: this one differs in its -10 alone and is still taken
    // as a duplicate.
    machine->AddTransitionListener(Listener(LevelState::Building, LevelState::Driving, reset(probe), -10));
    EXPECT_EQ(machine->GetTransitionListenerCount(), 1);
    // Another pair, another target or another method is another listener.
    machine->AddTransitionListener(Listener(LevelState::Driving, LevelState::Driving, reset(probe)));
    machine->AddTransitionListener(Listener(LevelState::Building, LevelState::Driving, reset(otherProbe)));
    machine->AddTransitionListener(Listener(
        LevelState::Building, LevelState::Driving,
        Ref<StateTransitionCallback>(StateTransitionCallback::Bind<&TransitionProbe::OtherStep>(probe))));
    EXPECT_EQ(machine->GetTransitionListenerCount(), 4);

    machine->SetState(LevelState::Driving);
    // Three of the four listeners belong to 2 -> 4 and run in registration order; the fourth waits
    // for 4 -> 4.
    EXPECT_EQ(RunLog(), (std::vector<std::string>{"ResetRun", "ResetRun", "OtherStep"}));

    RunLog().clear();
    // Removal takes a callback without a pair, so it drops probe's ResetRun from both 2 -> 4 and 4
    // -> 4, and the count goes from 4 to 2.
    machine->RemoveTransitionListener(reset(probe));
    EXPECT_EQ(machine->GetTransitionListenerCount(), 2);
    // The machine stands in Driving, so this is 4 -> 4, whose one listener has just been removed.
    machine->SetState(LevelState::Driving);
    EXPECT_TRUE(RunLog().empty());
    machine->SetState(LevelState::Building);
    machine->SetState(LevelState::Driving);
    // The ResetRun left here is otherProbe's; OtherStep stays because removal compares the method
    // as well as the target.
    EXPECT_EQ(RunLog(), (std::vector<std::string>{"ResetRun", "OtherStep"}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LevelStateMachineTest, AListenerForARefusedPairIsLoggedWithItsCallbackAndNotHeld)
{
    Ref<LevelStateMachine> machine = MachineIn(LevelState::Building);
    Ref<TransitionProbe> probe = SR::New<TransitionProbe>();
    // 2 -> 6 is outside the table, so the pair is checked at registration and not first when a
    // transition is asked for.
    machine->AddTransitionListener(
        Listener(LevelState::Building, LevelState::Result,
                 Ref<StateTransitionCallback>(StateTransitionCallback::Bind<&TransitionProbe::ResetRun>(probe))));
    EXPECT_EQ(machine->GetTransitionListenerCount(), 0);
    const std::string log = TakeLog();
    EXPECT_TRUE(Contains(log, "2 -> 6")) << log;
    // The log names the callback's class and method, which tells a maintainer which component
    // asked for the pair.
    EXPECT_TRUE(Contains(log, "TransitionProbe")) << log;
    EXPECT_TRUE(Contains(log, "ResetRun")) << log;
}
} // namespace
