/*
 * Update turns raw engine input into state that GetInputState hands out slot by slot. The mouse
 * provider accumulates scroll input into a pinch distance and a twist angle, drops each after a
 * quiet delay, and places two emulated fingers opposite each other around the cursor. The touch
 * provider maps slots to indices in the engine's touch list, rebuilt once a frame by Update or by
 * whichever query comes first. Its Start must have allocated the map, or no slot reports a touch.
 */
#include "Kits/Gestures/InputProvider.h"

#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

namespace
{
constexpr float kMinAxisInput = 0.0001f;
constexpr float kDegreesToRadians = 0.017453292f;

ME::Vector2 MousePosition()
{
    const ME::Vector3 mouse = ME::Input::get_mousePosition();
    return ME::Vector2{mouse.x, mouse.y};
}
} // namespace

MouseInputProvider::MouseInputProvider()
{
    pinchAxis = Ref<System::String>(System::String::New(kScrollAxis));
    twistAxis = Ref<System::String>(System::String::New(kScrollAxis));
    emulatedPositions = PositionArray::New(2);
}

void MouseInputProvider::Start()
{
    pinchDistance = initialPinchDistance;
}

void MouseInputProvider::Update()
{
    const float now = ME::Time::get_time();
    const float pinchDelta = ME::Input::GetAxis(pinchAxis) * pinchAxisScale;
    if (std::fabs(pinchDelta) > kMinAxisInput)
    {
        if (!pinching)
        {
            pinching = true;
            pinchDistance = initialPinchDistance;
        }
        // Every scroll step pushes the deadline forward, so a pinch survives the input-free frames
        // between two steps and ends only after a full delay of silence.
        pinchResetTime = now + pinchResetTimeDelay;
        // With the defaults, an axis value of 0.1 adds 10 pixels, so a fresh pinch goes from 150
        // to 160. The floor keeps the two fingers from meeting or swapping sides when scrolling
        // inwards.
        pinchDistance = ME::MathfMax(kMinPinchDistance, pinchDistance + pinchDelta);
    }
    else if (pinchResetTime <= now)
    {
        pinching = false;
        pinchDistance = initialPinchDistance;
    }

    const float twistValue = ME::Input::GetAxis(twistAxis);
    // The key is needed only to feed the twist: after its release the twist stays active, at its
    // last angle, until the reset time passes.
    if (twistKey != 0 && ME::Input::GetKey(twistKey) && std::fabs(twistValue * twistAxisScale) > kMinAxisInput)
    {
        if (!twisting)
        {
            twisting = true;
            twistAngle = 0.0f;
        }
        twistResetTime = now + twistResetTimeDelay;
        twistAngle += twistValue * twistAxisScale;
    }
    else if (twistResetTime <= now)
    {
        twisting = false;
        twistAngle = 0.0f;
    }

    // The positions may stay stale here, because GetInputState reads them only while one of the
    // two flags is set.
    if (!pinching && !twisting)
        return;
    pivot = MousePosition();
    float distance = pinchDistance;
    float angle = 0.0f;
    // When both gestures are active, the key decides whether they combine. Without it the twist
    // wins and the distance is pinned to its initial value, so scrolling turns the fingers without
    // spreading them. A pinch alone keeps angle 0 and lies horizontally.
    if (pinching && twisting && ME::Input::GetKey(twistAndPinchKey))
        angle = twistAngle * kDegreesToRadians;
    else if (twisting)
    {
        distance = initialPinchDistance;
        angle = twistAngle * kDegreesToRadians;
    }
    // At distance 160 and angle 0 this is (80, 0), which puts the fingers 80 pixels left and right
    // of the cursor.
    const ME::Vector2 half = ME::Vector2{std::cos(angle), std::sin(angle)} * (distance * 0.5f);
    (*emulatedPositions)[0] = pivot - half;
    (*emulatedPositions)[1] = pivot + half;
}

void MouseInputProvider::GetInputState(int32_t fingerIndex, bool& down, ME::Vector2& position)
{
    down = false;
    position = ME::Vector2{0.0f, 0.0f};
    if (fingerIndex < 0 || fingerIndex >= maxButtons)
        return;
    down = ME::Input::GetMouseButton(fingerIndex);
    position = MousePosition();
    // Emulation overrides the real buttons for slots 0 and 1, so both count as down with no button
    // pressed; higher slots still report their own button.
    if ((pinching || twisting) && fingerIndex < 2)
    {
        down = true;
        position = (*emulatedPositions)[fingerIndex];
    }
}

void TouchInputProvider::Start()
{
    fingerToTouch = IndexArray::New(maxTouches > 0 ? maxTouches : 0);
    for (int32_t i = 0; i < fingerToTouch->GetLength(); ++i)
        (*fingerToTouch)[i] = -1;
    // Forces the next query to rebuild the map, since the array was just replaced.
    mappedFrame = -1;
}

void TouchInputProvider::Update()
{
    MapTouches();
}

void TouchInputProvider::MapTouches()
{
    if (fingerToTouch.IsNull())
        return;
    // The singleton may ask before this component's own update in a frame: the map always
    // follows the current frame's touch list, never an index from the last one.
    const int32_t frame = ME::Time::get_frameCount();
    if (frame == mappedFrame)
        return;
    // Set before the rebuild, so later queries in the same frame return early and share one map.
    mappedFrame = frame;
    const int32_t slots = fingerToTouch->GetLength();
    for (int32_t i = 0; i < slots; ++i)
        (*fingerToTouch)[i] = -1;
    const int32_t count = ME::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Only the fixed slots exist: an id past them is no finger of ours.
        const int32_t slot = ME::MathfMaxInt(0, ME::Input::GetTouch(i).TouchGetFingerId() - fingerIdOffset);
        if (slot < slots)
            (*fingerToTouch)[slot] = i;
    }
}

bool TouchInputProvider::HasTouch(int32_t slot)
{
    if (fingerToTouch.IsNull() || slot < 0 || slot >= fingerToTouch->GetLength())
        return false;
    // The refresh must come before the read: the stored index is valid only for the touch list of
    // the frame it was made in.
    MapTouches();
    return (*fingerToTouch)[slot] != -1;
}

ME::Touch TouchInputProvider::GetTouch(int32_t slot)
{
    if (!HasTouch(slot))
        return nullTouch;
    return ME::Input::GetTouch((*fingerToTouch)[slot]);
}

void TouchInputProvider::GetInputState(int32_t fingerIndex, bool& down, ME::Vector2& position)
{
    down = false;
    position = ME::Vector2{0.0f, 0.0f};
    if (!HasTouch(fingerIndex))
        return;
    const ME::Touch touch = GetTouch(fingerIndex);
    const ME::TouchPhase phase = touch.TouchGetPhase();
    // A lifted touch can still be in the list with one of these phases, so HasTouch alone does not
    // mean the finger is down. The position then stays (0, 0).
    if (phase == ME::TouchPhase::Ended || phase == ME::TouchPhase::Canceled)
        return;
    down = true;
    position = touch.TouchGetPosition();
}

} // namespace Kits::Gestures
