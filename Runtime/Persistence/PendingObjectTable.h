#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstddef>
#include <cstdint>

// An object read (or being read) from a file that the object id map does not show yet.
struct PendingObjectEntry
{
    InstanceID instanceID = 0;
    // The tree the object's file stores for its class; null when the file stores none.
    const TypeTree* storedTypeTree = nullptr;
    Object* object = nullptr;
    // The object was read through the converting read.
    bool typeTreeChanged = false;
    // Data read and PrepareAfterLoadThreaded done.
    bool loaded = false;
    // Someone asked for the data; clear for an entry made only to have an object to point at.
    bool loadRequested = false;
};

// The persistent manager's table of pending objects: open addressing with triangular probing,
// keyed by instance id. Ids -1 and -2 are never persistent, so they mark empty and deleted slots.
// Owned by the persistent manager and used only under its integration lock.
class PendingObjectTable
{
public:
    static constexpr size_t kMinBuckets = 32;

    PendingObjectTable();

    PendingObjectEntry* Find(InstanceID instanceID);
    // The id must not be present. The returned entry is valid until the next insertion or clear.
    PendingObjectEntry& Insert(const PendingObjectEntry& entry);
    bool Erase(InstanceID instanceID);
    // Back to kMinBuckets empty buckets.
    void Clear();

    size_t Size() const { return m_Used; }
    bool Empty() const { return m_Used == 0; }
    size_t BucketCount() const { return m_Slots.size(); }

    // Calls visit(entry) for every entry, in table order; visit must not change the table.
    template <class Visit>
    void ForEach(Visit visit)
    {
        for (PendingObjectEntry& slot : m_Slots)
        {
            if (slot.instanceID != kEmptyKey && slot.instanceID != kDeletedKey)
                visit(slot);
        }
    }

private:
    static constexpr InstanceID kEmptyKey = -1;
    static constexpr InstanceID kDeletedKey = -2;

    void Rehash(size_t bucketCount);
    size_t FindSlot(InstanceID instanceID) const;

    dynamic_array<PendingObjectEntry> m_Slots{kMemSerialization};
    size_t m_Used = 0;
    size_t m_Deleted = 0;
    // Set by an erase; the next insertion then considers shrinking.
    bool m_ErasedSinceInsert = false;
};
