#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// One thread's temporary memory: a single block from the system heap used as a stack. Blocks may
// be freed in any order; their space comes back once everything above them is gone. Requests that
// do not fit go to the overflow label's allocator, and the next frame end with an empty stack grows
// the block so that the last frame's overflow fits.
//
// Created by the memory manager for each engine thread (object under kMemManager) and reached
// through TLSAllocator. Only the owning thread may allocate, free or reallocate; the statistics may
// be read from any thread.
class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    // The common cases (a bump of the top, a pop of the top) are inline: temporaries are taken and
    // given back all over the frame.
    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override { TryDeallocate(p); }
    // Always true: a pointer outside the block is handed to the overflow allocator.
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetAllocationSize(const void* p) const override;

    uint64_t GetUsedBytes() const override { return m_Used.load(std::memory_order_relaxed); }
    uint64_t GetReservedBytes() const override { return m_Reserved.load(std::memory_order_relaxed); }
    uint64_t GetPeakUsedBytes() const override { return m_PeakUsed.load(std::memory_order_relaxed); }
    // Every block on the stack carries one header.
    uint64_t GetOverheadBytes() const override { return uint64_t(GetAllocationCount()) * kHeaderSize; }
    uint32_t GetAllocationCount() const override { return m_Count.load(std::memory_order_relaxed); }

    // Grows the block when the stack is empty and the last frame overflowed.
    void OnFrameEnd(bool cleanup) override;

    // Replaces the block by one of the given size. Only while the stack is empty (a thread calls it
    // first thing); overflow allocations still live stay with the overflow allocator.
    void SetBlockSize(size_t bytes);

    size_t GetBlockSize() const { return m_BlockSize; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    size_t GetOverflowBytes() const { return m_OverflowBytes; }
    size_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }
    bool IsEmpty() const { return m_Last == nullptr; }

    // The allocation requests the entry points served from this stack: they count here, on the
    // stack's own cache line, instead of in the thread's allocation counter. Owning thread only;
    // the count may be read from any thread.
    void CountRequest() { m_Requests.store(m_Requests.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    uint64_t GetRequestCount() const { return m_Requests.load(std::memory_order_relaxed); }

    // The size recorded in front of a block of any thread's stack (the pointer must be one).
    static size_t ReadHeaderSize(const void* p) { return ReadSizeWord(static_cast<const std::byte*>(p)) >> 1; }

    // The block size that lets a frame with this much overflow fit next time.
    static size_t GetGrownBlockSize(size_t blockSize, size_t peakOverflow);

    // The size word holds size << 1, so larger requests never live in the block.
    static constexpr size_t kMaxBlockAllocation = 0x7FFFFFFF;

private:
    // Every block carries 16 bytes in front of its user pointer: the user pointer of the allocation
    // below it, then a 32-bit word with size << 1 and bit 0 set once the block is freed. Accessed
    // through memcpy so that callers asking for less than 8-byte alignment stay well defined.
    static constexpr size_t kHeaderSize = 16;
    static constexpr uint32_t kFreedBit = 1;

    static std::byte* ReadPrev(const std::byte* user)
    {
        std::byte* prev;
        std::memcpy(&prev, user - 16, sizeof(prev));
        return prev;
    }
    static uint32_t ReadSizeWord(const std::byte* user)
    {
        uint32_t word;
        std::memcpy(&word, user - 8, sizeof(word));
        return word;
    }
    static void WriteSizeWord(std::byte* user, uint32_t word) { std::memcpy(user - 8, &word, sizeof(word)); }

    bool InBlock(const void* p) const { return p >= m_Block && p < m_End; }
    BaseAllocator* GetOverflowAllocator() const;
    void* AllocateOverflow(size_t size, int align);
    bool DeallocateSlow(void* p);

    std::byte* m_Block = nullptr;
    size_t m_BlockSize = 0;
    // m_Block + m_BlockSize, kept for the allocation's bounds check.
    std::byte* m_End = nullptr;
    // User pointer of the topmost allocation that is not freed; null when the stack is empty.
    std::byte* m_Last = nullptr;
    // End of the last allocation (the block start when the stack is empty), kept so that an
    // allocation need not read the header below it.
    std::byte* m_Top = nullptr;
    MemoryLabel m_OverflowLabel;
    size_t m_OverflowBytes = 0;
    size_t m_PeakOverflowBytes = 0;

    // Written by the owning thread only; atomics so that the memory overview may read them from
    // another thread while this one works.
    std::atomic<uint64_t> m_Used{0};
    std::atomic<uint64_t> m_Reserved{0};
    std::atomic<uint64_t> m_PeakUsed{0};
    std::atomic<uint32_t> m_Count{0};
    std::atomic<uint64_t> m_Requests{0};
};

inline void* StackAllocator::Allocate(size_t size, int align)
{
    MIREL_ASSERT(align > 0 && (align & (align - 1)) == 0);
    const uintptr_t mask = uintptr_t(align) - 1;
    const uintptr_t alignedTop = (uintptr_t(m_Top) + mask) & ~mask;
    const size_t header = (kHeaderSize + mask) & ~mask;
    // An empty block still takes a byte, so that its pointer never lands on the block end.
    const size_t needed = (size + (size == 0) + header + mask) & ~mask;

    // With the size bounded, the sum cannot wrap: one comparison tells whether the block holds it.
    if (__builtin_expect(size <= kMaxBlockAllocation && alignedTop + needed <= uintptr_t(m_End), 1))
    {
        std::byte* user = reinterpret_cast<std::byte*>(alignedTop + header);
        const uint32_t word = uint32_t(size) << 1;
        std::memcpy(user - 16, &m_Last, sizeof(m_Last));
        std::memcpy(user - 8, &word, sizeof(word));
        m_Last = user;
        m_Top = user + size;

        const uint64_t used = m_Used.load(std::memory_order_relaxed) + size;
        m_Used.store(used, std::memory_order_relaxed);
        if (used > m_PeakUsed.load(std::memory_order_relaxed))
            m_PeakUsed.store(used, std::memory_order_relaxed);
        m_Count.store(m_Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return user;
    }
    return AllocateOverflow(size, align);
}

inline bool StackAllocator::TryDeallocate(void* p)
{
    // The top block, with a live block (or nothing) under it: pop it.
    std::byte* user = static_cast<std::byte*>(p);
    if (__builtin_expect(user == m_Last && user != nullptr, 1))
    {
        std::byte* prev = ReadPrev(user);
        const uint32_t prevWord = prev != nullptr ? ReadSizeWord(prev) : 0;
        if ((prevWord & kFreedBit) == 0)
        {
            const uint32_t word = ReadSizeWord(user);
            WriteSizeWord(user, word | kFreedBit);
            m_Used.store(m_Used.load(std::memory_order_relaxed) - (word >> 1), std::memory_order_relaxed);
            m_Count.store(m_Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
            m_Last = prev;
            m_Top = prev != nullptr ? prev + (prevWord >> 1) : m_Block;
            return true;
        }
    }
    return DeallocateSlow(p);
}
