#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.Time: the engine's clocks as the time manager keeps them. Every member is one
// internal call read on each access; values the manager keeps in double precision (time, fixed
// time, unscaled time and delta, real time) are rounded to float on the way. Main thread.
namespace MirelEngine
{

class Time : public System::Object
{
    MIREL_CLASS(Time, System::Object, "MirelEngine", "Time")

public:
    // The game time in seconds, scaled by the time scale (the fixed clock inside fixed updates).
    static float get_time() { return s_GetTime(); }
    // The seconds the current frame advances the game clock by (the fixed step inside fixed
    // updates).
    static float get_deltaTime() { return s_GetDeltaTime(); }
    // The time of the latest fixed step.
    static float get_fixedTime() { return s_GetFixedTime(); }
    // time and deltaTime without the time scale.
    static float get_unscaledTime() { return s_GetUnscaledTime(); }
    static float get_unscaledDeltaTime() { return s_GetUnscaledDeltaTime(); }
    // The fixed step length.
    static float get_fixedDeltaTime() { return s_GetFixedDeltaTime(); }
    // The upper bound on one frame's delta time.
    static float get_maximumDeltaTime() { return s_GetMaximumDeltaTime(); }
    static float get_smoothDeltaTime() { return s_GetSmoothDeltaTime(); }
    static float get_timeScale() { return s_GetTimeScale(); }
    // A value outside [0, 100] is refused: the error "Time.timeScale is out of range. Needs to be
    // between 0 and 100." is logged and the scale stays; nothing is raised.
    static void set_timeScale(float value) { s_SetTimeScale(value); }
    // Frames since start.
    static int32_t get_frameCount() { return s_GetFrameCount(); }
    // Wall-clock seconds since the engine started.
    static float get_realtimeSinceStartup() { return s_GetRealtimeSinceStartup(); }
    static void set_captureFramerate(int32_t value) { s_SetCaptureFramerate(value); }

    MIREL_BOUND_MEMBER(s_GetTime, float(), "MirelEngine.Time::get_time()");
    MIREL_BOUND_MEMBER(s_GetDeltaTime, float(), "MirelEngine.Time::get_deltaTime()");
    MIREL_BOUND_MEMBER(s_GetFixedTime, float(), "MirelEngine.Time::get_fixedTime()");
    MIREL_BOUND_MEMBER(s_GetUnscaledTime, float(), "MirelEngine.Time::get_unscaledTime()");
    MIREL_BOUND_MEMBER(s_GetUnscaledDeltaTime, float(), "MirelEngine.Time::get_unscaledDeltaTime()");
    MIREL_BOUND_MEMBER(s_GetFixedDeltaTime, float(), "MirelEngine.Time::get_fixedDeltaTime()");
    MIREL_BOUND_MEMBER(s_GetMaximumDeltaTime, float(), "MirelEngine.Time::get_maximumDeltaTime()");
    MIREL_BOUND_MEMBER(s_GetSmoothDeltaTime, float(), "MirelEngine.Time::get_smoothDeltaTime()");
    MIREL_BOUND_MEMBER(s_GetTimeScale, float(), "MirelEngine.Time::get_timeScale()");
    MIREL_BOUND_MEMBER(s_SetTimeScale, void(float), "MirelEngine.Time::set_timeScale(System.Single)");
    MIREL_BOUND_MEMBER(s_GetFrameCount, int32_t(), "MirelEngine.Time::get_frameCount()");
    MIREL_BOUND_MEMBER(s_GetRealtimeSinceStartup, float(), "MirelEngine.Time::get_realtimeSinceStartup()");
    MIREL_BOUND_MEMBER(s_SetCaptureFramerate, void(int32_t), "MirelEngine.Time::set_captureFramerate(System.Int32)");
};

} // namespace MirelEngine
