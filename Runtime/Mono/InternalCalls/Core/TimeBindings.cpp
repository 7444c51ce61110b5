/*
 * Lets scripts read the frame clock and set the time scale and capture frame rate, all through the
 * one TimeManager. Nothing is cached here: each getter asks the manager at the moment of the call,
 * so two reads in a frame agree only as far as the manager's own values do.
 */
#include "Runtime/Mono/InternalCalls/Core/TimeBindings.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"

#include <cstdint>

namespace
{
// Scripts run only while the global managers exist.
TimeManager& Time()
{
    TimeManager* time = GetTimeManager();
    // Checked before the dereference, because callers get a reference and have no null case of
    // their own.
    MIREL_ASSERT(time != nullptr);
    return *time;
}

// The active clock shows the fixed clock while the fixed steps run, so these two follow it.
float Time_get_time()
{
    return float(Time().GetCurTime());
}

float Time_get_deltaTime()
{
    return Time().GetDeltaTime();
}

float Time_get_fixedTime()
{
    // Reads the fixed clock itself, not the active one that get_time reports.
    return float(Time().GetFixedTime().time);
}

float Time_get_unscaledTime()
{
    return float(Time().GetUnscaledTime());
}

float Time_get_unscaledDeltaTime()
{
    return float(Time().GetUnscaledDeltaTime());
}

float Time_get_fixedDeltaTime()
{
    return Time().GetFixedDeltaTime();
}

float Time_get_maximumDeltaTime()
{
    return Time().GetMaximumDeltaTime();
}

float Time_get_smoothDeltaTime()
{
    return Time().GetSmoothDeltaTime();
}

float Time_get_timeScale()
{
    return Time().GetTimeScale();
}

// Out-of-range values are logged and refused by the manager.
void Time_set_timeScale(float scale)
{
    Time().SetTimeScale(scale);
}

int32_t Time_get_frameCount()
{
    return Time().GetFrameCount();
}

float Time_get_realtimeSinceStartup()
{
    // A float holds 24 significant bits, so long runs lose resolution: from 131072 seconds (about
    // 36 hours) neighbouring values lie 1/64 of a second apart. Scripts timing short spans late in
    // a session see such steps, and the other clock readings cast to float share the limit.
    return float(Time().GetRealtime());
}

void Time_set_captureFramerate(int32_t rate)
{
    Time().SetCaptureFramerate(rate);
}
} // namespace

// The strings are the names scripts' calls are bound by, so renaming a function above leaves its
// string as it is.
void RegisterTimeBindings()
{
    RegisterInternalCall("MirelEngine.Time::get_time", &Time_get_time);
    RegisterInternalCall("MirelEngine.Time::get_deltaTime", &Time_get_deltaTime);
    RegisterInternalCall("MirelEngine.Time::get_fixedTime", &Time_get_fixedTime);
    RegisterInternalCall("MirelEngine.Time::get_unscaledTime", &Time_get_unscaledTime);
    RegisterInternalCall("MirelEngine.Time::get_unscaledDeltaTime", &Time_get_unscaledDeltaTime);
    RegisterInternalCall("MirelEngine.Time::get_fixedDeltaTime", &Time_get_fixedDeltaTime);
    RegisterInternalCall("MirelEngine.Time::get_maximumDeltaTime", &Time_get_maximumDeltaTime);
    RegisterInternalCall("MirelEngine.Time::get_smoothDeltaTime", &Time_get_smoothDeltaTime);
    RegisterInternalCall("MirelEngine.Time::get_timeScale", &Time_get_timeScale);
    RegisterInternalCall("MirelEngine.Time::set_timeScale", &Time_set_timeScale);
    RegisterInternalCall("MirelEngine.Time::get_frameCount", &Time_get_frameCount);
    RegisterInternalCall("MirelEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup);
    RegisterInternalCall("MirelEngine.Time::set_captureFramerate", &Time_set_captureFramerate);
}
