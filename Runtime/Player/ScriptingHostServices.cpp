/*
 * Fills two tables of player functions and hands them to the script bindings, one for application
 * settings and one for touches, adding small adapters where a plain player function is not enough.
 */
#include "Runtime/Player/ScriptingHostServices.h"

#include "Runtime/Mono/InternalCalls/ApplicationBindings.h"
#include "Runtime/Mono/InternalCalls/InputBindings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/ShellInterface.h"

#include <cstring>

namespace
{
static_assert(sizeof(TouchRecord) == kManagedTouchSize, "scripts read the touch record by its byte layout");

void SetTargetFrameRateAndTellShell(int32_t rate)
{
    SetTargetFrameRate(rate);
    // The shell is told the rate read back after the set, not the argument, so it follows what the
    // player reports.
    ShellFramerateChange(HostGetTargetFrameRate());
}

bool CopyTouch(int32_t index, void* record)
{
    TouchRecord touch;
    // A failed lookup leaves the caller's record unwritten.
    if (!GetPublishedTouch(index, &touch))
        return false;
    // The caller's record needs room for kManagedTouchSize bytes, the size asserted above.
    std::memcpy(record, &touch, sizeof(touch));
    return true;
}
} // namespace

void InstallScriptingHostServices()
{
    ApplicationPlayerServices application;
    application.setRunInBackground = &SetRunInBackground;
    application.getTargetFrameRate = &GetTargetFrameRate;
    application.setTargetFrameRate = &SetTargetFrameRateAndTellShell;
    SetApplicationPlayerServices(application);

    InputTouchSource touches;
    touches.touchCount = &GetPublishedTouchCount;
    touches.copyTouch = &CopyTouch;
    touches.multiTouchEnabled = &IsMultiTouchEnabled;
    SetInputTouchSource(touches);
}
