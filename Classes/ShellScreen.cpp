#include "Classes/ShellScreen.h"

#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostScreen.h"

namespace
{
struct ShellScreenState
{
    bool idleTimerEnabled = true;
    int32_t requestedOrientation = 0;
};
ShellScreenState g_State;

// The main view once it exists, else the whole screen.
Mirel::Host::Size PixelSize()
{
    const MirelAppController* controller = GetAppController();
    const MirelView* view = controller != nullptr ? controller->mirelView() : nullptr;
    if (view != nullptr)
        return {view->bounds.width * view->contentScaleFactor, view->bounds.height * view->contentScaleFactor};
    const Mirel::Host::Screen* screen = Mirel::Host::GetMainScreen();
    return {screen->bounds.width * screen->scale, screen->bounds.height * screen->scale};
}

int32_t Width(void*)
{
    return static_cast<int32_t>(PixelSize().width);
}

int32_t Height(void*)
{
    return static_cast<int32_t>(PixelSize().height);
}

float DPI(void*)
{
    return Mirel::Host::GetScreenDPI();
}

bool IsIdleTimerEnabled(void* state)
{
    return static_cast<ShellScreenState*>(state)->idleTimerEnabled;
}

// The window system's screen saver follows the idle timer: off while the game keeps the display
// awake.
void SetIdleTimerEnabled(void* state, bool enabled)
{
    static_cast<ShellScreenState*>(state)->idleTimerEnabled = enabled;
    Mirel::Host::SetScreenSaverEnabled(enabled);
}

// The surface is rebuilt at the engine's size at the next repaint, which asks the engine for it.
void RequestSize(void*, int32_t, int32_t) {}

int32_t Orientation(void*)
{
    const MirelAppController* controller = GetAppController();
    const MirelView* view = controller != nullptr ? controller->mirelView() : nullptr;
    const int32_t orientation = view != nullptr ? view->contentOrientation() : 0;
    // Before the view reports, the window is as it was made: landscape when wider than high.
    if (orientation != 0)
        return orientation;
    const Mirel::Host::Size size = PixelSize();
    return size.width > size.height ? 3 : 1;
}

void RequestOrientation(void* state, int32_t orientation)
{
    static_cast<ShellScreenState*>(state)->requestedOrientation = orientation;
}

// The allowed orientations changed: the interface follows the device again if it may.
void AttemptRotation(void*)
{
    ShellAttemptRotation();
}
} // namespace

void InstallShellScreen()
{
    g_State = ShellScreenState();
    const Mirel::Host::ScreenCallbacks callbacks = {&g_State,           &Width,       &Height,
                                                    &DPI,               &IsIdleTimerEnabled, &SetIdleTimerEnabled,
                                                    &RequestSize,       &Orientation, &RequestOrientation,
                                                    &AttemptRotation};
    Mirel::Host::SetScreenCallbacks(&callbacks);
    // The window system starts with its screen saver off; the timer starts enabled.
    Mirel::Host::SetScreenSaverEnabled(g_State.idleTimerEnabled);
}

void RemoveShellScreen()
{
    Mirel::Host::SetScreenCallbacks(nullptr);
}

int32_t GetShellRequestedOrientation()
{
    return g_State.requestedOrientation;
}
