#include "EngineShellFixture.h"

#include "Platform/Host/HostScreen.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Runtime/PlayerHost/TouchTable.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
TEST(HostInterfaceQueries, GraphicsAPICodesMapInTheirOrder)
{
    struct Case
    {
        std::vector<int32_t> codes;
        int max;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{}, 3, {2}},      {{7, 9}, 3, {2}},  {{16, 8}, 1, {4}},       {{16, 8}, 2, {4, 2}},
        {{16, 8}, 0, {2}}, {{8, 16}, 1, {2}}, {{11, 5, 8}, 3, {3, 2}}, {{16, 11, 8, 8}, 3, {4, 3, 2}},
    };
    for (const Case& c : cases)
    {
        int32_t out[4] = {};
        const int n = SelectRenderingAPIsFromCodes(c.codes.data(), int(c.codes.size()), c.max, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.expected) << c.max;
    }
}

// Before any settings exist: the target rate and the default samples are clamped for the shell,
// and only display 0 is drawn.
TEST(HostInterfaceQueries, RatesAndSamplesAreClampedForTheShell)
{
    const std::pair<int32_t, int32_t> rates[] = {{-1, 30}, {0, 30}, {120, 60}, {45, 45}, {60, 60}};
    for (const auto& [set, expected] : rates)
    {
        SetTargetFrameRate(set);
        EXPECT_EQ(HostGetTargetFrameRate(), expected) << set;
    }
    SetTargetFrameRate(-1);
    ASSERT_EQ(GetQualitySettingsIfLoaded(), nullptr);
    const std::pair<int32_t, int32_t> samples[] = {{8, 4}, {-2, 0}, {2, 2}};
    for (const auto& [given, expected] : samples)
        EXPECT_EQ(HostGetMSAASamples(given), expected) << given;
    EXPECT_TRUE(HostIsDisplayActive(0));
    EXPECT_FALSE(HostIsDisplayActive(1));
    EXPECT_EQ(HostGetDisplayRenderingSize(8), nullptr);
}

// The whole road on the built data: launch starts the engine without graphics, the first
// activation starts graphics and the first scene, and the display link's frames run PlayerLoop.
TEST_F(EngineShell, LaunchStartsTheEngineAndFramesRunThePlayerLoop)
{
    LogCapture log;
    testing::internal::CaptureStdout();
    Launch();
    const std::string printedOnItsOwn = testing::internal::GetCapturedStdout();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    EXPECT_TRUE(Contains(log.Text(), std::string("Initialize engine version: ") + GetEngineVersionText() + "\n"))
        << log.Text();
    // The shell's lifecycle lines are lines of the same log, once each and in the order they
    // happened; nothing reaches standard output past it.
    const std::string text = log.Text();
    const size_t launched = text.find("-> applicationDidFinishLaunching()\n");
    const size_t active = text.find("-> applicationDidBecomeActive()\n");
    ASSERT_NE(launched, std::string::npos) << text;
    ASSERT_NE(active, std::string::npos) << text;
    EXPECT_LT(launched, active);
    EXPECT_LT(active, text.find("Initialize engine version: "));
    EXPECT_EQ(text.find("-> applicationDidFinishLaunching()", launched + 1), std::string::npos);
    EXPECT_EQ(text.find("-> applicationDidBecomeActive()", active + 1), std::string::npos);
    EXPECT_EQ(printedOnItsOwn, "");
    ASSERT_NE(GetGfxDevicePtr(), nullptr);
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererOpenGLES3x);

    // The build lists Metal, OpenGL ES 3 and OpenGL ES 2; Metal's probe fails here.
    int32_t apis[3] = {};
    ASSERT_EQ(HostSelectRenderingAPIs(3, apis), 3);
    EXPECT_EQ(std::vector<int32_t>(apis, apis + 3), (std::vector<int32_t>{apiMetal, apiOpenGLES3, apiOpenGLES2}));
    EXPECT_EQ(HostGetRenderingAPI(), apiOpenGLES3);

    // The screen the engine sees is the view's, and the content's landscape-left request holds.
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(GetScreenManager()->GetWidth(), 640);
    EXPECT_EQ(GetScreenManager()->GetHeight(), 480);
    EXPECT_EQ(HostGetRequestedOrientation(), kLandscapeLeft);
    EXPECT_FALSE(HostIsAutoRotation());
    EXPECT_EQ(controller.mirelView()->contentOrientation(), kLandscapeLeft);
    // The shell answers the host screen's questions with its view.
    EXPECT_EQ(Mirel::Host::GetHostScreenWidth(), 640);
    EXPECT_EQ(Mirel::Host::GetHostScreenHeight(), 480);
    EXPECT_EQ(Mirel::Host::GetHostInterfaceOrientation(), kLandscapeLeft);
    const int32_t* displaySize = HostGetDisplayRenderingSize(0);
    ASSERT_NE(displaySize, nullptr);
    EXPECT_EQ(displaySize[6], 640);
    EXPECT_EQ(displaySize[7], 480);
    EXPECT_EQ(HostGetDisplayRenderingSize(1), nullptr);
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(HostGetMSAASamples(7), std::clamp(quality->GetCurrent().antiAliasing, 0, 4));

    TimeManager* time = GetTimeManager();
    ASSERT_NE(time, nullptr);
    const int32_t frames = time->GetFrameCount();
    const uint64_t presents = ScreenLayer()->PresentCount();
    for (int i = 0; i < 3; ++i)
        controller.mirelDisplayLink()->Fire();
    EXPECT_EQ(time->GetFrameCount(), frames + 3);
    EXPECT_EQ(ScreenLayer()->PresentCount(), presents + 3);
}

// A finger on the view reaches the engine's input at the next frame: the first touch is the mouse.
TEST_F(EngineShell, TouchesReachTheInputManager)
{
    Launch();
    if (!m_HostStarted)
        return;
    InputManager* input = GetInputManager();
    ASSERT_NE(input, nullptr);
    Mirel::Host::DeliverFingerEvent(0, Mirel::Host::TouchPhase::Began, 160.0f, 120.0f);
    controller.mirelDisplayLink()->Fire();
    EXPECT_EQ(GetPublishedTouchCount(), 1);
    EXPECT_TRUE(input->GetMouseButton(0));
    // (160, 120) points of a 640 x 480 view: engine pixels from the bottom left.
    EXPECT_FLOAT_EQ(input->GetMousePosition().x, 160.0f);
    EXPECT_FLOAT_EQ(input->GetMousePosition().y, 360.0f);

    Mirel::Host::DeliverFingerEvent(0, Mirel::Host::TouchPhase::Ended, 160.0f, 120.0f);
    controller.mirelDisplayLink()->Fire();
    EXPECT_FALSE(input->GetMouseButton(0));
    controller.mirelDisplayLink()->Fire();
    EXPECT_EQ(GetPublishedTouchCount(), 0);
}

// Resigning pauses the engine itself (background behaviour 0 of the built settings), after one
// more frame; activation resumes it. Pausing from outside keeps its own pause.
TEST_F(EngineShell, ResignPausesTheEngineAndActivationResumesIt)
{
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_EQ(HostGetBackgroundBehavior(), 0);
    TimeManager* time = GetTimeManager();
    const int32_t frames = time->GetFrameCount();
    controller.WillResignActive();
    EXPECT_EQ(time->GetFrameCount(), frames + 1);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_TRUE(HostIsPaused());
    // Paused frames are not run.
    controller.repaint();
    EXPECT_EQ(time->GetFrameCount(), frames + 1);
    controller.DidBecomeActive();
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    controller.repaint();
    EXPECT_EQ(time->GetFrameCount(), frames + 2);

    controller.setPaused(true);
    controller.WillResignActive();
    controller.DidBecomeActive();
    EXPECT_TRUE(controller.paused());
    controller.setPaused(false);
}

std::vector<std::pair<int32_t, bool>>& Heard()
{
    static std::vector<std::pair<int32_t, bool>> heard;
    return heard;
}

void HearMessage(Object&, int32_t messageIndex, MessagePayload& data)
{
    Heard().push_back({messageIndex, data.value.boolValue});
}

// Every game object's transform hears the pause and focus messages.
TEST_F(EngineShell, PauseMessagesComeAtOnceOrWithTheNextFrameWhenActivityChanges)
{
    StartHost();
    if (!m_HostStarted)
        return;
    SetAppController(&controller);
    controller.DidFinishLaunching();
    // Between the classes' registration and the message tables, built when graphics start.
    RegisterClassMessageHandler(4, kOnApplicationPause, &HearMessage, kMessageParamBool);
    RegisterClassMessageHandler(4, kOnApplicationFocus, &HearMessage, kMessageParamBool);
    controller.DidBecomeActive();
    Mirel::Host::DrainMainQueue();
    ASSERT_TRUE(IsEngineStarted());
    // Every active root hears each message once (the scene's inactive roots, such as the test
    // car kept for copying, hear nothing).
    size_t objects = 0;
    for (const Transform::RootListNode* node = &GetRuntimeSceneManager()->GetActiveScene()->GetFirstRoot()->GetRootListNode();
         node->owner != nullptr; node = node->next)
        if (node->owner->GetGameObject().IsSelfActive())
            ++objects;
    ASSERT_GT(objects, 0u);
    const int32_t pause = kOnApplicationPause.messageIndex;
    const int32_t focus = kOnApplicationFocus.messageIndex;
    auto heardOnly = [&](int32_t message, bool value) {
        const std::vector<std::pair<int32_t, bool>> expected(objects, {message, value});
        const bool same = Heard() == expected;
        Heard().clear();
        return same;
    };
    Heard().clear();

    // Asked from outside: at once.
    controller.setPaused(true);
    EXPECT_TRUE(heardOnly(pause, true));
    controller.setPaused(false);
    EXPECT_TRUE(heardOnly(pause, false));

    // Losing activity: focus off at once, the pause in the one frame the resign still runs.
    controller.WillResignActive();
    ASSERT_TRUE(controller.paused());
    const std::vector<std::pair<int32_t, bool>> resign = Heard();
    Heard().clear();
    ASSERT_EQ(resign.size(), 2 * objects);
    EXPECT_EQ(std::count(resign.begin(), resign.end(), std::make_pair(focus, false)), int(objects));
    EXPECT_EQ(std::count(resign.begin(), resign.end(), std::make_pair(pause, true)), int(objects));

    // Regaining it: focus on at once, the resume's message with the next frame.
    controller.DidBecomeActive();
    EXPECT_TRUE(heardOnly(focus, true));
    controller.repaint();
    EXPECT_TRUE(heardOnly(pause, false));
}

// A script's resolution request, matched to the landscape orientation, is what the shell builds
// its surface at on the next repaint; the engine then renders at that size.
TEST_F(EngineShell, RequestedResolutionRebuildsTheSurfaceAtTheNextRepaint)
{
    m_ReadBackFrames = true;
    Launch();
    if (!m_HostStarted)
        return;
    GetScreenManager()->RequestResolution(240, 320, 1, 60);
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    controller.repaint();
    EXPECT_EQ(controller.mainDisplay()->surface()->renderWidth, 320u);
    EXPECT_EQ(GetScreenManager()->GetWidth(), 320);
    EXPECT_EQ(GetScreenManager()->GetHeight(), 240);
    // The device's screen-memory estimate follows the rebuilt surface.
    const GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    EXPECT_EQ(stats.screenWidth, 320);
    EXPECT_EQ(stats.screenHeight, 240);
    EXPECT_EQ(stats.screenBytes, 320 * 240 *
                                     (stats.frontBufferBytesPerPixel +
                                      std::max(stats.antiAliasingSamples, 1) *
                                          (stats.backBufferBytesPerPixel + stats.depthBytesPerPixel)));
    EXPECT_NE(controller.mainDisplay()->surfaceGLES()->targetFramebuffer, 0u);
    // The smaller image is copied over the whole screen before the present.
    EXPECT_EQ(ScreenLayer()->PresentedWidth(), 640u);
    ASSERT_FALSE(ScreenLayer()->PresentedPixels().empty());
    // The display's clear colour, opaque black.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(ScreenLayer()->PresentedPixels()[channel], 0) << channel;
    EXPECT_EQ(ScreenLayer()->PresentedPixels()[3], 255);
}

// A quit requested during a frame shuts the engine down before the shell's quit handler runs, in
// the same frame; without a handler the process ends with status 0.
TEST_F(EngineShell, QuitShutsTheEngineDownBeforeTheQuitHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Launch();
    if (!m_HostStarted)
        return;
    EXPECT_EXIT(
        {
            bool engineDownInHandler = false;
            controller.quitHandler = [&] {
                engineDownInHandler = GetTimeManager() == nullptr && GetGfxDevicePtr() == nullptr;
            };
            GetInputManager()->SetQuitRequested(true);
            ShellFrame();
            // With a handler the shell keeps running, its frames suppressed, and terminates later.
            const uint64_t presents = ScreenLayer()->PresentCount();
            controller.mirelDisplayLink()->Fire();
            const bool suppressed = IsResignedActive() && ScreenLayer()->PresentCount() == presents;
            controller.WillTerminate();
            std::_Exit(engineDownInHandler && suppressed ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            GetInputManager()->SetQuitRequested(true);
            ShellFrame();
            std::_Exit(5);
        },
        testing::ExitedWithCode(0), "");
}

// The graphics device cannot be made without a rendering API: the one line, status 1.
TEST_F(EngineShell, NoRenderingAPIFailsTheGraphicsStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartHost();
    if (!m_HostStarted)
        return;
    SetAppController(&controller);
    EXPECT_EXIT(
        {
            // The log prints on standard output; the check reads the error output.
            dup2(2, 1);
            controller.DidFinishLaunching();
            ResetShellStateForTesting();
            HostStartupGraphics();
            std::_Exit(5);
        },
        testing::ExitedWithCode(1), "\n   gfx device intialization failed\n$");
}
} // namespace
