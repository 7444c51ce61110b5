#pragma once

#include "ScriptAPI/Core/Component.h"

// Keeps the screen awake while the player touches it and gives the decision back to the system
// after an idle time-out without touches. The state is one per program, driven by every enabled
// instance; other code sets the time-out through IdleTimeout. The system's own sleep time-out is
// read at the first activation and written back whenever sleeping is allowed again. Main thread.
namespace Tarnwell
{

class PreventSleeping final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PreventSleeping, MirelEngine::MonoBehaviour, "Tarnwell", "PreventSleeping")

    static constexpr const char* kComponentMenuPath = "Tarnwell/PreventSleeping";
    // The screen's never-sleep value.
    static constexpr int32_t kNeverSleep = -1;

    MIREL_STATIC_FIELD_F(float, idleTime, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, savedSleepTimeout, Mirel::ScriptRuntime::kFieldPrivate);
    // The time-out this component applies at start-up when none is set yet.
    MIREL_FIELD(float, seconds) = 0.0f;
    // -1 never set, 0 switched off, positive active.
    MIREL_STATIC_FIELD_F(float, idleTimeout, Mirel::ScriptRuntime::kFieldPrivate) = -1.0f;
    MIREL_STATIC_FIELD_F(float, lastTime, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, initialized, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, sleepPrevented, Mirel::ScriptRuntime::kFieldPrivate);

    static float get_IdleTimeout() { return idleTimeout; }
    // Positive activates (reading the system time-out the first time); zero or less switches an
    // active time-out off and allows sleeping, and leaves a never-set one at -1.
    static void set_IdleTimeout(float value);
    static void ResetIdleTime() { idleTime = 0.0f; }
    MIREL_METHOD(get_IdleTimeout)
    MIREL_METHOD(set_IdleTimeout)
    MIREL_METHOD(ResetIdleTime)

    void Start();
    // Every third frame: a touch keeps the screen awake, idleness counts up to the time-out (at
    // most one second a check, so a hitch or a return from the background counts as one second).
    void Update();
    // True when the application is active again.
    void OnApplicationFocus(bool focused);
    // Stopping gives the decision back to the system.
    void OnDisable();
    MIREL_METHOD(OnApplicationFocus)

private:
    static void Activate();
    static void Prevent();
    static void Restore();
};

} // namespace Tarnwell
