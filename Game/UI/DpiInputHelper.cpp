#include "Game/UI/DpiInputHelper.h"

#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/KeyCode.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
constexpr float kPointerTolerance = 0.9f;
}

bool DpiInputHelper::HasNonTouchActivity()
{
    if (ME::Input::GetKey(ME::KeyCode::Delete))
        return true;
    const ME::Vector3 pointer = ME::Input::get_mousePosition();
    if (ME::Input::get_touchCount() > 0)
    {
        lastPointer = ME::Vector2{pointer.x, pointer.y};
        return false;
    }
    const bool moved = std::fabs(lastPointer.x - pointer.x) > kPointerTolerance ||
                       std::fabs(lastPointer.y - pointer.y) > kPointerTolerance;
    return moved || ME::Input::GetMouseButtonUp(0) || ME::Input::GetMouseButtonUp(1);
}

bool DpiInputHelper::IsGestureKitInputMode()
{
    // The gesture kit is not part of the game yet: there is never a running instance.
    if (gestureKitInputMode < 0)
        gestureKitInputMode = 0;
    return gestureKitInputMode != 0;
}

} // namespace Game
