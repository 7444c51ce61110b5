#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

// The pool allocator: blocks of one fixed size from pages, and the registry of pools.

class RuntimeCallbackRegistry;

// Hands out blocks of one fixed size from pages taken from the memory manager, with the free
// blocks threaded into a list through their first word. Pages go back to the memory manager only
// when the pool is destroyed, so a block's address stays valid until then. Owned by whoever
// constructed it (or by the pool registry, see RegisterPool). Not synchronised: one thread at a
// time uses a pool.
class PoolAllocator
{
public:
    static constexpr uint32_t kMinBlockSize = 8;
    static constexpr uint32_t kPageGranularity = 4096;

    // blockSize below 8 becomes 8 and its top bit is ignored; allocationSize, the size of each
    // page, is rounded up to a multiple of 4096.
    PoolAllocator(uint32_t blockSize, uint32_t allocationSize, MemoryLabel label, int alignment = 16);
    ~PoolAllocator();
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    // A block of the pool's size; null (and logged) when size exceeds the block size or no page
    // could be obtained.
    void* Allocate() { return Allocate(m_BlockSize); }
    void* Allocate(uint32_t size);
    // Null is ignored. The block is the next one handed out.
    void Deallocate(void* block);

    // Frees every page and the page array; the pool is empty again and grows anew on demand.
    void Destroy();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetPageSize() const { return m_PageSize; }
    uint32_t GetBlocksPerPage() const { return m_BlocksPerPage; }
    size_t GetPageCount() const { return m_Pages.size(); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    bool Grow();

    uint32_t m_BlockSize;
    uint32_t m_PageSize;
    uint32_t m_BlocksPerPage;
    bool m_MayGrow = true;
    dynamic_array<void*> m_Pages;
    FreeBlock* m_FreeList = nullptr;
    int32_t m_Alignment;
    MemoryLabel m_Label;
};

// Hands the pool, allocated with MIREL_NEW under kMemPoolAlloc, to the process-wide registry,
// which destroys and frees it in the runtime clean-up pass. For pools that must live until the
// end. Main thread only.
void RegisterPool(PoolAllocator* pool);

// The pool registry's runtime module: the registry from start-up to clean-up (order 0).
void RegisterPoolAllocatorModule(RuntimeCallbackRegistry& registry);
