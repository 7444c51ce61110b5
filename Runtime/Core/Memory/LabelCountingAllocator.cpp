/*
 * Requests go to m_Allocator, and Add then adjusts the counts by the block size that allocator
 * reports, not the size requested.
 */
#include "Runtime/Core/Memory/LabelCountingAllocator.h"

void LabelCountingAllocator::Add(int64_t bytes, int64_t blocks)
{
    const int64_t live = m_LiveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    m_LiveBlocks.fetch_add(blocks, std::memory_order_relaxed);
    int64_t peak = m_PeakLiveBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (live > peak && !m_PeakLiveBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
}

void* LabelCountingAllocator::Allocate(size_t size, int align)
{
    void* p = m_Allocator->Allocate(size, align);
    if (p != nullptr)
        Add(int64_t(m_Allocator->GetAllocationSize(p)), 1);
    return p;
}

void* LabelCountingAllocator::Reallocate(void* p, size_t size, int align)
{
    // Read first because p may be gone after the call; growing from 64 to 96 adds 32 bytes and no
    // block.
    const int64_t before = p != nullptr ? int64_t(m_Allocator->GetAllocationSize(p)) : 0;
    void* q = m_Allocator->Reallocate(p, size, align);
    if (q != nullptr)
        Add(int64_t(m_Allocator->GetAllocationSize(q)) - before, p != nullptr ? 0 : 1);
    return q;
}

void LabelCountingAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    // The size can only be asked for while the block is live.
    Add(-int64_t(m_Allocator->GetAllocationSize(p)), -1);
    m_Allocator->Deallocate(p);
}

bool LabelCountingAllocator::TryDeallocate(void* p)
{
    if (p == nullptr || !m_Allocator->Contains(p))
        return false;
    Deallocate(p);
    return true;
}
