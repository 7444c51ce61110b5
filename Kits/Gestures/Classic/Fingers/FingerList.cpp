/*
 * Computes a finger group's averages and picks its oldest finger by walking the shared list anew
 * on each call, so nothing is cached and later changes to the list or its fingers show in the next
 * result.
 */
#include "Kits/Gestures/Classic/Fingers/FingerList.h"

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
// Over the list as it stands when the walk begins; the fingers themselves are not copied.
Ref<System::Collections::IEnumerator> Walk(Ref<FingerList::List> fingers)
{
    // The coroutine holds its own reference to the list between steps, and reads the count again
    // at each one.
    for (int32_t i = 0; i < fingers->get_Count(); ++i)
        co_yield Ref<System::Object>(fingers->get_Item(i).GetObject());
}
} // namespace

Ref<FingerList> FingerList::New(Ref<List> fingers)
{
    // The constructor's empty list is replaced by the caller's, so a later Add or Clear on either
    // side shows on both.
    Ref<FingerList> wrapper = Mirel::ScriptRuntime::New<FingerList>();
    wrapper->list = fingers;
    return wrapper;
}

template <ME::Vector2 Finger::*Member>
ME::Vector2 FingerList::Average()
{
    const int32_t count = list->get_Count();
    // Keeps the division below from being by zero.
    if (count == 0)
        return ME::Vector2{0.0f, 0.0f};
    ME::Vector2 sum{0.0f, 0.0f};
    for (int32_t i = 0; i < count; ++i)
        sum = ME::Vector2Add(sum, list->get_Item(i).Get()->*Member);
    // Fingers at (0, 0) and (10, 4) give (5, 2); one listed twice weighs twice.
    return ME::Vector2DivideScalar(sum, static_cast<float>(count));
}

ME::Vector2 FingerList::GetAveragePosition()
{
    return Average<&Finger::position>();
}

ME::Vector2 FingerList::GetAveragePreviousPosition()
{
    return Average<&Finger::previousPosition>();
}

ME::Vector2 FingerList::GetAverageStartPosition()
{
    return Average<&Finger::startPosition>();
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
        // Strictly less, so start times 2.0, 1.5, 1.5 pick the second finger.
        if (oldest.IsNull() || finger->get_StartTime() < oldest->get_StartTime())
            oldest = finger;
    }
    return oldest;
}

Ref<System::Collections::IEnumerator> FingerList::GetEnumerator()
{
    return Walk(list);
}

} // namespace ClassicGestures
