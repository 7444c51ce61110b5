/*
 * Reduces a touch list to one watched finger or to nothing, without allocating per call.
 */
#include "Kits/Gestures/Classic/Fingers/SingleFingerList.h"

namespace ClassicGestures
{

SingleFingerList::SingleFingerList(Ref<Finger> watched)
{
    oneFingerList = FingerList::New();
    oneFingerList->Add(watched);
    // Nothing here adds to it, so its count stays 0.
    emptyList = FingerList::New();
    finger = watched;
}

Ref<IFingerList> SingleFingerList::FilterTouches(Ref<IFingerList> touches)
{
    const int32_t count = touches->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // The very finger object, not an equal one.
        if (touches->get_Item(i).GetObject() == finger.GetObject())
            return oneFingerList;
    }
    // Reached for an empty touch list too.
    return emptyList;
}

} // namespace ClassicGestures
