#pragma once

#include "Runtime/Graphics/ScreenManager.h"

// The screen manager of the Linux player, windowed or headless: size, density, idle timer and
// interface orientation come from the host screen (Platform/Host/HostScreen.h), which the shell
// fills and which is a fixed headless screen until it does. Size requests go to the host as well
// as into the base's pending request. Main thread only.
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
    // The host screen's size at 60 Hz.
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
};

// The platform start-up's share of the player settings: the allowed autorotation directions, then
// the default orientation ("defaultScreenOrientation" 4 requests automatic rotation, 0 ... 3 a
// fixed one, anything else nothing). Nothing without a screen manager or player settings.
void ApplyPlayerSettingsToScreen();
