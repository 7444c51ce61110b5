/*
 * Covers what the inline fast paths leave out: taking and replacing the block, overflow,
 * out-of-order frees and resizing. Headers chain the blocks downwards from m_Last, and m_Top must
 * equal the end of that block whenever a call returns. Requests that do not fit go to the overflow
 * label's allocator, and whether a pointer lies inside the block decides which side handles it
 * later. The peak of the overflow bytes drives the growth in OnFrameEnd, which needs an empty
 * stack because the block itself is replaced.
 */
#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
constexpr size_t kGrowthStep = 1024 * 1024;

bool IsPowerOfTwo(int align)
{
    return align > 0 && (align & (align - 1)) == 0;
}

// Overflow requests keep 16-byte alignment at least, like every engine heap block.
int OverflowAlignment(int align)
{
    // Rounds up to a multiple of 16: 4 becomes 16, 64 stays 64.
    return (align + 15) & ~15;
}
}

StackAllocator::StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name)
    : BaseAllocator(name), m_OverflowLabel(overflowLabel)
{
    // A refused block leaves the allocator empty: every request then overflows, and the next frame
    // end with overflow tries to take a block again.
    m_Block = static_cast<std::byte*>(LowLevelAllocator::Malloc(blockSize));
    m_Top = m_Block;
    // On refusal the size stays 0, so m_End equals the null m_Block: InBlock then rejects every
    // pointer and the bounds check in Allocate fails for every size.
    if (m_Block != nullptr)
        m_BlockSize = blockSize;
    m_End = m_Block + m_BlockSize;
    m_Reserved.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::GetOverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
}

void* StackAllocator::AllocateOverflow(size_t size, int align)
{
    BaseAllocator* overflow = GetOverflowAllocator();
    if (overflow == nullptr)
        return nullptr;
    void* p = overflow->Allocate(size, OverflowAlignment(align));
    if (p == nullptr)
        return nullptr;
    // Counted by the size the overflow allocator reports, the same measure DeallocateSlow
    // subtracts, since OnFrameEnd waits for exactly 0. m_Used and m_Count cover only blocks on the
    // stack.
    m_OverflowBytes += overflow->GetAllocationSize(p);
    if (m_OverflowBytes > m_PeakOverflowBytes)
        m_PeakOverflowBytes = m_OverflowBytes;
    return p;
}

// Everything but popping a top block that has a live block under it: overflow blocks, blocks
// below the top, and a pop that also reclaims freed blocks underneath.
bool StackAllocator::DeallocateSlow(void* p)
{
    if (p == nullptr)
        return true;

    if (!InBlock(p))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        MIREL_ASSERT(overflow != nullptr);
        if (overflow != nullptr)
        {
            // The size has to be read before the block is given back.
            m_OverflowBytes -= overflow->GetAllocationSize(p);
            overflow->Deallocate(p);
        }
        return true;
    }

    std::byte* user = static_cast<std::byte*>(p);
    const uint32_t word = ReadSizeWord(user);
    // A block freed twice would take its size off the statistics again.
    MIREL_ASSERT(m_Last != nullptr && (word & kFreedBit) == 0);
    if ((word & kFreedBit) != 0)
        return true;

    m_Used.store(m_Used.load(std::memory_order_relaxed) - (word >> 1), std::memory_order_relaxed);
    m_Count.store(m_Count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    WriteSizeWord(user, word | kFreedBit);
    if (user == m_Last)
    {
        // Walks down over blocks freed earlier to the next live one. With A live, B freed and C on
        // top, freeing C makes A the last block and puts m_Top at A's end, so B's space returns
        // too.
        std::byte* last = ReadPrev(user);
        uint32_t lastWord = 0;
        while (last != nullptr && ((lastWord = ReadSizeWord(last)) & kFreedBit) != 0)
            last = ReadPrev(last);
        m_Last = last;
        m_Top = last != nullptr ? last + (lastWord >> 1) : m_Block;
    }
    return true;
}

void* StackAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    MIREL_ASSERT(IsPowerOfTwo(align));

    if (!InBlock(p))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        if (overflow == nullptr)
            return nullptr;
        const size_t oldSize = overflow->GetAllocationSize(p);
        void* q = overflow->Reallocate(p, size, OverflowAlignment(align));
        if (q != nullptr)
            m_OverflowBytes = m_OverflowBytes - oldSize + overflow->GetAllocationSize(q);
        return q;
    }

    std::byte* user = static_cast<std::byte*>(p);
    const uint32_t word = ReadSizeWord(user);
    MIREL_ASSERT(m_Last != nullptr && (word & kFreedBit) == 0);
    const size_t oldSize = word >> 1;
    const uintptr_t freeAfterTop = uintptr_t(m_End) - uintptr_t(m_Top);
    const bool aligned = (uintptr_t(user) & uintptr_t(align - 1)) == 0;

    // Only the top block can grow in place: with 50 bytes free after its 100, it can reach 149. A
    // lower block may only shrink, and the bytes it gives up come back once the blocks above it
    // are gone.
    if (aligned && (user == m_Last || size <= oldSize) && size <= kMaxBlockAllocation &&
        freeAfterTop + oldSize > size)
    {
        WriteSizeWord(user, (uint32_t(size) << 1) | (word & kFreedBit));
        if (user == m_Last)
            m_Top = user + size;
        const uint64_t used = m_Used.load(std::memory_order_relaxed) - oldSize + size;
        m_Used.store(used, std::memory_order_relaxed);
        if (used > m_PeakUsed.load(std::memory_order_relaxed))
            m_PeakUsed.store(used, std::memory_order_relaxed);
        return p;
    }

    // The old block is freed only after the copy, and stays valid when no new one can be had.
    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    TryDeallocate(p);
    return q;
}

bool StackAllocator::Contains(const void* p) const
{
    if (m_Last != nullptr && InBlock(p))
        return true;
    const BaseAllocator* overflow = GetOverflowAllocator();
    return overflow != nullptr && overflow->Contains(p);
}

size_t StackAllocator::GetAllocationSize(const void* p) const
{
    if (InBlock(p))
        return ReadHeaderSize(p);
    const BaseAllocator* overflow = GetOverflowAllocator();
    return overflow != nullptr ? overflow->GetAllocationSize(p) : 0;
}

size_t StackAllocator::GetGrownBlockSize(size_t blockSize, size_t peakOverflow)
{
    const size_t target = blockSize + peakOverflow;
    size_t size = 1;
    while (size < target)
    {
        if (size > SIZE_MAX - kGrowthStep)
            return target;
        // Powers of two up to 2 MiB, then steps of 1 MiB: a 1 MiB block with 1.5 MiB of overflow
        // has a target of 2.5 MiB and gets 3 MiB.
        size = size <= kGrowthStep ? size * 2 : size + kGrowthStep;
    }
    return size;
}

void StackAllocator::OnFrameEnd(bool /*cleanup*/)
{
    // Overflow blocks must be gone too. While something is live the peak is kept, so growth waits
    // for a later frame end.
    if (m_Last != nullptr || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    SetBlockSize(GetGrownBlockSize(m_BlockSize, m_PeakOverflowBytes));
    m_OverflowBytes = 0;
    // Cleared even if SetBlockSize got no memory; another try then needs new overflow.
    m_PeakOverflowBytes = 0;
}

void StackAllocator::SetBlockSize(size_t bytes)
{
    MIREL_ASSERT(m_Last == nullptr);
    if (m_Last != nullptr)
        return;
    // The new block is taken before the old one goes, so a refusal leaves the thread with the block
    // it had rather than with none.
    std::byte* block = static_cast<std::byte*>(LowLevelAllocator::Malloc(bytes));
    if (block == nullptr)
        return;
    LowLevelAllocator::Free(m_Block);
    m_Block = block;
    m_Top = block;
    m_BlockSize = bytes;
    m_End = block + bytes;
    m_Reserved.store(bytes, std::memory_order_relaxed);
}
