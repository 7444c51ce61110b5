#pragma once

// A sorted, de-duplicated set of 128-bit hashes with a cached digest, sorted lazily; and its keyed
// variant, whose entries carry a payload after the hash. Every hash list of the GI runtime is one.
// Main thread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cstdint>

// By the first 64-bit word (bytes 0-7, little-endian) unsigned, then by the second.
inline bool Hash128Less(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

struct Hash128Order
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

// An entry of the keyed variant: the hash, then its payload.
template <class Payload>
struct KeyedHashEntry
{
    Hash128 hash;
    Payload value;
};

inline const Hash128& HashKeyOf(const Hash128& entry)
{
    return entry;
}

template <class Payload>
const Hash128& HashKeyOf(const KeyedHashEntry<Payload>& entry)
{
    return entry.hash;
}

// Ordering, duplicate removal (the first inserted of equal hashes survives) and the digest use
// only the 16-byte hash of each entry.
template <class Entry>
class SortedHashSetOf
{
public:
    using List = dynamic_array<Entry>;

    SortedHashSetOf() : m_Entries(kMemDefault) {}

    // Sorts ascending and removes duplicates when anything changed since the last sort.
    void Sort()
    {
        if (m_NeedsSort && m_Entries.size() >= 2)
        {
            auto less = [](const Entry& a, const Entry& b) { return Hash128Less(HashKeyOf(a), HashKeyOf(b)); };
            // A set refilled every frame (the lights) is small: insertion sorting keeps it stable
            // without the buffer a stable sort allocates.
            if (m_Entries.size() <= kInsertionSortLimit)
                for (Entry* it = m_Entries.begin() + 1; it != m_Entries.end(); ++it)
                    std::rotate(std::upper_bound(m_Entries.begin(), it, *it, less), it, it + 1);
            else
                std::stable_sort(m_Entries.begin(), m_Entries.end(), less);
            Entry* last = std::unique(m_Entries.begin(), m_Entries.end(),
                                      [](const Entry& a, const Entry& b) { return HashKeyOf(a) == HashKeyOf(b); });
            m_Entries.resize_uninitialized(size_t(last - m_Entries.begin()));
        }
        m_NeedsSort = false;
    }

    // SpookyHash V2 chained over the sorted hashes, 16 bytes a call from seeds (0, 0); an empty
    // set gives (0, 0).
    Hash128 GetDigest()
    {
        if (!m_DigestDirty)
            return m_Digest;
        Sort();
        uint64_t words[2] = {0, 0};
        for (const Entry& entry : m_Entries)
            SpookyHash::Hash128(&HashKeyOf(entry), 16, &words[0], &words[1]);
        m_Digest.u64[0] = words[0];
        m_Digest.u64[1] = words[1];
        m_DigestDirty = false;
        return m_Digest;
    }

    bool Equals(SortedHashSetOf& other) { return GetDigest() == other.GetDigest(); }

    void Add(const Entry& entry)
    {
        m_Entries.push_back(entry);
        MarkChanged();
    }

    void Remove(const Hash128& hash)
    {
        Sort();
        Entry* found = LowerBound(hash);
        if (found == m_Entries.end() || !(HashKeyOf(*found) == hash))
            return;
        *found = m_Entries.back();
        m_Entries.pop_back();
        MarkChanged();
    }

    // The entry of the hash, or null.
    Entry* Find(const Hash128& hash)
    {
        Sort();
        Entry* found = LowerBound(hash);
        return found != m_Entries.end() && HashKeyOf(*found) == hash ? found : nullptr;
    }
    bool Contains(const Hash128& hash) { return Find(hash) != nullptr; }

    // Entries only in other go to toAdd, entries only here to toRemove, both ascending; nothing
    // when the digests are equal. The lists are emptied first.
    void Diff(SortedHashSetOf& other, List& toAdd, List& toRemove)
    {
        toAdd.clear();
        toRemove.clear();
        if (Equals(other))
            return;
        Sort();
        other.Sort();
        size_t i = 0;
        size_t j = 0;
        while (i < m_Entries.size() || j < other.m_Entries.size())
        {
            if (j == other.m_Entries.size() ||
                (i < m_Entries.size() && Hash128Less(HashKeyOf(m_Entries[i]), HashKeyOf(other.m_Entries[j]))))
                toRemove.push_back(m_Entries[i++]);
            else if (i == m_Entries.size() || Hash128Less(HashKeyOf(other.m_Entries[j]), HashKeyOf(m_Entries[i])))
                toAdd.push_back(other.m_Entries[j++]);
            else
            {
                ++i;
                ++j;
            }
        }
    }

    void Clear()
    {
        m_Entries = List(kMemDefault);
        MarkChanged();
    }

    // Empties the set but keeps its memory, for a set refilled every frame.
    void ClearKeepingMemory()
    {
        m_Entries.clear();
        MarkChanged();
    }

    // Appends the other set's entries (sorted first); this set is marked changed.
    void Append(SortedHashSetOf& other)
    {
        other.Sort();
        for (const Entry& entry : other.m_Entries)
            m_Entries.push_back(entry);
        MarkChanged();
    }

    // In sorted order once Sort has run.
    const List& GetEntries() const { return m_Entries; }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    bool NeedsSort() const { return m_NeedsSort; }
    bool IsDigestDirty() const { return m_DigestDirty; }

private:
    static constexpr size_t kInsertionSortLimit = 256;

    void MarkChanged()
    {
        m_NeedsSort = true;
        m_DigestDirty = true;
    }

    Entry* LowerBound(const Hash128& hash)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), hash, [](const Entry& entry, const Hash128& key) {
            return Hash128Less(HashKeyOf(entry), key);
        });
    }

    List m_Entries;
    bool m_NeedsSort = true;
    Hash128 m_Digest;
    bool m_DigestDirty = true;
};

using SortedHashSet = SortedHashSetOf<Hash128>;
template <class Payload>
using KeyedSortedHashSet = SortedHashSetOf<KeyedHashEntry<Payload>>;
