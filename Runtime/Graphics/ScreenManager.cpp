#include "Runtime/Graphics/ScreenManager.h"

#include "Platform/Host/HostScreen.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
ScreenManager* g_ScreenManager = nullptr;
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::HasPendingResolution() const
{
    return m_RequestedWidth != kKeep || m_RequestedHeight != kKeep || m_RequestedFullscreen != kKeep ||
           m_RequestedRefreshRate != kKeep;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (!HasPendingResolution())
        return false;
    const int32_t width = m_RequestedWidth != kKeep ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != kKeep ? m_RequestedHeight : GetHeight();
    const bool fullscreen = m_RequestedFullscreen != kKeep ? m_RequestedFullscreen == 1 : IsFullscreen();
    const int32_t refreshRate =
        m_RequestedRefreshRate != kKeep ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    // A refusal is not retried: the request is spent either way.
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    m_RequestedWidth = kKeep;
    m_RequestedHeight = kKeep;
    m_RequestedFullscreen = kKeep;
    m_RequestedRefreshRate = kKeep;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    return false;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    ApplyCursorDisplay(CursorDisplayQuery() && GetCursorLockState() != 1);
}

void ScreenManager::RerequestResolution()
{
    const int32_t width = m_RequestedWidth != kKeep ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != kKeep ? m_RequestedHeight : GetHeight();
    const bool fullscreen = m_RequestedFullscreen != kKeep ? m_RequestedFullscreen == 1 : IsFullscreen();
    const int32_t refreshRate =
        m_RequestedRefreshRate != kKeep ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    RequestResolution(width, height, fullscreen ? 1 : 0, refreshRate);
}

void ScreenManager::SetAllowedOrientation(uint32_t bit, bool enabled)
{
    if (enabled)
        m_AllowedOrientations |= bit;
    else
        m_AllowedOrientations &= ~bit;
    Mirel::Host::AttemptHostRotationToDeviceOrientation();
}

bool ScreenManager::IsOrientationAllowed(int32_t orientation) const
{
    if (orientation < kPortrait || orientation > kLandscapeRight)
        return false;
    return (m_AllowedOrientations & (1u << (orientation - 1))) != 0;
}

void ScreenManager::SetShowCursor(bool show)
{
    m_ShowCursor = show;
    if (!show)
        SetCursorLockState(0);
}

void ScreenManager::ApplyAutorotationSettings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    // Player-settings order: portrait, upside down, landscape right, landscape left.
    constexpr uint32_t kBits[4] = {kAllowPortrait, kAllowPortraitUpsideDown, kAllowLandscapeRight, kAllowLandscapeLeft};
    for (int32_t index = 0; index < 4; ++index)
        SetAllowedOrientation(kBits[index], settings->GetAllowedAutorotation(index));
}

void ScreenManager::ApplyDefaultOrientation(int32_t value)
{
    constexpr int32_t kOrientations[4] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (value >= 0 && value < 4)
        RequestOrientation(kOrientations[value]);
}

void CreateScreenManager()
{
    if (g_ScreenManager == nullptr)
        g_ScreenManager = MIREL_NEW(ScreenManagerLinux, kMemManager);
}

void ReleaseScreenManager()
{
    MIREL_DELETE(g_ScreenManager, kMemManager);
    g_ScreenManager = nullptr;
}

ScreenManager* GetScreenManager()
{
    return g_ScreenManager;
}
