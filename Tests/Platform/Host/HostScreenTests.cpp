/*
 * Checks which source answers the host's screen questions: built-in headless values while no
 * callback record is installed, or the record passed to SetScreenCallbacks. Requests travel the
 * other way, from the host functions through the record into a Recorder, whose list shows what
 * arrived and in which order. The installed record is shared state, so the tests set it to null
 * before relying on headless answers.
 */
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/HostScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace Mirel::Host;

struct Recorder
{
    // Requests in order of arrival, each coded as one number so that a single comparison checks
    // kind, arguments and order.
    std::vector<int> calls;
};

// The record keeps a pointer to the recorder, which must therefore outlive its use. The lambdas
// capture nothing and reach the recorder through userData.
ScreenCallbacks RecordingCallbacks(Recorder& recorder)
{
    ScreenCallbacks callbacks;
    callbacks.userData = &recorder;
    callbacks.getWidth = [](void*) { return 320; };
    callbacks.getHeight = [](void*) { return 480; };
    callbacks.getDPI = [](void*) { return 326.0f; };
    callbacks.isIdleTimerEnabled = [](void*) { return false; };
    callbacks.setIdleTimerEnabled = [](void* user, bool enabled) {
        static_cast<Recorder*>(user)->calls.push_back(enabled ? 11 : 10);
    };
    callbacks.requestSize = [](void* user, int32_t width, int32_t height) {
        // 480 x 320 becomes 480 * 10000 + 320 = 4800320.
        static_cast<Recorder*>(user)->calls.push_back(width * 10000 + height);
    };
    callbacks.getOrientation = [](void*) { return 2; };
    callbacks.requestOrientation = [](void* user, int32_t orientation) {
        static_cast<Recorder*>(user)->calls.push_back(100 + orientation);
    };
    callbacks.attemptRotationToDeviceOrientation = [](void* user) { static_cast<Recorder*>(user)->calls.push_back(200); };
    return callbacks;
}

TEST(HostScreen, HeadlessScreenHasAFixedSizeAndKeepsOnlyTheIdleTimer)
{
    SetScreenCallbacks(nullptr);
    EXPECT_EQ(GetHostScreenWidth(), 1024);
    EXPECT_EQ(GetHostScreenHeight(), 768);
    EXPECT_EQ(GetHostInterfaceOrientation(), 3);
    EXPECT_EQ(GetHostScreenDPI(), GetScreenDPI());
    EXPECT_TRUE(IsHostIdleTimerEnabled());

    // Without a record these three requests change nothing, as the repeated size and orientation
    // checks show.
    RequestHostScreenSize(640, 480);
    RequestHostInterfaceOrientation(1);
    AttemptHostRotationToDeviceOrientation();
    EXPECT_EQ(GetHostScreenWidth(), 1024);
    EXPECT_EQ(GetHostScreenHeight(), 768);
    EXPECT_EQ(GetHostInterfaceOrientation(), 3);

    SetHostIdleTimerEnabled(false);
    EXPECT_FALSE(IsHostIdleTimerEnabled());
    // The idle timer does keep its value without a record, so it is switched back on here.
    SetHostIdleTimerEnabled(true);
    EXPECT_TRUE(IsHostIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());
}

TEST(HostScreen, AnInstalledRecordAnswersUntilItIsRemoved)
{
    Recorder recorder;
    const ScreenCallbacks callbacks = RecordingCallbacks(recorder);
    SetScreenCallbacks(&callbacks);
    EXPECT_EQ(GetHostScreenWidth(), 320);
    EXPECT_EQ(GetHostScreenHeight(), 480);
    EXPECT_EQ(GetHostScreenDPI(), 326.0f);
    EXPECT_FALSE(IsHostIdleTimerEnabled());
    EXPECT_EQ(GetHostInterfaceOrientation(), 2);
    SetHostIdleTimerEnabled(true);
    // The engine's switch reaches the installed screen.
    SetIdleTimerEnabled(false);
    RequestHostScreenSize(480, 320);
    RequestHostInterfaceOrientation(5);
    AttemptHostRotationToDeviceOrientation();
    EXPECT_EQ(recorder.calls, (std::vector<int>{11, 10, 4800320, 105, 200}));

    // Removed while recorder and callbacks are still alive; the headless width is back at once.
    SetScreenCallbacks(nullptr);
    EXPECT_EQ(GetHostScreenWidth(), 1024);
}
} // namespace
