/*
 * Turns each published frame of touches into mouse state and GUI mouse events.
 * EmulateMouseFromTouches first writes buttons, position and delta into the input manager, and the
 * event functions then read position and delta back from there, so that order matters. The
 * previous frame's touch count, position and button states live in file statics; comparing against
 * them yields the key releases, the delta and the press and release events. It has to run after
 * the touch table has published, since it reads the published touches.
 */
#include "Runtime/PlayerHost/TouchMouseEmulation.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/PlayerHost/TouchTable.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int32_t kEmulatedButtonCount = 3;
constexpr int32_t kKindIndirect = 1;
// Below this squared movement (of the position and the scroll together) the mouse did not move.
constexpr float kMoveThresholdSquared = 1e-6f;

int32_t s_PreviousActiveCount = 0;
InputVector2 s_PreviousMousePosition = {0.0f, 0.0f};
bool s_PreviousButtons[2] = {false, false};
} // namespace

void EmulateMouseFromTouches(int32_t displayIndex)
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    const int32_t active = GetActiveTouchCount();
    bool held[kEmulatedButtonCount];
    // Button i is held while more than i touches are active, so two fingers hold buttons 0 and 1.
    // A key is released only in the frame the count falls past it; while no finger is down, the
    // key states are left alone.
    for (int32_t i = 0; i < kEmulatedButtonCount; ++i)
    {
        held[i] = i < active;
        if (!input->GetMouseFromTouches())
            continue;
        if (held[i])
            input->SetKeyState(kKeyMouseButton0 + i, true);
        else if (i < s_PreviousActiveCount)
            input->SetKeyState(kKeyMouseButton0 + i, false);
    }
    s_PreviousActiveCount = active;

    // Divided by all touches of the frame, the ended ones and those of the indirect kind included,
    // though only the direct ones add their position.
    const int32_t count = GetPublishedTouchCount();
    // An ended touch is still published in its last frame, so the position follows the finger to
    // where it lifted and the release event lands there. Without touches, position and delta are
    // not written here.
    if (count > 0)
    {
        InputVector2 sum = {0.0f, 0.0f};
        TouchRecord touch;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!GetPublishedTouch(i, &touch) || touch.kind == kKindIndirect)
                continue;
            sum.x += touch.screenPos[0];
            sum.y += touch.screenPos[1];
        }
        // Direct touches at (100, 200) and (300, 400) give (200, 300); a third touch of the
        // indirect kind would make it about (133, 200).
        const InputVector2 position = {sum.x / float(count), sum.y / float(count)};
        input->SetMousePosition(position);
        // The delta is measured from the last position touches produced, even when frames without
        // touches lie between.
        input->SetMouseDelta({position.x - s_PreviousMousePosition.x, position.y - s_PreviousMousePosition.y});
        input->SetMouseScrollDelta({0.0f, 0.0f});
        s_PreviousMousePosition = position;
    }
    SendMouseMoveAndButtonEvents(displayIndex, held[0], held[1]);
}

void SendMouseMoveAndButtonEvents(int32_t displayIndex, bool heldButton0, bool heldButton1)
{
    const InputManager* input = GetInputManager();
    GUIEventManager* queue = GetGUIEventManager();
    if (input == nullptr || queue == nullptr)
        return;
    const InputVector2 delta = input->GetMouseDelta();
    const InputVector2 scroll = input->GetMouseScrollDelta();
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > kMoveThresholdSquared)
    {
        InputEvent event = MakeMouseEventFromInput(displayIndex);
        event.SetType(kEventMouseMove);
        event.button = 0;
        // A drag needs the button held in this frame and the one before; in the frame of the press
        // the event is still a move, queued ahead of the press. With both buttons held, button 1
        // wins.
        if (heldButton0 && s_PreviousButtons[0])
            event.SetType(kEventMouseDrag);
        if (heldButton1 && s_PreviousButtons[1])
        {
            event.SetType(kEventMouseDrag);
            event.button = 1;
        }
        queue->QueueEvent(event);
    }
    const bool held[2] = {heldButton0, heldButton1};
    for (int32_t button = 0; button < 2; ++button)
    {
        if (held[button] == s_PreviousButtons[button])
            continue;
        SendMouseButtonEvent(displayIndex, button, held[button]);
        // Updated only once the event has been sent, after the early return for a missing queue,
        // so a change that finds no queue is still detected on a later call.
        s_PreviousButtons[button] = held[button];
    }
}

void SendMouseButtonEvent(int32_t displayIndex, int32_t button, bool pressed)
{
    GUIEventManager* queue = GetGUIEventManager();
    if (queue == nullptr)
        return;
    InputEvent event = MakeMouseEventFromInput(displayIndex);
    event.button = button;
    event.SetType(pressed ? kEventMouseDown : kEventMouseUp);
    queue->QueueEvent(event);
    if (pressed)
        return;
    InputEvent away(displayIndex);
    away.SetType(kEventMouseUp);
    away.button = 0;
    const float far = std::numeric_limits<float>::max();
    away.mousePosition = Vector2f(far, far);
    queue->QueueEvent(away);
}

InputEvent MakeMouseEventFromInput(int32_t displayIndex)
{
    InputEvent event(displayIndex);
    const InputManager* input = GetInputManager();
    const ScreenManager* screen = GetScreenManager();
    if (input == nullptr)
        return event;
    const InputVector2 position = input->GetMousePosition();
    const InputVector2 delta = input->GetMouseDelta();
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    // The input counts y from the bottom: with a height of 1080, y 200 becomes 880.
    event.mousePosition = Vector2f(position.x, height - position.y);
    event.delta = Vector2f(delta.x, delta.y);
    event.pressure = 1.0f;
    event.clickCount = 1;
    TouchRecord touch;
    for (int32_t i = 0; i < GetPublishedTouchCount(); ++i)
        if (GetPublishedTouch(i, &touch))
            event.clickCount = std::max(event.clickCount, touch.taps);
    return event;
}

void ResetTouchMouseEmulationForTesting()
{
    s_PreviousActiveCount = 0;
    s_PreviousMousePosition = {0.0f, 0.0f};
    s_PreviousButtons[0] = s_PreviousButtons[1] = false;
}
