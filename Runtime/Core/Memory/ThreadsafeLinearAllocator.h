#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Job temporaries: memory that any thread may allocate and any thread may free, for data handed
// between jobs within a frame. A set of fixed-size blocks from the system heap; a reservation is
// one atomic update of the current block, and a block is recycled once every allocation in it is
// freed. Requests that do not fit (too large, or every block busy) go to kMemTempOverflow.
//
// Owned by the memory manager from start-up to the final clean-up. Every operation is safe from
// any thread; the mutex is taken only to switch blocks.
class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
    // The block index lives in 8 bits of each allocation header.
    static constexpr uint32_t kMaxBlockCount = 256;

    ThreadsafeLinearAllocator(uint32_t blockSize, uint32_t maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    // A pointer this allocator did not hand out (or one already freed) is reported, not freed.
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override
    {
        Deallocate(p);
        return true;
    }
    bool Contains(const void* p) const override;
    size_t GetAllocationSize(const void* p) const override;

    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;

    // With cleanup set, reports allocations still live in the blocks.
    void OnFrameEnd(bool cleanup) override;

    uint32_t GetBlockCount() const { return m_NumBlocks.load(std::memory_order_acquire); }
    uint32_t GetBlockSize() const { return m_BlockSize; }

private:
    // The reserved offset (low 32 bits) and the live allocation count (high 32 bits) share one
    // word, so that a block is recycled only by a compare-and-swap that sees it empty: a
    // reservation can never land between reading "no live allocations" and the reset.
    struct Block
    {
        std::byte* memory = nullptr;
        std::atomic<uint64_t> state{0};
    };

    bool GetNewBlock(int32_t current);
    bool TryRecycle(uint32_t index);
    void* AllocateOverflow(size_t size, size_t reservation, int align);

    uint32_t m_BlockSize;
    uint32_t m_MaxBlocks;
    Block* m_Blocks = nullptr;
    std::atomic<uint32_t> m_NumBlocks{0};
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<uint32_t> m_NumOverflowAllocations{0};
    Mutex m_Mutex;
};
