/*
 * Gives scripts the state of the screen and passes their requests on to the ScreenManager. The
 * functions are thin: they fetch the manager through Screen(), convert booleans to and from 32-bit
 * integers, and forward the call. Two setters decide something themselves: the full-screen one
 * drops requests that would change nothing, and the orientation one drops integers outside the
 * known range. The resolution is copied into a separate binding struct whose layout is checked
 * against the native one.
 */
#include "Runtime/Mono/InternalCalls/Core/ScreenBindings.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>

namespace
{
// Scripts run only while the screen manager exists (from the engine's start without graphics to
// its shut-down).
ScreenManager& Screen()
{
    ScreenManager* screen = GetScreenManager();
    // The reference returned below cannot express a missing manager, so the pointer is checked
    // before it is dereferenced.
    MIREL_ASSERT(screen != nullptr);
    return *screen;
}

using Mirel::ScriptRuntime::BindingResolution;
// These checks pin size and field positions, so a field added to or moved in only one of the two
// structs is noticed here instead of giving scripts shifted numbers.
MIREL_BINDING_SAME_SIZE(Resolution, BindingResolution);
MIREL_BINDING_SAME_FIELD(Resolution, width, BindingResolution, width);
MIREL_BINDING_SAME_FIELD(Resolution, height, BindingResolution, height);
MIREL_BINDING_SAME_FIELD(Resolution, refreshRate, BindingResolution, refreshRate);

// Returned by value as the binding struct, the type the script side's call site spells.
BindingResolution Screen_get_currentResolution()
{
    const Resolution current = Screen().GetCurrentResolution();
    // The braces fill the fields by position, so the order must stay width, height, refresh rate;
    // all three would still convert if swapped.
    return BindingResolution{current.width, current.height, current.refreshRate};
}

int32_t Screen_get_width()
{
    return Screen().GetWidth();
}

int32_t Screen_get_height()
{
    return Screen().GetHeight();
}

float Screen_get_dpi()
{
    return Screen().GetDPI();
}

int32_t Screen_get_fullScreen()
{
    return BoolToScriptingBool(Screen().IsFullscreen());
}

// A request of the state the screen is already in (or is already asked to take) changes nothing;
// a change keeps whatever size and rate are pending with it.
void Screen_set_fullScreen(int32_t value)
{
    ScreenManager& screen = Screen();
    const bool fullscreen = ScriptingBoolToBool(value);
    const int32_t requested = screen.GetRequestedFullscreen();
    // A pending request outranks the actual state. Say the screen is windowed, a switch to full
    // screen is pending (requested is 1) and the script now passes 0: current is true, fullscreen
    // is false, so the request goes out and replaces the pending one. Comparing with
    // IsFullscreen() alone would find false equal to false and let the switch happen.
    const bool current = requested != ScreenManager::kKeep ? requested == 1 : screen.IsFullscreen();
    if (fullscreen == current)
        return;
    // RequestResolution takes size, mode and rate together, so the pending size and rate are
    // handed back to it; other values here would overwrite an earlier request by the script.
    screen.RequestResolution(screen.GetRequestedWidth(), screen.GetRequestedHeight(), fullscreen ? 1 : 0,
                             screen.GetRequestedRefreshRate());
}

void Screen_set_autorotateToPortrait(int32_t value)
{
    // Each of the four autorotation setters passes its own direction constant with the new state,
    // so a script sets one direction per call.
    Screen().SetAllowedOrientation(kAllowPortrait, ScriptingBoolToBool(value));
}

void Screen_set_autorotateToPortraitUpsideDown(int32_t value)
{
    Screen().SetAllowedOrientation(kAllowPortraitUpsideDown, ScriptingBoolToBool(value));
}

void Screen_set_autorotateToLandscapeLeft(int32_t value)
{
    Screen().SetAllowedOrientation(kAllowLandscapeLeft, ScriptingBoolToBool(value));
}

void Screen_set_autorotateToLandscapeRight(int32_t value)
{
    Screen().SetAllowedOrientation(kAllowLandscapeRight, ScriptingBoolToBool(value));
}

// Only the five orientations a script can name reach the shell; any other integer changes nothing.
void Screen_set_orientation(int32_t orientation)
{
    // The test relies on kPortrait being the lowest and kAutoRotation the highest of the accepted
    // values.
    if (orientation < kPortrait || orientation > kAutoRotation)
        return;
    Screen().RequestOrientation(orientation);
}

int32_t Screen_get_sleepTimeout()
{
    return Screen().GetSleepTimeout();
}

void Screen_set_sleepTimeout(int32_t timeout)
{
    // The integer goes to the manager as it is, with no range test such as the orientation has.
    Screen().SetSleepTimeout(timeout);
}
} // namespace

void RegisterScreenBindings()
{
    RegisterInternalCall("MirelEngine.Screen::get_currentResolution", &Screen_get_currentResolution);
    RegisterInternalCall("MirelEngine.Screen::get_width", &Screen_get_width);
    RegisterInternalCall("MirelEngine.Screen::get_height", &Screen_get_height);
    RegisterInternalCall("MirelEngine.Screen::get_dpi", &Screen_get_dpi);
    RegisterInternalCall("MirelEngine.Screen::get_fullScreen", &Screen_get_fullScreen);
    RegisterInternalCall("MirelEngine.Screen::set_fullScreen", &Screen_set_fullScreen);
    RegisterInternalCall("MirelEngine.Screen::set_autorotateToPortrait", &Screen_set_autorotateToPortrait);
    RegisterInternalCall("MirelEngine.Screen::set_autorotateToPortraitUpsideDown",
                         &Screen_set_autorotateToPortraitUpsideDown);
    RegisterInternalCall("MirelEngine.Screen::set_autorotateToLandscapeLeft", &Screen_set_autorotateToLandscapeLeft);
    RegisterInternalCall("MirelEngine.Screen::set_autorotateToLandscapeRight", &Screen_set_autorotateToLandscapeRight);
    RegisterInternalCall("MirelEngine.Screen::set_orientation", &Screen_set_orientation);
    RegisterInternalCall("MirelEngine.Screen::get_sleepTimeout", &Screen_get_sleepTimeout);
    RegisterInternalCall("MirelEngine.Screen::set_sleepTimeout", &Screen_set_sleepTimeout);
}
