/*
 * Answers questions about the screen through one table of function pointers, passing the table's
 * own userData with each call. The table starts as the headless one, which reports fixed sizes,
 * remembers the idle timer flag and ignores requests; SetScreenCallbacks replaces it as a whole.
 * The refresh rate lies outside the table and so survives a replacement.
 */
#include "Platform/Host/HostScreen.h"

#include "Platform/Host/Device/DeviceInfo.h"

namespace Mirel::Host
{
namespace
{
struct HeadlessScreen
{
    // The one headless value that can change. It lives in a global, so it is kept while another
    // table is installed.
    bool idleTimerEnabled = true;
};
HeadlessScreen g_Headless;

int32_t HeadlessWidth(void*)
{
    return kHeadlessScreenWidth;
}
int32_t HeadlessHeight(void*)
{
    return kHeadlessScreenHeight;
}
float HeadlessDPI(void*)
{
    return GetScreenDPI();
}
bool HeadlessIsIdleTimerEnabled(void* userData)
{
    return static_cast<HeadlessScreen*>(userData)->idleTimerEnabled;
}
void HeadlessSetIdleTimerEnabled(void* userData, bool enabled)
{
    static_cast<HeadlessScreen*>(userData)->idleTimerEnabled = enabled;
}
// Dropped without an answer: the headless getters go on returning their constants.
void HeadlessRequestSize(void*, int32_t, int32_t) {}
int32_t HeadlessOrientation(void*)
{
    return kHeadlessScreenOrientation;
}
void HeadlessRequestOrientation(void*, int32_t) {}
void HeadlessAttemptRotation(void*) {}

// Filled by position, so the order must follow the fields of ScreenCallbacks. Width and height
// have the same signature, and swapping them would still compile.
constexpr ScreenCallbacks kHeadlessCallbacks = {
    &g_Headless,         &HeadlessWidth,          &HeadlessHeight,
    &HeadlessDPI,        &HeadlessIsIdleTimerEnabled, &HeadlessSetIdleTimerEnabled,
    &HeadlessRequestSize, &HeadlessOrientation,   &HeadlessRequestOrientation,
    &HeadlessAttemptRotation,
};

ScreenCallbacks g_Callbacks = kHeadlessCallbacks;
int32_t g_RefreshRate = kHeadlessScreenRefreshRate;
} // namespace

void SetScreenCallbacks(const ScreenCallbacks* callbacks)
{
    // The table is copied, so the caller's may go away, but what its userData points to must stay
    // alive. Each function has to be set, as the wrappers call them directly.
    g_Callbacks = callbacks != nullptr ? *callbacks : kHeadlessCallbacks;
}

int32_t GetHostScreenWidth()
{
    return g_Callbacks.getWidth(g_Callbacks.userData);
}

int32_t GetHostScreenHeight()
{
    return g_Callbacks.getHeight(g_Callbacks.userData);
}

float GetHostScreenDPI()
{
    return g_Callbacks.getDPI(g_Callbacks.userData);
}

bool IsHostIdleTimerEnabled()
{
    return g_Callbacks.isIdleTimerEnabled(g_Callbacks.userData);
}

void SetHostIdleTimerEnabled(bool enabled)
{
    g_Callbacks.setIdleTimerEnabled(g_Callbacks.userData, enabled);
}

bool IsIdleTimerEnabled()
{
    return IsHostIdleTimerEnabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    SetHostIdleTimerEnabled(enabled);
}

void RequestHostScreenSize(int32_t width, int32_t height)
{
    g_Callbacks.requestSize(g_Callbacks.userData, width, height);
}

int32_t GetHostInterfaceOrientation()
{
    return g_Callbacks.getOrientation(g_Callbacks.userData);
}

void RequestHostInterfaceOrientation(int32_t orientation)
{
    // Returns no result; the orientation in effect is what GetHostInterfaceOrientation reports
    // afterwards.
    g_Callbacks.requestOrientation(g_Callbacks.userData, orientation);
}

void AttemptHostRotationToDeviceOrientation()
{
    g_Callbacks.attemptRotationToDeviceOrientation(g_Callbacks.userData);
}

int32_t GetHostScreenRefreshRate()
{
    return g_RefreshRate;
}

void SetHostScreenRefreshRate(int32_t hertz)
{
    // Changes just the reported number; no callback is told.
    g_RefreshRate = hertz;
}

} // namespace Mirel::Host
