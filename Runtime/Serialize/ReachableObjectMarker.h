#pragma once

#include "Runtime/Serialize/PPtr.h"

#include <unordered_set>

// The objects one collection of unused assets has found reachable so far: every id is marked at
// most once, so the collection visits each object once. Owned by the collection; one thread.
class ReachableObjectMarker
{
public:
    bool IsMarked(InstanceID instanceID) const { return m_Marked.count(instanceID) != 0; }
    size_t GetMarkedCount() const { return m_Marked.size(); }

private:
    friend bool MarkInstanceIdReachable(InstanceID instanceID, ReachableObjectMarker& marker);
    std::unordered_set<InstanceID> m_Marked;
};

// Marks the id's object as reachable. True the first time; id 0 names no object and is ignored.
bool MarkInstanceIdReachable(InstanceID instanceID, ReachableObjectMarker& marker);
