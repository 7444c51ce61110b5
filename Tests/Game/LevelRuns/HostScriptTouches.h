#pragma once

#include <string>

// The touch and mouse lines of a host script, as the player-run suites write them: taps, double
// taps and drags at points of the screen.
namespace host_script
{

// A point of the screen in points from the top left, as the host script takes it.
struct Point
{
    int x, y;
};

// A drag places its end this far above the finger (the building input's finger offset at the
// player's screen density), so the finger ends below the point it builds to.
constexpr int kFingerOffset = 35;

namespace detail
{
// One pointer's lines: `pointer` is "touch 0" for the first finger or "mouse" for the window's mouse.
inline std::string Line(int tick, const char* pointer, const char* phase, Point at)
{
    return std::to_string(tick) + " " + pointer + " " + phase + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
           "\n";
}

inline std::string Tap(const char* pointer, int tick, Point at)
{
    return Line(tick, pointer, "began", at) + Line(tick + 2, pointer, "ended", at);
}

inline std::string DoubleTap(const char* pointer, int tick, Point at)
{
    std::string lines;
    for (int t : {tick, tick + 6})
        lines += Line(t, pointer, "began", at) + Line(t + 1, pointer, "ended", at);
    return lines;
}

// Down on `from`, moved in 15 steps onto `end`, and up there `hold` ticks after the last step.
inline std::string Drag(const char* pointer, int tick, Point from, Point end, int hold)
{
    constexpr int kSteps = 15;
    std::string lines = Line(tick, pointer, "began", from);
    for (int i = 1; i <= kSteps; ++i)
        lines += Line(tick + i, pointer, "moved",
                      {from.x + (end.x - from.x) * i / kSteps, from.y + (end.y - from.y) * i / kSteps});
    return lines + Line(tick + kSteps + hold, pointer, "ended", end);
}
} // namespace detail

inline std::string Tap(int tick, Point at)
{
    return detail::Tap("touch 0", tick, at);
}

// Two short taps on a built joint, which remove it with its links.
inline std::string DoubleTap(int tick, Point at)
{
    return detail::DoubleTap("touch 0", tick, at);
}

// One finger down on `from`, moved in 15 steps to below `to` by the finger offset, and up there.
inline std::string Drag(int tick, Point from, Point to)
{
    return detail::Drag("touch 0", tick, from, {to.x, to.y + kFingerOffset}, 1);
}

// The same by the window's mouse (its left button), whose pointer needs no finger offset: a click,
// two quick clicks, and a press on `from` dragged in 15 steps onto `to`, held there a moment and
// let go, as a hand stops the mouse before it lets go (a drag's end is where the pointer was in
// the last frame it was down).
inline std::string MouseTap(int tick, Point at)
{
    return detail::Tap("mouse", tick, at);
}

inline std::string MouseDoubleTap(int tick, Point at)
{
    return detail::DoubleTap("mouse", tick, at);
}

inline std::string MouseDrag(int tick, Point from, Point to)
{
    return detail::Drag("mouse", tick, from, to, 4);
}

} // namespace host_script
