#include "Classes/ShellScreen.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostScreen.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// A script's sleep timeout switches the idle timer, and with it the window system's screen saver,
// which the window starts with on, as the timer starts enabled. The window exists under a display
// (the suite runs once more under a virtual X server); headless, only the flags are kept.
TEST(ShellScreen, TheSleepTimeoutSwitchesTheScreenSaver)
{
    RegisterAllInternalCalls();
    using SetSleepTimeout = void(int32_t);
    SetSleepTimeout* setSleepTimeout = ResolveInternalCall<SetSleepTimeout>("MirelEngine.Screen::set_sleepTimeout(System.Int32)");
    ASSERT_NE(setSleepTimeout, nullptr);
    for (const bool headless : {false, true})
    {
        Mirel::Host::ApplicationOptions options;
        options.headless = headless;
        std::string error;
        if (!Mirel::Host::StartApplicationHost(options, error))
            GTEST_SKIP() << "no host: " << error;
        const bool windowed = std::strcmp(Mirel::Host::GetApplicationHostName(), "windowed") == 0;
        if (!headless && !windowed)
        {
            Mirel::Host::StopApplicationHost();
            continue;
        }
        // SDL turns the screen saver off when its video starts.
        Mirel::Host::SetScreenSaverEnabled(false);
        InstallShellScreen();
        CreateScreenManager();
        EXPECT_TRUE(Mirel::Host::IsIdleTimerEnabled());
        EXPECT_TRUE(Mirel::Host::IsScreenSaverEnabled()) << headless;
        setSleepTimeout(-1);
        EXPECT_FALSE(Mirel::Host::IsIdleTimerEnabled());
        EXPECT_FALSE(Mirel::Host::IsScreenSaverEnabled()) << headless;
        setSleepTimeout(0);
        EXPECT_TRUE(Mirel::Host::IsScreenSaverEnabled()) << headless;
        ReleaseScreenManager();
        RemoveShellScreen();
        Mirel::Host::StopApplicationHost();
    }
}
} // namespace
