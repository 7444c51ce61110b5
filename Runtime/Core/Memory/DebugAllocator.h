#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// "ALLOC_DEBUG", the allocator behind every label when the process runs with the
// "debugallocator" option: each block gets its own mapping, placed so that the block ends just in
// front of a guard page, and mappings are never placed at a freed address again. An overrun faults
// at once (the guard page), and so does any use after free (the mapping is gone). It trades memory
// (at least two pages per block) and speed for that.
//
// Created by the memory manager in its static arena. Any thread: mapping addresses come from an
// atomic hint, the statistics and the set of live blocks change under a mutex.
class DebugAllocator final : public BaseAllocator
{
public:
    enum GuardMode
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardInaccessible = 2,
    };

    // Written in the 16 bytes in front of every user pointer.
    static constexpr uint32_t kBlockTag = 0xD09F00D;
    // The header stores offsets in 16 bits, which bounds the alignment.
    static constexpr int kMaxAlignment = 32768;

    explicit DebugAllocator(const char* name);
    // Live blocks stay mapped.
    ~DebugAllocator() override;

    void SetGuardMode(GuardMode mode) { m_GuardMode = mode; }
    GuardMode GetGuardMode() const { return m_GuardMode; }

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    // Exact: a pointer is ours only when it is a live block's user pointer. The memory in front
    // of a foreign pointer is never read.
    bool Contains(const void* p) const override;
    // p must be a live block of this allocator.
    size_t GetAllocationSize(const void* p) const override;

    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;
    uint64_t GetPeakUsedBytes() const override;
    uint64_t GetOverheadBytes() const override;
    uint32_t GetAllocationCount() const override;

    size_t GetPageSize() const { return m_PageSize; }

private:
    // The user pointers of the live blocks: an open-addressing hash set in memory from the system
    // heap (never from the engine's allocators, which may be this one).
    struct LiveBlockSet
    {
        uintptr_t* slots = nullptr;
        size_t capacity = 0;
        size_t count = 0;

        bool Insert(uintptr_t p);
        bool Erase(uintptr_t p);
        bool Contains(uintptr_t p) const;
        bool Grow();
    };

    struct Header
    {
        uint64_t size;
        uint16_t offset;
        uint16_t slack;
        uint32_t tag;
    };
    static_assert(sizeof(Header) == 16);

    void* MapBlock(size_t length);

    size_t m_PageSize;
    GuardMode m_GuardMode = kGuardInaccessible;
    std::atomic<uint64_t> m_NextAddress{0};
    mutable Mutex m_Mutex;
    LiveBlockSet m_Live;
};
