/*
 * Divides the engine's dpi by the centimetres in an inch, or falls back to an assumed screen
 * width, and asks the engine afresh on each call.
 */
#include "Game/UI/Scaling/ScreenMetrics.h"

#include "Game/UI/Input/DpiInputHelper.h"
#include "Game/UI/Input/InputHelpers.h"
#include "ScriptAPI/Core/Screen.h"

namespace Game
{
namespace ME = MirelEngine;

float ScreenMetrics::PixelsPerCentimetre()
{
    const float dpi = ME::Screen::get_dpi();
    if (dpi != 0.0f)
        return dpi / DpiInputHelper::kCentimetresPerInch;
    // A 1920-pixel desktop screen without a dpi gives 1920 / 45, about 42.7 pixels per centimetre.
    const float width = static_cast<float>(ME::Screen::get_width());
    return width / (InputHelpers::IsTouchInput() ? kTouchScreenWidthCm : kDesktopScreenWidthCm);
}

} // namespace Game
