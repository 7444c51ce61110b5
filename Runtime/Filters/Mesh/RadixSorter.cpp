/*
 * Sorts by four passes over the key bytes, lowest byte first, moving indices and leaving the keys
 * alone. One walk fills the histograms of all four passes. Each pass whose bytes differ turns its
 * histogram into start offsets, scatters the indices from m_Ranks into m_Ranks2 and swaps the two
 * arrays. The scatter keeps the incoming order of equal bytes, so the order held in m_Ranks
 * settles ties.
 */
#include "Runtime/Filters/Mesh/RadixSorter.h"

#include <cstring>
#include <utility>

void RadixSorter::ResetRanks(uint32_t count)
{
    // Both arrays grow together and never shrink, so either can take the whole list after a swap.
    if (m_Ranks.size() < count)
    {
        m_Ranks.resize_uninitialized(count);
        m_Ranks2.resize_uninitialized(count);
    }
    for (uint32_t i = 0; i < count; ++i)
        m_Ranks[i] = i;
    m_Count = count;
}

const uint32_t* RadixSorter::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    if (count != m_Count)
        ResetRanks(count);
    if (count == 0)
        return m_Ranks.data();

    std::memset(m_Histogram, 0, sizeof(m_Histogram));
    uint32_t* ranks = m_Ranks.data();
    // The histograms and the sortedness test share one walk in the held order.
    bool sorted = true;
    uint32_t previous = keys[ranks[0]] ^ (isSigned ? 0x80000000u : 0u);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[ranks[i]];
        ++m_Histogram[0][key & 0xFF];
        ++m_Histogram[1][(key >> 8) & 0xFF];
        ++m_Histogram[2][(key >> 16) & 0xFF];
        ++m_Histogram[3][key >> 24];
        // Flipping the sign bit orders signed keys as unsigned ones.
        const uint32_t ordered = key ^ (isSigned ? 0x80000000u : 0u);
        if (ordered < previous)
            sorted = false;
        previous = ordered;
    }
    if (sorted)
        return ranks;

    const uint32_t firstKey = keys[0];
    for (int pass = 0; pass < 4; ++pass)
    {
        const int shift = pass * 8;
        const uint32_t* histogram = m_Histogram[pass];
        // Every key has the same byte here: the order stays as it is.
        if (histogram[(firstKey >> shift) & 0xFF] == count)
            continue;
        if (pass == 3 && isSigned)
        {
            // Negative values (top bytes 128 to 255) come first.
            m_Offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
            m_Offsets[0] = m_Offsets[255] + histogram[255];
            for (int b = 1; b < 128; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                m_Offsets[b] = m_Offsets[b - 1] + histogram[b - 1];
        }
        uint32_t* target = m_Ranks2.data();
        // Keys 3, 1, 2 in identity order: bytes 1, 2 and 3 start at offsets 0, 1 and 2, so the ids
        // land as 1, 2, 0.
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t id = ranks[i];
            target[m_Offsets[(keys[id] >> shift) & 0xFF]++] = id;
        }
        std::swap(m_Ranks, m_Ranks2);
        // The old pointer now leads into the scratch array, so it is fetched again.
        ranks = m_Ranks.data();
    }
    return ranks;
}
