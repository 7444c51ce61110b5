#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"

#include <cstdint>

// One clock: where it stands, where it stood before its last advance, and the per-step figures
// readers take from it. Copied whole between the manager's clocks.
struct TimeState
{
    double time = 0.0;
    double lastTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    // Accumulated weight of the smoothing, 0 to 1; 0 restarts it.
    float smoothingWeight = 0.0f;
    float invDeltaTime = 0.0f;
};

// 1 / dt for a step long enough to divide by, else 1, so that a stopped clock never yields an
// infinite rate. Shared with the physics module.
float CalculateInverseDeltaTime(float deltaTime);

// The engine's time: the frame clock advanced once per frame, the fixed-step clock that physics
// and FixedUpdate run on, the time scale, the unscaled realtime figures, the frame counters and the
// time since the last scene load. Lives in global manager slot 7 and is owned by the object system
// like every manager. Only the operations below move the clocks; everyone else reads them. Main
// thread only, no locks.
class TimeManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)

public:
    static constexpr float kDefaultFixedTimestep = 0.02f;
    // The single-precision value of 1/3.
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kMinimumFixedTimestep = 0.0001f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;

    // Seconds of the platform's clock.
    using RealtimeSource = double (*)();
    // The test seam: the clock every time manager reads in place of the platform's (null for the
    // platform's again), so that a test moves unscaled and real time by exact steps while the rest
    // of the engine keeps the platform's clock. Returns the clock it replaces. Main thread.
    static RealtimeSource SetRealtimeSourceForTesting(RealtimeSource source);

    // Fixed timestep 0.02, then ResetTime with the engine's play-mode flag.
    explicit TimeManager(MemoryLabel label);

    // Repairs loaded settings without a message: the fixed timestep into 0.0001 ... 10, the time
    // scale into 0 ... 100 and the maximum timestep up to at least the fixed timestep. A NaN takes
    // the setting's default before the limits apply.
    void CheckConsistency() override;
    // Derives the fixed clock's rate and smoothed step from the fixed timestep.
    void InitializeAfterLoad(int awakeMode) override;
    // The three stored settings back to 0.02, 1/3 and 1.
    void ResetToDefaults() override;

    // Slot 26: advances the frame clock once; the player loop's first step of every frame.
    virtual void Update();
    // True: one more fixed step is owed and the active clock now shows the fixed clock. False: none
    // is owed and the active clock shows the frame clock again. Called in a loop after Update.
    bool StepFixedTime();
    // Every clock back to zero; the next frame does not advance, the one after it by the start-up
    // step. playing selects the frame clock's initial step (0.02 s, or none).
    void ResetTime(bool playing);
    // After a scene replaced the loaded scenes: time since level load restarts from 0 and the
    // clock restarts as after a reset.
    void DidLoadScene();
    // On every pause and resume: the next advance is the start-up step, so paused time never
    // reaches the clocks.
    void OnPauseChanged(bool paused);
    // Stores 0 ... 100; anything else (NaN included) is logged as an error and leaves the old value.
    void SetTimeScale(float scale);
    // Platform clock minus its value at the last reset.
    double GetRealtime() const;
    // 1 or more: the frame clock advances by 1/rate (scaled) per frame whatever realtime does.
    void SetCaptureFramerate(int32_t rate) { m_CaptureFramerate = rate; }

    const TimeState& GetActiveTime() const { return m_ActiveTime; }
    const TimeState& GetDynamicTime() const { return m_DynamicTime; }
    const TimeState& GetFixedTime() const { return m_FixedTime; }
    double GetCurTime() const { return m_ActiveTime.time; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.time + m_LevelLoadOffset; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetCacheFrameCount() const { return m_CacheFrameCount; }
    int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsInFixedStep() const { return m_InFixedStep; }

private:
    TimeState m_FixedTime;
    TimeState m_DynamicTime;
    TimeState m_ActiveTime;
    bool m_SkipNextFrame = true;
    bool m_UseStartupStep = true;
    bool m_FirstFixedStep = true;
    int32_t m_FrameCount = 0;
    int32_t m_CacheFrameCount = 0;
    int32_t m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_RealtimeAtReset = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_UnscaledTime = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
};

// The manager in global manager slot 7, or null while none is loaded.
inline TimeManager* GetTimeManager()
{
    return static_cast<TimeManager*>(GetGlobalManager(kManagerTimeManager));
}
