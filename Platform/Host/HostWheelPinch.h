#pragma once

#include "Platform/Host/HostBackend.h"

#include <cstdint>
#include <vector>

// The mouse wheel as a touch screen knows it: the phone has no wheel, so a turn of it reaches the
// game as the gesture that zooms there, a short two-finger pinch about the pointer. The two fingers
// go down kStartGap apart on either side of the pointer, hold still for a pass, then move apart (a
// turn away from the user) or together (towards the user) by kGapPerStep a step, spread over
// kMoveTicks passes, and lift in the pass after their last move. Turns while they are down add to
// the way still to go. Main thread only.
namespace Mirel::Host::Detail
{

class WheelPinch
{
public:
    // Below the script's mouse (-1) and every script or window finger (0 and up).
    static constexpr int64_t kFirstFinger = -2;
    static constexpr int64_t kSecondFinger = -3;
    static constexpr float kStartGap = 120.0f; // points
    static constexpr float kMinGap = 20.0f;    // the fingers never come closer
    static constexpr float kGapPerStep = 2.0f; // points a step of the wheel
    static constexpr int kMoveTicks = 4;
    // The largest turn one event may ask for, in steps either way.
    static constexpr float kMaxSteps = 100.0f;

    // A turn of `steps` (positive: away from the user) with the pointer at (x, y), in points. A
    // turn while the fingers are down keeps their place.
    void Turn(float x, float y, float steps);
    // Appends the fingers' events of this pass.
    void Tick(std::vector<BackendEvent>& events);
    bool IsDown() const { return m_Down; }

private:
    void Emit(std::vector<BackendEvent>& events, TouchPhase phase) const;

    bool m_Down = false;
    float m_X = 0.0f, m_Y = 0.0f;
    float m_Gap = kStartGap;
    float m_Pending = 0.0f; // points of gap still to move
    int m_TicksLeft = 0;
};

} // namespace Mirel::Host::Detail
