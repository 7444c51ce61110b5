#pragma once

#include <cstdint>

// The screen the player draws to, as the shell reports it: its size in pixels, density, the idle
// timer that lets the display sleep, and the interface orientation. The windowed shell installs a
// record of callbacks; until one is installed (and in the headless player) a headless screen of a
// fixed size answers. Orientations: 1 portrait, 2 portrait upside down, 3 landscape left,
// 4 landscape right, 5 automatic rotation. Main thread only; nothing here is locked.
namespace Mirel::Host
{

// What the shell supplies. Every callback receives userData and must be set.
struct ScreenCallbacks
{
    void* userData;
    int32_t (*getWidth)(void* userData);
    int32_t (*getHeight)(void* userData);
    // Dots per inch; 0 when unknown.
    float (*getDPI)(void* userData);
    bool (*isIdleTimerEnabled)(void* userData);
    void (*setIdleTimerEnabled)(void* userData, bool enabled);
    // A new drawing size in pixels, already in the orientation's order; -1 keeps a dimension.
    void (*requestSize)(void* userData, int32_t width, int32_t height);
    // The orientation the interface shows now, 1 ... 4.
    int32_t (*getOrientation)(void* userData);
    // The orientation the engine asks for, 1 ... 5; the shell applies it at its next rotation.
    void (*requestOrientation)(void* userData, int32_t orientation);
    // The allowed orientations changed: the shell re-evaluates its orientation against the device's.
    void (*attemptRotationToDeviceOrientation)(void* userData);
};

// Installs the shell's record (copied); null returns to the headless screen.
void SetScreenCallbacks(const ScreenCallbacks* callbacks);

// The headless screen: 1024 x 768 pixels in landscape left, the device's density, requests of
// size and orientation ignored; only the idle timer keeps what it is told (enabled at start).
constexpr int32_t kHeadlessScreenWidth = 1024;
constexpr int32_t kHeadlessScreenHeight = 768;
constexpr int32_t kHeadlessScreenOrientation = 3;

int32_t GetHostScreenWidth();
int32_t GetHostScreenHeight();
float GetHostScreenDPI();
bool IsHostIdleTimerEnabled();
void SetHostIdleTimerEnabled(bool enabled);
void RequestHostScreenSize(int32_t width, int32_t height);
int32_t GetHostInterfaceOrientation();
void RequestHostInterfaceOrientation(int32_t orientation);
void AttemptHostRotationToDeviceOrientation();

// The screen's refresh rate in Hz, whichever screen is installed: kHeadlessScreenRefreshRate until
// someone who knows the display's rate (the shell, a test standing in for a device) sets another.
constexpr int32_t kHeadlessScreenRefreshRate = 60;
int32_t GetHostScreenRefreshRate();
void SetHostScreenRefreshRate(int32_t hertz);

// The system idle timer, which lets the display dim and sleep after a while without input: the
// engine's switch for it (a script's sleep timeout). It goes to the installed screen, so the
// windowed shell also switches the window system's screen saver with it; the headless screen only
// keeps the flag.
bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

} // namespace Mirel::Host
