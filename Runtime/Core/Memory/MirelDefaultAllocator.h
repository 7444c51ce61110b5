#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/AllocationOwnershipTable.h"
#include "Runtime/Core/Memory/AllocatorLock.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/HeapBlockHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The general heap allocator behind "ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX" and
// "ALLOC_PROFILER": one system block per request, with a small header in front of the user pointer
// (the requested size, and the alignment padding when there is some), and every user pointer
// recorded in an ownership table so that the allocator can tell exactly whether it owns a pointer.
//
// Created by the memory manager in its static arena. Any thread may use it: the statistics and
// the table change under one short lock, the system heap is called outside it.
template <class LLAlloc>
class MirelDefaultAllocator final : public BaseAllocator
{
public:
    // Bookkeeping charged to each block in the statistics: the header and an estimate of the
    // system heap's own.
    static constexpr uint64_t kBlockOverhead = 23;

    explicit MirelDefaultAllocator(const char* name) : BaseAllocator(name) {}
    // The blocks still live (and the table nodes that record them) stay with the system heap.
    ~MirelDefaultAllocator() override = default;

    void* Allocate(size_t size, int align) override { return AllocateBlock(size, align); }
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override { return TryDeallocateBlock(p); }
    bool Contains(const void* p) const override;
    // p must be a live block of this allocator.
    size_t GetAllocationSize(const void* p) const override { return size_t(ReadHeaderWord(p) >> 1); }

    // Every block adds its size and kBlockOverhead to the reserved bytes and kBlockOverhead to the
    // overhead, so both follow from the used bytes and the count instead of being kept apart.
    uint64_t GetUsedBytes() const override { return m_Used.load(std::memory_order_relaxed); }
    uint64_t GetReservedBytes() const override
    {
        AllocatorLock::AutoLock lock(m_Lock);
        return m_Used.load(std::memory_order_relaxed) + BlockOverheadBytes();
    }
    uint64_t GetPeakUsedBytes() const override { return m_PeakUsed.load(std::memory_order_relaxed); }
    uint64_t GetOverheadBytes() const override
    {
        AllocatorLock::AutoLock lock(m_Lock);
        return BlockOverheadBytes() + m_Table.GetNodeBytes();
    }
    uint32_t GetAllocationCount() const override { return m_Count.load(std::memory_order_relaxed); }

    // The operations without virtual dispatch, for the memory manager's hot path (inlined there: a
    // call costs a frame of saved registers on a path this short). align is a power of two.
    __attribute__((always_inline)) void* AllocateBlock(size_t size, int align)
    {
        const size_t alignment = size_t(align);
        if (__builtin_expect(size > ~size_t(0) - alignment - 8, 0))
            return nullptr;
        std::byte* block = static_cast<std::byte*>(LLAlloc::Malloc(size + alignment - 1 + 8));
        if (__builtin_expect(block == nullptr, 0))
            return nullptr;
        std::byte* user = block + HeapBlockHeader::PaddingFor(block, alignment) + 8;

        // The header is written after the lock is let go: taking the lock waits for every store
        // before it, and the header's line is often still on its way from memory. Until this
        // returns nobody else knows the pointer, so nobody reads the header early.
        m_Lock.Lock();
        const AllocationOwnershipTable::RecordResult recorded = m_Table.Record(user);
        if (__builtin_expect(recorded == AllocationOwnershipTable::RecordResult::kRecorded, 1))
        {
            AddStats(size);
            m_Lock.Unlock();
            HeapBlockHeader::Write(block, size, alignment);
            return user;
        }
        m_Lock.Unlock();
        return RefuseUnrecordedBlock(block, recorded);
    }

    // False (and nothing freed) when the pointer is not a live block of this allocator.
    __attribute__((always_inline)) bool TryDeallocateBlock(void* p)
    {
        if (p == nullptr)
            return true;
        // The header is read under the lock (only an owned pointer's header may be read); asking
        // for its line first keeps the miss out of the critical section. A prefetch never faults.
        __builtin_prefetch(static_cast<const std::byte*>(p) - 8);
        m_Lock.Lock();
        if (__builtin_expect(!m_Table.Forget(p), 0))
        {
            m_Lock.Unlock();
            return false;
        }
        const uint64_t word = ReadHeaderWord(p);
        RemoveStats(word >> 1);
        m_Lock.Unlock();
        LLAlloc::Free(HeapBlockHeader::SystemBlockOf(p, word));
        return true;
    }

    // The header of a block handed out by this allocator (also read by tests and tools).
    static uint64_t ReadHeaderWord(const void* p) { return HeapBlockHeader::ReadWord(p); }
    static size_t PaddingOf(const void* p, uint64_t headerWord) { return HeapBlockHeader::PaddingOf(p, headerWord); }

private:
    // Statistics change under m_Lock; atomics only so that readers of single values need not take
    // it (the derived ones do, to see used bytes and count of the same moment).
    uint64_t BlockOverheadBytes() const { return kBlockOverhead * m_Count.load(std::memory_order_relaxed); }
    void AddStats(uint64_t size)
    {
        const uint64_t used = m_Used.load(std::memory_order_relaxed) + size;
        m_Used.store(used, std::memory_order_relaxed);
        if (used > m_PeakUsed.load(std::memory_order_relaxed))
            m_PeakUsed.store(used, std::memory_order_relaxed);
        m_Count.store(m_Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void RemoveStats(uint64_t size)
    {
        m_Used.store(m_Used.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
        m_Count.store(m_Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    void* RefuseUnrecordedBlock(std::byte* block, AllocationOwnershipTable::RecordResult result);
    void* MoveBlock(void* p, size_t oldSize, size_t size, int align);

    mutable AllocatorLock m_Lock;
    AllocationOwnershipTable m_Table;
    std::atomic<uint64_t> m_Used{0};
    std::atomic<uint64_t> m_PeakUsed{0};
    std::atomic<uint32_t> m_Count{0};
};

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::RefuseUnrecordedBlock(std::byte* block,
                                                                   AllocationOwnershipTable::RecordResult result)
{
    // A block the table cannot record could never be freed or found again: it is not handed out.
    if (result == AllocationOwnershipTable::RecordResult::kNoRegion)
        LogFormatted(kLogError, __FILE__, __LINE__, "Using memoryadresses from more that 16GB of memory");
    LLAlloc::Free(block);
    return nullptr;
}

template <class LLAlloc>
inline void MirelDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    const bool owned = TryDeallocateBlock(p);
    MIREL_ASSERT(owned);
}

template <class LLAlloc>
inline bool MirelDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Table.Contains(p);
}

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::MoveBlock(void* p, size_t oldSize, size_t size, int align)
{
    void* moved = AllocateBlock(size, align);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, p, std::min(oldSize, size));
    TryDeallocateBlock(p);
    return moved;
}

template <class LLAlloc>
inline void* MirelDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return AllocateBlock(size, align);
    const size_t alignment = size_t(align);
    if (size > ~size_t(0) - alignment - 8)
        return nullptr;
    const size_t newBlockSize = size + alignment - 1 + 8;

    m_Lock.Lock();
    if (!m_Table.Contains(p))
    {
        m_Lock.Unlock();
        MIREL_ASSERT(!"MirelDefaultAllocator::Reallocate on a pointer it does not own");
        return nullptr;
    }
    const uint64_t oldWord = ReadHeaderWord(p);
    const size_t oldSize = size_t(oldWord >> 1);
    const size_t oldPadding = PaddingOf(p, oldWord);
    const size_t keep = std::min(oldSize, size);
    // The system keeps only newBlockSize bytes of the old block: when the old padding (from a
    // larger alignment) pushes the kept bytes past that, they must be copied out before the old
    // block goes.
    if (oldPadding + 8 + keep > newBlockSize)
    {
        m_Lock.Unlock();
        return MoveBlock(p, oldSize, size, align);
    }
    // Nodes for the new pointer are reserved up front: once the system has moved the block, its
    // recording must not fail for memory.
    if (!m_Table.ReserveSpareNodes())
    {
        m_Lock.Unlock();
        return nullptr;
    }
    m_Table.Detach(p);
    RemoveStats(oldSize);
    m_Lock.Unlock();

    std::byte* oldBlock = static_cast<std::byte*>(p) - oldPadding - 8;
    std::byte* block = static_cast<std::byte*>(LLAlloc::Realloc(oldBlock, newBlockSize));
    if (block == nullptr)
    {
        AllocatorLock::AutoLock lock(m_Lock);
        m_Table.Reattach(p);
        AddStats(oldSize);
        return nullptr;
    }

    const size_t padding = HeapBlockHeader::PaddingFor(block, alignment);
    if (padding != oldPadding)
        std::memmove(block + padding + 8, block + oldPadding + 8, keep);
    std::byte* user = HeapBlockHeader::Write(block, size, alignment);

    m_Lock.Lock();
    const AllocationOwnershipTable::RecordResult recorded = m_Table.Record(user);
    m_Table.ReleaseDetached(p);
    if (recorded == AllocationOwnershipTable::RecordResult::kRecorded)
        AddStats(size);
    m_Lock.Unlock();
    // The old block is gone: an unrecordable new one is still handed back (its contents are the
    // caller's data), it just cannot be found by owner lookups any more.
    if (recorded == AllocationOwnershipTable::RecordResult::kNoRegion)
        LogFormatted(kLogError, __FILE__, __LINE__, "Using memoryadresses from more that 16GB of memory");
    return user;
}

extern template class MirelDefaultAllocator<LowLevelAllocator>;
