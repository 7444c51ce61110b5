#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

// Hands out 32-bit handles: a 24-bit table index in the low bits and an 8-bit generation in the
// top byte, so that a handle freed and handed out again does not validate under its old value.
// Free entries form a list threaded through their index bits; the last freed entry is reused
// first. Allocate, Free and IsValid are O(1); the table only grows (doubling) and entries never
// move. Handle 0 is never valid. Not synchronised: one thread at a time owns an allocator.
class HandleAllocator
{
public:
    static constexpr uint32_t kIndexBits = 24;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

    explicit HandleAllocator(MemoryLabel label);

    uint32_t Allocate();
    // The table index of a new handle, for callers that keep no generation.
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }

    // A handle that is not currently allocated (freed already, stale, or never handed out) is
    // reported and ignored: threading it into the free list again would hand one entry out twice.
    void Free(uint32_t handle);
    bool IsValid(uint32_t handle) const;

    // Frees every allocated handle.
    void FreeAll();
    // Releases the table; the allocator must not be used afterwards.
    void Destroy();

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetGeneration(uint32_t handle) { return handle >> kIndexBits; }

private:
    void FreeEntry(uint32_t index);

    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeIndex;
};
