#pragma once

#include "Runtime/Graphics/ScreenManager.h"

// The screen manager of the Linux player, windowed or headless: size, density, idle timer and
// interface orientation come from the host screen (Platform/Host/HostScreen.h), which the shell
// fills and which is a fixed headless screen until it does. Size requests go to the host as well
// as into the base's pending request.
//
// Once the shell's view reports its size (SetScreenSizeFromShell, through the host interface),
// the manager keeps the screen state the shell builds its surface from: the reported size, the
// size the engine renders at, a script's requested size (matched to the orientation) and the
// orientation in effect; the width, height and orientation queries answer from it from then on.
// Main thread only.
class ScreenManagerLinux : public ScreenManager
{
public:
    ScreenManagerLinux() = default;
    ~ScreenManagerLinux() override = default;

    // Stores the request as the base does, and hands width and height to the host, swapped when
    // they disagree with the requested orientation (the current one while automatic rotation is
    // requested): portrait wider than high, or landscape higher than wide.
    void RequestResolution(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override;
    // The host already has the size from RequestResolution; nothing more to do.
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override;
    // The host screen's size and refresh rate.
    Resolution GetCurrentResolution() const override;
    // 15 while the host's idle timer runs, -1 while it is off.
    int32_t GetSleepTimeout() const override;
    // -1 turns the idle timer off, any other value on.
    void SetSleepTimeout(int32_t timeout) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    float GetDPI() const override;
    // Recorded, and handed to the host for its next rotation.
    void RequestOrientation(int32_t orientation) override;
    // What the host reports.
    int32_t GetScreenOrientation() const override;
    // The host owns the orientation: refused with a message.
    void SetScreenOrientation(int32_t orientation) override;

    // The shell's view reports its pixel size and content orientation. The orientation is
    // corrected to the size's shape (a portrait code for a wide size turns landscape and back);
    // a requested orientation other than automatic rotation replaces it. The size the engine
    // renders at becomes the script's requested size where one is set, else the reported one.
    // Returns the orientation taken as current; a report of orientation 0 changes nothing else.
    int32_t SetScreenSizeFromShell(int32_t width, int32_t height, int32_t orientation);
    // The size the shell builds its surface at: the requested one where set, else the current.
    void GetSizeForShell(int32_t* width, int32_t* height) const;
    // The requested orientation, or the current one while automatic rotation is requested.
    int32_t GetRequestedOrientationForShell() const;
    bool IsAutoRotationRequested() const { return m_RequestedOrientation == kAutoRotation; }
    // The shell rebuilt its surface at this size.
    void SetCurrentSize(int32_t width, int32_t height);

private:
    // Swaps the requested size when it disagrees with the orientation's shape.
    void MatchRequestedSizeToOrientation(int32_t orientation);

    int32_t m_ReportedWidth = 0;
    int32_t m_ReportedHeight = 0;
    // 0 until the shell reports: the host screen answers meanwhile.
    int32_t m_CurrentWidth = 0;
    int32_t m_CurrentHeight = 0;
    int32_t m_CurrentOrientation = kOrientationUnknown;
    // A script's request; 0 or less: none.
    int32_t m_ShellRequestedWidth = 0;
    int32_t m_ShellRequestedHeight = 0;
};

// The platform start-up's share of the player settings: the allowed autorotation directions, then
// the default orientation ("defaultScreenOrientation" 4 requests automatic rotation, 0 ... 3 a
// fixed one, anything else nothing). Nothing without a screen manager or player settings.
void ApplyPlayerSettingsToScreen();
