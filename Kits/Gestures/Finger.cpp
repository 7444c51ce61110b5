/*
 * Finger::Update runs each slot as a small state machine: None to Begin on touch, then Moving or
 * Stationary, and back to None on lift. It shifts the old phase and position into their previous
 * fields before writing new ones, so it must run once per frame for the Was and delta getters to
 * mean the last frame. FingerList caches nothing: its queries walk the list and read what the
 * latest Update stored, so fingers need updating before recognizers ask.
 */
#include "Kits/Gestures/Finger.h"

#include "Kits/Gestures/GestureRecognizer.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "ScriptAPI/Core/Time.h"

#include <cstdio>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

Finger::Finger()
{
    gestureRecognizers = RecognizerList::New();
    extendedProperties = PropertyMap::New();
}

Ref<Finger> Finger::New(int32_t index)
{
    Ref<Finger> finger = Mirel::ScriptRuntime::New<Finger>();
    finger->index = index;
    return finger;
}

Ref<System::String> Finger::ToString()
{
    char text[32];
    // The longest text is the word's 6 characters, 11 for the lowest int32 and the terminator, 18
    // in all, so 32 bytes suffice.
    std::snprintf(text, sizeof(text), "%s%d", kFingerWord, index);
    return Ref<System::String>(System::String::New(text));
}

void Finger::Update(bool down, ME::Vector2 pos)
{
    const float now = ME::Time::get_time();
    if (filteredOut && !down)
        filteredOut = false;
    // The filter is asked only while the slot is None, so a touch that has begun is not put to it
    // again before it lifts.
    if (phase == FingerPhase::None && down)
    {
        Ref<ZavodeRereriva> singleton = ZavodeRereriva::get_Instance();
        if (!singleton.IsNull() && !singleton->ShouldProcessTouch(index, pos))
        {
            filteredOut = true;
            previousPhase = FingerPhase::None;
            phase = FingerPhase::None;
            return;
        }
    }
    const FingerPhase old = phase;
    previousPhase = phase;
    if (!down)
    {
        // Only the phase changes on lift. Positions, start time and distance keep their last
        // values for readers that handle the release, the frame in which WasDown is true and
        // IsDown false.
        phase = FingerPhase::None;
        return;
    }
    if (old == FingerPhase::None)
    {
        // All three positions start equal, so no jump from the slot's previous touch shows up as
        // movement.
        position = startPosition = previousPosition = pos;
        deltaPosition = ME::Vector2{0.0f, 0.0f};
        distanceFromStart = 0.0f;
        moved = false;
        lastMoveTime = 0.0f;
        startTime = now;
        stationaryTime = 0.0f;
        phase = FingerPhase::Begin;
        return;
    }
    previousPosition = position;
    position = pos;
    distanceFromStart = ME::Vector2Distance(startPosition, position);
    deltaPosition = position - previousPosition;
    if (deltaPosition.Vector2SqrMagnitude() > 0.0f)
    {
        lastMoveTime = now;
        phase = FingerPhase::Moving;
        moved = true;
        return;
    }
    // The grace bridges frames without movement: after a last move at 2.00 s the finger is still
    // Moving at 2.04 and Stationary at 2.06. deltaPosition is already zero meanwhile.
    if (phase == FingerPhase::Moving && now - lastMoveTime <= kMovingGraceSeconds)
        return;
    phase = FingerPhase::Stationary;
    // The first resting frame counts as 0 and later ones add their frame time, so three frames of
    // 0.02 s give 0.04. The total survives renewed movement until the next rest resets it.
    if (previousPhase == FingerPhase::Stationary)
        stationaryTime += ME::Time::get_deltaTime();
    else
        stationaryTime = 0.0f;
}

namespace
{
// Over the list as it stands when the walk begins.
Ref<System::Collections::IEnumerator> Walk(Ref<FingerList::List> fingers)
{
    for (int32_t i = 0; i < fingers->get_Count(); ++i)
        co_yield Ref<System::Object>(fingers->get_Item(i).GetObject());
}
} // namespace

Ref<FingerList> FingerList::New(Ref<List> fingers)
{
    Ref<FingerList> wrapper = Mirel::ScriptRuntime::New<FingerList>();
    wrapper->list = fingers;
    return wrapper;
}

// The getter is a template argument, so the three position averages share one loop.
template <ME::Vector2 (Finger::*Getter)() const>
ME::Vector2 FingerList::AverageVector()
{
    const int32_t count = list->get_Count();
    if (count < 1)
        return ME::Vector2{0.0f, 0.0f};
    ME::Vector2 sum{0.0f, 0.0f};
    for (int32_t i = 0; i < count; ++i)
        sum = sum + (list->get_Item(i).Get()->*Getter)();
    return ME::Vector2DivideScalar(sum, static_cast<float>(count));
}

ME::Vector2 FingerList::GetAverageStartPosition()
{
    return AverageVector<&Finger::get_StartPosition>();
}

ME::Vector2 FingerList::GetAveragePosition()
{
    return AverageVector<&Finger::get_Position>();
}

ME::Vector2 FingerList::GetAveragePreviousPosition()
{
    return AverageVector<&Finger::get_PreviousPosition>();
}

float FingerList::GetAverageDistanceFromStart()
{
    const int32_t count = list->get_Count();
    if (count == 0)
        return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        sum += list->get_Item(i)->get_DistanceFromStart();
    return sum / static_cast<float>(count);
}

Ref<Finger> FingerList::GetOldest()
{
    Ref<Finger> oldest;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Finger> finger = list->get_Item(i);
        if (oldest.IsNull() || finger->get_StartTime() < oldest->get_StartTime())
            oldest = finger;
    }
    return oldest;
}

bool FingerList::AllMoving()
{
    const int32_t count = list->get_Count();
    if (count == 0)
        return false;
    // A finger still in Begin makes this false, while one within the grace time passes.
    for (int32_t i = 0; i < count; ++i)
        if (!list->get_Item(i)->get_IsMoving())
            return false;
    return true;
}

bool FingerList::MovingInSameDirection(float tolerance)
{
    const int32_t count = list->get_Count();
    if (count < 2)
        return true;
    // A tolerance of 0.35 gives 0.65, about 49 degrees apart at most. The floor of 0.1 keeps large
    // tolerances from accepting perpendicular or opposite fingers.
    const float minDot = ME::MathfMax(0.1f, 1.0f - tolerance);
    Ref<Finger> first = list->get_Item(0);
    // Directions span the whole travel since touch-down, not the last frame. Others are compared
    // with this finger only, so two of them may differ from each other by more than the tolerance.
    const ME::Vector2 reference = (first->get_Position() - first->get_StartPosition()).Vector2Normalized();
    for (int32_t i = 1; i < count; ++i)
    {
        Ref<Finger> finger = list->get_Item(i);
        const ME::Vector2 direction = (finger->get_Position() - finger->get_StartPosition()).Vector2Normalized();
        if (ME::Vector2Dot(direction, reference) < minDot)
            return false;
    }
    return true;
}

Ref<System::Collections::IEnumerator> FingerList::GetEnumerator()
{
    return Walk(list);
}

bool FingerList::Remove(Ref<Finger> finger)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == finger.Get())
        {
            // Returning at once matters, since RemoveAt shifts the later indices.
            list->RemoveAt(i);
            return true;
        }
    return false;
}

bool FingerList::Contains(Ref<Finger> finger)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == finger.Get())
            return true;
    return false;
}

void FingerList::AddRange(Ref<IFingerList> fingers)
{
    // The count is taken before appending, so adding a list to itself doubles it, 2 fingers to 4,
    // instead of looping without end.
    const int32_t count = fingers->get_Count();
    for (int32_t i = 0; i < count; ++i)
        list->Add(fingers->get_Item(i));
}

} // namespace Kits::Gestures
