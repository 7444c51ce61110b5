/*
 * Builds its shapes from single engine debug lines that share the caller's colour and duration.
 */
#include "Game/Framework/Utilities/Diagnostics/DebugDraw.h"

#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
using MirelEngine::Debug;
using MirelEngine::Vector3;

void DebugDraw::Cross(const Vector3& position, float size, const MirelEngine::Color& color, float duration)
{
    // With size 2 at the origin, h is 1 and the lines run from (-1, -1) to (1, 1) and from (-1, 1)
    // to (1, -1).
    const float h = size / 2.0f;
    const Vector3 rising{h, h, 0.0f};
    const Vector3 falling{h, -h, 0.0f};
    Debug::DebugDrawLine(position - rising, position + rising, color, duration);
    Debug::DebugDrawLine(position - falling, position + falling, color, duration);
}

void DebugDraw::Polyline(Ref<PointArray> points, const MirelEngine::Color& color, float duration)
{
    // Starting at 1 pairs each point with the one before it: four points give three lines, and the
    // last is not joined to the first.
    for (int32_t i = 1; i < points->GetLength(); ++i)
        Debug::DebugDrawLine((*points)[i - 1], (*points)[i], color, duration);
}

} // namespace Tarnwell
