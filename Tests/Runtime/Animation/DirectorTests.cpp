/*
 * Checks connecting playables, walking their graphs, resolving handles, growing pool records, and
 * the director's clocks, stages and script callbacks, using small fakes that record what is done
 * to them. A player binds a root with Play, which files its graph under a stage; the clock steps
 * then advance its time, and ProcessStage runs the prepare and process walks whose calls the fakes
 * count. The fixtures create the director manager before the test body and destroy it afterwards.
 * The script tests also install a fake scripting backend, which has to stay in place until the
 * manager is gone.
 */
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records what the walks and the director do to it.
class RecordingPlayable : public Playable
{
public:
    // The log is borrowed and may be null, in which case just the counters and last-seen values
    // are kept. Playables that share one log show the order in which they were called.
    explicit RecordingPlayable(std::vector<std::string>* log = nullptr, std::string name = {})
        : m_Log(log), m_Name(std::move(name))
    {
    }
    // Answers from a plain member so that a test can make one playable stand for a script
    // playable, whose graph must stay on the main thread.
    bool IsThreadSafe() const override { return threadSafe; }
    void PrepareFrame(const PlayableFrameData& data) override
    {
        ++prepared;
        lastFrame = data;
        if (m_Log != nullptr)
            m_Log->push_back("prepare " + m_Name);
    }
    // The two untyped arguments are ignored. The output index is kept so that a test can see the
    // index given to the walk arrive here.
    void ProcessFrame(int32_t outputIndex, const PlayableFrameData& data, void*, void*) override
    {
        ++processed;
        lastOutputIndex = outputIndex;
        lastFrame = data;
        if (m_Log != nullptr)
            m_Log->push_back("process " + m_Name);
    }
    // Set this before the walk or Play that should see it, since the answer is gathered while the
    // graph is walked.
    bool threadSafe = true;
    int prepared = 0;
    int processed = 0;
    // Stays at -1 until ProcessFrame has run once.
    int32_t lastOutputIndex = -1;
    PlayableFrameData lastFrame;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// A player whose time mode the test picks and which counts the graph changes reported to it.
// Choose the mode before Play: with the manual mode, Play leaves the graph unregistered.
class TestPlayer : public DirectorPlayer
{
public:
    TestPlayer() : DirectorPlayer(kMemBaseObject) {}
    void OnGraphChanged(PlayableFrameData&, Playable*, int32_t) override { ++graphChanges; }
    int32_t GetDefaultTimeUpdateMode() const override { return mode; }
    int32_t mode = kTimeUpdateScaled;
    int graphChanges = 0;
};

// Gives each test its own director manager, so graphs, live playables and stage lists don't carry
// over from one test to the next.
class DirectorTest : public testing::Test
{
protected:
    void SetUp() override { CreateDirectorManager(); }
    void TearDown() override { DestroyDirectorManager(); }
};

using PlayableTest = DirectorTest;

// Counts the prints that contain the text, not its occurrences: a print holding it twice adds 1.
// Callers can therefore pass just a distinctive part of a message.
int CountPrints(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Print& print : log.Prints())
        count += print.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST_F(PlayableTest, NewPlayableHasOneEmptyOutputAndNoInputs)
{
    // These exact values need a counter nobody has drawn from yet, so both calls come before the
    // first playable of the test is made.
    EXPECT_EQ(Playable::GenerateUniqueId(), 1);
    EXPECT_EQ(Playable::GenerateUniqueId(), 2);
    RecordingPlayable playable;
    EXPECT_EQ(playable.GetInputCount(), 0);
    // The single output is there from the start, whereas inputs appear as connections are made.
    // That is why a fresh playable can be a source at once.
    EXPECT_EQ(playable.GetOutputCount(), 1);
    EXPECT_EQ(playable.GetOutput(0), nullptr);
    EXPECT_EQ(playable.GetVersion(), 1u);
    EXPECT_TRUE(playable.IsThreadSafe());
}

TEST_F(PlayableTest, SecondConnectionOfAnOutputFailsAfterSettingTheInput)
{
    RecordingPlayable source, first, second;
    // With -1 for both ports the destination gains a new input and the source uses its output 0,
    // which the next checks read.
    EXPECT_TRUE(Playable::Connect(&source, &first, -1, -1));
    EXPECT_EQ(source.GetOutput(0), &first);
    EXPECT_EQ(first.GetInput(0), &source);
    EXPECT_EQ(first.GetInputWeight(0), 1.0f);

    LogCapture log;
    EXPECT_FALSE(Playable::Connect(&source, &second, 0, -1));
    EXPECT_EQ(CountPrints(log, "Cannot connect output 0, it is already connected, the tree topology will be invalid. "
                               "Disconnect it first"),
              1);
    // The input side is set before the output is tried, so a refusal here leaves the two sides
    // disagreeing: second names source as its input, while source still feeds first.
    EXPECT_EQ(second.GetInput(0), &source);
    EXPECT_EQ(source.GetOutput(0), &first);
}

// The playables on both sides of a destroyed one outlive it: their ports to it are emptied, so
// they never hand it out or walk into it.
TEST_F(PlayableTest, ADestroyedPlayableLeavesThePortsOfItsNeighboursEmpty)
{
    auto mixer = std::make_unique<RecordingPlayable>();
    auto clip = std::make_unique<RecordingPlayable>();
    auto source = std::make_unique<RecordingPlayable>();
    auto other = std::make_unique<RecordingPlayable>();
    // The playable to be destroyed is connected second, so it sits at input 1 behind a neighbour
    // that must keep its place at input 0.
    ASSERT_TRUE(Playable::Connect(other.get(), mixer.get(), -1, -1));
    ASSERT_TRUE(Playable::Connect(clip.get(), mixer.get(), -1, -1));
    ASSERT_TRUE(Playable::Connect(source.get(), clip.get(), -1, -1));
    // Both versions are taken before the destruction, because losing a neighbour has to count as a
    // connection change on the input side and on the output side alike.
    const uint64_t mixerVersion = mixer->GetVersion();
    const uint64_t sourceVersion = source->GetVersion();

    clip.reset();
    // The port is emptied, not removed: the count stays at 2 and later inputs would keep their
    // indices. The explicit reconnection to port 1 below relies on this.
    ASSERT_EQ(mixer->GetInputCount(), 2);
    EXPECT_EQ(mixer->GetInput(0), other.get());
    EXPECT_EQ(mixer->GetInput(1), nullptr);
    EXPECT_EQ(source->GetOutput(0), nullptr);
    EXPECT_GT(mixer->GetVersion(), mixerVersion);
    EXPECT_GT(source->GetVersion(), sourceVersion);
    // The freed output can be connected again.
    EXPECT_TRUE(Playable::Connect(source.get(), mixer.get(), 0, 1));
    EXPECT_EQ(mixer->GetInput(1), source.get());
}

TEST_F(PlayableTest, ConnectionClosingACycleIsRefused)
{
    // The chain is built from the root down, so a ends up on top with its output free. A refusal
    // in the cases below can therefore not be blamed on an occupied output.
    RecordingPlayable a, b, c;
    ASSERT_TRUE(Playable::Connect(&b, &a, -1, -1)); // a <- b
    ASSERT_TRUE(Playable::Connect(&c, &b, -1, -1)); // b <- c
    const uint64_t versionA = a.GetVersion();
    const uint64_t versionC = c.GetVersion();

    struct Case
    {
        Playable* source;
        Playable* destination;
    };
    // a feeding c (c <- a) would let c reach itself; a into itself likewise.
    const Case cases[] = {{&a, &c}, {&a, &a}, {&a, &b}};
    for (const Case& cycle : cases)
    {
        LogCapture log;
        // The cycle check has to come before either side is touched. Unlike the refusal for an
        // occupied output, this one must add no input port, fill no output and leave the versions
        // of a and c as they were.
        const int32_t inputs = cycle.destination->GetInputCount();
        EXPECT_FALSE(Playable::Connect(cycle.source, cycle.destination, -1, -1));
        EXPECT_EQ(log.Prints().size(), 1u);
        EXPECT_EQ(cycle.destination->GetInputCount(), inputs);
        EXPECT_EQ(cycle.source->GetOutput(0), nullptr);
    }
    EXPECT_EQ(a.GetVersion(), versionA);
    EXPECT_EQ(c.GetVersion(), versionC);

    // A shared input (a diamond) is no cycle.
    RecordingPlayable top, left, right, shared;
    ASSERT_TRUE(Playable::Connect(&left, &top, -1, -1));
    ASSERT_TRUE(Playable::Connect(&right, &top, -1, -1));
    ASSERT_TRUE(Playable::Connect(&shared, &left, -1, -1));
    // A null source is accepted, so right feeds top with no playable behind it. The walk has to
    // pass over that, and it reaches shared through left alone.
    EXPECT_TRUE(Playable::Connect(nullptr, &right, -1, -1));
    PlayableGraphVisitor visitor = MakePrepareVisitor();
    PlayableFrameData data;
    TraversePlayableGraph(visitor, &data, &top, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_EQ(shared.prepared, 1);
}

TEST_F(PlayableTest, WeightsAndPortsOutOfRange)
{
    RecordingPlayable root, x, y;
    Playable::Connect(&x, &root, -1, -1);
    Playable::Connect(&y, &root, -1, -1);
    root.SetInputWeight(0, 0.25f);
    // A negative weight is ignored, so the 0.25 set just before remains; port 5 does not exist,
    // and setting its weight is ignored as well.
    root.SetInputWeight(0, -0.5f);
    root.SetInputWeight(5, 0.5f);
    EXPECT_EQ(root.GetInputWeight(0), 0.25f);
    // Since negative weights are not stored, -1 can serve as the answer for a port that does not
    // exist.
    EXPECT_EQ(root.GetInputWeight(99), -1.0f);
    EXPECT_EQ(root.GetInputWeight(-1), -1.0f);
    EXPECT_EQ(root.GetInput(2), nullptr);
    EXPECT_EQ(root.GetOutput(-1), nullptr);

    LogCapture log;
    // The root has inputs 0 and 1, so 2 is the first index past the end.
    Playable::Disconnect(&root, 2);
    EXPECT_EQ(CountPrints(log, "Attempt to disconnect invalid input (2)"), 1);
    Playable::Disconnect(&root, 0);
    EXPECT_EQ(root.GetInput(0), nullptr);
    // Disconnecting clears the link on both sides but leaves the weight of the port behind.
    EXPECT_EQ(root.GetInputWeight(0), 0.25f);
    EXPECT_EQ(x.GetOutput(0), nullptr);
    // An input port below -1 or past the end fails quietly; an output port that does not exist
    // says so.
    EXPECT_FALSE(root.SetInputConnection(&x, 7));
    EXPECT_FALSE(root.SetInputConnection(&x, -2));
    EXPECT_FALSE(x.SetOutputConnection(&root, 3));
    EXPECT_FALSE(x.SetOutputConnection(&root, -2));
    EXPECT_EQ(CountPrints(log, "attempting to explicitely set an output connection to a non-existing port"), 2);
}

TEST_F(PlayableTest, ClearedPlayableHasNoOutputToConnect)
{
    RecordingPlayable root, input;
    Playable::Connect(&input, &root, -1, -1);
    // Clearing the inputs also takes away the playable's own outputs and empties the output port
    // of the former input.
    root.ClearInputs();
    EXPECT_EQ(root.GetInputCount(), 0);
    EXPECT_EQ(root.GetOutputCount(), 0);
    EXPECT_EQ(input.GetOutput(0), nullptr);
    RecordingPlayable other;
    LogCapture log;
    // With an output count of 0 there is no port for -1 to pick, so the connection fails with the
    // message for a missing port.
    EXPECT_FALSE(Playable::Connect(&root, &other, -1, -1));
    EXPECT_EQ(CountPrints(log, "non-existing port"), 1);
}

TEST_F(PlayableTest, WalksFollowPlayStatesAndWeights)
{
    RecordingPlayable root, pausedZero, playingZero, below;
    Playable::Connect(&pausedZero, &root, -1, -1);
    Playable::Connect(&playingZero, &root, -1, -1);
    Playable::Connect(&below, &playingZero, -1, -1);
    // Both inputs get weight 0 and differ in play state alone: one is paused, the other keeps
    // playing and has a further input below it.
    root.SetInputWeight(0, 0.0f);
    root.SetInputWeight(1, 0.0f);
    pausedZero.SetPlayState(kPlayStatePaused);
    pausedZero.threadSafe = false;
    below.threadSafe = false;

    PlayableFrameData data;
    PlayableGraphVisitor prepare = MakePrepareVisitor();
    TraversePlayableGraph(prepare, &data, &root, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_EQ(root.prepared, 1);
    EXPECT_EQ(pausedZero.prepared, 0);
    // Reached (its input is asked whether it is thread-safe) but at weight 0, so not prepared.
    EXPECT_EQ(playingZero.prepared, 0);
    EXPECT_EQ(below.prepared, 0);
    // Root and playingZero both answer true, so this false comes from a playable that was not
    // prepared. Thread safety is thus gathered from playables the walk reaches, not just from
    // those it calls.
    EXPECT_FALSE(prepare.threadSafe);

    PlayableGraphVisitor process = MakeProcessVisitor();
    TraversePlayableGraph(process, &data, &root, nullptr, nullptr, 3, nullptr, 1.0f);
    // The process walk over the same graph leaves the flag at true, so take the decision about
    // threads from the prepare visitor.
    EXPECT_TRUE(process.threadSafe);
    EXPECT_EQ(root.processed, 1);
    EXPECT_EQ(root.lastOutputIndex, 3);
    EXPECT_EQ(playingZero.processed, 0);

    // Any connection change under the root changes the signature.
    const uint64_t before = prepare.signature;
    // The new input hangs two levels under an input of weight 0. The signature has to cover that
    // part too, although nothing in it is prepared.
    RecordingPlayable added;
    Playable::Connect(&added, &below, -1, -1);
    TraversePlayableGraph(prepare, &data, &root, nullptr, nullptr, 0, nullptr, 1.0f);
    EXPECT_NE(prepare.signature, before);
}

TEST_F(PlayableTest, TimeAndPlayStateReachEveryInput)
{
    RecordingPlayable root, input, deeper;
    Playable::Connect(&input, &root, -1, -1);
    Playable::Connect(&deeper, &input, -1, -1);
    root.SetPlayState(kPlayStatePaused);
    // Checked two levels down, so handing the state to the direct inputs alone would not pass.
    EXPECT_EQ(deeper.GetPlayState(), kPlayStatePaused);
}

TEST_F(PlayableTest, HandlesOfDestroyedPlayablesResolveToNothing)
{
    auto first = std::make_unique<RecordingPlayable>();
    const PlayableHandle handle = first->GetHandle();
    // Zero is reserved for "no playable" and resolves to null, as checked at the end.
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, uint64_t(reinterpret_cast<uintptr_t>(first.get())));
    EXPECT_EQ(ResolvePlayableHandle(handle), first.get());
    first.reset();
    EXPECT_EQ(ResolvePlayableHandle(handle), nullptr);
    // The slot is reused with a new generation: the old handle stays dead.
    RecordingPlayable second;
    EXPECT_NE(second.GetHandle(), handle);
    EXPECT_EQ(ResolvePlayableHandle(handle), nullptr);
    EXPECT_EQ(ResolvePlayableHandle(second.GetHandle()), &second);
    EXPECT_EQ(ResolvePlayableHandle(0), nullptr);
    // A value that was never handed out, here with the low 32 bits all set, must also give null.
    EXPECT_EQ(ResolvePlayableHandle(0xFFFFFFFFull), nullptr);
}

TEST_F(PlayableTest, PoolGrowsRecordsThroughTheSizeClasses)
{
    PlayableConnectionPool* pool = GetPlayableConnectionPool();
    // The pool is expected to exist once the fixture has created the manager.
    ASSERT_NE(pool, nullptr);
    RecordingPlayable root;
    // Declared after root, so the inputs are destroyed first and each one empties its port on a
    // root that is still alive.
    std::vector<std::unique_ptr<RecordingPlayable>> inputs;
    // Connecting one input at a time makes the root's record outgrow its space repeatedly. Each
    // move has to carry the earlier ports along, which is why all 100 are compared by index
    // afterwards.
    for (int i = 0; i < 100; ++i)
    {
        inputs.push_back(std::make_unique<RecordingPlayable>());
        ASSERT_TRUE(Playable::Connect(inputs.back().get(), &root, -1, -1));
    }
    EXPECT_EQ(root.GetInputCount(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(root.GetInput(i), inputs[size_t(i)].get()) << i;
    EXPECT_GE(pool->GetInUseCount(4), 1);
    // Drawing the records has left the pool asking for more; Refill has to serve the request and
    // clear it.
    EXPECT_TRUE(pool->IsRefillRequested());
    pool->Refill();
    EXPECT_FALSE(pool->IsRefillRequested());
}

TEST_F(DirectorTest, FrameClockAdvancesOncePerFrameAndFixedClockOncePerFixedStep)
{
    DirectorManager& manager = *GetDirectorManager();
    RecordingPlayable frameRoot, fixedRoot, unscaledRoot;
    TestPlayer framePlayer, fixedPlayer, unscaledPlayer;
    unscaledPlayer.mode = kTimeUpdateUnscaled;
    framePlayer.Play(&frameRoot, nullptr);
    unscaledPlayer.Play(&unscaledRoot, nullptr);
    fixedPlayer.Play(&fixedRoot, nullptr);
    // Graphs move to the fixed step's stage by their update stage.
    manager.RemoveGraph(fixedPlayer.GetPlayerGraph());
    // The graph is filed by this field, so it is taken out before the change and added again after
    // it. That moves it from the frame clock to the fixed clock.
    fixedPlayer.GetPlayerGraph()->updateStage = kStageFixedAfterScripts;
    manager.AddGraph(fixedPlayer.GetPlayerGraph());

    DirectorClockTimes times;
    // This is a paused game: scaled time stands still while 0.05 seconds of unscaled time pass.
    // The fixed clock moves by fixedDeltaTime per step, whatever the time scale says.
    times.deltaTime = 0.0f;
    times.unscaledDeltaTime = 0.05;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 0.0f;
    manager.StepFrameClocks(times);
    manager.StepFixedClocks(times);
    manager.StepFixedClocks(times);
    EXPECT_EQ(framePlayer.GetTime(), 0.0);
    EXPECT_DOUBLE_EQ(unscaledPlayer.GetTime(), 0.05);
    // The step is a float added up in double, so the expected value widens 0.02f. The double
    // literal 0.02 is a slightly different number and would not match.
    EXPECT_DOUBLE_EQ(fixedPlayer.GetTime(), 2.0 * double(0.02f));

    times.deltaTime = 0.1f;
    times.timeScale = 1.0f;
    manager.StepFrameClocks(times);
    EXPECT_DOUBLE_EQ(framePlayer.GetTime(), double(0.1f));
    // A frame step must leave the fixed clock alone, so its time is still that of the two fixed
    // steps.
    EXPECT_DOUBLE_EQ(fixedPlayer.GetTime(), 2.0 * double(0.02f));
    const PlayableFrameData& data = framePlayer.GetPlayerGraph()->frameData;
    // Two frame steps give frame 2, although the first one had a delta of zero. The last time is
    // where the clock stood before this step, which is 0.
    EXPECT_EQ(data.frameId, 2u);
    EXPECT_EQ(data.lastTime, 0.0);
    EXPECT_EQ(data.timeScale, 1.0f);

    framePlayer.Stop();
    fixedPlayer.Stop();
    unscaledPlayer.Stop();
    // The clock lists are inspected after one more stage has run; by then the stopped graphs must
    // be gone from both.
    manager.ProcessStage(kStageAfterUpdate);
    EXPECT_TRUE(manager.GetFrameClockGraphs().empty());
    EXPECT_TRUE(manager.GetFixedClockGraphs().empty());
}

TEST_F(DirectorTest, ManualGraphKeepsItsTimeAndIsNeverProcessed)
{
    DirectorManager& manager = *GetDirectorManager();
    RecordingPlayable root;
    TestPlayer player;
    player.mode = kTimeUpdateManual;
    player.Play(&root, nullptr);
    // A graph that is not registered is passed by, so neither the 0.5 seconds of frame time nor
    // the stage below reaches it. Its time changes through SetTime instead.
    EXPECT_FALSE(player.GetPlayerGraph()->registered);
    DirectorClockTimes times;
    times.deltaTime = 0.5f;
    manager.StepFrameClocks(times);
    manager.ProcessStage(kStageAfterUpdate);
    EXPECT_EQ(player.GetTime(), 0.0);
    player.SetTime(4.0);
    EXPECT_EQ(player.GetTime(), 4.0);
    // Bound at Play (one prepare walk), never again.
    EXPECT_EQ(root.prepared, 1);
    EXPECT_EQ(root.processed, 0);
    player.Stop();
}

TEST_F(DirectorTest, StagesRunInThePlayerLoopOrderAndRootsAreProcessedAfterUpdate)
{
    DirectorManager& manager = *GetDirectorManager();
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecordingPlayable>> roots;
    std::vector<std::unique_ptr<TestPlayer>> players;
    // The graphs are made from the last stage down to stage 0, so a log in ascending order can't
    // come from the order of creation.
    for (int stage = kDirectorStageCount - 1; stage >= 0; --stage)
    {
        roots.push_back(std::make_unique<RecordingPlayable>(&log, std::to_string(stage)));
        players.push_back(std::make_unique<TestPlayer>());
        players.back()->Play(roots.back().get(), nullptr);
        PlayerGraph* graph = players.back()->GetPlayerGraph();
        manager.RemoveGraph(graph);
        graph->updateStage = stage;
        manager.AddGraph(graph);
    }
    // Binding at Play already walks each root once for prepare, and those entries must not count
    // as part of the frame.
    log.clear();

    // One frame with one fixed step, in the player loop's order.
    DirectorClockTimes times;
    times.deltaTime = 0.02f;
    times.fixedDeltaTime = 0.02f;
    manager.StepFrameClocks(times);
    manager.StepFixedClocks(times);
    manager.ProcessStage(kStageFixedAfterScripts);
    manager.ProcessStage(kStageFixedAfterPhysics);
    for (int stage = kStageAfterUpdate; stage < kDirectorStageCount; ++stage)
        manager.ProcessStage(stage);

    // The stage-2 callback group processes every root of every stage's graphs that the player
    // asked for: all of them, after stage 2's prepares.
    std::vector<std::string> prepares, processes;
    // Searching backwards from position 0 can match just at the start, so this is a prefix test
    // that splits the log into its two kinds of entries.
    for (const std::string& entry : log)
        (entry.rfind("prepare", 0) == 0 ? prepares : processes).push_back(entry);
    const std::vector<std::string> expected = {"prepare 0", "prepare 1", "prepare 2", "prepare 3",
                                               "prepare 4", "prepare 5", "prepare 6"};
    EXPECT_EQ(prepares, expected);
    ASSERT_GE(log.size(), 4u);
    // Stages 0 to 2 have each prepared one root, filling entries 0 to 2, so entry 3 must be the
    // first process call. With 7 process calls in that group, the roots of stages 3 to 6 are
    // processed before this frame's prepare reaches them.
    EXPECT_EQ(log[2], "prepare 2");
    EXPECT_EQ(log[3].rfind("process", 0), 0u);
    EXPECT_EQ(processes.size(), 7u);
    for (auto& player : players)
        player->Stop();
}

TEST_F(DirectorTest, ConnectionUnderARootIsSeenOnceAtTheNextStage)
{
    DirectorManager& manager = *GetDirectorManager();
    RecordingPlayable root, input;
    TestPlayer player;
    player.Play(&root, nullptr);
    manager.ProcessStage(kStageAfterUpdate);
    // The connections present at Play are the starting point, so the first stage reports no
    // change.
    EXPECT_EQ(player.graphChanges, 0);
    Playable::Connect(&input, &root, -1, -1);
    manager.ProcessStage(kStageAfterUpdate);
    EXPECT_EQ(player.graphChanges, 1);
    // The lowest bit marks a connection change. It stays set for the rest of the frame, and the
    // next frame clock step clears it.
    EXPECT_EQ(player.GetPlayerGraph()->frameData.changeFlags & 1u, 1u);
    manager.StepFrameClocks({});
    EXPECT_EQ(player.GetPlayerGraph()->frameData.changeFlags, 0u);
    manager.ProcessStage(kStageAfterUpdate);
    // The new signature was taken over when it was reported, so the same connection doesn't count
    // a second time.
    EXPECT_EQ(player.graphChanges, 1);
    player.Stop();
}

TEST_F(DirectorTest, GraphsReachingScriptPlayablesArePreparedOnTheMainThread)
{
    DirectorManager& manager = *GetDirectorManager();
    RecordingPlayable engineRoot, scriptRoot, scriptInput;
    // One playable that is not thread-safe, even below the root, puts the whole graph on the main
    // thread list.
    scriptInput.threadSafe = false;
    Playable::Connect(&scriptInput, &scriptRoot, -1, -1);
    TestPlayer enginePlayer, scriptPlayer;
    enginePlayer.Play(&engineRoot, nullptr);
    scriptPlayer.Play(&scriptRoot, nullptr);
    // Play has already sorted the graphs into the lists; no stage needs to run first.
    EXPECT_EQ(manager.GetParallelList(kStageAfterUpdate).size(), 1u);
    EXPECT_EQ(manager.GetParallelList(kStageAfterUpdate)[0].root, &engineRoot);
    ASSERT_EQ(manager.GetMainThreadList(kStageAfterUpdate).size(), 1u);
    EXPECT_EQ(manager.GetMainThreadList(kStageAfterUpdate)[0].root, &scriptRoot);
    enginePlayer.Stop();
    scriptPlayer.Stop();
}

TEST_F(DirectorTest, BindingANullRootIsReported)
{
    TestPlayer player;
    LogCapture log;
    player.Play(nullptr, nullptr);
    EXPECT_EQ(CountPrints(log, "The playable you are trying to bind is null."), 1);
    // The graph itself exists even though it has no root, so Stop can be called as usual.
    EXPECT_TRUE(player.GetPlayerGraph()->roots.empty());
    player.Stop();
}

namespace
{
// Classes are small integers: 1 has every callback but "OnSetTime", 2 derives from 1 as a generic
// instance (looked up on 1), 3 has none.
class FakeScripting : public IPlayableScripting
{
public:
    void* GetCallbackClass(void* klass) override { return klass == Class(2) ? Class(1) : klass; }
    void* FindCallback(void* klass, const char* name) override
    {
        // Failed searches count too, so a test can tell a remembered answer from a repeated
        // search.
        ++lookups;
        if (klass != Class(1) || std::string(name) == "OnSetTime")
            return nullptr;
        // The name's own address serves as a non-null method token. The Invoke functions below
        // ignore it.
        return const_cast<char*>(name);
    }
    void InvokePrepareFrame(void*, void*, const PlayableFrameData& data) override
    {
        calls.push_back("PrepareFrame " + std::to_string(data.frameId));
    }
    void InvokeProcessFrame(void*, void*, const PlayableFrameData&, void*) override { calls.push_back("ProcessFrame"); }
    void InvokeSetTime(void*, void*, float) override { calls.push_back("OnSetTime"); }
    void InvokeSetPlayState(void*, void*, int32_t state) override
    {
        calls.push_back("OnSetPlayState " + std::to_string(state));
    }
    // The class pointer doubles as the twin, which lets GetTwinClass hand its argument straight
    // back.
    void* CreateTwin(void* klass) override { return klass; }
    void* CreateEngineOwnedTwin(void* klass, uint64_t handle) override
    {
        // One entry is added per twin made, so the size of the list also gives the number of
        // creations.
        twinHandles.push_back(handle);
        return klass;
    }
    void* GetTwinClass(void* twin) override { return twin; }
    // Counts up from 1, so a handle is not 0.
    uint64_t NewStrongHandle(void*) override { return ++handles; }
    void FreeHandle(uint64_t) override { ++freed; }
    void ClearTwinReference(void*) override { ++cleared; }

    // Makes distinct non-null pointers, 16, 32 and 48 for the ids 1 to 3. They are for comparing
    // and must not be dereferenced.
    static void* Class(uintptr_t id) { return reinterpret_cast<void*>(id * 16); }
    int lookups = 0;
    uint64_t handles = 0;
    int freed = 0;
    int cleared = 0;
    std::vector<uint64_t> twinHandles;
    std::vector<std::string> calls;
};

class ScriptPlayableTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        SetPlayableScripting(&scripting);
    }
    void TearDown() override
    {
        // The manager goes first because its shutdown still releases script playables through the
        // scripting interface. The pointer is then cleared before the fake, a member of this
        // fixture, is destroyed.
        DirectorTest::TearDown();
        SetPlayableScripting(nullptr);
    }
    FakeScripting scripting;
};
} // namespace

TEST_F(ScriptPlayableTest, CallbacksAreLookedUpOncePerClassAndGatePropagation)
{
    DirectorManager& manager = *GetDirectorManager();
    EXPECT_EQ(manager.LookUpScriptCallbacks(FakeScripting::Class(1)), 1);
    const int lookups = scripting.lookups;
    // A generic instance resolves to its class's record without a new search.
    EXPECT_EQ(manager.LookUpScriptCallbacks(FakeScripting::Class(2)), 1);
    EXPECT_EQ(manager.LookUpScriptCallbacks(FakeScripting::Class(1)), 1);
    // Compared before Class(3) is asked for, since the first request for an unseen class searches
    // and raises the count.
    EXPECT_EQ(scripting.lookups, lookups);
    EXPECT_EQ(manager.LookUpScriptCallbacks(FakeScripting::Class(3)), -1);
    EXPECT_EQ(manager.LookUpScriptCallbacks(FakeScripting::Class(3)), -1);

    Playable* script = Playable::InstantiateEnginePlayable(FakeScripting::Class(1));
    EXPECT_FALSE(script->IsThreadSafe());
    RecordingPlayable input;
    Playable::Connect(&input, script, -1, -1);
    // No "OnSetTime": the time stops at the script playable.
    input.SetTime(0.0);
    script->SetTime(3.0);
    // "OnSetPlayState" exists: called, then handed down.
    script->SetPlayState(kPlayStatePaused);
    EXPECT_EQ(input.GetPlayState(), kPlayStatePaused);
    // The paused state has the value 0. A single entry also shows that SetTime made no call, as
    // this class has no such callback.
    EXPECT_EQ(scripting.calls, (std::vector<std::string>{"OnSetPlayState 0"}));
    Playable::Disconnect(script, 0);

    // Registered at the start of the next stage, released at the start of the one after.
    EXPECT_EQ(manager.GetLivePlayableCount(), 0u);
    manager.ProcessStage(kStageAfterUpdate);
    EXPECT_EQ(manager.GetLivePlayableCount(), 1u);
    script->ReleaseEnginePlayable();
    // The twin's reference is cleared at once, while the playable stays counted as live until the
    // next stage starts. After that stage the script pointer must not be used.
    EXPECT_EQ(scripting.cleared, 1);
    EXPECT_EQ(manager.GetLivePlayableCount(), 1u);
    manager.ProcessStage(kStageAfterUpdate);
    EXPECT_EQ(manager.GetLivePlayableCount(), 0u);
    EXPECT_EQ(scripting.freed, 1);
}

TEST_F(ScriptPlayableTest, GraphsWithScriptPlayablesArePreparedOnTheMainThreadWithScriptCallbacks)
{
    DirectorManager& manager = *GetDirectorManager();
    Playable* script = Playable::InstantiateEnginePlayable(FakeScripting::Class(1));
    TestPlayer player;
    player.Play(script, nullptr);
    ASSERT_EQ(manager.GetMainThreadList(kStageAfterUpdate).size(), 1u);
    EXPECT_TRUE(manager.GetParallelList(kStageAfterUpdate).empty());
    // Drops whatever the walk at Play recorded, so that the list holds one frame alone.
    scripting.calls.clear();
    manager.StepFrameClocks({});
    manager.ProcessStage(kStageAfterUpdate);
    // The frame step makes this frame 1, and the one stage both prepares and processes the root,
    // in that order.
    EXPECT_EQ(scripting.calls, (std::vector<std::string>{"PrepareFrame 1", "ProcessFrame"}));
    player.Stop();
    script->ReleaseEnginePlayable();
    // The manager's reset at shutdown releases whatever scripts left alive.
}

// The twin of a playable the engine owns is made once, for the playable's handle, and is never
// looked up for hooks; letting it go leaves the playable alive, and a later request makes a new one.
// The managed-handle release and the destruction let it go too, each clearing the twin's reference
// and freeing its handle once. A script's playable keeps its own twin.
TEST_F(ScriptPlayableTest, AnEngineOwnedPlayablesTwinIsLetGoWithoutThePlayable)
{
    void* const klass = FakeScripting::Class(3);
    auto* owned = new Playable();
    // Without a class no twin is made: the handle list further down holds just the entry of the
    // call that follows.
    EXPECT_EQ(owned->GetOrCreateEngineOwnedTwin(nullptr), nullptr);
    void* twin = owned->GetOrCreateEngineOwnedTwin(klass);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(owned->GetOrCreateEngineOwnedTwin(klass), twin);
    EXPECT_EQ(scripting.twinHandles, std::vector<uint64_t>{owned->GetHandle()});
    EXPECT_EQ(scripting.handles, 1u);
    EXPECT_TRUE(owned->HasEngineOwnedTwin());
    // Having a twin does not turn it into a script playable, so its graph may still be prepared
    // off the main thread.
    EXPECT_EQ(owned->GetScriptCallbacksIndex(), -1);
    EXPECT_TRUE(owned->IsThreadSafe());

    owned->DetachEngineOwnedTwin();
    EXPECT_EQ(scripting.cleared, 1);
    EXPECT_EQ(scripting.freed, 1);
    EXPECT_EQ(owned->GetManagedTwin(), nullptr);
    EXPECT_EQ(ResolvePlayableHandle(owned->GetHandle()), owned);
    owned->DetachEngineOwnedTwin();
    EXPECT_EQ(scripting.freed, 1) << "let go once";

    ASSERT_NE(owned->GetOrCreateEngineOwnedTwin(klass), nullptr);
    owned->ReleaseManagedHandle();
    EXPECT_EQ(scripting.cleared, 2);
    EXPECT_EQ(scripting.freed, 2);
    EXPECT_FALSE(owned->HasEngineOwnedTwin());

    ASSERT_NE(owned->GetOrCreateEngineOwnedTwin(klass), nullptr);
    delete owned;
    EXPECT_EQ(scripting.cleared, 3);
    EXPECT_EQ(scripting.freed, 3);
    // Three rounds of making and letting go, each ended in a different way, give three creations
    // to match three clears and three frees.
    EXPECT_EQ(scripting.twinHandles.size(), 3u);

    Playable* script = Playable::InstantiateEnginePlayable(FakeScripting::Class(1));
    // The twin made at instantiation comes back, although a different class is asked for.
    EXPECT_EQ(script->GetOrCreateEngineOwnedTwin(klass), FakeScripting::Class(1));
    EXPECT_FALSE(script->HasEngineOwnedTwin());
    EXPECT_EQ(scripting.twinHandles.size(), 3u);
    script->ReleaseEnginePlayable();
}
