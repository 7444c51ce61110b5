#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// The building grid: grid points are pairs of floats in grid units on the world plane z = 0, whose
// x axis runs against the world's and whose unit is two world units. Static; pure but for
// GridToScreen, which asks the main camera (main thread).
namespace Game
{

class GridMath final : public System::Object
{
    MIREL_CLASS(GridMath, System::Object, "Game", "GridMath")

    // Two grid points closer than this are one point.
    static constexpr float kCoincidenceDistance = 0.01f;

    // (-2x, 2y, 0).
    static MirelEngine::Vector3 GridToWorld(float x, float y) { return MirelEngine::Vector3{-2.0f * x, 2.0f * y, 0.0f}; }
    static MirelEngine::Vector3 GridToWorld(MirelEngine::Vector2 point) { return GridToWorld(point.x, point.y); }
    // (-x/2, y/2); the world z is dropped.
    static MirelEngine::Vector2 WorldToGrid(MirelEngine::Vector3 world)
    {
        return MirelEngine::Vector2{-0.5f * world.x, 0.5f * world.y};
    }
    static bool PointsCoincide(MirelEngine::Vector2 a, MirelEngine::Vector2 b)
    {
        const MirelEngine::Vector2 d{a.x - b.x, a.y - b.y};
        return d.Vector2Magnitude() < kCoincidenceDistance;
    }
    // Where the main camera shows the grid point, in screen pixels; the depth is dropped. Without a
    // main camera: NullReferenceException.
    static MirelEngine::Vector2 GridToScreen(float x, float y)
    {
        const MirelEngine::Vector3 screen = MirelEngine::Camera::get_main()->WorldToScreenPoint(GridToWorld(x, y));
        return MirelEngine::Vector2{screen.x, screen.y};
    }
    MIREL_METHOD_SIG(GridToWorld, MirelEngine::Vector3 (*)(float, float))
    MIREL_METHOD(GridToScreen)
    MIREL_METHOD(WorldToGrid)
    MIREL_METHOD(PointsCoincide)
};

} // namespace Game
