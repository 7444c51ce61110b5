#include "Runtime/Misc/TimeManager.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <cmath>

namespace
{
// The advance of the first frame after a reset, a scene load or a pause, before the scale.
constexpr double kStartupStep = 0.02;
// The least a frame advances, before the scale: frames closer together than this still move on.
constexpr double kMinimumStep = 0.00001;
constexpr float kSmoothingRate = 0.2f;

TimeManager::RealtimeSource s_RealtimeSource = nullptr;

double Now()
{
    return s_RealtimeSource != nullptr ? s_RealtimeSource() : Mirel::Host::GetTimeSinceStartup();
}
} // namespace

TimeManager::RealtimeSource TimeManager::SetRealtimeSourceForTesting(RealtimeSource source)
{
    const RealtimeSource previous = s_RealtimeSource;
    s_RealtimeSource = source;
    return previous;
}

float CalculateInverseDeltaTime(float deltaTime)
{
    return deltaTime > 0.00001f ? 1.0f / deltaTime : 1.0f;
}

TimeManager::TimeManager(MemoryLabel label) : GlobalGameManager(label)
{
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    ResetTime(IsPlayModeActive());
}

void TimeManager::ResetToDefaults()
{
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
}

void TimeManager::CheckConsistency()
{
    float& fixedStep = m_FixedTime.deltaTime;
    if (std::isnan(fixedStep))
        fixedStep = kDefaultFixedTimestep;
    if (fixedStep < kMinimumFixedTimestep)
        fixedStep = kMinimumFixedTimestep;
    if (fixedStep > kMaximumFixedTimestep)
        fixedStep = kMaximumFixedTimestep;

    // A stored scale bypasses SetTimeScale, so the setter's range is enforced here as well.
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0f;
    if (m_TimeScale < 0.0f)
        m_TimeScale = 0.0f;
    if (m_TimeScale > kMaximumTimeScale)
        m_TimeScale = kMaximumTimeScale;

    // A frame must be allowed at least one fixed step, or the fixed clock could never keep up.
    if (std::isnan(m_MaximumTimestep))
        m_MaximumTimestep = kDefaultMaximumTimestep;
    if (m_MaximumTimestep < fixedStep)
        m_MaximumTimestep = fixedStep;
}

void TimeManager::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.time = 0.0;
    m_DynamicTime.lastTime = 0.0;
    m_FixedTime.time = 0.0;
    m_FixedTime.lastTime = 0.0;

    m_DynamicTime.deltaTime = playing ? 0.02f : 0.0f;
    m_DynamicTime.invDeltaTime = playing ? 50.0f : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;

    m_SkipNextFrame = true;
    m_UseStartupStep = true;
    m_FirstFixedStep = true;
    m_FrameCount = 0;
    m_CacheFrameCount = 0;

    m_ZeroTime = Now();
    m_RealtimeAtReset = m_ZeroTime;

    m_CaptureFramerate = 0;
    m_LevelLoadOffset = 0.0;
    m_UnscaledTime = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_CacheFrameCount;

    const double now = Now();
    const double unscaled = now - m_RealtimeAtReset;
    m_UnscaledDeltaTime = unscaled - m_UnscaledTime;
    m_UnscaledTime = unscaled;

    const double t = m_DynamicTime.time;
    double next;
    if (m_CaptureFramerate >= 1)
    {
        // Recording: every frame is worth the same game time, however long it took to render.
        const float step = (1.0f / float(m_CaptureFramerate)) * m_TimeScale;
        next = t + double(step);
    }
    else if (m_SkipNextFrame)
    {
        // The frame that follows a reset or a load mostly measures the loading itself.
        m_SkipNextFrame = false;
        return;
    }
    else if (m_UseStartupStep)
    {
        next = t + double(m_TimeScale) * kStartupStep;
    }
    else
    {
        const double elapsed = now - m_ZeroTime;
        const double raw = elapsed - t;
        if (raw > double(m_MaximumTimestep))
            next = t + double(m_MaximumTimestep * m_TimeScale);
        else if (raw < kMinimumStep)
            next = t + double(m_TimeScale) * kMinimumStep;
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = elapsed;
        else
            next = t + double(m_TimeScale * float(raw));
    }

    m_DynamicTime.lastTime = t;
    m_DynamicTime.time = next;
    m_DynamicTime.deltaTime = float(next - t);
    m_DynamicTime.invDeltaTime = CalculateInverseDeltaTime(m_DynamicTime.deltaTime);

    // Dividing by the accumulated weight makes the first value after a restart the frame's own
    // delta instead of a blend with a stale one.
    const float weight = m_DynamicTime.smoothingWeight * (1.0f - kSmoothingRate) + kSmoothingRate;
    m_DynamicTime.smoothingWeight = weight;
    const float share = kSmoothingRate / weight;
    m_DynamicTime.smoothDeltaTime = (1.0f - share) * m_DynamicTime.smoothDeltaTime + share * m_DynamicTime.deltaTime;

    m_ActiveTime = m_DynamicTime;

    // Realtime the clamp or the minimum step did not pass on is dropped here for good: game time
    // never catches up after a stall.
    m_ZeroTime = now - next;

    if (m_UseStartupStep)
    {
        m_UseStartupStep = false;
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.time + double(m_FixedTime.deltaTime);
    if (next <= m_DynamicTime.time || m_FirstFixedStep)
    {
        // The first step after a reset runs at fixed time 0, whatever the frame time.
        m_FixedTime.lastTime = m_FixedTime.time;
        if (!m_FirstFixedStep)
            m_FixedTime.time = next;
        m_ActiveTime = m_FixedTime;
        m_InFixedStep = true;
        m_FirstFixedStep = false;
        return true;
    }
    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    return false;
}

void TimeManager::DidLoadScene()
{
    m_LevelLoadOffset = -m_DynamicTime.time;
    m_SkipNextFrame = true;
    m_UseStartupStep = true;
}

void TimeManager::OnPauseChanged(bool paused)
{
    // Pausing and resuming alike: either way the next frame must not see the paused interval.
    (void)paused;
    m_UseStartupStep = true;
}

void TimeManager::SetTimeScale(float scale)
{
    // Written so that a NaN fails the test.
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
    {
        m_TimeScale = scale;
        return;
    }
    LogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", 0, kLogError,
               GetInstanceID(), 0, 0);
}

double TimeManager::GetRealtime() const
{
    return Now() - m_RealtimeAtReset;
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The first two stored names carry blanks and capitals; files hold them exactly so.
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TimeManager)

