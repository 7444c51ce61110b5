#include "Game/UI/InputHelpers.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Input/Input.h"

namespace Game
{
namespace ME = MirelEngine;

bool InputHelpers::IsMouseInput()
{
    if (ME::Input::GetKey(kMouseInputKey))
        return true;
    if (ME::Input::get_touchCount() > 0)
        return false;
    return ME::Input::GetMouseButtonUp(0) || ME::Input::GetMouseButtonUp(1);
}

float InputHelpers::ScreenWidthInCentimetres()
{
    const float dpi = ME::Screen::get_dpi();
    if (dpi == 0.0f)
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("%s", kNoDpi);
    return static_cast<float>(ME::Screen::get_width()) / dpi * kCentimetresPerInch;
}

} // namespace Game
