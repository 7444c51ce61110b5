/*
 * Draws the frame rate from OnGUI, which recomputes the figure only when the interval has passed
 * but draws the label on every pass, reusing the stored figure in between.
 */
#include "Game/UI/FrameRateReadout.h"

#include "Game/Utilities/DebugOverlay.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/IMGUI/GUI.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

bool FrameRateReadout::LabelRect(int32_t corner, int32_t screenWidth, int32_t screenHeight, ME::Rect& rect)
{
    // The insets are the label's size plus a 2 pixel margin. On a 1920 by 1080 screen, corner 5
    // gives x 1848 and y 1058, so the label ends at 1918 and 1078.
    const int32_t right = screenWidth - 72;
    const int32_t centre = screenWidth / 2 - 35;
    const int32_t bottom = screenHeight - 22;
    int32_t x = 0;
    int32_t y = 0;
    switch (corner)
    {
    case 1: x = 2, y = 2; break;
    case 2: x = right, y = 2; break;
    case 3: x = centre, y = 2; break;
    case 4: x = 2, y = bottom; break;
    case 5: x = right, y = bottom; break;
    case 6: x = centre, y = bottom; break;
    default: return false;
    }
    rect = ME::RectCtor(float(x), float(y), kLabelWidth, kLabelHeight);
    return true;
}

void FrameRateReadout::Awake()
{
    SingletonComponent<FrameRateReadout>::Awake();
    // The constructor made the style, so it exists by now. The colour is copied once; changing
    // textColour later does not reach the label.
    style->get_normal()->set_textColor(textColour);
}

void FrameRateReadout::OnGUI()
{
    ME::Rect rect{};
    if (!DebugOverlay::IsOptionOn() || !LabelRect(corner, ME::Screen::get_width(), ME::Screen::get_height(), rect))
        return;
    const float now = ME::Time::get_time();
    if (updateInterval <= 0.0f || now - lastUpdate > updateInterval)
    {
        const float frameTime = useSmoothDeltaTime ? ME::Time::get_smoothDeltaTime() : ME::Time::get_deltaTime();
        // A paused or first frame has no time to divide by; the last figure stays.
        if (frameTime > 0.0f)
            framesPerSecond = 1.0f / frameTime;
        // Moves on even when the frame time was zero, so the next attempt waits a full interval.
        lastUpdate = now;
    }
    ME::GUI::Label(rect, System::String::Format(System::String::New(kFormat), SR::Box(framesPerSecond)), style);
}

} // namespace Game
