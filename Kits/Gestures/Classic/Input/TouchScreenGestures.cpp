/*
 * Builds a per-finger view of the engine's touch array, which is ordered by slot rather than by
 * finger. Each update first refills fingerToTouch, then runs the base update, and the phase and
 * position queries go through that map. The mouse variant answers from the mouse only while the
 * engine reports no touches, and otherwise follows the same touch rule.
 */
#include "Kits/Gestures/Classic/Input/TouchScreenGestures.h"

#include "Kits/Gestures/Classic/Input/MouseGestures.h"
#include "ScriptAPI/Input/Input.h"

namespace ClassicGestures
{
namespace ME = MirelEngine;

void TouchScreenGestures::Start()
{
    // Allocated before the base start hook, so a query made from there finds an array. The length
    // is fixed here, so changing maxFingers later does not resize the map.
    fingerToTouch = IndexArray::New(get_MaxFingers());
    ZavodeRereriva::Start();
}

void TouchScreenGestures::Update()
{
    // Must come before the base update, or queries made during it would use the previous frame's
    // slots.
    UpdateFingerToTouchMap();
    ZavodeRereriva::Update();
}

void TouchScreenGestures::UpdateFingerToTouchMap()
{
    const int32_t length = fingerToTouch->GetLength();
    for (int32_t i = 0; i < length; ++i)
        (*fingerToTouch)[i] = -1;
    const int32_t count = ME::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // The engine's record carries a signed id: a negative one is no finger of ours either.
        const int32_t id = ME::Input::GetTouch(i).TouchGetFingerId();
        // With one touch of id 3 in slot 0, entry 3 becomes 0 and the others stay -1. The range
        // test also keeps an id of maxFingers or more from writing past the array.
        if (id >= 0 && id < length)
            (*fingerToTouch)[id] = i;
    }
}

bool TouchScreenGestures::HasTouch(Ref<Finger> finger)
{
    return (*fingerToTouch)[finger->get_Index()] != -1;
}

ME::Touch TouchScreenGestures::GetTouch(Ref<Finger> finger)
{
    const int32_t slot = (*fingerToTouch)[finger->get_Index()];
    return slot == -1 ? emptyTouch : ME::Input::GetTouch(slot);
}

FingerPhase TouchScreenGestures::TouchPhaseOf(Ref<Finger> finger)
{
    if (!HasTouch(finger))
        return FingerPhase::None;
    switch (GetTouch(finger).TouchGetPhase())
    {
    case ME::TouchPhase::Began:
        return FingerPhase::Began;
    case ME::TouchPhase::Moved:
        return FingerPhase::Moved;
    case ME::TouchPhase::Stationary:
        return FingerPhase::Stationary;
    case ME::TouchPhase::Ended:
    case ME::TouchPhase::Canceled:
        return FingerPhase::Ended;
    }
    return FingerPhase::None;
}

FingerPhase TouchScreenGestures::GetPhase(Ref<Finger> finger)
{
    return TouchPhaseOf(finger);
}

ME::Vector2 TouchScreenGestures::GetPosition(Ref<Finger> finger)
{
    return GetTouch(finger).TouchGetPosition();
}

FingerPhase TouchScreenMouseGestures::GetPhase(Ref<Finger> finger)
{
    FingerPhase phase;
    // The local phase is read only when TryMousePhase returns true; otherwise the touch rule
    // decides, which gives None here because no touch is mapped.
    if (ME::Input::get_touchCount() == 0 && MouseGestures::TryMousePhase(finger, phase))
        return phase;
    return TouchPhaseOf(finger);
}

ME::Vector2 TouchScreenMouseGestures::GetPosition(Ref<Finger> finger)
{
    return ME::Input::get_touchCount() > 0 ? GetTouch(finger).TouchGetPosition() : MouseGestures::MousePosition();
}

} // namespace ClassicGestures
