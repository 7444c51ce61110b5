/*
 * Tells mouse input from touch input and passes on the screen width that DpiInputHelper works out.
 */
#include "Game/UI/InputHelpers.h"

#include "Game/UI/DpiInputHelper.h"
#include "ScriptAPI/Input/Input.h"

namespace Game
{
namespace ME = MirelEngine;

bool InputHelpers::IsMouseInput()
{
    // Tested first, so holding the key reports a mouse even during a touch.
    if (ME::Input::GetKey(kMouseInputKey))
        return true;
    if (ME::Input::get_touchCount() > 0)
        return false;
    return ME::Input::GetMouseButtonUp(0) || ME::Input::GetMouseButtonUp(1);
}

float InputHelpers::ScreenWidthInCentimetres()
{
    return DpiInputHelper::ScreenWidthInCentimetres();
}

} // namespace Game
