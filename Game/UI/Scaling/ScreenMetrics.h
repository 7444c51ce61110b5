#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Screen pixels per centimetre, the one conversion the building editor's drag distances and the
// build input's move tolerance use. All static; main thread only.
namespace Game
{

class ScreenMetrics final : public System::Object
{
    MIREL_CLASS(ScreenMetrics, System::Object, "Game", "ScreenMetrics")

    // Without a dpi the screen is taken as this many centimetres wide: a phone's on a touch
    // device, a monitor's elsewhere.
    static constexpr float kTouchScreenWidthCm = 9.3f;
    static constexpr float kDesktopScreenWidthCm = 45.0f;

    // dpi / 2.54 when the engine reports a dpi; otherwise the screen's width in pixels over the
    // assumed width above (InputHelpers.IsTouchInput tells which).
    static float PixelsPerCentimetre();
    MIREL_METHOD(PixelsPerCentimetre)
};

} // namespace Game
