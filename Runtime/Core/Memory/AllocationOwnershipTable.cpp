/*
 * Builds and takes down the radix trees behind the inline record and forget operations: it claims
 * a region for an address's high word, links missing nodes and gives empty ones back. A node comes
 * from a spare slot or the system heap, stays linked for a while after its last pointer is gone,
 * then returns to the slot or the heap. Counts decide what may be freed, the list of retained
 * addresses decides when. Release runs from the leaf upwards, because a node must be all zero
 * before it can be reused.
 */
#include "Runtime/Core/Memory/AllocationOwnershipTable.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

namespace
{
// Indexed by NodeLevel, in 8-byte units: a root has 128 child pointers plus its count, so 129
// units or 1032 bytes. The values must agree with the k...NodeBytes constants, since GetNodeBytes
// subtracts one accounting from the other.
constexpr size_t kNodeUnits[] = {129, 129, 33, 17};

// The multiplier is odd, so high words that differ in their low bits land in different slots: with
// 16 slots, 0x12 goes to slot 2 and 0x13 to slot 3.
uint32_t HashHighWord(uint32_t high)
{
    return high * 0x9E3779B1u;
}
}

AllocationOwnershipTable::~AllocationOwnershipTable()
{
    // Comes before the spare nodes are freed, because releasing a path can put nodes into the
    // spare slots.
    ReleaseRetainedPaths();
    for (void*& spare : m_SpareNodes)
    {
        LowLevelAllocator::Free(spare);
        spare = nullptr;
    }
    // Trees that still hold pointers stay with the system heap, reachable through the regions
    // (a leak checker must see them as held, not lost); only an empty region table goes.
    for (uint32_t i = 0; i < m_ExtraRegionCapacity; ++i)
    {
        if (m_ExtraRegions[i].root != nullptr)
            return;
    }
    LowLevelAllocator::Free(m_ExtraRegions);
    m_ExtraRegions = nullptr;
    m_ExtraRegionCapacity = 0;
}

// Needs a table that exists; FindRegion checks the count first. The capacity is a power of two, so
// the mask wraps the probe, and at least half the slots stay free, so the probe ends. An entry
// without a root counts as not found.
AllocationOwnershipTable::Region* AllocationOwnershipTable::FindExtraRegion(uint32_t high) const
{
    const uint32_t mask = m_ExtraRegionCapacity - 1;
    for (uint32_t slot = HashHighWord(high) & mask; m_ExtraRegions[slot].high != 0; slot = (slot + 1) & mask)
    {
        if (m_ExtraRegions[slot].high == high)
            return m_ExtraRegions[slot].root != nullptr ? &m_ExtraRegions[slot] : nullptr;
    }
    return nullptr;
}

AllocationOwnershipTable::Region* AllocationOwnershipTable::ClaimExtraRegion(uint32_t high)
{
    // Keeps the table at most half full: 16 slots take 8 high words, and the ninth claim moves to
    // 32.
    if ((m_ExtraRegionCount + 1) * 2 > m_ExtraRegionCapacity)
    {
        const uint32_t capacity = m_ExtraRegionCapacity == 0 ? 16 : m_ExtraRegionCapacity * 2;
        auto* regions = static_cast<Region*>(LowLevelAllocator::Calloc(capacity, sizeof(Region)));
        // The old table is still in place here, so a failed growth loses nothing.
        if (regions == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < m_ExtraRegionCapacity; ++i)
        {
            if (m_ExtraRegions[i].high == 0)
                continue;
            // Slots depend on the capacity, so each entry is hashed again. Region pointers
            // obtained before the growth are invalid afterwards; the trees themselves do not move.
            uint32_t slot = HashHighWord(m_ExtraRegions[i].high) & (capacity - 1);
            while (regions[slot].high != 0)
                slot = (slot + 1) & (capacity - 1);
            regions[slot] = m_ExtraRegions[i];
        }
        LowLevelAllocator::Free(m_ExtraRegions);
        m_ExtraRegions = regions;
        m_ExtraRegionCapacity = capacity;
        // The cached path points into nodes, not regions: it stays valid.
    }
    const uint32_t mask = m_ExtraRegionCapacity - 1;
    uint32_t slot = HashHighWord(high) & mask;
    while (m_ExtraRegions[slot].high != 0 && m_ExtraRegions[slot].high != high)
        slot = (slot + 1) & mask;
    // A high word seen before gets its old slot back and is not counted twice.
    if (m_ExtraRegions[slot].high == 0)
    {
        m_ExtraRegions[slot].high = high;
        ++m_ExtraRegionCount;
    }
    return &m_ExtraRegions[slot];
}

void* AllocationOwnershipTable::TakeNode(NodeLevel level)
{
    void* node = m_SpareNodes[level];
    if (node != nullptr)
        m_SpareNodes[level] = nullptr;
    else
        node = LowLevelAllocator::Calloc(kNodeUnits[level], 8);
    // Only a node that was really obtained is counted, as linked from now on; the caller must
    // store it in its parent.
    if (node != nullptr)
        m_LinkedNodeBytes += kNodeUnits[level] * 8;
    return node;
}

// The node must have count 0 and no children or bits left. The caller clears the parent's link.
void AllocationOwnershipTable::ReleaseNode(NodeLevel level, void* node)
{
    // Any slot may hold a path through this node. No address shifted right by 13 can equal the
    // all-ones key, so no lookup matches until the slot is refilled.
    for (CachedPath& cached : m_CachedPaths)
        cached.leafKey = ~uintptr_t(0);
    m_LinkedNodeBytes -= kNodeUnits[level] * 8;
    // Spare nodes are taken as they are: everything in them must be zero again.
    if (level == kLeafLevel)
        static_cast<Leaf*>(node)->retained = false;
    if (m_SpareNodes[level] == nullptr)
        m_SpareNodes[level] = node;
    else
        LowLevelAllocator::Free(node);
}

bool AllocationOwnershipTable::ReserveSpareNodes()
{
    for (int level = 0; level < kLevelCount; ++level)
    {
        // Levels already filled keep their node when a later one fails.
        if (m_SpareNodes[level] == nullptr &&
            (m_SpareNodes[level] = LowLevelAllocator::Calloc(kNodeUnits[level], 8)) == nullptr)
            return false;
    }
    return true;
}

// Called only after FindRegion found nothing, so two regions never hold trees for the same high
// word. Index 0 is skipped because it belongs to the low 4 GB.
AllocationOwnershipTable::Region* AllocationOwnershipTable::ClaimRegion(uint32_t high)
{
    for (int i = 1; i < kRegionCount; ++i)
    {
        if (m_Regions[i].root == nullptr)
        {
            m_Regions[i].high = high;
            return &m_Regions[i];
        }
    }
    return ClaimExtraRegion(high);
}

AllocationOwnershipTable::RecordResult AllocationOwnershipTable::RecordSlow(uintptr_t address)
{
    Region* region = FindRegion(address);
    if (region == nullptr)
    {
        region = ClaimRegion(uint32_t(address >> 32));
        if (region == nullptr)
            return RecordResult::kNoRegion;
    }

    // Missing nodes are linked first and counted last, so a node taken here still has count 0 if
    // a later level cannot be taken, and the clean-up finds exactly the empty ones.
    bool created = true;
    if (region->root == nullptr)
        created = (region->root = static_cast<Root*>(TakeNode(kRootLevel))) != nullptr;
    Branch2** branch2 = nullptr;
    Branch3** branch3 = nullptr;
    Leaf** leaf = nullptr;
    if (created)
    {
        // For address 0x123456780 the high word is 1, then root child 17, branch2 child 81,
        // branch3 child 11, and bit 24 of leaf word 3.
        branch2 = &region->root->children[RootIndex(address)];
        if (*branch2 == nullptr)
            created = (*branch2 = static_cast<Branch2*>(TakeNode(kBranch2Level))) != nullptr;
    }
    if (created)
    {
        branch3 = &(*branch2)->children[Branch2Index(address)];
        if (*branch3 == nullptr)
            created = (*branch3 = static_cast<Branch3*>(TakeNode(kBranch3Level))) != nullptr;
    }
    if (created)
    {
        leaf = &(*branch3)->children[Branch3Index(address)];
        if (*leaf == nullptr)
            created = (*leaf = static_cast<Leaf*>(TakeNode(kLeafLevel))) != nullptr;
    }
    if (!created)
    {
        // The retained paths go first: their nodes may hang below the empty ones of this path.
        ReleaseRetainedPaths();
        // If, say, the branch3 node was refused, the new root and branch2 nodes have count 0 and
        // are unlinked again here.
        ReleaseEmptyNodes(address);
        return RecordResult::kNoMemory;
    }

    // The address must not be recorded already: its bit would be set once but counted twice.
    ++(*leaf)->count;
    ++(*branch3)->count;
    ++(*branch2)->count;
    ++region->root->count;
    (*leaf)->words[WordIndex(address)] |= BitMask(address);
    return RecordResult::kRecorded;
}

void AllocationOwnershipTable::RetainPath(uintptr_t address, Leaf* leaf)
{
    // A leaf is retained once: its flag stands for its entry in the list.
    leaf->retained = true;
    // Entered before the eviction, so that the nodes it shares with the evicted path stay.
    m_RetainedAddresses[m_RetainedCount++] = address;
    // The array has one entry more than the limit, so the ninth address fits until the oldest is
    // dropped.
    if (m_RetainedCount > kMaxRetainedPaths)
        EvictOldestRetainedPath();
}

uint64_t AllocationOwnershipTable::EmptyRetainedNodeBytes() const
{
    // Each empty node once, however many retained paths pass through it: paths that share a node
    // agree in every address bit above its level.
    uint64_t bytes = 0;
    // Two emptied leaves under one otherwise empty branch3 node give 1032 + 1032 + 264 + 2 * 136 =
    // 2600 bytes. Nodes in use again have a count and are left out.
    for (uint32_t i = 0; i < m_RetainedCount; ++i)
    {
        const uintptr_t address = m_RetainedAddresses[i];
        auto seen = [&](int shift) {
            for (uint32_t j = 0; j < i; ++j)
            {
                if ((m_RetainedAddresses[j] >> shift) == (address >> shift))
                    return true;
            }
            return false;
        };
        const Region* region = FindRegion(address);
        const Root* root = region != nullptr ? region->root : nullptr;
        if (root == nullptr)
            continue;
        if (root->count == 0 && !seen(32))
            bytes += kRootNodeBytes;
        const Branch2* branch2 = root->children[RootIndex(address)];
        if (branch2 == nullptr)
            continue;
        if (branch2->count == 0 && !seen(25))
            bytes += kBranch2NodeBytes;
        const Branch3* branch3 = branch2->children[Branch2Index(address)];
        if (branch3 == nullptr)
            continue;
        if (branch3->count == 0 && !seen(18))
            bytes += kBranch3NodeBytes;
        const Leaf* leaf = branch3->children[Branch3Index(address)];
        if (leaf != nullptr && leaf->count == 0 && !seen(13))
            bytes += kLeafNodeBytes;
    }
    return bytes;
}

void AllocationOwnershipTable::EvictOldestRetainedPath()
{
    const uintptr_t address = m_RetainedAddresses[0];
    // Removed from the list first, so that the path does not count as sharing nodes with itself.
    --m_RetainedCount;
    for (uint32_t i = 0; i < m_RetainedCount; ++i)
        m_RetainedAddresses[i] = m_RetainedAddresses[i + 1];

    // A node is shared with another retained path when their addresses agree above its level.
    auto shared = [&](int shift) {
        for (uint32_t i = 0; i < m_RetainedCount; ++i)
        {
            if ((m_RetainedAddresses[i] >> shift) == (address >> shift))
                return true;
        }
        return false;
    };

    Region* region = FindRegion(address);
    if (region == nullptr || region->root == nullptr)
        return;
    Root* root = region->root;
    // References to the parent's slots, so that setting them to null unlinks the node.
    Branch2*& branch2 = root->children[RootIndex(address)];
    if (branch2 != nullptr)
    {
        Branch3*& branch3 = branch2->children[Branch2Index(address)];
        if (branch3 != nullptr)
        {
            Leaf*& leaf = branch3->children[Branch3Index(address)];
            // Cleared even when the leaf is in use again, so that it is retained anew the next
            // time it empties.
            if (leaf != nullptr)
                leaf->retained = false;
            if (leaf != nullptr && leaf->count == 0 && !shared(13))
            {
                ReleaseNode(kLeafLevel, leaf);
                leaf = nullptr;
            }
            // With count 0 and no retained path through it, the node has no children left once the
            // leaf above is unlinked.
            if (branch3->count == 0 && !shared(18))
            {
                ReleaseNode(kBranch3Level, branch3);
                branch3 = nullptr;
            }
        }
        if (branch2->count == 0 && !shared(25))
        {
            ReleaseNode(kBranch2Level, branch2);
            branch2 = nullptr;
        }
    }
    if (root->count == 0 && !shared(32))
    {
        ReleaseNode(kRootLevel, root);
        // Without a root, a region other than the first can be claimed for another high word.
        region->root = nullptr;
    }
}

// Does not look at the retained list, so that list must be empty: a node freed here could
// otherwise still have a retained child.
void AllocationOwnershipTable::ReleaseEmptyNodes(uintptr_t address)
{
    Region* region = FindRegion(address);
    if (region == nullptr || region->root == nullptr)
        return;
    Root* root = region->root;
    Branch2*& branch2 = root->children[RootIndex(address)];
    if (branch2 != nullptr)
    {
        Branch3*& branch3 = branch2->children[Branch2Index(address)];
        if (branch3 != nullptr)
        {
            Leaf*& leaf = branch3->children[Branch3Index(address)];
            if (leaf != nullptr && leaf->count == 0)
            {
                ReleaseNode(kLeafLevel, leaf);
                leaf = nullptr;
            }
            if (branch3->count == 0)
            {
                ReleaseNode(kBranch3Level, branch3);
                branch3 = nullptr;
            }
        }
        if (branch2->count == 0)
        {
            ReleaseNode(kBranch2Level, branch2);
            branch2 = nullptr;
        }
    }
    if (root->count == 0)
    {
        ReleaseNode(kRootLevel, root);
        region->root = nullptr;
    }
}
