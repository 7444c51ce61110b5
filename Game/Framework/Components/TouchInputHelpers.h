#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Input/Touch.h"
#include "ScriptAPI/Math/Vector2.h"

// Two conversions of the engine's touch record for screens that measure from the top left and for
// motion per frame. Main thread: both read the engine's screen or time.
namespace Tarnwell
{
class TouchInputHelpers final : public System::Object
{
    MIREL_CLASS(TouchInputHelpers, System::Object, "Tarnwell", "TouchInputHelpers")

    // The position with y measured down from the top of the screen.
    static MirelEngine::Vector2 ToTopLeftPosition(MirelEngine::Touch touch);
    // The position delta scaled from the touch's own time delta to the frame's; unscaled when that
    // factor is 0, infinite or not a number (a touch that has just begun has no time delta).
    static MirelEngine::Vector2 FrameScaledDelta(MirelEngine::Touch touch);
    MIREL_METHOD(ToTopLeftPosition)
    MIREL_METHOD(FrameScaledDelta)
};
} // namespace Tarnwell
