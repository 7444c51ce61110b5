#include "Game/Bridge/Input/BuildingInput.h"

#include "ScriptAPI/Graphics/Camera.h"

// The building input's use of the main camera: the pointer ray through a screen point and the
// viewport's scale at a world point.
namespace Game
{
namespace ME = MirelEngine;

namespace
{
// The step along world x over which the viewport scale is measured.
constexpr float kScaleProbe = 0.1f;
} // namespace

bool BuildingInput::ScreenRay(float x, float y, ME::Ray& ray)
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (!camera)
        return false;
    ray = camera->ScreenPointToRay(ME::Vector3{x, y, 0.0f});
    return true;
}

float BuildingInput::ViewportScaleAt(ME::Vector3 point)
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (!camera)
        return 0.0f;
    const ME::Vector3 here = camera->WorldToViewportPoint(point);
    const ME::Vector3 there = camera->WorldToViewportPoint(point + ME::Vector3{kScaleProbe, 0.0f, 0.0f});
    const ME::Vector2 step{there.x - here.x, there.y - here.y};
    return step.Vector2Magnitude() / kScaleProbe;
}

} // namespace Game
