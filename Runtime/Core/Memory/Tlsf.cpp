#include "Runtime/Core/Memory/Tlsf.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <cstring>
#include <new>

// Every block starts with its boundary tag (the physically previous block) and its size word; the
// payload follows. Keeping the tag outside the previous payload costs 8 bytes per block but keeps
// every header, and so every payload, on a 16-byte boundary. Free blocks keep their list links in
// the first 16 bytes of the payload, which is why no block is smaller than that.
struct Tlsf::BlockHeader
{
    BlockHeader* previousPhysical;
    // Payload size; bit 0 marks a free block (sizes are multiples of 16).
    size_t sizeAndFlags;
    BlockHeader* nextFree;
    BlockHeader* previousFree;
};

static_assert(offsetof(Tlsf::BlockHeader, nextFree) == Tlsf::kBlockOverhead);
static_assert(sizeof(Tlsf::BlockHeader) == Tlsf::kBlockOverhead + Tlsf::kMinimumBlockSize);
static_assert(Tlsf::kFirstLevelCount <= 32, "the first-level bitmap is 32 bits");

namespace
{
using Block = Tlsf::BlockHeader;

constexpr size_t kFreeBit = 1;
// A block split off the front or back of another must be a whole block of its own.
constexpr size_t kMinimumSplit = Tlsf::kBlockOverhead + Tlsf::kMinimumBlockSize;
// Nothing larger fits any pool; refusing it early keeps the size arithmetic below in range.
constexpr size_t kMaxRequest = Tlsf::kMaxPoolSize;

inline size_t BlockSize(const Block* block)
{
    return block->sizeAndFlags & ~kFreeBit;
}

inline bool IsFree(const Block* block)
{
    return (block->sizeAndFlags & kFreeBit) != 0;
}

inline void SetSize(Block* block, size_t size)
{
    block->sizeAndFlags = size | (block->sizeAndFlags & kFreeBit);
}

inline void SetFree(Block* block, bool free)
{
    block->sizeAndFlags = free ? (block->sizeAndFlags | kFreeBit) : (block->sizeAndFlags & ~kFreeBit);
}

inline char* Payload(const Block* block)
{
    return reinterpret_cast<char*>(const_cast<Block*>(block)) + Tlsf::kBlockOverhead;
}

inline Block* HeaderOf(const void* p)
{
    return reinterpret_cast<Block*>(static_cast<char*>(const_cast<void*>(p)) - Tlsf::kBlockOverhead);
}

inline Block* NextPhysical(const Block* block)
{
    return reinterpret_cast<Block*>(Payload(block) + BlockSize(block));
}

inline uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}

inline int FindLastSet(size_t value)
{
    return 63 - __builtin_clzll(value);
}

inline int FindFirstSet(uint32_t value)
{
    return __builtin_ctz(value);
}

// The class a block of this size is filed under.
inline void MappingInsert(size_t size, int& firstLevel, int& secondLevel)
{
    if (size < Tlsf::kSmallBlockSize)
    {
        firstLevel = 0;
        secondLevel = int(size / Tlsf::kAlignment);
        return;
    }
    const int log2 = FindLastSet(size);
    secondLevel = int(size >> (log2 - Tlsf::kSecondLevelLog2)) ^ Tlsf::kSecondLevelCount;
    firstLevel = log2 - (Tlsf::kFirstLevelShift - 1);
}

// The first class whose every block holds at least size bytes: the size is rounded up to the next
// class boundary before mapping, so a search never has to walk a list.
inline void MappingSearch(size_t size, int& firstLevel, int& secondLevel)
{
    if (size >= Tlsf::kSmallBlockSize)
        size += (size_t(1) << (FindLastSet(size) - Tlsf::kSecondLevelLog2)) - 1;
    MappingInsert(size, firstLevel, secondLevel);
}

// Block size for a request: aligned, at least the smallest block. False when it cannot fit any pool.
inline bool AdjustRequest(size_t size, size_t& adjusted)
{
    if (size > kMaxRequest)
        return false;
    adjusted = (size + Tlsf::kAlignment - 1) & ~(Tlsf::kAlignment - 1);
    if (adjusted < Tlsf::kMinimumBlockSize)
        adjusted = Tlsf::kMinimumBlockSize;
    return true;
}

// Cuts block at payload offset size; the rest becomes a block of its own (flags clear) and takes
// over the boundary tag of the following block.
inline Block* Split(Block* block, size_t size)
{
    Block* rest = reinterpret_cast<Block*>(Payload(block) + size);
    rest->previousPhysical = block;
    rest->sizeAndFlags = BlockSize(block) - size - Tlsf::kBlockOverhead;
    SetSize(block, size);
    NextPhysical(rest)->previousPhysical = rest;
    return rest;
}

// Merges next into block; both must be physical neighbours and out of the free lists.
inline void Absorb(Block* block, Block* next)
{
    SetSize(block, BlockSize(block) + Tlsf::kBlockOverhead + BlockSize(next));
    NextPhysical(block)->previousPhysical = block;
}
}

Tlsf* Tlsf::Create(void* memory, size_t bytes)
{
    if (memory == nullptr || bytes < MinimumPoolSize() || bytes > kMaxPoolSize)
        return nullptr;

    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t controlAddress = AlignUp(begin, kAlignment);
    Tlsf* control = new (reinterpret_cast<void*>(controlAddress)) Tlsf();

    const uintptr_t poolBegin = AlignUp(controlAddress + sizeof(Tlsf), kAlignment);
    const uintptr_t poolEnd = (begin + bytes) & ~uintptr_t(kAlignment - 1);

    Block* first = reinterpret_cast<Block*>(poolBegin);
    first->previousPhysical = nullptr;
    first->sizeAndFlags = (poolEnd - poolBegin - 2 * kBlockOverhead) | kFreeBit;

    Block* sentinel = reinterpret_cast<Block*>(poolEnd - kBlockOverhead);
    sentinel->previousPhysical = first;
    sentinel->sizeAndFlags = 0;

    control->m_FirstBlock = first;
    control->m_Sentinel = sentinel;
    control->InsertFree(first);
    return control;
}

void* Tlsf::Allocate(size_t alignment, size_t size)
{
    MIREL_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0);
    if (alignment < kAlignment)
        alignment = kAlignment;
    if (alignment > kMaxPoolSize)
        return nullptr;

    size_t adjusted;
    if (!AdjustRequest(size, adjusted))
        return nullptr;

    // An over-aligned request asks for enough to cut a whole free block off the front when the
    // first aligned address lies too close to the start of the block found.
    const size_t searchSize = alignment > kAlignment ? adjusted + alignment + kMinimumSplit : adjusted;
    Block* block = LocateFree(searchSize);
    if (block == nullptr)
        return nullptr;

    if (alignment > kAlignment)
        block = TrimLeading(block, alignment);
    TrimTrailingFree(block, adjusted);
    SetFree(block, false);
    return Payload(block);
}

void Tlsf::Free(void* p)
{
    if (p == nullptr)
        return;
    Block* block = HeaderOf(p);
    MIREL_ASSERT(IsInPool(block));
    MIREL_ASSERT(!IsFree(block));
    SetFree(block, true);
    block = MergePrevious(block);
    block = MergeNext(block);
    InsertFree(block);
}

void* Tlsf::Reallocate(void* p, size_t alignment, size_t size)
{
    if (p == nullptr)
        return Allocate(alignment, size);
    if (size == 0)
    {
        Free(p);
        return nullptr;
    }
    MIREL_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0);
    if (alignment < kAlignment)
        alignment = kAlignment;

    Block* block = HeaderOf(p);
    MIREL_ASSERT(IsInPool(block));
    MIREL_ASSERT(!IsFree(block));

    size_t adjusted;
    if (!AdjustRequest(size, adjusted))
        return nullptr;

    const size_t current = BlockSize(block);
    Block* next = NextPhysical(block);
    const size_t reachable = current + (IsFree(next) ? kBlockOverhead + BlockSize(next) : 0);
    const bool aligned = (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;

    if (!aligned || adjusted > reachable)
    {
        void* moved = Allocate(alignment, size);
        if (moved != nullptr)
        {
            std::memcpy(moved, p, current < size ? current : size);
            Free(p);
        }
        return moved;
    }

    if (adjusted > current)
    {
        RemoveFree(next);
        Absorb(block, next);
    }
    TrimTrailingUsed(block, adjusted);
    return p;
}

size_t Tlsf::GetUsableSize(const void* p)
{
    return p == nullptr ? 0 : BlockSize(HeaderOf(p));
}

Tlsf::BlockHeader* Tlsf::LocateFree(size_t size)
{
    int firstLevel;
    int secondLevel;
    MappingSearch(size, firstLevel, secondLevel);
    // Rounding up can step past the largest class; nothing that large exists.
    if (firstLevel >= kFirstLevelCount)
        return nullptr;
    Block* block = FindFree(firstLevel, secondLevel);
    if (block != nullptr)
        RemoveFree(block);
    return block;
}

Tlsf::BlockHeader* Tlsf::FindFree(int& firstLevel, int& secondLevel) const
{
    uint32_t secondMap = m_SecondLevelBitmap[firstLevel] & (~0u << secondLevel);
    if (secondMap == 0)
    {
        if (firstLevel + 1 >= kFirstLevelCount)
            return nullptr;
        const uint32_t firstMap = m_FirstLevelBitmap & (~0u << (firstLevel + 1));
        if (firstMap == 0)
            return nullptr;
        firstLevel = FindFirstSet(firstMap);
        secondMap = m_SecondLevelBitmap[firstLevel];
    }
    secondLevel = FindFirstSet(secondMap);
    return m_FreeLists[firstLevel][secondLevel];
}

void Tlsf::InsertFree(BlockHeader* block)
{
    int firstLevel;
    int secondLevel;
    MappingInsert(BlockSize(block), firstLevel, secondLevel);
    Block* head = m_FreeLists[firstLevel][secondLevel];
    block->nextFree = head;
    block->previousFree = nullptr;
    if (head != nullptr)
        head->previousFree = block;
    m_FreeLists[firstLevel][secondLevel] = block;
    m_FirstLevelBitmap |= 1u << firstLevel;
    m_SecondLevelBitmap[firstLevel] |= 1u << secondLevel;
}

void Tlsf::RemoveFree(BlockHeader* block)
{
    int firstLevel;
    int secondLevel;
    MappingInsert(BlockSize(block), firstLevel, secondLevel);
    if (block->nextFree != nullptr)
        block->nextFree->previousFree = block->previousFree;
    if (block->previousFree != nullptr)
        block->previousFree->nextFree = block->nextFree;
    else
    {
        m_FreeLists[firstLevel][secondLevel] = block->nextFree;
        if (block->nextFree == nullptr)
        {
            m_SecondLevelBitmap[firstLevel] &= ~(1u << secondLevel);
            if (m_SecondLevelBitmap[firstLevel] == 0)
                m_FirstLevelBitmap &= ~(1u << firstLevel);
        }
    }
}

Tlsf::BlockHeader* Tlsf::MergePrevious(BlockHeader* block)
{
    Block* previous = block->previousPhysical;
    if (previous == nullptr || !IsFree(previous))
        return block;
    RemoveFree(previous);
    Absorb(previous, block);
    return previous;
}

Tlsf::BlockHeader* Tlsf::MergeNext(BlockHeader* block)
{
    // The sentinel is never free, so this never runs past the pool.
    Block* next = NextPhysical(block);
    if (!IsFree(next))
        return block;
    RemoveFree(next);
    Absorb(block, next);
    return block;
}

Tlsf::BlockHeader* Tlsf::TrimLeading(BlockHeader* block, size_t alignment)
{
    const uintptr_t payload = reinterpret_cast<uintptr_t>(Payload(block));
    uintptr_t aligned = AlignUp(payload, alignment);
    if (aligned != payload && aligned - payload < kMinimumSplit)
        aligned = AlignUp(payload + kMinimumSplit, alignment);
    const size_t gap = aligned - payload;
    if (gap == 0)
        return block;

    // The block was free, so its physical predecessor is not: the front part needs no merge.
    Block* rest = Split(block, gap - kBlockOverhead);
    SetFree(block, true);
    InsertFree(block);
    return rest;
}

void Tlsf::TrimTrailingFree(BlockHeader* block, size_t size)
{
    if (BlockSize(block) < size + kMinimumSplit)
        return;
    // The block was free, so its physical successor is not: the tail needs no merge.
    Block* rest = Split(block, size);
    SetFree(rest, true);
    InsertFree(rest);
}

void Tlsf::TrimTrailingUsed(BlockHeader* block, size_t size)
{
    if (BlockSize(block) < size + kMinimumSplit)
        return;
    Block* rest = Split(block, size);
    SetFree(rest, true);
    rest = MergeNext(rest);
    InsertFree(rest);
}

bool Tlsf::IsInPool(const BlockHeader* block) const
{
    return block >= m_FirstBlock && block < m_Sentinel;
}

bool Tlsf::CheckIntegrity() const
{
    // Physical chain: every tag points back, sizes stay in the pool, no two free neighbours.
    size_t freeBlocks = 0;
    const Block* previous = nullptr;
    const Block* block = m_FirstBlock;
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Sentinel);
    for (;;)
    {
        if (block->previousPhysical != previous)
            return false;
        if (block == m_Sentinel)
            break;
        const size_t size = BlockSize(block);
        if (size < kMinimumBlockSize || size % kAlignment != 0 ||
            size > end - reinterpret_cast<uintptr_t>(Payload(block)))
            return false;
        if (IsFree(block))
        {
            if (previous != nullptr && IsFree(previous))
                return false;
            ++freeBlocks;
        }
        previous = block;
        block = NextPhysical(block);
    }
    if (BlockSize(m_Sentinel) != 0 || IsFree(m_Sentinel))
        return false;

    // Free lists: bitmaps match the lists, every listed block is free, filed in its own class and
    // doubly linked; together the lists hold exactly the free blocks of the chain.
    size_t listed = 0;
    for (int firstLevel = 0; firstLevel < kFirstLevelCount; ++firstLevel)
    {
        const bool firstBit = (m_FirstLevelBitmap >> firstLevel) & 1u;
        if (firstBit != (m_SecondLevelBitmap[firstLevel] != 0))
            return false;
        for (int secondLevel = 0; secondLevel < kSecondLevelCount; ++secondLevel)
        {
            const Block* head = m_FreeLists[firstLevel][secondLevel];
            const bool secondBit = (m_SecondLevelBitmap[firstLevel] >> secondLevel) & 1u;
            if (secondBit != (head != nullptr))
                return false;
            const Block* before = nullptr;
            for (const Block* free = head; free != nullptr; free = free->nextFree)
            {
                // A cycle or a stray link would list more blocks than the chain holds.
                if (++listed > freeBlocks || !IsInPool(free) || !IsFree(free) || free->previousFree != before)
                    return false;
                int fl;
                int sl;
                MappingInsert(BlockSize(free), fl, sl);
                if (fl != firstLevel || sl != secondLevel)
                    return false;
                before = free;
            }
        }
    }
    return listed == freeBlocks;
}

bool Tlsf::WalkPool(Walker walker, void* user) const
{
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Sentinel);
    const Block* block = m_FirstBlock;
    while (block != m_Sentinel)
    {
        const size_t size = BlockSize(block);
        if (size == 0 || size % kAlignment != 0 || size > end - reinterpret_cast<uintptr_t>(Payload(block)))
            return false;
        if (walker != nullptr)
            walker(Payload(block), size, !IsFree(block), user);
        block = NextPhysical(block);
    }
    return true;
}
