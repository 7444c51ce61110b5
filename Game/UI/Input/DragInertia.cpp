#include "Game/UI/Input/DragInertia.h"

#include "ScriptAPI/Core/Time.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace ME = MirelEngine;

bool DragInertia::Tick()
{
    return TickBy(ME::Time::get_unscaledDeltaTime());
}

bool DragInertia::TickBy(float dt)
{
    if (dt > 0.0f && std::isfinite(dt))
    {
        if (dragging)
        {
            const ME::Vector2 instant = (position - lastPosition) * (1.0f / dt);
            const float blend = std::clamp(dt * kVelocityBlendRate, 0.0f, 1.0f);
            velocity = velocity + (instant - velocity) * blend;
        }
        else if (velocity.x != 0.0f || velocity.y != 0.0f)
        {
            const float keep = std::pow(1.0f - damping, dt);
            float* axes[] = {&velocity.x, &velocity.y};
            float* positions[] = {&position.x, &position.y};
            for (int axis = 0; axis < 2; ++axis)
            {
                float& v = *axes[axis];
                v *= keep;
                if (std::fabs(v) < kStopSpeed)
                    v = 0.0f;
                *positions[axis] += v * dt;
            }
        }
    }
    if (position.x != lastPosition.x || position.y != lastPosition.y)
    {
        lastPosition = position;
        return true;
    }
    return false;
}

} // namespace Game
