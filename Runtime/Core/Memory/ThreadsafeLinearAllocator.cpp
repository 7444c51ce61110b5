#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <new>

namespace
{
// Header in the 16 bytes before each user pointer: the requested size, then a word with the block
// index (bits 0-7), the overflow bit (8), the distance from the reservation start to the user
// pointer (bits 9-31) and the tag (bits 32-59) that tells a live allocation from a freed one.
constexpr size_t kHeaderSize = 16;
constexpr uint64_t kBlockIndexMask = 0xFF;
constexpr uint64_t kOverflowBit = 1u << 8;
constexpr int kDistanceShift = 9;
constexpr uint64_t kDistanceMask = 0x7FFFFF;
constexpr int kTagShift = 32;
constexpr uint64_t kTagMask = 0x0FFFFFFFull << kTagShift;
constexpr uint64_t kLiveTag = 0xD06F00D;
constexpr uint64_t kFreedTag = 0xDCDCDCD;

// The distance field bounds the alignment: the user pointer lies at most alignment + 15 bytes
// after the reservation start.
constexpr int kMaxAlignment = 1 << 22;

// Block state word: reserved offset in the low half, live allocations in the high half.
constexpr uint64_t kOneLive = 1ull << 32;
constexpr uint32_t LiveCount(uint64_t state) { return uint32_t(state >> 32); }
constexpr uint32_t Offset(uint64_t state) { return uint32_t(state); }

struct Header
{
    uint64_t size;
    uint64_t word;
};

// The user pointer need only be aligned as the caller asked, so the header may not be.
Header ReadHeader(const void* user)
{
    Header header;
    std::memcpy(&header, static_cast<const std::byte*>(user) - kHeaderSize, sizeof(header));
    return header;
}

void WriteHeader(void* user, const Header& header)
{
    std::memcpy(static_cast<std::byte*>(user) - kHeaderSize, &header, sizeof(header));
}

bool IsPowerOfTwo(int align)
{
    return align > 0 && (align & (align - 1)) == 0;
}

// Places the user pointer in a reservation of size + align + 15 bytes: at least 16 bytes after its
// start, so the header fits in front.
void* PlaceAllocation(std::byte* start, size_t size, int align, uint64_t location)
{
    const uintptr_t user = (uintptr_t(start) + uintptr_t(align) + 15) & ~(uintptr_t(align) - 1);
    const uint64_t distance = user - uintptr_t(start);
    WriteHeader(reinterpret_cast<void*>(user),
                Header{size, location | (distance << kDistanceShift) | (kLiveTag << kTagShift)});
    return reinterpret_cast<void*>(user);
}

void ReportInvalidPointer()
{
    LogFormatted(kLogError, __FILE__, __LINE__,
                 "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
}
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(uint32_t blockSize, uint32_t maxBlocks, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks)
{
    MIREL_ASSERT(maxBlocks <= kMaxBlockCount);
    if (m_MaxBlocks > kMaxBlockCount)
        m_MaxBlocks = kMaxBlockCount;

    // Without a table every request overflows.
    m_Blocks = static_cast<Block*>(LowLevelAllocator::Malloc(sizeof(Block) * (m_MaxBlocks ? m_MaxBlocks : 1)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block();

    Mutex::AutoLock lock(m_Mutex);
    GetNewBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    if (m_Blocks == nullptr)
        return;
    const uint32_t count = m_NumBlocks.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    LowLevelAllocator::Free(m_Blocks);
}

bool ThreadsafeLinearAllocator::TryRecycle(uint32_t index)
{
    std::atomic<uint64_t>& state = m_Blocks[index].state;
    // Sequentially consistent: see the giving up of the current block in Allocate.
    uint64_t observed = state.load(std::memory_order_seq_cst);
    while (LiveCount(observed) == 0)
    {
        if (state.compare_exchange_weak(observed, 0, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
    return false;
}

// Called under the mutex. The current index changes only here and in Deallocate (also under the
// mutex), always by compare-and-swap, so a thread holding a stale index just retries. The current
// block is among those looked at: once everything in it is freed it is rewound like any other,
// or a single block, filled and freed, would never be used again.
bool ThreadsafeLinearAllocator::GetNewBlock(int32_t current)
{
    const uint32_t count = m_NumBlocks.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (TryRecycle(i))
            return m_CurrentBlock.compare_exchange_strong(current, int32_t(i), std::memory_order_acq_rel);
    }
    if (count >= m_MaxBlocks)
        return false;

    std::byte* memory = static_cast<std::byte*>(LowLevelAllocator::Malloc(m_BlockSize));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].state.store(0, std::memory_order_relaxed);
    m_NumBlocks.store(count + 1, std::memory_order_release);
    return m_CurrentBlock.compare_exchange_strong(current, int32_t(count), std::memory_order_acq_rel);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    MIREL_ASSERT(IsPowerOfTwo(align) && align <= kMaxAlignment);
    if (!IsPowerOfTwo(align) || align > kMaxAlignment || size > SIZE_MAX - size_t(align) - 15)
        return nullptr;

    const size_t reservation = size + size_t(align) + 15;
    if (reservation < m_BlockSize)
    {
        for (;;)
        {
            const int32_t index = m_CurrentBlock.load(std::memory_order_acquire);
            if (index < 0)
                break;

            Block& block = m_Blocks[index];
            uint64_t state = block.state.load(std::memory_order_relaxed);
            while (uint64_t(Offset(state)) + reservation <= m_BlockSize)
            {
                if (block.state.compare_exchange_weak(state, state + kOneLive + reservation,
                                                      std::memory_order_acq_rel, std::memory_order_relaxed))
                    return PlaceAllocation(block.memory + Offset(state), size, align, uint64_t(index));
            }

            // The block is full: switch to another one, unless some other thread already has.
            Mutex::AutoLock lock(m_Mutex);
            if (m_CurrentBlock.load(std::memory_order_relaxed) == index && !GetNewBlock(index))
            {
                // Every block is busy. One whose last allocation is freed before the -1 shows is
                // not taken over by its freer (Deallocate), so the blocks are looked at once more
                // after it is stored. The freer's count and its look at the index, and the -1 and
                // this look at the counts, are sequentially consistent: at least one side sees the
                // other, and no emptied block is left behind.
                int32_t expected = index;
                if (m_CurrentBlock.compare_exchange_strong(expected, -1, std::memory_order_seq_cst))
                    GetNewBlock(-1);
            }
        }
    }
    return AllocateOverflow(size, reservation, align);
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t reservation, int align)
{
    m_NumOverflowAllocations.fetch_add(1, std::memory_order_relaxed);
    std::byte* start = static_cast<std::byte*>(
        MallocAlignedWithLabel(reservation, 16, kMemTempOverflow, kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__));
    if (start == nullptr)
    {
        // Nothing is live, so Contains must not keep asking the overflow allocator.
        m_NumOverflowAllocations.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    return PlaceAllocation(start, size, align, kOverflowBit);
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;

    Header header = ReadHeader(p);
    if ((header.word & kTagMask) >> kTagShift != kLiveTag)
    {
        ReportInvalidPointer();
        return;
    }
    const bool overflow = (header.word & kOverflowBit) != 0;
    const uint32_t index = uint32_t(header.word & kBlockIndexMask);
    if (!overflow)
    {
        // A stray pointer whose bytes happen to carry the tag must not touch another block's count.
        // (An empty allocation may end exactly at the block end, so the test is on its header.)
        const std::byte* headerStart = static_cast<const std::byte*>(p) - kHeaderSize;
        if (index >= m_NumBlocks.load(std::memory_order_acquire) || headerStart < m_Blocks[index].memory ||
            headerStart >= m_Blocks[index].memory + m_BlockSize)
        {
            ReportInvalidPointer();
            return;
        }
    }

    header.word = (header.word & ~kTagMask) | (kFreedTag << kTagShift);
    WriteHeader(p, header);

    if (overflow)
    {
        const size_t distance = size_t((header.word >> kDistanceShift) & kDistanceMask);
        FreeWithLabel(static_cast<std::byte*>(p) - distance, kMemTempOverflow);
        m_NumOverflowAllocations.fetch_sub(1, std::memory_order_relaxed);
        return;
    }

    const uint64_t previous = m_Blocks[index].state.fetch_sub(kOneLive, std::memory_order_seq_cst);
    if (LiveCount(previous) == 1 && m_CurrentBlock.load(std::memory_order_seq_cst) == -1)
    {
        // Every block was busy; this one has just emptied, so it takes over.
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load(std::memory_order_relaxed) == -1 && TryRecycle(index))
        {
            int32_t expected = -1;
            m_CurrentBlock.compare_exchange_strong(expected, int32_t(index), std::memory_order_acq_rel);
        }
    }
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);

    const Header header = ReadHeader(p);
    MIREL_ASSERT((header.word & kTagMask) >> kTagShift == kLiveTag);
    if (header.size >= size && IsPowerOfTwo(align) && (uintptr_t(p) & uintptr_t(align - 1)) == 0)
        return p;

    void* q = Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, header.size < size ? header.size : size);
    Deallocate(p);
    return q;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    const std::byte* pointer = static_cast<const std::byte*>(p);
    const uint32_t count = m_NumBlocks.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (pointer >= m_Blocks[i].memory && pointer < m_Blocks[i].memory + m_BlockSize)
            return true;
    }
    if (m_NumOverflowAllocations.load(std::memory_order_relaxed) == 0)
        return false;
    const BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    return overflow != nullptr && overflow->Contains(p);
}

size_t ThreadsafeLinearAllocator::GetAllocationSize(const void* p) const
{
    return size_t(ReadHeader(p).size);
}

uint64_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    uint64_t used = 0;
    const uint32_t count = m_NumBlocks.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load(std::memory_order_relaxed);
        if (LiveCount(state) != 0)
            used += Offset(state);
    }
    return used;
}

uint64_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return uint64_t(m_BlockSize) * m_NumBlocks.load(std::memory_order_acquire);
}

void ThreadsafeLinearAllocator::OnFrameEnd(bool cleanup)
{
    if (!cleanup)
        return;
    const uint32_t count = m_NumBlocks.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (LiveCount(m_Blocks[i].state.load(std::memory_order_acquire)) != 0)
        {
            LogFormatted(kLogError, __FILE__, __LINE__,
                         "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
                         "performance");
            return;
        }
    }
}
