#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// What the process holds under one memory label, for the "memoryLabels" diagnostics option: it
// stands between the label and the label's own allocator, hands every request on, and keeps the
// label's live bytes (as the allocator sizes its blocks) and live block count. A block freed under
// another label than the one it was taken with is counted off the label it was freed with.
//
// Any thread, as its allocator allows: the counts are atomic.
class LabelCountingAllocator final : public BaseAllocator
{
public:
    LabelCountingAllocator(const char* name, BaseAllocator* allocator) : BaseAllocator(name), m_Allocator(allocator) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override { return m_Allocator->Contains(p); }
    size_t GetAllocationSize(const void* p) const override { return m_Allocator->GetAllocationSize(p); }
    bool IsActiveForThread() const override { return m_Allocator->IsActiveForThread(); }

    BaseAllocator* GetCountedAllocator() const { return m_Allocator; }
    // Signed: frees under the wrong label can take a label below zero.
    int64_t GetLiveBytes() const { return m_LiveBytes.load(std::memory_order_relaxed); }
    int64_t GetLiveBlocks() const { return m_LiveBlocks.load(std::memory_order_relaxed); }
    int64_t GetPeakLiveBytes() const { return m_PeakLiveBytes.load(std::memory_order_relaxed); }

private:
    void Add(int64_t bytes, int64_t blocks);

    BaseAllocator* m_Allocator;
    std::atomic<int64_t> m_LiveBytes{0};
    std::atomic<int64_t> m_LiveBlocks{0};
    std::atomic<int64_t> m_PeakLiveBytes{0};
};
