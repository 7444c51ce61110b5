/*
 * Keeps the player's view of the screen in step with the shell's window and with what scripts ask
 * for. RequestResolution and RequestOrientation record a request and pass it to the host;
 * SetScreenSizeFromShell later merges the shell's report with those requests into the size and
 * orientation in effect. A size of 0 or less, or an unknown orientation, means unset, and the
 * queries then fall through to the host screen.
 */
#include "Runtime/Graphics/ScreenManagerLinux.h"

#include "Platform/Host/HostScreen.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Misc/PlayerSettings.h"

#include <utility>

namespace
{
// What the idle timer amounts to, in seconds, while it runs.
constexpr int32_t kIdleTimerSleepTimeout = 15;
constexpr int32_t kNeverSleep = -1;
// The settings' own code for automatic rotation; ApplyPlayerSettingsToScreen translates it to
// kAutoRotation before it reaches the screen manager.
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
    // The base has stored the size as passed; the swap touches only the copies kept for the shell
    // and the host. With portrait requested, 1280x720 goes on as 720x1280. A square size or an
    // unknown orientation leaves the order alone.
    const bool swap = (IsPortrait(orientation) && width > height) || (IsLandscape(orientation) && height > width);
    if (swap)
        std::swap(width, height);
    // kKeep leaves the earlier request for that side in place, while the host is still handed the
    // value.
    if (width != kKeep)
        m_ShellRequestedWidth = width;
    if (height != kKeep)
        m_ShellRequestedHeight = height;
    Mirel::Host::RequestHostScreenSize(width, height);
}

void ScreenManagerLinux::MatchRequestedSizeToOrientation(int32_t orientation)
{
    // With only one side requested there is no shape to compare, so nothing is swapped.
    if (m_ShellRequestedWidth <= 0 || m_ShellRequestedHeight <= 0)
        return;
    if ((IsPortrait(orientation) && m_ShellRequestedHeight < m_ShellRequestedWidth) ||
        (IsLandscape(orientation) && m_ShellRequestedWidth < m_ShellRequestedHeight))
        std::swap(m_ShellRequestedWidth, m_ShellRequestedHeight);
}

int32_t ScreenManagerLinux::SetScreenSizeFromShell(int32_t width, int32_t height, int32_t orientation)
{
    m_ReportedWidth = width;
    m_ReportedHeight = height;
    m_CurrentOrientation = orientation;
    // The current orientation is now unknown too, so GetScreenOrientation asks the host again
    // until a usable report arrives.
    if (orientation == kOrientationUnknown)
        return kOrientationUnknown;
    // The size wins over the reported code: 1920x1080 reported as kPortrait becomes
    // kLandscapeLeft, and 1080x1920 reported as kLandscapeLeft becomes kPortraitUpsideDown. The
    // two mappings are not inverses of each other; both step the same way round the four
    // orientations.
    if (height < width && IsPortrait(orientation))
        m_CurrentOrientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        m_CurrentOrientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    // Works from the corrected report, before a fixed request replaces it below: a requested
    // 1280x720 with a reported 1080x1920 turns into 720x1280.
    MatchRequestedSizeToOrientation(m_CurrentOrientation);
    // No request at all (before the start-up applied the player settings) keeps the report.
    if (m_RequestedOrientation != kAutoRotation && m_RequestedOrientation != kOrientationUnknown)
        m_CurrentOrientation = m_RequestedOrientation;
    // Each side falls back by itself, so a request for the width alone keeps the reported height.
    m_CurrentWidth = m_ShellRequestedWidth > 0 ? m_ShellRequestedWidth : width;
    m_CurrentHeight = m_ShellRequestedHeight > 0 ? m_ShellRequestedHeight : height;
    return m_CurrentOrientation;
}

void ScreenManagerLinux::GetSizeForShell(int32_t* width, int32_t* height) const
{
    *width = m_ShellRequestedWidth > 0 ? m_ShellRequestedWidth : GetWidth();
    *height = m_ShellRequestedHeight > 0 ? m_ShellRequestedHeight : GetHeight();
}

int32_t ScreenManagerLinux::GetRequestedOrientationForShell() const
{
    return m_RequestedOrientation == kAutoRotation ? GetScreenOrientation() : m_RequestedOrientation;
}

// Leaves the script's requested size untouched, so GetSizeForShell goes on preferring that one
// where it is set.
void ScreenManagerLinux::SetCurrentSize(int32_t width, int32_t height)
{
    // No camera manager exists yet to recompute its screen rectangles.
    m_CurrentWidth = width;
    m_CurrentHeight = height;
}

bool ScreenManagerLinux::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    return true;
}

Resolution ScreenManagerLinux::GetCurrentResolution() const
{
    return {GetWidth(), GetHeight(), Mirel::Host::GetHostScreenRefreshRate()};
}

int32_t ScreenManagerLinux::GetSleepTimeout() const
{
    return Mirel::Host::IsIdleTimerEnabled() ? kIdleTimerSleepTimeout : kNeverSleep;
}

void ScreenManagerLinux::SetSleepTimeout(int32_t timeout)
{
    // Only on or off is kept, not the duration: after a timeout of 60 the getter answers 15 while
    // the timer runs.
    Mirel::Host::SetIdleTimerEnabled(timeout != kNeverSleep);
}

int32_t ScreenManagerLinux::GetWidth() const
{
    return m_CurrentWidth > 0 ? m_CurrentWidth : Mirel::Host::GetHostScreenWidth();
}

int32_t ScreenManagerLinux::GetHeight() const
{
    return m_CurrentHeight > 0 ? m_CurrentHeight : Mirel::Host::GetHostScreenHeight();
}

float ScreenManagerLinux::GetDPI() const
{
    return Mirel::Host::GetHostScreenDPI();
}

void ScreenManagerLinux::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    // Turns the stored size at once, so GetSizeForShell already answers in the new shape before
    // the shell reports again.
    MatchRequestedSizeToOrientation(orientation == kAutoRotation ? GetScreenOrientation() : orientation);
    Mirel::Host::RequestHostInterfaceOrientation(orientation);
}

int32_t ScreenManagerLinux::GetScreenOrientation() const
{
    return m_CurrentOrientation != kOrientationUnknown ? m_CurrentOrientation
                                                       : Mirel::Host::GetHostInterfaceOrientation();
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
