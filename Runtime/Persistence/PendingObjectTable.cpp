/*
 * Stores entries directly in a power-of-two bucket array, where Find and Insert follow the same
 * probe sequence from an id's hash. Erase leaves a marker instead of an empty slot so that later
 * probes keep going, and Insert makes up for this by rehashing when live and deleted slots
 * together would pass half the table. Rehashing and clearing replace the array, so pointers from
 * Find do not survive them.
 */
#include "Runtime/Persistence/PendingObjectTable.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Assert.h"

#include <utility>

namespace
{
PendingObjectEntry EmptySlot(InstanceID key)
{
    PendingObjectEntry slot;
    slot.instanceID = key;
    return slot;
}
}

PendingObjectTable::PendingObjectTable()
{
    Rehash(kMinBuckets);
}

size_t PendingObjectTable::FindSlot(InstanceID instanceID) const
{
    const size_t mask = m_Slots.size() - 1;
    size_t index = HashInstanceID(instanceID) & mask;
    // Triangular steps visit every bucket of a power-of-two table, and the table is never more
    // than half full, so an empty slot ends every search.
    for (size_t step = 1;; ++step)
    {
        const InstanceID key = m_Slots[index].instanceID;
        if (key == instanceID || key == kEmptyKey)
            return index;
        index = (index + step) & mask;
    }
}

PendingObjectEntry* PendingObjectTable::Find(InstanceID instanceID)
{
    // Without this test, asking for the empty marker would match a vacant slot and return it as an
    // entry.
    if (instanceID == kEmptyKey || instanceID == kDeletedKey)
        return nullptr;
    PendingObjectEntry& slot = m_Slots[FindSlot(instanceID)];
    return slot.instanceID == instanceID ? &slot : nullptr;
}

void PendingObjectTable::Rehash(size_t bucketCount)
{
    // The old array is moved aside so that FindSlot probes only the new one, which has no deleted
    // slots.
    dynamic_array<PendingObjectEntry> old(std::move(m_Slots));
    m_Slots = dynamic_array<PendingObjectEntry>(kMemSerialization);
    m_Slots.resize(bucketCount, EmptySlot(kEmptyKey));
    m_Used = 0;
    m_Deleted = 0;
    for (const PendingObjectEntry& entry : old)
    {
        if (entry.instanceID != kEmptyKey && entry.instanceID != kDeletedKey)
        {
            m_Slots[FindSlot(entry.instanceID)] = entry;
            ++m_Used;
        }
    }
}

PendingObjectEntry& PendingObjectTable::Insert(const PendingObjectEntry& entry)
{
    MIREL_ASSERT(entry.instanceID != kEmptyKey && entry.instanceID != kDeletedKey);
    MIREL_ASSERT(Find(entry.instanceID) == nullptr);
    size_t buckets = m_Slots.size();
    if (m_ErasedSinceInsert)
    {
        // With 64 buckets and 12 entries, 60 is below 64 and the size halves to 32; 13 entries
        // leave it alone.
        while (buckets > kMinBuckets && m_Used * 5 < buckets)
            buckets /= 2;
        m_ErasedSinceInsert = false;
    }
    // A seventeenth entry in 32 buckets gives 34, so the size doubles to 64.
    while ((m_Used + 1) * 2 > buckets)
        buckets *= 2;
    // Deleted slots also lengthen probes: a rehash at the same size clears them.
    if (buckets != m_Slots.size() || (m_Used + m_Deleted + 1) * 2 > buckets)
        Rehash(buckets);

    // Reuse the first deleted slot on the probe path.
    const size_t mask = m_Slots.size() - 1;
    size_t index = HashInstanceID(entry.instanceID) & mask;
    for (size_t step = 1; m_Slots[index].instanceID != kEmptyKey && m_Slots[index].instanceID != kDeletedKey; ++step)
        index = (index + step) & mask;
    if (m_Slots[index].instanceID == kDeletedKey)
        --m_Deleted;
    m_Slots[index] = entry;
    ++m_Used;
    return m_Slots[index];
}

bool PendingObjectTable::Erase(InstanceID instanceID)
{
    PendingObjectEntry* entry = Find(instanceID);
    if (entry == nullptr)
        return false;
    *entry = EmptySlot(kDeletedKey);
    --m_Used;
    ++m_Deleted;
    m_ErasedSinceInsert = true;
    return true;
}

void PendingObjectTable::Clear()
{
    // Emptied first, so Rehash finds nothing to carry over.
    m_Slots.clear();
    Rehash(kMinBuckets);
    m_ErasedSinceInsert = false;
}
