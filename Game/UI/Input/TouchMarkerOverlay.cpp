/*
 * Draws a caption and a toggle in each GUI call and then one box per contact of the chosen source.
 * The toggle is read before the source is chosen, so a switch takes effect within the same call.
 * Both branches draw through DrawMarker, which leaves the change of y direction to MarkerRect.
 */
#include "Game/UI/Input/TouchMarkerOverlay.h"

#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Input/Touch.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ClassicGestures::TouchInputBridge;

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

void TouchMarkerOverlay::Start()
{
    TouchInputBridge::SetSourceEnabled(1, true);
}

void TouchMarkerOverlay::OnGUI()
{
    (void)ME::GUI::TextField(ME::RectCtor(1.0f, 1.0f, 100.0f, 20.0f), Literal(kCaption));
    // The toggle shows the opposite of the field, so the value is negated on the way in and out:
    // false is drawn as ticked, and unticking it stores true.
    showEngineTouches = !ME::GUI::Toggle(ME::RectCtor(1.0f, 25.0f, 100.0f, 50.0f), !showEngineTouches,
                                         Literal(kToggleLabel));
    if (!showEngineTouches)
    {
        // Every slot the source has, and its pointer, which the gesture kit takes as a contact too.
        for (int32_t index = 0; index < TouchInputBridge::kFingerSlots; ++index)
        {
            if (TouchInputBridge::IsFingerDown(index))
                DrawMarker(index, TouchInputBridge::GetFingerPosition(index));
        }
        if (TouchInputBridge::PointerPresent())
            DrawMarker(kPointerLabel, TouchInputBridge::GetPointerPosition());
        return;
    }
    const int32_t touchCount = ME::Input::get_touchCount();
    for (int32_t i = 0; i < touchCount; ++i)
    {
        const ME::Touch touch = ME::Input::GetTouch(i);
        // The label is the touch's finger id, which need not equal the loop index.
        DrawMarker(touch.TouchGetFingerId(), touch.TouchGetPosition());
    }
}

void TouchMarkerOverlay::DrawMarker(int32_t index, ME::Vector2 screenPosition)
{
    ME::GUI::Box(MarkerRect(screenPosition, ME::Screen::get_height()),
                 System::String::Format(Literal(kMarkerFormat), SR::Box(index)));
}

ME::Rect TouchMarkerOverlay::MarkerRect(ME::Vector2 screenPosition, int32_t screenHeight)
{
    const float half = kMarkerSize * 0.5f;
    // On a screen 1080 high, position (100, 200) gives x = 100 - 15 = 85 and y = 1080 - 200 - 1 -
    // 15 = 864. The 1 maps the bottom row, y = 0, to 1079, the last GUI row.
    return ME::RectCtor(screenPosition.x - half, (float(screenHeight) - screenPosition.y - 1.0f) - half, kMarkerSize,
                        kMarkerSize);
}

} // namespace Game
