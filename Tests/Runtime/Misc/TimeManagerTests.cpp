/*
 * Checks how TimeManager turns a clock into game time, fixed steps and stored settings. A
 * hand-driven clock replaces the platform's, so a test moves the clock, calls Update, and drains
 * the fixed steps to finish a frame. Most timing tests first go through StartPlaying, because the
 * frames right after a reset do not follow realtime. The settings tests push raw floats through
 * the plain, swapped and converting reads and compare the fields afterwards.
 */
#include "Runtime/Misc/TimeManager.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr const char* kScaleError = "Time.timeScale is out of range. Needs to be between 0 and 100.";

// Drives the platform clock by hand for the life of each test.
class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is shared by the tests, so each one starts it again. With a start of 100, a
        // time that did not subtract the moment of the reset would show as about 100 where 0 is
        // expected.
        TestClock::now = 100.0;
        // The setter returns the source it replaces, which TearDown puts back so that tests
        // outside this fixture read the clock they had before.
        m_Previous = Mirel::Host::SetTimeSinceStartupSourceForTesting(&TestClock::Now);
    }
    void TearDown() override { Mirel::Host::SetTimeSinceStartupSourceForTesting(m_Previous); }

    Mirel::Host::TimeSinceStartupSource m_Previous = nullptr;
};

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values, bool bigEndian = false)
{
    std::vector<uint8_t> bytes;
    for (float value : values)
    {
        uint8_t word[4];
        std::memcpy(word, &value, 4);
        // Index 3 - i reverses the word, which gives big-endian bytes on a little-endian host.
        // There 1.0f becomes 00 00 80 3F as it stands and 3F 80 00 00 when reversed.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(word[bigEndian ? 3 - i : i]);
    }
    return bytes;
}

// Reads the stored settings and runs the after-load steps, as the manager loader does.
void Load(TimeManager& manager, float fixedStep, float maximumStep, float scale)
{
    // The order must match the stored layout, since the plain read takes the fields by position:
    // fixed step, maximum step, scale.
    const dynamic_array<uint8_t> data = ToArray(FloatBytes({fixedStep, maximumStep, scale}));
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size());
    static_cast<Object&>(manager).TransferRead(read);
    // A fatal assertion leaves only this helper. The calling test goes on with its own checks, on
    // a manager that skipped the steps below.
    ASSERT_FALSE(read.IsCorrupted());
    manager.CheckConsistency();
    manager.InitializeAfterLoad(3);
}

using ObjectTransferTesting::BuildTree;
using ObjectTransferTesting::Write;

// One frame as the player loop runs it; answers the fixed steps it owed.
int RunFrame(TimeManager& manager)
{
    // Move the clock before calling this. Update advances the frame clock, then StepFixedTime runs
    // until it answers false, and that last call also makes the frame clock the active one again.
    // A test that calls Update alone leaves the owed fixed steps undone.
    manager.Update();
    int steps = 0;
    while (manager.StepFixedTime())
        ++steps;
    return steps;
}

// Resets at the current clock, then runs the skipped frame and the start-up frame (0.02 s of game
// time) with their fixed steps, leaving a manager that follows realtime.
void StartPlaying(TimeManager& manager)
{
    // Neither half second reaches game time: the first frame is skipped and the second counts as
    // 0.02 s. At scale 1 the frame clock and the fixed clock both end at about 0.02, while the
    // platform clock has moved by 1.0.
    manager.ResetTime(true);
    TestClock::now += 0.5;
    RunFrame(manager);
    TestClock::now += 0.5;
    RunFrame(manager);
}

// An older layout of the settings, before the time scale was stored.
class TimeManagerWithoutScale : public GlobalGameManager
{
    // Carries the same class id, 5, as the current settings. Its defaults of 0.05 and 0.25 differ
    // from TimeManager's 0.02 and 0.33333334, so a field that was not read shows up in the
    // converting test.
    MIREL_DECLARE_OBJECT_CLASS(TimeManagerWithoutScale, GlobalGameManager, 5)

public:
    explicit TimeManagerWithoutScale(MemoryLabel label) : GlobalGameManager(label) {}
    float fixedStep = 0.05f;
    float maximumStep = 0.25f;
};
} // namespace

template <class TransferFunction>
void TimeManagerWithoutScale::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // These names have to equal the ones TimeManager stores, because the converting read matches
    // fields by name.
    transfer.Transfer(fixedStep, "Fixed Timestep");
    transfer.Transfer(maximumStep, "Maximum Allowed Timestep");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TimeManagerWithoutScale)

namespace
{
TEST_F(TimeManagerTest, IsAProducibleGlobalManagerInSlotSeven)
{
    const ClassRecord* record = FindClassRecord(5);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "TimeManager");
    EXPECT_EQ(record->size, int32_t(sizeof(TimeManager)));
    EXPECT_EQ(GetSuperClassId(5), 6);
    Object* object = ProduceObject(5, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDynamicClassID(), 5);
    EXPECT_STREQ(object->GetName(), "TimeManager");

    // Producing the object does not enter it in the manager table. The slot stays empty until
    // SetGlobalManager fills it.
    EXPECT_EQ(GetTimeManager(), nullptr);
    SetGlobalManager(kManagerTimeManager, object);
    EXPECT_EQ(GetTimeManager(), static_cast<TimeManager*>(object));
    // Destroying the manager also empties its slot, so GetTimeManager answers null and not a
    // pointer to a dead object.
    DestroySingleObject(object);
    EXPECT_EQ(GetTimeManager(), nullptr);
}

TEST_F(TimeManagerTest, ConstructionAndResetStartEveryClockAtZero)
{
    TimeManager manager(kMemDefault);
    EXPECT_EQ(manager.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(manager.GetFixedTime().invDeltaTime, 50.0f);
    EXPECT_EQ(manager.GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(manager.GetTimeScale(), 1.0f);

    struct Case { bool playing; float deltaTime; float invDeltaTime; };
    // A reset outside play mode leaves both the delta and its inverse at 0. That inverse differs
    // from CalculateInverseDeltaTime(0), which would answer 1.
    const Case cases[] = {{true, 0.02f, 50.0f}, {false, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Gives the clocks, frame counts and capture rate non-zero values first, so the zeros
        // checked below must come from the reset.
        StartPlaying(manager);
        manager.SetCaptureFramerate(25);
        TestClock::now = 250.0;
        manager.ResetTime(c.playing);
        const TimeState& active = manager.GetActiveTime();
        EXPECT_EQ(active.time, 0.0);
        EXPECT_EQ(active.deltaTime, c.deltaTime);
        EXPECT_EQ(active.invDeltaTime, c.invDeltaTime);
        EXPECT_EQ(active.smoothDeltaTime, 0.0f);
        EXPECT_EQ(manager.GetFixedTime().time, 0.0);
        EXPECT_EQ(manager.GetFrameCount(), 0);
        EXPECT_EQ(manager.GetCacheFrameCount(), 0);
        EXPECT_EQ(manager.GetCaptureFramerate(), 0);
        EXPECT_EQ(manager.GetUnscaledTime(), 0.0);
        EXPECT_EQ(manager.GetTimeSinceLevelLoad(), 0.0);
        EXPECT_FALSE(manager.IsInFixedStep());
        // Realtime counts from the reset, not from the clock's own zero: 251.5 - 250.0 = 1.5.
        TestClock::now = 251.5;
        EXPECT_EQ(manager.GetRealtime(), 1.5);
    }
}

TEST_F(TimeManagerTest, StartupFramesSkipThenTakeTheStartupStepThenFollowRealtime)
{
    TimeManager manager(kMemDefault);
    manager.SetTimeScale(2.0f);
    manager.ResetTime(true);
    struct Case { double advance; double time; float deltaTime; float smoothDeltaTime; int steps; };
    // With scale 2 the frame clock goes 0, 0.04, 0.06. The fixed clock runs its step at 0 in the
    // first frame, at 0.02 and 0.04 in the second, and at 0.06 in the third, which gives 1, 2 and
    // 1 steps. The delta of 0.02 in the skipped frame is the one the reset left behind.
    const Case cases[] = {
        // Skipped: nothing moves, but the first fixed step runs at fixed time 0.
        {0.7, 0.0, 0.02f, 0.0f, 1},
        // The start-up step: 0.02 x 2, and the smoothing starts from the frame's own delta.
        {0.9, 0.04, 0.04f, 0.04f, 2},
        // Realtime, scaled in single precision; the smoothing restarted after the start-up frame.
        {0.01, 0.04 + double(2.0f * float(0.01)), 0.02f, 0.02f, 1},
    };
    int frame = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(frame);
        TestClock::now += c.advance;
        EXPECT_EQ(RunFrame(manager), c.steps);
        ++frame;
        // Both counters go up in the skipped frame too, although game time stands still.
        EXPECT_EQ(manager.GetFrameCount(), frame);
        EXPECT_EQ(manager.GetCacheFrameCount(), frame);
        const TimeState& active = manager.GetActiveTime();
        // GetActiveTime answers with the fixed clock during a fixed step, so the checks below hold
        // only once the steps are drained.
        EXPECT_FALSE(manager.IsInFixedStep());
        EXPECT_NEAR(active.time, c.time, 1e-12);
        EXPECT_NEAR(active.deltaTime, c.deltaTime, 1e-7f);
        EXPECT_NEAR(active.smoothDeltaTime, c.smoothDeltaTime, 1e-7f);
        // Unscaled time ignores the skip, the start-up step and the scale: it reports the 0.7 and
        // 0.9 s that really passed.
        EXPECT_NEAR(manager.GetUnscaledDeltaTime(), c.advance, 1e-12);
    }
}

TEST_F(TimeManagerTest, ATwoSecondFrameIsClampedAndOwesTheFixedStepsOfTheClampedAdvance)
{
    // The frame before the long one decides how far the fixed clock lags behind the frame clock.
    struct Case { double previousFrame; double timeBefore; int steps; double fixedAfter; };
    // In the first case the frame clock goes from 0.02 to about 0.3533. The fixed clock goes from
    // 0.02 to 17 x 0.02 = 0.34, since 0.36 would pass the frame clock, so 16 steps are owed. In
    // the second, 0.035 becomes about 0.3683 and the fixed clock reaches 18 x 0.02 = 0.36, one
    // step more.
    const Case cases[] = {
        {0.0, 0.02, 16, 17.0 * double(0.02f)},
        {0.015, 0.035, 17, 18.0 * double(0.02f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.previousFrame);
        TimeManager manager(kMemDefault);
        StartPlaying(manager);
        if (c.previousFrame > 0.0)
        {
            TestClock::now += c.previousFrame;
            // No step is owed here: the frame clock reaches 0.035 and the next fixed step is due
            // at 0.04.
            EXPECT_EQ(RunFrame(manager), 0);
        }
        EXPECT_NEAR(manager.GetDynamicTime().time, c.timeBefore, 1e-12);
        const double before = manager.GetDynamicTime().time;

        TestClock::now += 2.0;
        const double realtimeBefore = TestClock::now;
        manager.Update();
        EXPECT_EQ(manager.GetDynamicTime().time, before + double(0.33333334f));
        EXPECT_EQ(manager.GetDeltaTime(), float(double(0.33333334f)));
        int steps = 0;
        double fixedTime = 0.0;
        while (manager.StepFixedTime())
        {
            ++steps;
            EXPECT_TRUE(manager.IsInFixedStep());
            // During a fixed step the general getters answer from the fixed clock, so code run in
            // it sees the fixed delta and a time that grows with each step, not the long frame's
            // delta.
            EXPECT_EQ(manager.GetDeltaTime(), 0.02f);
            EXPECT_GT(manager.GetCurTime(), fixedTime);
            fixedTime = manager.GetCurTime();
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_NEAR(manager.GetFixedTime().time, c.fixedAfter, 1e-9);
        EXPECT_FALSE(manager.IsInFixedStep());
        // After the last step the same getter follows the frame clock again, which lies ahead of
        // the fixed clock by less than one step.
        EXPECT_EQ(manager.GetCurTime(), manager.GetDynamicTime().time);

        // The 1.67 s cut off never return: the next frame advances by its own realtime only.
        const double clamped = manager.GetDynamicTime().time;
        TestClock::now = realtimeBefore + 0.01;
        manager.Update();
        EXPECT_NEAR(manager.GetDynamicTime().time - clamped, 0.01, 1e-9);
    }
}

TEST_F(TimeManagerTest, NormalFramesAdvanceAsTheScaleAndTheLimitsSay)
{
    struct Case { float scale; double frame; double advance; };
    // The limits apply to the realtime delta before the scale does. A 0.5 s frame at scale 2 is
    // cut to 0.33333334 and then doubled, so game time moves by 0.6667, more than the maximum
    // itself. Likewise a 4 microsecond frame is raised to 10 microseconds, and at scale 4 gives
    // 40.
    const Case cases[] = {
        {1.0f, 0.016, 0.016},
        {0.5f, 0.016, double(0.5f * float(0.016))},
        {3.0f, 0.1, double(3.0f * float(0.1))},
        // Two frames within 5 microseconds: the minimum step.
        {1.0f, 0.000004, double(1.0f) * 0.00001},
        {4.0f, 0.000004, double(4.0f) * 0.00001},
        // Beyond the maximum timestep: the maximum, scaled in single precision.
        {2.0f, 0.5, double(0.33333334f * 2.0f)},
        // Stopped: every step is 0 x something.
        {0.0f, 0.016, 0.0},
        {0.0f, 1.0, 0.0},
        {0.0f, 0.000001, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.frame);
        TimeManager manager(kMemDefault);
        StartPlaying(manager);
        // Set after the start-up frames, so these run at scale 1 and the measured frame starts
        // from a game time of 0.02 in every case.
        manager.SetTimeScale(c.scale);
        const double before = manager.GetDynamicTime().time;
        const double unscaledBefore = manager.GetUnscaledTime();
        TestClock::now += c.frame;
        RunFrame(manager);
        const TimeState& active = manager.GetActiveTime();
        EXPECT_NEAR(active.time - before, c.advance, 1e-12);
        EXPECT_EQ(active.lastTime, before);
        // The delta is the difference of the two stored times rounded to float, so it agrees with
        // the time even where a limit replaced the realtime.
        EXPECT_EQ(active.deltaTime, float(active.time - before));
        // At scale 0 the delta is 0 and the inverse becomes the fallback value 1, with no division
        // by zero.
        EXPECT_EQ(active.invDeltaTime, CalculateInverseDeltaTime(active.deltaTime));
        // Unscaled time keeps running whatever the scale.
        EXPECT_NEAR(manager.GetUnscaledTime() - unscaledBefore, c.frame, 1e-12);
    }
}

TEST_F(TimeManagerTest, AtScaleOneTheFrameTimeIsRealtimeWithoutSinglePrecisionRounding)
{
    TimeManager manager(kMemDefault);
    StartPlaying(manager);
    // The offset between the platform clock and game time, 101.0 - 0.02 = 100.98 here. At scale 1
    // a normal frame keeps it unchanged.
    const double zeroTime = TestClock::now - manager.GetDynamicTime().time;
    // Has more digits than a float can hold. A delta that went through single precision would miss
    // the exact comparison below.
    TestClock::now += 0.0123456789012345;
    manager.Update();
    EXPECT_EQ(manager.GetDynamicTime().time, TestClock::now - zeroTime);
}

TEST_F(TimeManagerTest, CaptureFramerateAdvancesByAFixedScaledStep)
{
    TimeManager manager(kMemDefault);
    StartPlaying(manager);
    manager.SetTimeScale(2.0f);
    manager.SetCaptureFramerate(30);
    // The step is 2 / 30 = 0.06666667 whatever the clock does. Without capturing, 5.0 s would hit
    // the maximum and 0.0 the minimum step.
    for (double realtime : {0.001, 5.0, 0.0})
    {
        const double before = manager.GetDynamicTime().time;
        TestClock::now += realtime;
        manager.Update();
        EXPECT_NEAR(manager.GetDynamicTime().time - before, double(0.06666667f), 1e-12);
        EXPECT_EQ(manager.GetDeltaTime(), 0.06666667f);
    }
    // Capturing also steps through the frame a reset or a load would skip.
    manager.DidLoadScene();
    const double before = manager.GetDynamicTime().time;
    manager.Update();
    EXPECT_EQ(manager.GetDeltaTime(), 0.06666667f);
    EXPECT_NEAR(manager.GetDynamicTime().time - before, double(0.06666667f), 1e-12);

    // A rate of 0 or below is the same as none: the skip the load asked for is still pending, and
    // the frame after it follows the realtime since the last advance (both frames).
    struct Case { int rate; double advance; };
    // The two cases share one manager and depend on this order. The first uses up the pending skip
    // and advances by 0. The second then covers its own 0.03 s and the skipped 0.03 s, which makes
    // 0.06.
    for (const Case& c : {Case{0, 0.0}, Case{-5, 0.06}})
    {
        const int rate = c.rate;
        manager.SetCaptureFramerate(rate);
        manager.SetTimeScale(1.0f);
        const double from = manager.GetDynamicTime().time;
        TestClock::now += 0.03;
        manager.Update();
        EXPECT_NEAR(manager.GetDynamicTime().time - from, c.advance, 1e-9) << rate;
    }
}

// The test seam: the manager reads the given clock in place of the platform's, which stands still
// here, so unscaled time moves by exactly the steps the test takes (20 ms a frame, as a capture
// rate of 50 moves game time), for as long as a run lasts; without the seam the platform's clock
// is read again.
TEST_F(TimeManagerTest, TheRealtimeSeamMovesUnscaledTimeByTheTestsOwnSteps)
{
    // Static, so the lambda can read it without a capture and still convert to a plain function
    // pointer. The separate assignment starts it again at 5000 when the test is repeated in one
    // process.
    static int64_t milliseconds = 0;
    milliseconds = 5000;
    const TimeManager::RealtimeSource previous =
        TimeManager::SetRealtimeSourceForTesting([] { return double(milliseconds) / 1000.0; });
    TimeManager manager(kMemDefault);
    // Moves TestClock by 1.0, but the manager reads the seam, which stays at 5.0. That is why
    // realtime is still exactly 0 afterwards.
    StartPlaying(manager);
    manager.SetCaptureFramerate(50);
    const double realtimeAtStart = manager.GetRealtime();
    EXPECT_EQ(realtimeAtStart, 0.0);
    for (int frame = 1; frame <= 3000; ++frame)
    {
        // Counting whole milliseconds keeps rounding errors from adding up over the run: 3000 x 20
        // ms is 60 s.
        milliseconds += 20;
        manager.Update();
        ASSERT_EQ(float(manager.GetUnscaledDeltaTime()), 0.02f) << frame;
    }
    EXPECT_NEAR(manager.GetRealtime() - realtimeAtStart, 60.0, 1e-9);
    // The platform's clock moved only for the start-up frames.
    TimeManager::SetRealtimeSourceForTesting(previous);
    // The manager keeps the zero point of 5.0 it took from the seam, while the clock it now reads
    // stands at 101.0, so realtime jumps to 96.
    EXPECT_DOUBLE_EQ(manager.GetRealtime(), TestClock::now - 5.0);
}

TEST_F(TimeManagerTest, SceneLoadsAndPausesRestartTheStartupStepping)
{
    TimeManager manager(kMemDefault);
    StartPlaying(manager);
    TestClock::now += 0.3;
    RunFrame(manager);
    const double loadedAt = manager.GetDynamicTime().time;

    // The next two frames repeat the start-up sequence. The first 4 s are skipped and the second 4
    // s count as 0.02, where an ordinary long frame would have advanced by 0.33333334. The 0.01 s
    // frame after them follows realtime again and brings the time since the load to 0.03.
    manager.DidLoadScene();
    EXPECT_EQ(manager.GetTimeSinceLevelLoad(), 0.0);
    TestClock::now += 4.0;
    RunFrame(manager);
    EXPECT_EQ(manager.GetDynamicTime().time, loadedAt);
    EXPECT_EQ(manager.GetTimeSinceLevelLoad(), 0.0);
    TestClock::now += 4.0;
    RunFrame(manager);
    EXPECT_NEAR(manager.GetTimeSinceLevelLoad(), 0.02, 1e-12);
    TestClock::now += 0.01;
    RunFrame(manager);
    EXPECT_NEAR(manager.GetTimeSinceLevelLoad(), 0.03, 1e-9);

    // Pausing and resuming alike: the frame after takes the start-up step, not the paused time.
    for (bool paused : {true, false})
    {
        // Unlike a scene load, a pause change skips no frame: the very next Update takes the 0.02
        // step, although 30 s have passed.
        manager.OnPauseChanged(paused);
        const double before = manager.GetDynamicTime().time;
        TestClock::now += 30.0;
        manager.Update();
        EXPECT_NEAR(manager.GetDynamicTime().time - before, 0.02, 1e-12) << paused;
    }
}

TEST_F(TimeManagerTest, SetTimeScaleAcceptsZeroToHundredAndLogsAnythingElse)
{
    struct Case { float scale; bool accepted; };
    // Both ends of the range are accepted. Negative zero passes because it compares equal to 0,
    // while NaN is refused although it is neither below 0 nor above 100.
    const Case cases[] = {
        {0.0f, true}, {0.25f, true}, {100.0f, true},
        {100.001f, false}, {-0.5f, false}, {-0.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), false}, {std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        TimeManager manager(kMemDefault);
        // Differs from the default of 1, so a refused value that reset the scale would not pass
        // for one that left it alone. It is set before the log capture starts, which keeps the
        // captured text to the call under test.
        manager.SetTimeScale(3.0f);
        const LogCapture log;
        manager.SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(manager.GetTimeScale(), c.scale);
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_EQ(manager.GetTimeScale(), 3.0f);
            EXPECT_NE(log.Text().find(kScaleError), std::string::npos) << log.Text();
        }
    }
}

TEST_F(TimeManagerTest, CalculateInverseDeltaTimeFallsBackToOneForTinySteps)
{
    struct Case { float dt; float expected; };
    // A step of 0.00001 still gives the fallback of 1, while 0.00002 is divided normally and gives
    // 50000. Zero and negative steps fall back as well, so the result is never infinite or
    // negative.
    const Case cases[] = {{0.02f, 50.0f}, {0.5f, 2.0f}, {0.00001f, 1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {0.00002f, 50000.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(CalculateInverseDeltaTime(c.dt), c.expected) << c.dt;
}

TEST_F(TimeManagerTest, LoadedSettingsAreClampedIntoTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float fixedStep, maximumStep, scale; float fixedAfter, maximumAfter, scaleAfter; };
    // The fixed step is held to 0.0001 to 10 and the scale to 0 to 100. The maximum may not be
    // less than the fixed step after its own clamping: in the last row an infinite fixed step
    // becomes 10, which then lifts the maximum from 0.5 to 10. NaN settings end up with the values
    // a new manager has.
    const Case cases[] = {
        {0.02f, 0.33333334f, 1.0f, 0.02f, 0.33333334f, 1.0f},
        {0.0f, 0.5f, 1.0f, 0.0001f, 0.5f, 1.0f},
        {-3.0f, 0.5f, 1.0f, 0.0001f, 0.5f, 1.0f},
        {25.0f, 30.0f, 1.0f, 10.0f, 30.0f, 1.0f},
        {0.02f, 0.01f, 1.0f, 0.02f, 0.02f, 1.0f},
        {0.02f, -1.0f, 1.0f, 0.02f, 0.02f, 1.0f},
        {0.02f, 0.3f, 250.0f, 0.02f, 0.3f, 100.0f},
        {0.02f, 0.3f, -2.0f, 0.02f, 0.3f, 0.0f},
        {nan, nan, nan, 0.02f, 0.33333334f, 1.0f},
        {inf, 0.5f, inf, 10.0f, 10.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fixedStep << " " << c.maximumStep << " " << c.scale);
        TimeManager manager(kMemDefault);
        const LogCapture log;
        Load(manager, c.fixedStep, c.maximumStep, c.scale);
        EXPECT_EQ(manager.GetFixedDeltaTime(), c.fixedAfter);
        EXPECT_EQ(manager.GetMaximumDeltaTime(), c.maximumAfter);
        EXPECT_EQ(manager.GetTimeScale(), c.scaleAfter);
        // The inverse and the smoothed delta must follow the clamped step, not the stored one: a
        // stored 0 becomes 0.0001 and the inverse 1 / 0.0001.
        EXPECT_EQ(manager.GetFixedTime().invDeltaTime, 1.0f / c.fixedAfter);
        EXPECT_EQ(manager.GetFixedTime().smoothDeltaTime, c.fixedAfter);
        // Loading corrects values silently, whereas SetTimeScale logs an error and keeps the old
        // scale.
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(TimeManagerTest, ResetToDefaultsRestoresTheThreeSettings)
{
    TimeManager manager(kMemDefault);
    // These values lie inside the allowed ranges and differ from the defaults, so the load keeps
    // them and only the reset can bring the defaults back.
    Load(manager, 0.05f, 2.0f, 7.0f);
    manager.ResetToDefaults();
    EXPECT_EQ(manager.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(manager.GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(manager.GetTimeScale(), 1.0f);
}

TEST_F(TimeManagerTest, StoredFormInEveryTransferKind)
{
    TimeManager manager(kMemDefault);
    Load(manager, 0.0125f, 0.1f, 1.5f);

    // Field names and order are part of the stored format. Renaming one would stop the converting
    // read from finding it in existing data, and reordering would make the plain read assign
    // values to the wrong fields.
    EXPECT_EQ(Dump(BuildTree(manager, sizeof(TimeManager))), "TimeManager Base\n"
                                                             "  float Fixed Timestep\n"
                                                             "  float Maximum Allowed Timestep\n"
                                                             "  float m_TimeScale\n");

    const dynamic_array<uint8_t> data = Write(manager);
    // The stored form is three floats in a row, 12 bytes with no header or padding.
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), FloatBytes({0.0125f, 0.1f, 1.5f}));

    // Round trip.
    TimeManager copy(kMemDefault);
    {
        MemoryCacheReader reader(data);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, data.size());
        // Only the bare read runs here, without the consistency and after-load steps, so the
        // fields show exactly what was stored.
        static_cast<Object&>(copy).TransferRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(copy.GetFixedDeltaTime(), 0.0125f);
    EXPECT_EQ(copy.GetMaximumDeltaTime(), 0.1f);
    EXPECT_EQ(copy.GetTimeScale(), 1.5f);

    // Byte-swapped data.
    const dynamic_array<uint8_t> swapped = ToArray(FloatBytes({0.04f, 0.5f, 2.5f}, true));
    TimeManager swappedCopy(kMemDefault);
    {
        MemoryCacheReader reader(swapped);
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, swapped.size());
        static_cast<Object&>(swappedCopy).TransferReadSwapped(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(swappedCopy.GetFixedDeltaTime(), 0.04f);
    EXPECT_EQ(swappedCopy.GetMaximumDeltaTime(), 0.5f);
    EXPECT_EQ(swappedCopy.GetTimeScale(), 2.5f);

    // The converting read over the current layout reads every field.
    const TypeTree tree = BuildTree(manager, sizeof(TimeManager));
    TimeManager converted(kMemDefault);
    {
        MemoryCacheReader reader(data);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        // The iterator starts at node 0, the root of the tree that describes how the data is laid
        // out.
        read.Init(reader, 0, data.size(), TypeTreeIterator(&tree, 0));
        static_cast<Object&>(converted).TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(converted.GetFixedDeltaTime(), 0.0125f);
    EXPECT_EQ(converted.GetMaximumDeltaTime(), 0.1f);
    EXPECT_EQ(converted.GetTimeScale(), 1.5f);

    // Settings hold no references.
    RecordingIDFunctor functor;
    InstanceIdRemapTransfer remap(functor, true);
    static_cast<Object&>(manager).TransferRemapPPtr(remap);
    // The functor records the references it is shown, so an empty list means the remap pass found
    // none to rewrite. The scale is checked afterwards because the pass must leave plain fields as
    // they are.
    EXPECT_EQ(functor.visits.size(), 0u);
    EXPECT_EQ(manager.GetTimeScale(), 1.5f);
}

TEST_F(TimeManagerTest, ConvertingReadOfAnOlderLayoutKeepsTheMissingTimeScale)
{
    TimeManagerWithoutScale older(kMemDefault);
    const dynamic_array<uint8_t> data = Write(older);
    const TypeTree tree = BuildTree(older, sizeof(TimeManagerWithoutScale));

    TimeManager manager(kMemDefault);
    // Set to 4 and not left at the default of 1, so the last check can tell a field that was left
    // alone from one that was reset.
    manager.SetTimeScale(4.0f);
    MemoryCacheReader reader(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size(), TypeTreeIterator(&tree, 0));
    // The tree describes just two floats. They are matched by name, and the scale, which has no
    // node in the tree, is not written at all.
    static_cast<Object&>(manager).TransferSafeRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_EQ(manager.GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(manager.GetMaximumDeltaTime(), 0.25f);
    EXPECT_EQ(manager.GetTimeScale(), 4.0f);
}

TEST(TimeSinceStartup, IsMonotonicFromTheHostClock)
{
    const double first = Mirel::Host::GetTimeSinceStartup();
    const double second = Mirel::Host::GetTimeSinceStartup();
    // Two quick reads may return the same value, so the checks allow equality and ask only that
    // the clock does not go backwards.
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
}
} // namespace
