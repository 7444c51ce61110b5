#include "Game/UI/Input/DpiInputHelper.h"

#include "Game/UI/Input/InputModeHelper.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Screen.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
float Centimetres(int32_t pixels, const char* noDpiMessage)
{
    const float dpi = ME::Screen::get_dpi();
    if (dpi == 0.0f)
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("%s", noDpiMessage);
    return static_cast<float>(pixels) / dpi * DpiInputHelper::kCentimetresPerInch;
}
} // namespace

bool DpiInputHelper::HasDpi()
{
    return ME::Screen::get_dpi() != 0.0f;
}

float DpiInputHelper::ScreenWidthInCentimetres()
{
    return Centimetres(ME::Screen::get_width(), kNoDpiForWidth);
}

float DpiInputHelper::ScreenHeightInCentimetres()
{
    return Centimetres(ME::Screen::get_height(), kNoDpiForHeight);
}

bool DpiInputHelper::IsLargeScreen()
{
    if (!HasDpi())
        return false;
    const float width = ScreenWidthInCentimetres();
    const float height = ScreenHeightInCentimetres();
    return std::sqrt(width * width + height * height) > kLargeScreenDiagonal;
}

bool DpiInputHelper::HasNonTouchActivity()
{
    return InputModeHelper::IsPointerInUse();
}

bool DpiInputHelper::IsGestureKitInputMode()
{
    return InputModeHelper::UsesExternalTouchSource();
}

} // namespace Game
