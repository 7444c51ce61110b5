#include "Runtime/Graphics/ScreenManagerLinux.h"

#include "Platform/Host/HostScreen.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/Log.h"

namespace
{
constexpr int32_t kRefreshRate = 60;
// What the idle timer amounts to, in seconds, while it runs.
constexpr int32_t kIdleTimerSleepTimeout = 15;
constexpr int32_t kNeverSleep = -1;
constexpr int32_t kAutoRotationDefault = 4;

bool IsPortrait(int32_t orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

void ScreenManagerLinux::RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    const int32_t orientation = m_RequestedOrientation == kAutoRotation ? GetScreenOrientation() : m_RequestedOrientation;
    const bool swap = (IsPortrait(orientation) && width > height) || (IsLandscape(orientation) && height > width);
    if (swap)
        Mirel::Host::RequestHostScreenSize(height, width);
    else
        Mirel::Host::RequestHostScreenSize(width, height);
}

bool ScreenManagerLinux::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    return true;
}

Resolution ScreenManagerLinux::GetCurrentResolution() const
{
    return {GetWidth(), GetHeight(), kRefreshRate};
}

int32_t ScreenManagerLinux::GetSleepTimeout() const
{
    return Mirel::Host::IsHostIdleTimerEnabled() ? kIdleTimerSleepTimeout : kNeverSleep;
}

void ScreenManagerLinux::SetSleepTimeout(int32_t timeout)
{
    Mirel::Host::SetHostIdleTimerEnabled(timeout != kNeverSleep);
}

int32_t ScreenManagerLinux::GetWidth() const
{
    return Mirel::Host::GetHostScreenWidth();
}

int32_t ScreenManagerLinux::GetHeight() const
{
    return Mirel::Host::GetHostScreenHeight();
}

float ScreenManagerLinux::GetDPI() const
{
    return Mirel::Host::GetHostScreenDPI();
}

void ScreenManagerLinux::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    Mirel::Host::RequestHostInterfaceOrientation(orientation);
}

int32_t ScreenManagerLinux::GetScreenOrientation() const
{
    return Mirel::Host::GetHostInterfaceOrientation();
}

void ScreenManagerLinux::SetScreenOrientation(int32_t)
{
    LogPrintf("DO NOT CALL ScreenManagerLinux::SetScreenOrientation\n");
}

void ApplyPlayerSettingsToScreen()
{
    ScreenManager* screen = GetScreenManager();
    const PlayerSettings* settings = GetPlayerSettings();
    if (screen == nullptr || settings == nullptr)
        return;
    screen->ApplyAutorotationSettings();
    const int32_t orientation = settings->GetDefaultScreenOrientation();
    if (orientation == kAutoRotationDefault)
        screen->RequestOrientation(kAutoRotation);
    else
        screen->ApplyDefaultOrientation(orientation);
}
