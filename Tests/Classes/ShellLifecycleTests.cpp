#include "ShellTestFixture.h"

#include "Platform/Host/HostScript.h"
#include "Tests/Runtime/Player/LogCapture.h"

#include <cstring>

namespace
{

TEST(RenderingApiChoice, MapsBuildSettingsCodes)
{
    struct Case
    {
        std::vector<int32_t> codes;
        int max;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{}, 3, {2}},          {{7, 9}, 3, {2}},      {{16, 8}, 1, {4}}, {{16, 8}, 2, {4, 2}},
        {{16, 8}, 0, {2}},     {{11, 5, 8}, 3, {3, 2}},
    };
    for (const Case& c : cases)
    {
        GetHostStandInSettings().graphicsAPIs = c.codes;
        int32_t out[4] = {};
        const int n = HostSelectRenderingAPIs(c.max, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.expected);
    }
    GetHostStandInSettings() = HostStandInSettings{};
}

TEST(HostQueries, FollowTheirTables)
{
    HostStandInSettings& settings = GetHostStandInSettings();
    const std::pair<int32_t, int32_t> rates[] = {{-1, 30}, {0, 30}, {120, 60}, {45, 45}, {60, 60}};
    for (const auto& [set, expected] : rates)
    {
        settings.targetFrameRate = set;
        EXPECT_EQ(HostGetTargetFrameRate(), expected) << set;
    }
    settings.hasQualitySettings = true;
    const std::pair<int32_t, int32_t> samples[] = {{8, 4}, {-2, 0}, {2, 2}};
    for (const auto& [set, expected] : samples)
    {
        settings.antiAliasing = set;
        EXPECT_EQ(HostGetMSAASamples(0), expected) << set;
    }
    settings.hasQualitySettings = false;
    EXPECT_EQ(HostGetMSAASamples(7), 4);
    EXPECT_TRUE(HostIsDisplayActive(0));
    EXPECT_FALSE(HostIsDisplayActive(1));
    GetHostStandInSettings() = HostStandInSettings{};
}

TEST(FrameDriving, FrameIntervalForTargetRate)
{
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
    FillSystemVersionFlags("10.0");
    const bool* flags = &g_SystemVersionFlags.atLeast7_0;
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(flags[i]) << i;
    FillSystemVersionFlags("6.1.3");
    EXPECT_FALSE(g_SystemVersionFlags.atLeast7_0);
    FillSystemVersionFlags(kReportedSystemVersion);
}

// The shell's probe over the candidates: Metal never succeeds here, OpenGL ES 3 needs 7.0.
TEST_F(HeadlessShell, ProbeSelectsTheFirstWorkingCandidate)
{
    StartHost();
    if (!m_HostStarted)
        return;
    struct Case
    {
        std::vector<int32_t> codes;
        const char* version;
        int32_t selected;
    };
    const Case cases[] = {
        {{16, 8}, "10.0", apiOpenGLES2}, {{16, 11, 8}, "10.0", apiOpenGLES3}, {{11}, "6.0", apiNone},
        {{16}, "10.0", apiNone},         {{}, "10.0", apiOpenGLES2},
    };
    for (const Case& c : cases)
    {
        GetHostStandInSettings().graphicsAPIs = c.codes;
        FillSystemVersionFlags(c.version);
        controller.selectRenderingAPI();
        EXPECT_EQ(MirelSelectedRenderingAPI(), c.selected);
        EXPECT_EQ(ShellMainContext() != nullptr, c.selected != apiNone);
        ResetShellStateForTesting();
    }
    FillSystemVersionFlags(kReportedSystemVersion);
}

TEST_F(HeadlessShell, GamePausedBeforeResignStaysPaused)
{
    Launch();
    if (!m_HostStarted)
        return;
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
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}})
    {
        Launch();
        if (!m_HostStarted)
            return;
        GetHostStandInSettings().backgroundBehavior = c.behaviour;
        const uint64_t frames = GetHostStandInFrameCount();
        controller.WillResignActive();
        EXPECT_EQ(controller.paused(), c.paused) << c.behaviour;
        EXPECT_FALSE(GetHostStandInFocus());
        // The pausing resign runs one more frame first.
        EXPECT_EQ(GetHostStandInFrameCount(), frames + (c.paused ? 1 : 0));
        controller.DidBecomeActive();
        EXPECT_FALSE(controller.paused());
        EXPECT_TRUE(GetHostStandInFocus());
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
    controller.DidBecomeActive();
    controller.DidBecomeActive();
    Mirel::Host::DrainMainQueue();
    EXPECT_TRUE(IsEngineStarted());
    Mirel::Host::DrainMainQueue();
    EXPECT_EQ(GetHostStandInFrameCount(), 1u);
}

TEST_F(HeadlessShell, QuitWithHandlerShutsDownAndSuppressesFrames)
{
    Launch();
    if (!m_HostStarted)
        return;
    int quits = 0;
    controller.quitHandler = [&] { ++quits; };
    HostStandInRequestQuit();
    ShellFrame();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(IsResignedActive());
    const uint64_t frames = GetHostStandInFrameCount();
    controller.createDisplayLink();
    controller.mirelDisplayLink()->Fire();
    EXPECT_EQ(GetHostStandInFrameCount(), frames);
}

// The run loop with a script: lifecycle events, touches and the quit, ending with status 0.
TEST_F(HeadlessShell, ScriptedRunEndsWithStatusZero)
{
    std::string text = "screen 320 240\n5 pause on\n9 pause off\n10 focus off\n14 focus on\n";
    for (int i = 0; i < kTouchSlotCount + 1; ++i)
        text += "20 touch " + std::to_string(i) + " began 10 10\n";
    text += "30 quit\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    StartHost(&script);
    if (!m_HostStarted)
        return;
    LogCapture log;
    EXPECT_EQ(Mirel::Host::ApplicationMain(controller), 0);
    EXPECT_NE(log.Text().find("Out of free touches!"), std::string::npos);
    EXPECT_GT(GetHostStandInFrameCount(), 5u);
    EXPECT_LT(GetHostStandInFrameCount(), 16u);
    EXPECT_FALSE(controller.paused());
}

} // namespace
