#pragma once

#include <cstddef>
#include <cstdint>

// A two-level segregated fit allocator over one block of memory. The control structure (this
// object) sits at the start of the block and the rest is the pool it sub-allocates. Sizes map to a
// power-of-two first level split into 32 linear second-level classes; bitmaps of the non-empty free
// lists are searched with bit scans, so allocation and free take constant time. A freed block merges
// at once with its free physical neighbours, found through the boundary tag every block carries.
//
// The owner of the memory block owns the Tlsf and frees the block wholesale; there is no teardown.
// No lock is taken: the owner serialises every call.
class Tlsf
{
public:
    // Alignment of every block handed out and granularity of every block size.
    static constexpr size_t kAlignment = 16;
    static constexpr int kSecondLevelLog2 = 5;
    static constexpr int kSecondLevelCount = 1 << kSecondLevelLog2;
    // Below kSmallBlockSize the classes are linear, kAlignment apart.
    static constexpr int kFirstLevelShift = kSecondLevelLog2 + 4;
    static constexpr size_t kSmallBlockSize = size_t(1) << kFirstLevelShift;
    // Pools are at most 32-bit in size, so no block reaches 2^32 bytes.
    static constexpr size_t kMaxPoolSize = 0xFFFFFFFFu;
    static constexpr int kFirstLevelCount = 32 - kFirstLevelShift + 1;
    // Bytes in front of every block (the boundary tag and the size word), and the smallest block,
    // which must hold the two free-list links.
    static constexpr size_t kBlockOverhead = 16;
    static constexpr size_t kMinimumBlockSize = 16;

    // Places a control and a pool in [memory, memory + bytes). Null when the block is smaller than
    // MinimumPoolSize() or larger than kMaxPoolSize.
    static Tlsf* Create(void* memory, size_t bytes);
    static constexpr size_t MinimumPoolSize();

    // Null when no free block fits. alignment is a power of two; anything below kAlignment is
    // served at kAlignment. The search takes the first class whose every block fits, so a free
    // block only slightly larger than the request, in the request's own class, is passed over:
    // callers that round requests up to a class boundary lose nothing to this.
    void* Allocate(size_t alignment, size_t size);
    // p must come from this Tlsf; null is ignored.
    void Free(void* p);
    // Grows or shrinks in place when p is aligned and the following block leaves room, otherwise
    // moves the block within the pool. Null (and p still valid) when nothing fits; size 0 frees p.
    void* Reallocate(void* p, size_t alignment, size_t size);
    // The bytes the block can hold: at least what was asked for.
    static size_t GetUsableSize(const void* p);

    // Walks the physical block chain and every free list; false on any broken invariant.
    bool CheckIntegrity() const;

    using Walker = void (*)(void* p, size_t size, bool used, void* user);
    // Calls walker for every block of the pool in address order. False when the chain does not
    // end exactly at the end of the pool (a corrupted block size); the walk stops there.
    bool WalkPool(Walker walker, void* user) const;

    // Defined by the implementation only.
    struct BlockHeader;

private:
    Tlsf() = default;

    BlockHeader* LocateFree(size_t size);
    BlockHeader* FindFree(int& firstLevel, int& secondLevel) const;
    void InsertFree(BlockHeader* block);
    void RemoveFree(BlockHeader* block);
    BlockHeader* MergePrevious(BlockHeader* block);
    BlockHeader* MergeNext(BlockHeader* block);
    BlockHeader* TrimLeading(BlockHeader* block, size_t alignment);
    void TrimTrailingFree(BlockHeader* block, size_t size);
    void TrimTrailingUsed(BlockHeader* block, size_t size);
    bool IsInPool(const BlockHeader* block) const;

    BlockHeader* m_FirstBlock = nullptr;
    // Zero-size used block closing the pool, so merging never looks past the end.
    BlockHeader* m_Sentinel = nullptr;
    uint32_t m_FirstLevelBitmap = 0;
    uint32_t m_SecondLevelBitmap[kFirstLevelCount] = {};
    BlockHeader* m_FreeLists[kFirstLevelCount][kSecondLevelCount] = {};
};

constexpr size_t Tlsf::MinimumPoolSize()
{
    // The control rounded to the alignment, slack for aligning both ends of the block, and room
    // for one smallest block plus the closing sentinel.
    return (sizeof(Tlsf) + kAlignment - 1) / kAlignment * kAlignment + 2 * (kAlignment - 1) + kBlockOverhead +
           kMinimumBlockSize + kBlockOverhead;
}
