#include "Runtime/Persistence/PersistentIDTable.h"

#include "Runtime/Core/Diagnostics/Log.h"

InstanceID PersistentIDTable::GetOrCreateInstanceID(const FileObjectKey& key)
{
    if (key.serializedFileIndex == -1)
        return 0;
    if (m_RangeFileIndex != -1 && key.serializedFileIndex == m_RangeFileIndex)
    {
        // Only identifiers inside the range have ids of their own: a negative one (files of old
        // formats store them) or one past the range would land on an id handed out to another
        // object before or after it.
        if (key.localIdentifier < 0 || key.localIdentifier > int64_t(m_RangeEnd - m_RangeStart) / 2)
            return 0;
        return InstanceID(uint32_t(m_RangeStart) + 2u * uint32_t(key.localIdentifier));
    }
    const auto found = m_KeyToID.find(key);
    if (found != m_KeyToID.end())
        return found->second;
    m_HighestID += 2;
    m_KeyToID.emplace(key, m_HighestID);
    m_IDToKey.emplace(m_HighestID, key);
    return m_HighestID;
}

bool PersistentIDTable::LookupKey(InstanceID instanceID, FileObjectKey& key) const
{
    if (m_RangeFileIndex != -1 && m_RangeStart <= instanceID && instanceID <= m_RangeEnd)
    {
        key = FileObjectKey{m_RangeFileIndex, (instanceID - m_RangeStart) / 2};
        return true;
    }
    const auto found = m_IDToKey.find(instanceID);
    if (found == m_IDToKey.end())
    {
        key = FileObjectKey{};
        return false;
    }
    key = found->second;
    return true;
}

void PersistentIDTable::ForgetInstanceID(InstanceID instanceID)
{
    const auto found = m_IDToKey.find(instanceID);
    if (found == m_IDToKey.end())
        return;
    m_KeyToID.erase(found->second);
    m_IDToKey.erase(found);
}

void PersistentIDTable::ForgetFile(int32_t serializedFileIndex, dynamic_array<InstanceID>* removed)
{
    const auto first = m_KeyToID.lower_bound(FileObjectKey{serializedFileIndex, INT64_MIN});
    const auto last = m_KeyToID.upper_bound(FileObjectKey{serializedFileIndex, INT64_MAX});
    for (auto it = first; it != last; ++it)
    {
        if (it->first.serializedFileIndex != serializedFileIndex)
            LogMessage("i->first.serializedFileIndex != serializedFileIndex", 0, __FILE__, __LINE__, kLogError, 0, 0,
                       0);
        m_IDToKey.erase(it->second);
        if (removed != nullptr)
            removed->push_back(it->second);
    }
    m_KeyToID.erase(first, last);
}

InstanceID PersistentIDTable::BeginRange(int32_t serializedFileIndex, int64_t largestLocalIdentifier)
{
    // The range's ids are handed out for good and stay positive, the run-time ids being the
    // negative ones: a range that would pass the largest id would wrap onto ids in use, so it is
    // refused and hands out nothing.
    const int64_t start = int64_t(m_HighestID) + 2;
    if (largestLocalIdentifier < 0 || largestLocalIdentifier > int64_t(INT32_MAX) / 2 ||
        start + 2 * largestLocalIdentifier > int64_t(INT32_MAX))
        return 0;
    m_RangeStart = InstanceID(start);
    m_RangeEnd = InstanceID(start + 2 * largestLocalIdentifier);
    m_HighestID = m_RangeEnd;
    m_RangeFileIndex = serializedFileIndex;
    return m_RangeStart;
}

void PersistentIDTable::EndRange()
{
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFileIndex = -1;
}

void PersistentIDTable::RaiseHighestID(InstanceID minimum)
{
    m_HighestID = std::max(m_HighestID, minimum);
}
