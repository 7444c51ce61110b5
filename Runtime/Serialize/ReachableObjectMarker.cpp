/*
 * Marks ids through a set whose insert tells first marks from repeats.
 */
#include "Runtime/Serialize/ReachableObjectMarker.h"

bool MarkInstanceIdReachable(InstanceID instanceID, ReachableObjectMarker& marker)
{
    if (instanceID == 0)
        return false;
    return marker.m_Marked.insert(instanceID).second;
}
