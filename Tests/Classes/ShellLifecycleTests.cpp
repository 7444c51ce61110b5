/*
 * Drives the application shell on the host through launch, activation, pausing, quitting and a
 * scripted run, and checks the result on a fake engine's counters and flags. Two plain tests cover
 * the frame interval and the system version flags. The others use the headless fixture, where a
 * test either calls Launch or starts the host and sends the delegate messages itself. Work queued
 * by those messages runs when the main queue is drained, so the order of messages and drains
 * matters.
 */
#include "ShellTestFixture.h"

#include "Platform/Host/HostScript.h"

#include <cstring>

namespace
{

TEST(FrameDriving, FrameIntervalForTargetRate)
{
    // The expected intervals match 60 divided by the rate, rounded down and kept at 1 or more: 24
    // gives 2.5 and so 2, while 100 gives 0.6 and so 1. Rates of zero and below also give 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-1, 1}, {60, 1}, {45, 1}, {30, 2},
                                                 {24, 2}, {20, 3}, {100, 1}};
    for (const auto& [rate, interval] : cases)
        EXPECT_EQ(FrameIntervalForFrameRate(rate), interval) << rate;
}

TEST(SystemVersion, FlagsCompareNumerically)
{
    FillSystemVersionFlags("9.0");
    EXPECT_TRUE(g_SystemVersionFlags.atLeast9_0);
    EXPECT_FALSE(g_SystemVersionFlags.atLeast9_1);
    // Compared as text, "10.0" would sort before "7.0" and clear the flags.
    FillSystemVersionFlags("10.0");
    // The loop reads seven bools in a row starting at atLeast7_0, so it depends on the order and
    // number of the flags in the struct.
    const bool* flags = &g_SystemVersionFlags.atLeast7_0;
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(flags[i]) << i;
    FillSystemVersionFlags("6.1.3");
    EXPECT_FALSE(g_SystemVersionFlags.atLeast7_0);
    // The flags are global, so the reported version is put back for later tests.
    FillSystemVersionFlags(kReportedSystemVersion);
}

// The shell's probe over the candidates: Metal never succeeds without its bundle, OpenGL ES 3 needs 7.0.
TEST_F(HeadlessShell, ProbeSelectsTheFirstWorkingCandidate)
{
    StartHost();
    // A skip or fatal check inside a helper leaves only that helper, so the test body needs a
    // return of its own.
    if (!m_HostStarted)
        return;
    struct Case
    {
        std::vector<int32_t> codes;
        const char* version;
        int32_t selected;
    };
    // With codes 16, 11 and 8 on "10.0", 16 fails and 11 is taken before 8. Code 11 alone on "6.0"
    // selects nothing, whereas an empty list still ends at OpenGL ES 2.
    const Case cases[] = {
        {{16, 8}, "10.0", apiOpenGLES2}, {{16, 11, 8}, "10.0", apiOpenGLES3}, {{11}, "6.0", apiNone},
        {{16}, "10.0", apiNone},         {{}, "10.0", apiOpenGLES2},
    };
    for (const Case& c : cases)
    {
        GetFakeEngineSettings().graphicsAPIs = c.codes;
        FillSystemVersionFlags(c.version);
        controller.selectRenderingAPI();
        EXPECT_EQ(MirelSelectedRenderingAPI(), c.selected);
        EXPECT_EQ(ShellMainContext() != nullptr, c.selected != apiNone);
        // The selection and the main context are global, and without this reset a case could pass
        // on the previous one's result.
        ResetShellStateForTesting();
    }
    FillSystemVersionFlags(kReportedSystemVersion);
}

TEST_F(HeadlessShell, GamePausedBeforeResignStaysPaused)
{
    Launch();
    if (!m_HostStarted)
        return;
    // This pause comes from the game and not from the resign, so becoming active must leave it in
    // place.
    controller.setPaused(true);
    controller.WillResignActive();
    EXPECT_TRUE(IsResignedActive());
    controller.DidBecomeActive();
    EXPECT_TRUE(controller.paused());
    EXPECT_FALSE(IsResignedActive());
}

TEST_F(HeadlessShell, ResignPausesForBackgroundBehaviourZeroOnly)
{
    struct Case
    {
        int32_t behaviour;
        bool paused;
    };
    // Behaviours 0 and 1 pause on resigning, while 2 and -1 keep running. Focus is lost in all
    // four cases and comes back on activation.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}})
    {
        Launch();
        if (!m_HostStarted)
            return;
        GetFakeEngineSettings().backgroundBehavior = c.behaviour;
        const uint64_t frames = GetFakeEngineFrameCount();
        controller.WillResignActive();
        EXPECT_EQ(controller.paused(), c.paused) << c.behaviour;
        EXPECT_FALSE(GetFakeEngineFocus());
        // The pausing resign runs one more frame first.
        EXPECT_EQ(GetFakeEngineFrameCount(), frames + (c.paused ? 1 : 0));
        controller.DidBecomeActive();
        EXPECT_FALSE(controller.paused());
        EXPECT_TRUE(GetFakeEngineFocus());
        // Each case needs a fresh launch, so the teardown is called by hand. Clearing the flag
        // keeps this round's success from answering the check after the next Launch.
        TearDown();
        m_HostStarted = false;
    }
}

TEST_F(HeadlessShell, SecondActivationBeforeStartSchedulesNothingMore)
{
    StartHost();
    if (!m_HostStarted)
        return;
    SetAppController(&controller);
    controller.DidFinishLaunching();
    // Neither activation starts the engine at once, as the start waits in the main queue. The
    // second drain would run a start queued twice, and the frame count would then exceed two.
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    Mirel::Host::DrainMainQueue();
    EXPECT_TRUE(IsEngineStarted());
    Mirel::Host::DrainMainQueue();
    // The start's two frames: one drawn unshown, then the first shown one.
    EXPECT_EQ(GetFakeEngineFrameCount(), 2u);
}

TEST_F(HeadlessShell, QuitWithHandlerShutsDownAndSuppressesFrames)
{
    Launch();
    if (!m_HostStarted)
        return;
    int quits = 0;
    controller.quitHandler = [&] { ++quits; };
    FakeEngineRequestQuit();
    // The quit request is noticed while a frame runs, and the handler is called from there.
    ShellFrame();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(IsResignedActive());
    const uint64_t frames = GetFakeEngineFrameCount();
    // A display link created after the quit is fired by hand, and the frame count must not move.
    controller.createDisplayLink();
    controller.mirelDisplayLink()->Fire();
    EXPECT_EQ(GetFakeEngineFrameCount(), frames);
}

// The run loop with a script: lifecycle events, touches and the quit, ending with status 0. The
// view hands every finger to the engine, more than its touch table has slots (128).
TEST_F(HeadlessShell, ScriptedRunEndsWithStatusZero)
{
    constexpr int kFingers = 129;
    std::string text = "screen 320 240\n5 pause on\n9 pause off\n10 focus off\n14 focus on\n";
    // The fingers share one script time, so 129 touches begin together, one more than the table's
    // slots.
    for (int i = 0; i < kFingers; ++i)
        text += "20 touch " + std::to_string(i) + " began 10 10\n";
    text += "30 quit\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    StartHost(&script);
    if (!m_HostStarted)
        return;
    EXPECT_EQ(Mirel::Host::ApplicationMain(controller), 0);
    EXPECT_EQ(GetFakeTouchesHandedOver().began, size_t(kFingers));
    // The two strict bounds accept 6 to 15 frames.
    EXPECT_GT(GetFakeEngineFrameCount(), 5u);
    EXPECT_LT(GetFakeEngineFrameCount(), 16u);
    EXPECT_FALSE(controller.paused());
}

} // namespace
