#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <compare>
#include <cstdint>
#include <map>

// The identity of an object on disk: the persistent manager's file index and the object's local
// identifier ("m_PathID") in that file. Ordered by file, then local identifier, so that the objects
// of one file are one contiguous run of an ordered map.
struct FileObjectKey
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifier = 0;

    friend auto operator<=>(const FileObjectKey&, const FileObjectKey&) = default;
};

// The two-way map between persistent instance ids and file keys. Ids are handed out in steps of
// two from the highest id so far and never handed out twice. While an id range is active, the
// objects of the range file have ids computed from their local identifiers and no map entries.
// Owned by the persistent manager and used only under its lock.
class PersistentIDTable
{
public:
    // 0 for a key of no file, and for a key of the range file outside the range.
    InstanceID GetOrCreateInstanceID(const FileObjectKey& key);
    // False, with key {-1, 0}, when the id is not persistent.
    bool LookupKey(InstanceID instanceID, FileObjectKey& key) const;
    void ForgetInstanceID(InstanceID instanceID);
    // Removes every entry of the file; the removed ids are appended to removed when given.
    void ForgetFile(int32_t serializedFileIndex, dynamic_array<InstanceID>* removed);
    // Calls visit(instanceID) for every mapped id of the file, in local identifier order.
    template <class Visit>
    void ForEachInstanceIDOfFile(int32_t serializedFileIndex, Visit visit) const
    {
        auto it = m_KeyToID.lower_bound(FileObjectKey{serializedFileIndex, INT64_MIN});
        for (; it != m_KeyToID.end() && it->first.serializedFileIndex == serializedFileIndex; ++it)
            visit(it->second);
    }

    // Starts the range for the file covering local identifiers up to largestLocalIdentifier and
    // returns its start id; 0, and no range, when the ids that remain cannot hold it.
    InstanceID BeginRange(int32_t serializedFileIndex, int64_t largestLocalIdentifier);
    // The range's ids stay handed out but belong to no file any more.
    void EndRange();
    bool IsRangeActive() const { return m_RangeFileIndex != -1; }
    InstanceID GetRangeStart() const { return m_RangeStart; }
    InstanceID GetRangeEnd() const { return m_RangeEnd; }

    InstanceID GetHighestID() const { return m_HighestID; }
    // The highest id becomes at least minimum.
    void RaiseHighestID(InstanceID minimum);

private:
    std::map<FileObjectKey, InstanceID> m_KeyToID;
    std::map<InstanceID, FileObjectKey> m_IDToKey;
    InstanceID m_HighestID = 0;
    InstanceID m_RangeStart = 0;
    InstanceID m_RangeEnd = 0;
    int32_t m_RangeFileIndex = -1;
};
