#include "Game/Bridge/Input/BuildingInput.h"

#include "ScriptAPI/Graphics/Camera.h"

// The building input's use of the main camera: the pointer ray through a screen point and the
// viewport's scale at a world point.
namespace Game
{
namespace ME = MirelEngine;

bool BuildingInput::ScreenRay(float, float, ME::Ray&)
{
    // The script camera has no screen conversions yet.
    return false;
}

float BuildingInput::ViewportScaleAt(ME::Vector3)
{
    return 0.0f;
}

} // namespace Game
