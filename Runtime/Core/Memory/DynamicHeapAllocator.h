#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/HeapBlockHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tlsf.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

// The fallback heap. Takes pools of poolSize bytes from the system heap (through LLAlloc) and
// sub-allocates each with its own Tlsf; a request that no pool takes gets a system block of its own
// (a large block), carrying the same header as the default allocator's blocks. Empty pools go back
// to the system at once.
//
// The memory manager owns one, "ALLOC_FALLBACK", built during static initialisation and kept for the
// whole process: it serves every request made while labels are not routed. With the locking flag
// any thread may call it. Without the flag one thread allocates and frees, but list changes still
// happen under the mutex, and Contains and GetAllocationSize lock off the main thread, so owner
// lookups from other threads stay safe.
template <class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(uint32_t poolSize, size_t smallThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetAllocationSize(const void* p) const override;
    bool CheckIntegrity() override;

    // The size Allocate asks a pool for: size rounded up to the alignment and then, above 32 bytes,
    // to the Tlsf class granularity, so that blocks of one class are interchangeable. False when the
    // rounding overflows.
    static bool RoundRequestSize(size_t size, size_t alignment, size_t& rounded);

private:
    struct PoolLink
    {
        PoolLink* previous;
        PoolLink* next;
    };
    // A pool taken from the system heap; its Tlsf control lives at the start of its memory.
    struct Pool : PoolLink
    {
        Tlsf* control;
        void* memory;
        uint32_t size;
        uint32_t allocationCount;
    };
    struct LargeBlock
    {
        LargeBlock* next;
        void* systemBlock;
        void* userPointer;
        size_t systemSize;
        size_t size;
    };

    // Takes the mutex for the scope when asked to; the mutex is recursive, so nested operations
    // (Reallocate calling Allocate) may take it again.
    class ScopedLock
    {
    public:
        ScopedLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
        {
            if (m_Mutex != nullptr)
                m_Mutex->Lock();
        }
        ~ScopedLock()
        {
            if (m_Mutex != nullptr)
                m_Mutex->Unlock();
        }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    // True when size < poolSize / divisor, exactly: the floor of a plain division would refuse
    // sizes just below the fraction when the pool size is not a multiple of the divisor, and
    // multiplying the size instead could overflow.
    bool IsBelowPoolFraction(size_t size, uint32_t divisor) const
    {
        return m_PoolSize != 0 && size <= (m_PoolSize - 1u) / divisor;
    }

    void* AllocateFromPools(PoolLink& pools, size_t size, size_t rounded, size_t alignment);
    Pool* CreatePool(PoolLink& pools, size_t size);
    void ReleasePool(Pool* pool);
    void* AllocateLargeBlock(size_t size, size_t alignment);
    Pool* FindPool(const void* p) const;
    Pool* FindPoolIn(const PoolLink& pools, const void* p) const;
    LargeBlock* FindLargeBlock(const void* p) const;
    void ReleaseAllPools(PoolLink& pools);

    static void LinkFront(PoolLink& pools, PoolLink* node);
    static void Unlink(PoolLink* node);

    size_t m_SmallThreshold;
    // Circular lists through a root: the root's next is the front (the most recently successful
    // pool), its previous the back.
    PoolLink m_SmallPools;
    PoolLink m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    uint32_t m_PoolSize;
    LargeBlock* m_LargeBlocks = nullptr;
};

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(uint32_t poolSize, size_t smallThreshold, bool useLocking,
                                                    const char* name)
    : BaseAllocator(name), m_SmallThreshold(smallThreshold), m_UseLocking(useLocking), m_PoolSize(poolSize)
{
    // Nothing is allocated here: the fallback heap is built before main, ahead of everything else.
    m_SmallPools.previous = m_SmallPools.next = &m_SmallPools;
    m_LargePools.previous = m_LargePools.next = &m_LargePools;
}

template <class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    m_Mutex.Lock();
    ReleaseAllPools(m_SmallPools);
    ReleaseAllPools(m_LargePools);
    // Large blocks go with the pools: nothing can reach them once their owner is gone.
    while (m_LargeBlocks != nullptr)
    {
        LargeBlock* block = m_LargeBlocks;
        m_LargeBlocks = block->next;
        LLAlloc::Free(block->systemBlock);
        LLAlloc::Free(block);
    }
    m_Mutex.Unlock();
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::RoundRequestSize(size_t size, size_t alignment, size_t& rounded)
{
    if (__builtin_add_overflow(size, alignment - 1, &rounded))
        return false;
    rounded &= ~(alignment - 1);
    if (rounded <= 32)
        return true;
    const int log2 = 63 - __builtin_clzll(rounded);
    const size_t granularity = size_t(1) << (log2 - Tlsf::kSecondLevelLog2);
    if (__builtin_add_overflow(rounded, granularity - 1, &rounded))
        return false;
    rounded &= ~(granularity - 1);
    return true;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    MIREL_ASSERT(align > 0 && (align & (align - 1)) == 0);
    const size_t alignment = size_t(align);
    ScopedLock lock(m_Mutex, m_UseLocking);

    size_t rounded;
    if (!RoundRequestSize(size, alignment, rounded))
    {
        LogFormatted(kLogError | kLogFatal, __FILE__, __LINE__, "Size overflow in allocator.");
        return nullptr;
    }

    PoolLink& pools = rounded < m_SmallThreshold ? m_SmallPools : m_LargePools;
    void* p = AllocateFromPools(pools, size, rounded, alignment);
    if (p == nullptr)
        p = AllocateLargeBlock(size, alignment);
    if (p != nullptr)
        ++m_NumAllocations;
    return p;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPools(PoolLink& pools, size_t size, size_t rounded,
                                                       size_t alignment)
{
    Pool* pool = nullptr;
    void* p = nullptr;

    // The front pool is the one that served last, so runs of similar requests stay in one pool.
    if (size < m_PoolSize && pools.next != &pools)
    {
        pool = static_cast<Pool*>(pools.next);
        p = pool->control->Allocate(alignment, rounded);
    }

    // Only requests below a quarter of the pool size look further or open a pool; bigger ones that
    // miss the front pool take a large block, so pools fill with many blocks rather than a few.
    if (p == nullptr && IsBelowPoolFraction(size, 4))
    {
        // The front pool has just been tried.
        for (PoolLink* link = pools.previous; link != &pools && link != pools.next; link = link->previous)
        {
            Pool* candidate = static_cast<Pool*>(link);
            p = candidate->control->Allocate(alignment, rounded);
            if (p != nullptr)
            {
                pool = candidate;
                Mutex::AutoLock listLock(m_Mutex);
                Unlink(pool);
                LinkFront(pools, pool);
                break;
            }
        }
        if (p == nullptr && IsBelowPoolFraction(size, 2))
        {
            pool = CreatePool(pools, size);
            if (pool != nullptr)
            {
                p = pool->control->Allocate(alignment, rounded);
                // A pool halved under memory pressure may be too small for the request; an empty
                // pool is never kept.
                if (p == nullptr)
                    ReleasePool(pool);
            }
        }
    }

    if (p == nullptr)
        return nullptr;
    ++pool->allocationCount;
    m_UsedBytes += Tlsf::GetUsableSize(p);
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
    return p;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolLink& pools, size_t size)
{
    // Callers pass size below half the pool size, so twice the size cannot overflow.
    size_t amount = m_PoolSize;
    void* memory = LLAlloc::Malloc(amount);
    while (memory == nullptr)
    {
        amount /= 2;
        if (amount <= 2 * size)
            return nullptr;
        memory = LLAlloc::Malloc(amount);
    }

    // Too small for a Tlsf control and a block (halving can get there): not a pool.
    Tlsf* control = Tlsf::Create(memory, amount);
    Pool* pool = control != nullptr ? static_cast<Pool*>(LLAlloc::Malloc(sizeof(Pool))) : nullptr;
    if (pool == nullptr)
    {
        LLAlloc::Free(memory);
        return nullptr;
    }
    pool->control = control;
    pool->memory = memory;
    pool->size = uint32_t(amount);
    pool->allocationCount = 0;
    m_ReservedBytes += amount;

    Mutex::AutoLock listLock(m_Mutex);
    LinkFront(pools, pool);
    return pool;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(Pool* pool)
{
    {
        Mutex::AutoLock listLock(m_Mutex);
        Unlink(pool);
    }
    m_ReservedBytes -= pool->size;
    LLAlloc::Free(pool->memory);
    LLAlloc::Free(pool);
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLargeBlock(size_t size, size_t alignment)
{
    // Room for the alignment padding and the 8-byte header word in front of the user block.
    size_t systemSize;
    if (__builtin_add_overflow(size, alignment - 1 + 8, &systemSize))
    {
        LogFormatted(kLogError | kLogFatal, __FILE__, __LINE__, "Size overflow in allocator.");
        return nullptr;
    }

    // The system heap may be short only for a moment (another thread about to free): probe a few
    // times, waiting a little longer each time, before giving up.
    void* systemBlock = nullptr;
    for (int attempt = 1;; ++attempt)
    {
        systemBlock = LLAlloc::Malloc(systemSize);
        if (systemBlock != nullptr)
            break;
        if (attempt == 5)
        {
            LogPrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                      static_cast<unsigned long long>(size));
            return nullptr;
        }
        LogPrintf("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                  attempt, static_cast<unsigned long long>(size));
        Thread::Sleep(attempt * 0.05);
    }

    LargeBlock* block = static_cast<LargeBlock*>(LLAlloc::Malloc(sizeof(LargeBlock)));
    if (block == nullptr)
    {
        LLAlloc::Free(systemBlock);
        return nullptr;
    }

    std::byte* user = HeapBlockHeader::Write(systemBlock, size, alignment);

    block->systemBlock = systemBlock;
    block->userPointer = user;
    block->systemSize = systemSize;
    block->size = size;
    m_ReservedBytes += size;
    {
        Mutex::AutoLock listLock(m_Mutex);
        block->next = m_LargeBlocks;
        m_LargeBlocks = block;
    }
    m_UsedBytes += size;
    m_OverheadBytes += systemSize - size;
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
    return user;
}

template <class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    MIREL_ASSERT(align > 0 && (align & (align - 1)) == 0);
    const size_t alignment = size_t(align);
    ScopedLock lock(m_Mutex, m_UseLocking);

    size_t oldSize;
    if (Pool* pool = FindPool(p))
    {
        oldSize = Tlsf::GetUsableSize(p);
        size_t target;
        if (!__builtin_add_overflow(size, alignment - 1, &target))
        {
            target &= ~(alignment - 1);
            if (void* q = pool->control->Reallocate(p, alignment, target))
            {
                m_UsedBytes += Tlsf::GetUsableSize(q);
                if (m_UsedBytes > m_PeakUsedBytes)
                    m_PeakUsedBytes = m_UsedBytes;
                m_UsedBytes -= oldSize;
                return q;
            }
        }
    }
    else
        oldSize = HeapBlockHeader::SizeOf(p);

    // The pool has no room (or the block is a large one): move it. On failure the old block stays.
    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, size < oldSize ? size : oldSize);
    TryDeallocate(p);
    return q;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* p)
{
    TryDeallocate(p);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    ScopedLock lock(m_Mutex, m_UseLocking);

    if (Pool* pool = FindPool(p))
    {
        m_UsedBytes -= Tlsf::GetUsableSize(p);
        --m_NumAllocations;
        --pool->allocationCount;
        pool->control->Free(p);
        if (pool->allocationCount == 0)
            ReleasePool(pool);
        return true;
    }

    for (LargeBlock** link = &m_LargeBlocks; *link != nullptr; link = &(*link)->next)
    {
        LargeBlock* block = *link;
        if (block->userPointer != p)
            continue;
        m_UsedBytes -= block->size;
        m_OverheadBytes -= block->systemSize - block->size;
        --m_NumAllocations;
        {
            Mutex::AutoLock listLock(m_Mutex);
            *link = block->next;
        }
        m_ReservedBytes -= block->size;
        LLAlloc::Free(block->systemBlock);
        LLAlloc::Free(block);
        return true;
    }
    return false;
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* p) const
{
    ScopedLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    return FindPool(p) != nullptr || FindLargeBlock(p) != nullptr;
}

template <class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetAllocationSize(const void* p) const
{
    ScopedLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    if (FindPool(p) != nullptr)
        return Tlsf::GetUsableSize(p);
    return HeapBlockHeader::SizeOf(p);
}

template <class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
    // Besides the Tlsf's own check, the walk confirms each pool's live count: a block freed behind
    // the allocator's back, or counted twice, shows up here.
    auto countUsed = [](void*, size_t, bool used, void* user) {
        if (used)
            ++*static_cast<uint32_t*>(user);
    };
    bool intact = true;
    for (const PoolLink* pools : {&m_SmallPools, &m_LargePools})
    {
        for (PoolLink* link = pools->next; link != pools; link = link->next)
        {
            Pool* pool = static_cast<Pool*>(link);
            uint32_t used = 0;
            intact = pool->control->CheckIntegrity() && intact;
            intact = pool->control->WalkPool(countUsed, &used) && used == pool->allocationCount && intact;
        }
    }
    return intact;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::FindPool(const void* p) const
{
    if (Pool* pool = FindPoolIn(m_SmallPools, p))
        return pool;
    return FindPoolIn(m_LargePools, p);
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::FindPoolIn(const PoolLink& pools,
                                                                                       const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    for (PoolLink* link = pools.next; link != &pools; link = link->next)
    {
        Pool* pool = static_cast<Pool*>(link);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(pool->memory);
        if (address >= begin && address - begin < pool->size)
            return pool;
    }
    return nullptr;
}

template <class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeBlock* DynamicHeapAllocator<LLAlloc>::FindLargeBlock(
    const void* p) const
{
    for (LargeBlock* block = m_LargeBlocks; block != nullptr; block = block->next)
        if (block->userPointer == p)
            return block;
    return nullptr;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleaseAllPools(PoolLink& pools)
{
    while (pools.next != &pools)
    {
        Pool* pool = static_cast<Pool*>(pools.next);
        Unlink(pool);
        LLAlloc::Free(pool->memory);
        LLAlloc::Free(pool);
    }
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::LinkFront(PoolLink& pools, PoolLink* node)
{
    node->previous = &pools;
    node->next = pools.next;
    pools.next->previous = node;
    pools.next = node;
}

template <class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolLink* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->previous = node->next = nullptr;
}

// The engine's one instance type is compiled once, in DynamicHeapAllocator.cpp.
extern template class DynamicHeapAllocator<LowLevelAllocator>;
