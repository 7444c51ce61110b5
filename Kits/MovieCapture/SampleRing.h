#pragma once

#include <atomic>
#include <cstdint>

// A single-producer, single-consumer ring of float samples over storage the owner keeps: the
// audio mixer's thread writes blocks, the main thread takes what is there or discards it. A block
// larger than the free space is cut to it, and the blocks after it are dropped while the ring is
// full, until the consumer takes or discards. Write only from the producer's thread, Take and
// Discard only from the consumer's.
namespace Kits::MovieCapture
{
class SampleRing
{
public:
    // No storage: writes drop everything, takes find nothing.
    SampleRing() = default;
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    // Binds the storage (capacity floats) and empties the ring; while neither side runs.
    void Reset(float* storage, uint32_t capacity);

    // Appends the first floats of the block that fit; the number appended.
    uint32_t Write(const float* samples, uint32_t count);
    // Moves up to capacity of the oldest floats into out; the number moved.
    uint32_t Take(float* out, uint32_t capacity);
    // Drops whatever the consumer has not taken.
    void Discard();
    // Floats written and not yet taken, as the consumer sees them.
    uint32_t Size() const;

private:
    float* m_Storage = nullptr;
    uint32_t m_Capacity = 0;
    // Running totals of floats written and taken; their difference is the fill.
    std::atomic<uint64_t> m_Written{0};
    std::atomic<uint64_t> m_Taken{0};
};
} // namespace Kits::MovieCapture
