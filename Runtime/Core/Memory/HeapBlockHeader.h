#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The header in front of every block the heap allocators take straight from the system heap (the
// default allocator's blocks and the fallback heap's large blocks). Directly before the user
// pointer: a 64-bit word, the requested size << 1 with bit 0 set when alignment padding precedes
// it. The padding starts the system block, filled with 0xAA, and its last 4 bytes hold its length.
// The system block is requested with size + (alignment - 1) + 8 bytes.
namespace HeapBlockHeader
{
constexpr size_t kWordSize = 8;
constexpr uint8_t kPaddingFill = 0xAA;

// The smallest padding that makes block + padding + 8 a multiple of the alignment (a power of two).
inline size_t PaddingFor(const void* block, size_t alignment)
{
    return size_t(0 - (reinterpret_cast<uintptr_t>(block) + kWordSize)) & (alignment - 1);
}

// Writes padding and header into a system block; returns the user pointer.
inline std::byte* Write(void* systemBlock, size_t size, size_t alignment)
{
    std::byte* block = static_cast<std::byte*>(systemBlock);
    const size_t padding = PaddingFor(block, alignment);
    std::byte* user = block + padding + kWordSize;
    if (padding == 8)
    {
        // The common case (16-byte alignment from a 16-aligned system heap): one store for the
        // filler and the length.
        const uint64_t fillAndLength = 0xAAAAAAAAull | (uint64_t(8) << 32);
        std::memcpy(block, &fillAndLength, sizeof(fillAndLength));
    }
    else if (padding != 0)
    {
        // System blocks are at least 8-aligned, so padding is never below 8 bytes.
        std::memset(block, kPaddingFill, padding - 4);
        const uint32_t length = uint32_t(padding);
        std::memcpy(user - 12, &length, sizeof(length));
    }
    const uint64_t word = (uint64_t(size) << 1) | (padding != 0 ? 1u : 0u);
    std::memcpy(user - kWordSize, &word, sizeof(word));
    return user;
}

inline uint64_t ReadWord(const void* user)
{
    uint64_t word;
    std::memcpy(&word, static_cast<const std::byte*>(user) - kWordSize, sizeof(word));
    return word;
}

inline size_t SizeOf(const void* user)
{
    return size_t(ReadWord(user) >> 1);
}

inline size_t PaddingOf(const void* user, uint64_t word)
{
    if ((word & 1) == 0)
        return 0;
    uint32_t padding;
    std::memcpy(&padding, static_cast<const std::byte*>(user) - 12, sizeof(padding));
    return padding;
}

// The system block a user pointer lives in.
inline void* SystemBlockOf(void* user, uint64_t word)
{
    return static_cast<std::byte*>(user) - PaddingOf(user, word) - kWordSize;
}
inline const void* SystemBlockOf(const void* user, uint64_t word)
{
    return static_cast<const std::byte*>(user) - PaddingOf(user, word) - kWordSize;
}
}
