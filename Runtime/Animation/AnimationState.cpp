#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Misc/TimeManager.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The shortest clip length a wrap divides by: a clip whose keys all sit at one time has none.
constexpr float kMinimumClipLength = 1e-5f;

AnimationStateTwinRelease g_TwinRelease = nullptr;

int Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// The cycle number of a time: the quotient in single precision, negative values rounded down
// by truncation after subtracting just under one.
int32_t CycleOf(double time, float start, float length)
{
    float cycles = float((time - start) / length);
    if (cycles < 0.0f)
        cycles -= 0.99999994f;
    return int32_t(cycles);
}

double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}
} // namespace

void SetAnimationStateTwinRelease(AnimationStateTwinRelease release)
{
    g_TwinRelease = release;
}

void AnimationStateClipChanged(AnimationClip* clip, ClipStateListNode& states)
{
    for (ClipStateListNode* node = states.next; node != nullptr && node != &states;)
    {
        ClipStateListNode* next = node->next;
        AnimationState* state = static_cast<AnimationStateClipLink*>(node)->owner;
        if (clip != nullptr)
            state->OnClipChanged();
        else
            state->OnClipDestroyed();
        node = next;
    }
}

AnimationState::AnimationState()
{
    m_ClipLink.owner = this;
}

AnimationState::~AnimationState()
{
    for (AnimationStateDestroyWatch* watch = m_Watch; watch != nullptr; watch = watch->previous)
        watch->destroyed = true;
    UnlinkFromClip();
    m_Clip = nullptr;
    FreeCurves();
    m_Name.clear();
    m_ParentName.clear();
    if (m_TwinHandle != 0 && g_TwinRelease != nullptr)
        g_TwinRelease(m_TwinHandle);
    m_TwinHandle = 0;
}

void AnimationState::LinkToClip()
{
    UnlinkFromClip();
    ClipStateListNode& head = m_Clip->GetStateList();
    m_ClipLink.previous = &head;
    m_ClipLink.next = head.next;
    head.next->previous = &m_ClipLink;
    head.next = &m_ClipLink;
}

void AnimationState::UnlinkFromClip()
{
    if (m_ClipLink.next == nullptr)
        return;
    m_ClipLink.previous->next = m_ClipLink.next;
    m_ClipLink.next->previous = m_ClipLink.previous;
    m_ClipLink.previous = nullptr;
    m_ClipLink.next = nullptr;
}

void AnimationState::ReadClipRange()
{
    const std::pair<float, float> range = m_Clip->GetClipTimeRange();
    m_ClipStart = range.first;
    m_ClipStop = range.second;
}

float AnimationState::SafeLength() const
{
    const float length = m_ClipStop - m_ClipStart;
    return length > kMinimumClipLength ? length : kMinimumClipLength;
}

void AnimationState::OnClipChanged()
{
    ReadClipRange();
    if (m_Clip->GetEvents().empty())
        m_Flags = uint16_t(m_Flags & ~kHasEvents);
    else
        m_Flags = uint16_t(m_Flags | kHasEvents);
    m_DirtyMask |= kRebindCurves;
}

void AnimationState::OnClipDestroyed()
{
    // The clip empties its list itself.
    m_ClipLink.previous = nullptr;
    m_ClipLink.next = nullptr;
    m_Clip = nullptr;
    m_Flags = uint16_t(m_Flags & ~kHasEvents);
    m_DirtyMask |= kRebindCurves;
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, double globalTime)
{
    UnlinkFromClip();
    m_Clip = clip;
    if (clip != nullptr)
    {
        ReadClipRange();
        LinkToClip();
        m_Name = name;
        if (!clip->GetEvents().empty())
            m_Flags = uint16_t(m_Flags | kHasEvents);
    }
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_Flags = uint16_t(m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kAutoDestruct | kFadeOutStarted |
                                   kDeletionPending | kEventCursorMask));
    m_Flags = uint16_t(m_Flags | kEventSearch);
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    m_DirtyMask = kRebindCurves | kResortStates;
}

float AnimationState::WrapTime(float time) const
{
    const float start = m_ClipStart;
    const float stop = m_ClipStop;
    if (time >= start && time < stop)
        return time;
    const float length = SafeLength();
    switch (m_WrapMode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return time >= stop ? stop : start;
    case kWrapLoop:
        return start + (time - start) - length * std::floor((time - start) / length);
    case kWrapPingPong:
    {
        const float twice = 2.0f * length;
        const float r = (time - start) - twice * std::floor((time - start) / twice) - length;
        return start + (length - std::fabs(r));
    }
    default:
        return time;
    }
}

void AnimationState::RecomputeStopTime()
{
    if (uint32_t(m_WrapMode) <= 1)
        m_StopTime = m_Speed < 0.0f ? m_ClipStart : m_ClipStop;
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    m_Flags = uint16_t((m_Flags & ~kEventCursorMask) | kEventSearch);
}

void AnimationState::SetSpeed(float speed)
{
    const bool parked = (m_Flags & kEventCursorMask) == kEventCursorMask;
    if (parked && speed != 0.0f)
    {
        int direction = speed > 0.0f ? 1 : -1;
        if (m_WrapMode == kWrapPingPong && (CycleOf(m_Time, m_ClipStart, SafeLength()) & 1) != 0)
            direction = -direction;
        m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
        m_EventIndex += direction;
    }
    else if (!parked && Sign(speed) != Sign(m_Speed))
        m_Flags = uint16_t((m_Flags & ~kEventCursorMask) | kEventSearch);
    m_Speed = speed;
    RecomputeStopTime();
}

void AnimationState::SetWrapMode(int32_t wrapMode)
{
    m_WrapMode = wrapMode;
    m_WrappedTime = WrapTime(float(m_Time));
    RecomputeStopTime();
}

void AnimationState::SetEnabled(bool on)
{
    if (on && !IsEnabled())
        m_LastGlobalTime = CurrentTime();
    if (on)
        m_Flags = uint16_t(m_Flags | kEnabled);
    else
        m_Flags = uint16_t(m_Flags & ~kEnabled);
}

void AnimationState::Stop()
{
    if ((m_Flags & kEnabled) != 0 && (m_Flags & kAutoDestruct) != 0)
        m_Flags = uint16_t(m_Flags | kDeletionPending);
    m_Flags = uint16_t(m_Flags & ~kEnabled);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f);
    m_Flags = uint16_t(m_Flags & ~(kFading | kEnabled | kStopWhenFaded | kEventCursorMask));
    m_Flags = uint16_t(m_Flags | kEventSearch);
}

void AnimationState::SetupFade(float targetWeight, float fadeLength, bool stopWhenFaded)
{
    const float newSpeed =
        fadeLength > 0.001f ? (targetWeight - m_Weight) / fadeLength : (targetWeight - m_Weight) * 100000.0f;
    const bool keep = (m_Flags & kFading) != 0 && std::fabs(m_TargetWeight - targetWeight) <= 0.0001f &&
                      std::fabs(m_FadeSpeed) > std::fabs(newSpeed);
    if (!keep)
        m_FadeSpeed = newSpeed;
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = targetWeight;
    m_Flags = uint16_t(m_Flags & ~(kFading | kStopWhenFaded | kFadeOutStarted));
    if (stopWhenFaded)
        m_Flags = uint16_t(m_Flags | kStopWhenFaded);
    m_Flags = uint16_t(m_Flags | kFading);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags = uint16_t(m_Flags & ~(kFading | kStopWhenFaded | kFadeOutStarted));
    if (stopWhenFaded)
        m_Flags = uint16_t(m_Flags | kStopWhenFaded);
}

bool AnimationState::FadeStep(bool forceComplete, float step)
{
    m_Weight += m_FadeSpeed * step;
    const bool ended = forceComplete || (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) ||
                       (m_FadeSpeed <= 0.0f && m_Weight < m_TargetWeight);
    if (!ended)
        return false;
    m_Weight = m_TargetWeight;
    const bool stop = (m_Flags & kStopWhenFaded) != 0;
    m_Flags = uint16_t(m_Flags & ~(kFading | kFadeOutStarted));
    if (!stop)
        return false;
    m_SavedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float elapsed)
{
    bool result = false;
    if ((m_Flags & kFadeOutStarted) == 0 && uint32_t(m_WrapMode) <= 1)
    {
        const float overshoot = float(m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeOutLength)
                                                      : (double(m_StopTime) + m_FadeOutLength) - m_Time);
        if (overshoot > 0.0f)
        {
            SetupFade(0.0f, m_FadeOutLength, true);
            m_Flags = uint16_t(m_Flags | kFadeOutStarted);
            result = FadeStep(m_FadeOutLength == 0.0f, overshoot);
        }
    }
    if ((m_Flags & kFading) != 0)
        result = FadeStep(false, elapsed);
    return result;
}

void AnimationState::FreeCurves()
{
    if ((m_Flags & kOwnsCurves) != 0)
        delete m_Curves;
    m_Curves = nullptr;
    m_Flags = uint16_t(m_Flags & ~kOwnsCurves);
}

void AnimationState::AllocateCurves(size_t count)
{
    FreeCurves();
    m_Curves = new AnimationStateCurves(count);
    m_Flags = uint16_t(m_Flags | kOwnsCurves);
}

void AnimationState::ShareCurves(AnimationState& parent)
{
    FreeCurves();
    m_Curves = parent.m_Curves;
}

void AnimationState::BeginFinalSample()
{
    m_SavedFinalWrappedTime = m_WrappedTime;
    m_SavedWeight = m_Weight;
    m_WrappedTime = m_SavedWrappedTime;
    m_Weight = 0.0001001f;
    m_Flags = uint16_t(m_Flags | kEnabled);
}

void AnimationState::EndFinalSample()
{
    const float finalWrapped = m_WrappedTime;
    m_Weight = m_SavedWeight;
    m_WrappedTime = m_SavedFinalWrappedTime;
    m_SavedWrappedTime = finalWrapped;
    m_Flags = uint16_t(m_Flags & ~kEnabled);
}

AnimationState::FireResult AnimationState::FireEvents(int direction, float limit, float base, double offset, bool invert,
                                                      Animation& owner)
{
    if (m_Clip == nullptr)
        return FireResult::kAllFired;
    if ((m_Flags & kEventCursorMask) == kEventSearch)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        int32_t found = -1;
        if (direction > 0)
        {
            for (size_t i = 0; i < events.size(); ++i)
            {
                if (events[i].time >= m_WrappedTime)
                {
                    found = int32_t(i);
                    break;
                }
            }
        }
        else
        {
            for (size_t i = events.size(); i-- > 0;)
            {
                if (events[i].time <= m_WrappedTime)
                {
                    found = int32_t(i);
                    break;
                }
            }
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
        }
        else
        {
            // Nothing lies ahead: no stale index may fire events behind the time.
            m_EventIndex = -1;
            m_Flags = uint16_t((m_Flags & ~kEventCursorMask) | kNoEventAhead);
        }
    }
    if (m_EventIndex < 0)
        return FireResult::kAllFired;
    const int speedSign = Sign(m_Speed);
    while (m_Clip != nullptr && m_EventIndex < int32_t(m_Clip->GetEvents().size()))
    {
        // A copy: the handler may change or destroy the clip, its events and this state.
        const AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        if ((direction > 0 && event.time > limit) || (direction < 0 && event.time < limit))
            return FireResult::kAllFired;
        const float wrappedBefore = m_WrappedTime;
        const uint16_t cursorBefore = uint16_t(m_Flags & kEventCursorMask);
        AnimationStateDestroyWatch watch;
        watch.previous = m_Watch;
        m_Watch = &watch;
        FireAnimationEvent(event, owner, this, nullptr, nullptr);
        if (watch.destroyed)
            return FireResult::kDestroyed;
        m_Watch = watch.previous;
        if ((m_Flags & kEventCursorMask) == kEventSearch && cursorBefore != kEventSearch)
        {
            if (Sign(m_Speed) == speedSign || m_WrappedTime != wrappedBefore)
                return FireResult::kInterrupted;
            const double difference = double(event.time) - base;
            m_Time = offset + (invert ? -difference : difference);
            m_WrappedTime = event.time;
            if (m_Speed != 0.0f)
            {
                m_EventIndex -= direction;
                m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
            }
            else
                m_Flags = uint16_t(m_Flags | kEventCursorMask);
            return FireResult::kInterrupted;
        }
        if (m_Clip == nullptr)
            return FireResult::kInterrupted;
        m_EventIndex += direction;
        if (m_EventIndex < 0)
            return FireResult::kAllFired;
    }
    return FireResult::kAllFired;
}

bool AnimationState::UpdateAnimation(double globalTime, Animation& owner, AnimationStateDestroyWatch* watch)
{
    if (watch == nullptr)
        return Advance(globalTime, owner);
    watch->previous = m_Watch;
    m_Watch = watch;
    const bool stopped = Advance(globalTime, owner);
    if (!watch->destroyed)
        m_Watch = watch->previous;
    return stopped;
}

bool AnimationState::Advance(double globalTime, Animation& owner)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = m_Speed * dt;
    if (step != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += step;
        const float old = m_WrappedTime;
        const float w = old + step;
        const double t = m_Time;
        const float start = m_ClipStart;
        const float stop = m_ClipStop;
        const float length = SafeLength();
        const bool forward = m_Speed >= 0.0f;
        const int play = forward ? 1 : -1;
        const bool events = (m_Flags & kHasEvents) != 0;
        float wrapped = w;
        FireResult result = FireResult::kAllFired;
        auto fire = [&](int direction, float limit, float base, double offset, bool invert) {
            if (!events)
                return FireResult::kAllFired;
            return FireEvents(direction, limit, base, offset, invert, owner);
        };
        switch (m_WrapMode)
        {
        case kWrapDefault:
            wrapped = w;
            result = fire(play, w, start, start, false);
            break;
        case kWrapOnce:
        case kWrapClampForever:
            wrapped = float(std::fmin(std::fmax(t, double(start)), double(stop)));
            result = fire(play, float(t), start, start, false);
            break;
        case kWrapLoop:
        {
            const double v = start + (t - start) - length * std::floor((t - start) / length);
            wrapped = float(v);
            if (w >= stop)
            {
                const double o = t - (v - start) - length;
                result = fire(play, stop, start, o, false);
                if (result == FireResult::kAllFired && events)
                {
                    m_EventIndex = 0;
                    m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
                    result = fire(play, float(v), start, o + length, false);
                }
            }
            else if (w < start)
            {
                const double o = t + (stop - v);
                result = fire(play, start, start, o, false);
                if (result == FireResult::kAllFired && events && m_Clip != nullptr)
                {
                    m_EventIndex = int32_t(m_Clip->GetEvents().size()) - 1;
                    m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
                    result = fire(play, float(v), start, o - length, false);
                }
            }
            else
            {
                wrapped = w;
                result = fire(play, w, start, t - (double(w) - start), false);
            }
            break;
        }
        case kWrapPingPong:
        {
            const float v = WrapTime(float(t));
            wrapped = v;
            const int32_t c0 = CycleOf(oldTime, start, length);
            const int32_t c1 = CycleOf(t, start, length);
            const int effective = (c1 & 1) != 0 ? -play : play;
            if (c0 == c1)
                result = fire(effective, v, start, t - (double(v) - start), false);
            else if (effective < 0)
            {
                const double o = forward ? t - (double(stop) - v) : (double(stop) - v) + t;
                result = fire(1, stop, stop, o, !forward);
                if (result == FireResult::kAllFired && events && m_Clip != nullptr)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    const int32_t count = int32_t(list.size());
                    m_EventIndex = !list.empty() && list.back().time == stop ? count - 2 : count - 1;
                    m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
                    result = fire(-1, v, start, o, forward);
                }
            }
            else
            {
                const double o = forward ? t - (double(v) - start) : (double(v) - start) + t;
                result = fire(-1, start, start, o, forward);
                if (result == FireResult::kAllFired && events && m_Clip != nullptr)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    m_EventIndex = !list.empty() && list.front().time == start ? 1 : 0;
                    m_Flags = uint16_t(m_Flags & ~kEventCursorMask);
                    result = fire(1, v, stop, o, !forward);
                }
            }
            break;
        }
        default:
            MIREL_LOG_ERROR("Unknown wrapMode");
            wrapped = w;
            break;
        }
        if (result == FireResult::kDestroyed)
            return false;
        if (m_WrappedTime == old)
            m_WrappedTime = wrapped;
    }
    return UpdateFading(dt);
}
