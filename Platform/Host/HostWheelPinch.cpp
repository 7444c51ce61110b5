/*
 * Plays wheel turns out as a two-finger gesture over several passes. Turn only records the
 * distance to go; Tick then emits Began, any Moved events and Ended, at most one phase per call,
 * so it must be called every pass.
 */
#include "Platform/Host/HostWheelPinch.h"

#include <algorithm>
#include <cmath>

namespace Mirel::Host::Detail
{

void WheelPinch::Turn(float x, float y, float steps)
{
    if (!std::isfinite(steps) || steps == 0.0f)
        return;
    steps = std::clamp(steps, -kMaxSteps, kMaxSteps);
    if (!m_Down)
    {
        m_X = x;
        m_Y = y;
    }
    m_Pending += steps * kGapPerStep;
    m_TicksLeft = kMoveTicks;
}

void WheelPinch::Tick(std::vector<BackendEvent>& events)
{
    if (!m_Down)
    {
        if (m_Pending == 0.0f)
            return;
        m_Down = true;
        m_Gap = kStartGap;
        Emit(events, TouchPhase::Began);
        return;
    }
    if (m_Pending != 0.0f && m_TicksLeft > 0)
    {
        // Dividing by the passes left gives even moves: 3 steps make 6 points over 4 passes, so
        // the gap goes 120, 121.5, 123, 124.5, 126.
        const float step = m_Pending / static_cast<float>(m_TicksLeft);
        // Closing fingers stop short of each other; what they cannot move is dropped.
        const float gap = std::max(kMinGap, m_Gap + step);
        m_Pending = m_TicksLeft == 1 ? 0.0f : m_Pending - step;
        --m_TicksLeft;
        if (gap != m_Gap)
        {
            m_Gap = gap;
            Emit(events, TouchPhase::Moved);
            return;
        }
        // At the minimum gap nothing is emitted, but the passes still count down.
        if (m_Pending != 0.0f)
            return;
    }
    m_Pending = 0.0f;
    m_Down = false;
    Emit(events, TouchPhase::Ended);
}

void WheelPinch::Emit(std::vector<BackendEvent>& events, TouchPhase phase) const
{
    for (int i = 0; i < 2; ++i)
    {
        BackendEvent event;
        event.kind = BackendEvent::Finger;
        event.finger = i == 0 ? kFirstFinger : kSecondFinger;
        event.phase = phase;
        event.x = m_X + (i == 0 ? -0.5f : 0.5f) * m_Gap;
        event.y = m_Y;
        events.push_back(event);
    }
}

} // namespace Mirel::Host::Detail
