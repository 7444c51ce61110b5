/*
 * Both positions are running totals, reduced modulo the capacity only to find a place in the
 * storage, so a full ring and an empty one stay distinct. Outside Reset, the producer stores only
 * the written total and the consumer only the taken one. Each side copies first and publishes its
 * total with release, and the other side's acquire load then makes the copied floats visible
 * without a lock.
 */
#include "Kits/MovieCapture/SampleRing.h"

#include <algorithm>
#include <cstring>

namespace Kits::MovieCapture
{
void SampleRing::Reset(float* storage, uint32_t capacity)
{
    m_Storage = storage;
    m_Capacity = storage != nullptr ? capacity : 0;
    m_Written.store(0, std::memory_order_relaxed);
    m_Taken.store(0, std::memory_order_release);
}

uint32_t SampleRing::Write(const float* samples, uint32_t count)
{
    if (m_Capacity == 0 || samples == nullptr)
        return 0;
    const uint64_t written = m_Written.load(std::memory_order_relaxed);
    const uint64_t taken = m_Taken.load(std::memory_order_acquire);
    // With capacity 8, written 14 and taken 9, three floats fit; start is 6, so two go to the end
    // and one wraps to index 0.
    const uint32_t free = m_Capacity - static_cast<uint32_t>(written - taken);
    const uint32_t n = std::min(count, free);
    const uint32_t start = static_cast<uint32_t>(written % m_Capacity);
    const uint32_t first = std::min(n, m_Capacity - start);
    std::memcpy(m_Storage + start, samples, first * sizeof(float));
    std::memcpy(m_Storage, samples + first, (n - first) * sizeof(float));
    m_Written.store(written + n, std::memory_order_release);
    return n;
}

uint32_t SampleRing::Take(float* out, uint32_t capacity)
{
    if (m_Capacity == 0 || out == nullptr)
        return 0;
    const uint64_t taken = m_Taken.load(std::memory_order_relaxed);
    const uint64_t written = m_Written.load(std::memory_order_acquire);
    const uint32_t n = std::min(capacity, static_cast<uint32_t>(written - taken));
    const uint32_t start = static_cast<uint32_t>(taken % m_Capacity);
    const uint32_t first = std::min(n, m_Capacity - start);
    std::memcpy(out, m_Storage + start, first * sizeof(float));
    std::memcpy(out + first, m_Storage, (n - first) * sizeof(float));
    // Frees the space only once the floats are copied out; stored earlier, the producer could
    // overwrite them.
    m_Taken.store(taken + n, std::memory_order_release);
    return n;
}

void SampleRing::Discard()
{
    m_Taken.store(m_Written.load(std::memory_order_acquire), std::memory_order_release);
}

uint32_t SampleRing::Size() const
{
    return static_cast<uint32_t>(m_Written.load(std::memory_order_acquire) -
                                 m_Taken.load(std::memory_order_relaxed));
}
} // namespace Kits::MovieCapture
