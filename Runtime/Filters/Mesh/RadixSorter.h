#pragma once

// A stable radix sort of 32-bit keys that answers with the order, not the keys.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// Sorts 32-bit keys by rank: Sort returns the indices of the keys in ascending key order. Each call
// starts from the order the previous call left, so a run of calls sorts by the last keys first and
// breaks ties by the keys sorted before them. The rank arrays are kept across calls. One thread at
// a time.
class RadixSorter
{
public:
    RadixSorter() = default;
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // The ranks of the count keys, valid until the next call. Keys already in order, visited in the
    // held order, return that order without a pass. A call with another count than the previous
    // one starts from the identity order: the held order only ranks a list of its own length.
    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool isSigned);
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    void ResetRanks(uint32_t count);

    dynamic_array<uint32_t> m_Ranks{kMemGeometry};
    dynamic_array<uint32_t> m_Ranks2{kMemGeometry};
    uint32_t m_Count = 0;
    uint32_t m_Histogram[4][256] = {};
    uint32_t m_Offsets[256] = {};
};
