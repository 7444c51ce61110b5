#pragma once

#include <cstddef>
#include <cstdint>

// Which user pointers a heap allocator has handed out: one bit per 16-byte granule of address
// space, in a fixed-depth radix tree (four levels under a 4 GB region, no search), so that "do I
// own this pointer?" is exact and cheap. The heap allocators use it to answer owner lookups about
// pointers they never saw without touching the memory behind them.
//
// Five regions are direct (the low 4 GB and four more); addresses in further 4 GB windows, which
// the system heap under the sanitizers or a large process spreads blocks over, go to regions in a
// hash table, slower to reach but just as exact.
//
// Owned by one allocator, which serialises every call (GetNodeBytes included) with its own lock.
class AllocationOwnershipTable
{
public:
    enum class RecordResult
    {
        kRecorded,
        // The address needs a region beyond the direct ones and the table of further regions
        // cannot grow; the caller reports it.
        kNoRegion,
        // A node could not be taken from the system heap.
        kNoMemory,
    };

    AllocationOwnershipTable() = default;
    // Nodes that still hold recorded pointers stay with the system heap (their owner is going
    // away with blocks still live); empty and spare nodes are returned.
    ~AllocationOwnershipTable();

    AllocationOwnershipTable(const AllocationOwnershipTable&) = delete;
    AllocationOwnershipTable& operator=(const AllocationOwnershipTable&) = delete;

    // The hot operations are forced inline into the owner's critical section: a call there costs
    // as much as the walk itself.
    __attribute__((always_inline)) RecordResult Record(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        Path path;
        if (__builtin_expect(Find(address, path), 1))
        {
            path.leaf->words[WordIndex(address)] |= BitMask(address);
            ++path.leaf->count;
            ++path.branch3->count;
            ++path.branch2->count;
            ++path.root->count;
            return RecordResult::kRecorded;
        }
        return RecordSlow(address);
    }

    // False when the pointer is not recorded (nothing changes then).
    __attribute__((always_inline)) bool Forget(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        Path path;
        if (!ClearBit(address, path))
            return false;
        ReleasePath(address, path);
        return true;
    }

    // For a reallocation that hands the block to the system heap while the owner's lock is not
    // held: Detach clears the bit but keeps the pointer counted, so that the nodes on its path stay
    // alive; Reattach undoes it (the system refused), ReleaseDetached takes the count off (the block
    // moved or was re-recorded). A detached pointer answers false to Contains.
    bool Detach(const void* p)
    {
        Path path;
        return ClearBit(reinterpret_cast<uintptr_t>(p), path);
    }
    void Reattach(const void* p)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        Path path;
        if (Find(address, path))
            path.leaf->words[WordIndex(address)] |= BitMask(address);
    }
    void ReleaseDetached(const void* p) { ReleaseDetached(reinterpret_cast<uintptr_t>(p)); }
    // By address, for callers whose pointer the system heap has already taken back.
    void ReleaseDetached(uintptr_t address)
    {
        Path path;
        if (Find(address, path))
            ReleasePath(address, path);
    }

    // Fills the spare nodes of every level, so that the next Record cannot fail for lack of memory.
    // False when the system heap refuses a node.
    bool ReserveSpareNodes();

    bool Contains(const void* p) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        Path path;
        return Find(address, path) && (path.leaf->words[WordIndex(address)] & BitMask(address)) != 0;
    }

    // Bytes of the nodes that hold recorded pointers (bookkeeping overhead of the owner): the linked
    // nodes less the empty ones kept along retained paths, which are counted here rather than on
    // every block that empties or revives a leaf.
    uint64_t GetNodeBytes() const { return m_LinkedNodeBytes - EmptyRetainedNodeBytes(); }

    // Node sizes in bytes, as taken from the system heap (counted in GetNodeBytes).
    static constexpr size_t kRootNodeBytes = 129 * 8;
    static constexpr size_t kBranch2NodeBytes = 129 * 8;
    static constexpr size_t kBranch3NodeBytes = 33 * 8;
    static constexpr size_t kLeafNodeBytes = 17 * 8;

    static constexpr int kRegionCount = 5;

private:
    // Every count is the number of recorded pointers below the node. A node whose count drops to 0
    // leaves the overhead at once; its memory goes back when its path is evicted from the retained
    // paths. A node with count 0 holds no bits, and links children only along retained paths.
    struct Leaf
    {
        uint32_t words[16];
        uint64_t count;
        // Set while the leaf's path is among the retained ones.
        bool retained;
    };
    struct Branch3
    {
        Leaf* children[32];
        uint64_t count;
    };
    struct Branch2
    {
        Branch3* children[128];
        uint64_t count;
    };
    struct Root
    {
        Branch2* children[128];
        uint64_t count;
    };
    static_assert(sizeof(Leaf) <= kLeafNodeBytes && sizeof(Branch3) == kBranch3NodeBytes &&
                  sizeof(Branch2) == kBranch2NodeBytes && sizeof(Root) == kRootNodeBytes);

    struct Region
    {
        uint32_t high = 0;
        Root* root = nullptr;
    };

    struct Path
    {
        Root* root;
        Branch2* branch2;
        Branch3* branch3;
        Leaf* leaf;
    };

    // Clears the pointer's bit; false when it is not recorded. The path is left filled for the
    // caller's count update.
    __attribute__((always_inline)) bool ClearBit(uintptr_t address, Path& path)
    {
        if (!Find(address, path))
            return false;
        const uint32_t mask = BitMask(address);
        uint32_t& word = path.leaf->words[WordIndex(address)];
        if ((word & mask) == 0)
            return false;
        word &= ~mask;
        return true;
    }

    static unsigned RootIndex(uintptr_t a) { return unsigned(a >> 25) & 127; }
    static unsigned Branch2Index(uintptr_t a) { return unsigned(a >> 18) & 127; }
    static unsigned Branch3Index(uintptr_t a) { return unsigned(a >> 13) & 31; }
    static unsigned WordIndex(uintptr_t a) { return unsigned(a >> 9) & 15; }
    static uint32_t BitMask(uintptr_t a) { return uint32_t(1) << (unsigned(a >> 4) & 31); }

    // Region 0 always serves the low 4 GB; the other regions are claimed by the high words of
    // addresses above it while they hold a tree. A query never claims one: owner lookups ask every
    // allocator about foreign pointers, and those must not use up the regions.
    Region* FindRegion(uintptr_t address) const
    {
        const uint32_t high = uint32_t(address >> 32);
        if (high == 0)
            return const_cast<Region*>(&m_Regions[0]);
        for (int i = 1; i < kRegionCount; ++i)
        {
            if (m_Regions[i].root != nullptr && m_Regions[i].high == high)
                return const_cast<Region*>(&m_Regions[i]);
        }
        return m_ExtraRegionCount != 0 ? FindExtraRegion(high) : nullptr;
    }
    Region* FindExtraRegion(uint32_t high) const;

    __attribute__((always_inline)) bool Find(uintptr_t address, Path& path) const
    {
        // Requests mostly land in a few 8 KB stretches (the system heap's size classes): the last
        // path found in each of a few slots is kept, by the stretch's low bits.
        const uintptr_t leafKey = address >> 13;
        CachedPath& cached = m_CachedPaths[leafKey & (kCachedPathCount - 1)];
        if (__builtin_expect(leafKey == cached.leafKey, 1))
        {
            path = cached.path;
            return true;
        }
        const Region* region = FindRegion(address);
        if (region == nullptr || (path.root = region->root) == nullptr)
            return false;
        if ((path.branch2 = path.root->children[RootIndex(address)]) == nullptr)
            return false;
        if ((path.branch3 = path.branch2->children[Branch2Index(address)]) == nullptr)
            return false;
        if ((path.leaf = path.branch3->children[Branch3Index(address)]) == nullptr)
            return false;
        cached.leafKey = leafKey;
        cached.path = path;
        return true;
    }

    // Takes one pointer's count off the nodes of its path.
    __attribute__((always_inline)) void ReleasePath(uintptr_t address, const Path& path)
    {
        const uint64_t leafCount = --path.leaf->count;
        --path.branch3->count;
        --path.branch2->count;
        --path.root->count;
        // Only an emptied leaf can leave empty nodes behind; one that keeps emptying (a block coming
        // and going alone) is retained already.
        if (__builtin_expect(leafCount != 0 || path.leaf->retained, 1))
            return;
        RetainPath(address, path.leaf);
    }

    uint64_t EmptyRetainedNodeBytes() const;

    Region* ClaimRegion(uint32_t high);
    Region* ClaimExtraRegion(uint32_t high);
    RecordResult RecordSlow(uintptr_t address);
    // Retained paths: keeps the emptied path of address (whose leaf is given), evicting the oldest
    // when full.
    void RetainPath(uintptr_t address, Leaf* leaf);
    // Frees the empty nodes along the oldest retained path that no other retained path shares.
    void EvictOldestRetainedPath();
    void ReleaseRetainedPaths()
    {
        while (m_RetainedCount != 0)
            EvictOldestRetainedPath();
    }
    // Frees the empty nodes along the address's path, bottom up.
    void ReleaseEmptyNodes(uintptr_t address);

    enum NodeLevel
    {
        kRootLevel,
        kBranch2Level,
        kBranch3Level,
        kLeafLevel,
        kLevelCount
    };
    void* TakeNode(NodeLevel level);
    void ReleaseNode(NodeLevel level, void* node);

    Region m_Regions[kRegionCount];
    // Further regions, open addressing by high word (0 marks a free slot: the low 4 GB never comes
    // here). Slots are never removed; a region without a root is free for its high word again.
    Region* m_ExtraRegions = nullptr;
    uint32_t m_ExtraRegionCapacity = 0;
    uint32_t m_ExtraRegionCount = 0;
    // The paths that emptied last stay linked until they are evicted by newer ones: blocks that
    // come and go alone in their part of the address space would otherwise free and create whole
    // paths every time. Empty nodes exist only along these paths.
    static constexpr uint32_t kMaxRetainedPaths = 8;
    uintptr_t m_RetainedAddresses[kMaxRetainedPaths + 1] = {};
    uint32_t m_RetainedCount = 0;
    // The last paths Find walked, valid until a node is released. Changed under the owner's lock
    // like everything else here (Contains included).
    struct CachedPath
    {
        uintptr_t leafKey = ~uintptr_t(0);
        Path path = {};
    };
    static constexpr size_t kCachedPathCount = 16;
    mutable CachedPath m_CachedPaths[kCachedPathCount];
    // Zeroed nodes kept for the next creation (one per level at most).
    void* m_SpareNodes[kLevelCount] = {};
    // Bytes of the nodes linked into the trees (spare nodes not counted).
    uint64_t m_LinkedNodeBytes = 0;
};
