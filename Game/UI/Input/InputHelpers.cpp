#include "Game/UI/Input/InputHelpers.h"

#include "Game/UI/Input/DpiInputHelper.h"
#include "ScriptAPI/Input/Input.h"

namespace Game
{
namespace ME = MirelEngine;

bool InputHelpers::IsMouseInput()
{
    if (ME::Input::GetKey(kMouseInputKey))
        return true;
    // The desktop player's mouse is a touch of the mouse type; a finger among the touches makes it
    // touch input.
    const int32_t touches = ME::Input::get_touchCount();
    if (touches > 0)
    {
        for (int32_t i = 0; i < touches; ++i)
            if (ME::Input::GetTouch(i).TouchGetType() != ME::TouchType::Mouse)
                return false;
        return true;
    }
    return ME::Input::GetMouseButtonUp(0) || ME::Input::GetMouseButtonUp(1);
}

float InputHelpers::ScreenWidthInCentimetres()
{
    return DpiInputHelper::ScreenWidthInCentimetres();
}

} // namespace Game
