/*
 * Converts touch records without keeping any state, using the current screen height and frame
 * time.
 */
#include "Game/Framework/Components/TouchInputHelpers.h"

#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"

#include <cmath>

namespace Tarnwell
{
MirelEngine::Vector2 TouchInputHelpers::ToTopLeftPosition(MirelEngine::Touch touch)
{
    const MirelEngine::Vector2 position = touch.TouchGetPosition();
    return {position.x, static_cast<float>(MirelEngine::Screen::get_height()) - position.y};
}

MirelEngine::Vector2 TouchInputHelpers::FrameScaledDelta(MirelEngine::Touch touch)
{
    // A touch delta covering 0.01 seconds in a 0.02 second frame gives a factor of 2, so a
    // movement of 3 becomes 6.
    float factor = MirelEngine::Time::get_deltaTime() / touch.TouchGetDeltaTime();
    if (factor == 0.0f || !std::isfinite(factor))
        factor = 1.0f;
    return touch.TouchGetDeltaPosition() * factor;
}
} // namespace Tarnwell
