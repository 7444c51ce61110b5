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

inline std::string Tap(int tick, Point at)
{
    const std::string point = " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    return std::to_string(tick) + " touch 0 began" + point + std::to_string(tick + 2) + " touch 0 ended" + point;
}

// Two short taps on a built joint, which remove it with its links.
inline std::string DoubleTap(int tick, Point at)
{
    const std::string point = " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    std::string lines;
    for (int t : {tick, tick + 6})
        lines += std::to_string(t) + " touch 0 began" + point + std::to_string(t + 1) + " touch 0 ended" + point;
    return lines;
}

// One finger down on `from`, moved in 15 steps to below `to` by the finger offset, and up there.
inline std::string Drag(int tick, Point from, Point to)
{
    constexpr int kSteps = 15;
    const Point end{to.x, to.y + kFingerOffset};
    std::string lines =
        std::to_string(tick) + " touch 0 began " + std::to_string(from.x) + " " + std::to_string(from.y) + "\n";
    for (int i = 1; i <= kSteps; ++i)
    {
        const int x = from.x + (end.x - from.x) * i / kSteps;
        const int y = from.y + (end.y - from.y) * i / kSteps;
        lines += std::to_string(tick + i) + " touch 0 moved " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    return lines + std::to_string(tick + kSteps + 1) + " touch 0 ended " + std::to_string(end.x) + " " +
           std::to_string(end.y) + "\n";
}

// The same by the window's mouse (its left button), whose pointer needs no finger offset: a click,
// two quick clicks, and a press on `from` dragged in 15 steps onto `to`, held there a moment and
// let go, as a hand stops the mouse before it lets go (a drag's end is where the pointer was in
// the last frame it was down).
inline std::string MouseTap(int tick, Point at)
{
    const std::string point = " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    return std::to_string(tick) + " mouse began" + point + std::to_string(tick + 2) + " mouse ended" + point;
}

inline std::string MouseDoubleTap(int tick, Point at)
{
    const std::string point = " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    std::string lines;
    for (int t : {tick, tick + 6})
        lines += std::to_string(t) + " mouse began" + point + std::to_string(t + 1) + " mouse ended" + point;
    return lines;
}

inline std::string MouseDrag(int tick, Point from, Point to)
{
    constexpr int kSteps = 15;
    std::string lines =
        std::to_string(tick) + " mouse began " + std::to_string(from.x) + " " + std::to_string(from.y) + "\n";
    for (int i = 1; i <= kSteps; ++i)
    {
        const int x = from.x + (to.x - from.x) * i / kSteps;
        const int y = from.y + (to.y - from.y) * i / kSteps;
        lines += std::to_string(tick + i) + " mouse moved " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    return lines + std::to_string(tick + kSteps + 4) + " mouse ended " + std::to_string(to.x) + " " +
           std::to_string(to.y) + "\n";
}

} // namespace host_script
