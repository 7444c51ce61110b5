/*
 * Checks a table of owned addresses through two things it reports: whether it contains a pointer,
 * and how many bytes of nodes it counts. Expected sizes are built from the table's own node
 * constants, so each one states which nodes must count at that moment. A pointer enters with
 * Record and leaves with Forget, or leaves in two steps when Detach is followed by Reattach or
 * ReleaseDetached. Each test starts with an empty table and checks that its count is back at zero
 * once the last pointer is gone, which exposes any node still counted.
 */
#include "Runtime/Core/Memory/AllocationOwnershipTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The table never touches the memory behind a pointer, so made-up addresses serve.
namespace
{
using Result = AllocationOwnershipTable::RecordResult;

const void* At(uintptr_t address)
{
    return reinterpret_cast<const void*>(address);
}

// The count for a single pointer in an otherwise empty table: one node on each of four levels. A
// further pointer adds only the nodes it does not share with those already there.
constexpr uint64_t kFullPathBytes = AllocationOwnershipTable::kRootNodeBytes +
                                    AllocationOwnershipTable::kBranch2NodeBytes +
                                    AllocationOwnershipTable::kBranch3NodeBytes + AllocationOwnershipTable::kLeafNodeBytes;
}

TEST(AllocationOwnershipTable, OverheadFollowsTheNodesThatHoldPointers)
{
    struct Step
    {
        uintptr_t address;
        bool record;
        // The total expected after this step, not the change it makes.
        uint64_t nodeBytes;
    };
    // The low 26 bits are zero, so base starts both an 8 KB leaf and a 256 KB third-level span,
    // and the offsets below change exactly the level they are meant to.
    const uintptr_t base = 0x7f1234000000ull;
    constexpr uint64_t kLeaf = AllocationOwnershipTable::kLeafNodeBytes;
    constexpr uint64_t kBranch3 = AllocationOwnershipTable::kBranch3NodeBytes;
    // The steps share one table, so their order matters. After the fourth there are two
    // third-level nodes and three leaves, hence one kBranch3 and two kLeaf above a full path.
    // Forgetting base + 16 changes nothing because base is still in that leaf.
    const Step steps[] = {
        {base, true, kFullPathBytes},
        {base + 16, true, kFullPathBytes},                                   // same leaf
        {base + 8192, true, kFullPathBytes + kLeaf},                         // next leaf, same branch
        {base + (1u << 18), true, kFullPathBytes + kBranch3 + 2 * kLeaf},    // next branch
        {base + 16, false, kFullPathBytes + kBranch3 + 2 * kLeaf},
        {base, false, kFullPathBytes + kBranch3 + kLeaf},                    // first leaf empty
        {base + 8192, false, kFullPathBytes},                                // first branch empty
        {base + (1u << 18), false, 0},
    };
    AllocationOwnershipTable table;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << std::hex << step.address << (step.record ? " recorded" : " forgotten"));
        if (step.record)
            EXPECT_EQ(table.Record(At(step.address)), Result::kRecorded);
        else
            EXPECT_TRUE(table.Forget(At(step.address)));
        EXPECT_EQ(table.Contains(At(step.address)), step.record);
        EXPECT_EQ(table.GetNodeBytes(), step.nodeBytes);
    }
}

TEST(AllocationOwnershipTable, LowAndHighAddressesNeverShareARegion)
{
    // The same low 32 bits below and above 4 GB; the high one recorded first.
    const uintptr_t low = 0x12345670;
    const uintptr_t high = 0x7f0012345670ull;
    AllocationOwnershipTable table;
    ASSERT_EQ(table.Record(At(high)), Result::kRecorded);
    EXPECT_FALSE(table.Contains(At(low)));
    ASSERT_EQ(table.Record(At(low)), Result::kRecorded);
    // Both pointers are live here. A table that looked at the low word alone would lose the low
    // one too.
    EXPECT_TRUE(table.Forget(At(high)));
    EXPECT_TRUE(table.Contains(At(low)));
    EXPECT_FALSE(table.Contains(At(high)));
    EXPECT_FALSE(table.Forget(At(high)));
    EXPECT_TRUE(table.Forget(At(low)));
    EXPECT_EQ(table.GetNodeBytes(), 0u);
}

TEST(AllocationOwnershipTable, EveryRegionStaysExactAndQueriesClaimNone)
{
    AllocationOwnershipTable table;
    // Owner lookups ask about foreign pointers all over the address space.
    for (uintptr_t high = 1; high < 300; ++high)
        EXPECT_FALSE(table.Contains(At((high << 32) | 0x100)));

    // Far more 4 GB windows than direct regions, as a sanitizer's heap spreads its blocks.
    std::vector<uintptr_t> recorded;
    for (uintptr_t high = 0x6000; high < 0x6000 + 40; ++high)
    {
        recorded.push_back((high << 32) | 0x4000);
        ASSERT_EQ(table.Record(At(recorded.back())), Result::kRecorded);
    }
    // Each address is probed with its neighbour 16 bytes on and with its bare low word, 0x4000.
    // The last probe must come before 0x4000 itself is recorded below.
    for (uintptr_t address : recorded)
    {
        EXPECT_TRUE(table.Contains(At(address))) << std::hex << address;
        EXPECT_FALSE(table.Contains(At(address + 16)));
        EXPECT_FALSE(table.Contains(At(address & 0xFFFFFFFFu))) << "the same low word in another region";
    }
    ASSERT_EQ(table.Record(At(0x4000)), Result::kRecorded);
    // The 40 high windows and the one below 4 GB share no nodes, so each counts a full path. Nodes
    // added by the lookups above would show up here as well.
    EXPECT_EQ(table.GetNodeBytes(), 41 * kFullPathBytes);

    // Emptied regions come back for other high words.
    for (size_t i = 0; i < recorded.size(); i += 2)
        EXPECT_TRUE(table.Forget(At(recorded[i])));
    for (uintptr_t high = 0x7000; high < 0x7000 + 20; ++high)
    {
        recorded.push_back((high << 32) | 0x8000);
        ASSERT_EQ(table.Record(At(recorded.back())), Result::kRecorded);
    }
    // The list still holds the 20 even entries forgotten above, and Forget would return false for
    // them. That leaves 20 odd entries and the 20 new ones.
    for (size_t i = 0; i < recorded.size(); ++i)
    {
        if (i < 40 && i % 2 == 0)
            continue;
        EXPECT_TRUE(table.Forget(At(recorded[i]))) << std::hex << recorded[i];
    }
    EXPECT_TRUE(table.Forget(At(0x4000)));
    EXPECT_EQ(table.GetNodeBytes(), 0u);
}

TEST(AllocationOwnershipTable, ManyPathsComingAndGoingLeaveNothingBehind)
{
    AllocationOwnershipTable table;
    const uintptr_t base = 0x7f0000000000ull;
    for (int round = 0; round < 3; ++round)
    {
        // A stride of 256 KB gives every pointer its own third-level node. The rounds shift the
        // addresses by 0, 16 and 32 bytes, so a later round uses the same leaves at other
        // positions.
        for (uintptr_t i = 0; i < 64; ++i)
            ASSERT_EQ(table.Record(At(base + i * (1u << 18) + uintptr_t(round) * 16)), Result::kRecorded);
        for (uintptr_t i = 0; i < 64; ++i)
            ASSERT_TRUE(table.Forget(At(base + i * (1u << 18) + uintptr_t(round) * 16)));
        EXPECT_EQ(table.GetNodeBytes(), 0u);
    }
}

TEST(AllocationOwnershipTable, ADetachedPointerIsNotOwnedButKeepsItsPath)
{
    AllocationOwnershipTable table;
    const uintptr_t address = 0x7f0000001230ull;
    ASSERT_EQ(table.Record(At(address)), Result::kRecorded);
    ASSERT_TRUE(table.Detach(At(address)));
    EXPECT_FALSE(table.Contains(At(address)));
    EXPECT_EQ(table.GetNodeBytes(), kFullPathBytes);
    table.Reattach(At(address));
    EXPECT_TRUE(table.Contains(At(address)));

    // Moved: the new pointer is recorded while the old one still holds the path.
    ASSERT_TRUE(table.Detach(At(address)));
    ASSERT_EQ(table.Record(At(address + 64)), Result::kRecorded);
    // Both addresses lie in the same 8 KB leaf, so giving up the old pointer's hold must not take
    // the path away from the new one. If the hold stayed, the count could not reach zero after the
    // last Forget.
    table.ReleaseDetached(At(address));
    EXPECT_FALSE(table.Contains(At(address)));
    EXPECT_TRUE(table.Contains(At(address + 64)));
    EXPECT_TRUE(table.Forget(At(address + 64)));
    EXPECT_EQ(table.GetNodeBytes(), 0u);
}

TEST(AllocationOwnershipTable, ALeafThatEmptiesAgainAfterItsPathWasDroppedIsKeptAndCountedAgain)
{
    AllocationOwnershipTable table;
    const uintptr_t base = 0x7f0000000000ull;
    constexpr uint64_t kLeaf = AllocationOwnershipTable::kLeafNodeBytes;
    const uintptr_t first = base + 0x100;
    // Leaves of one third-level node, each 8 KB apart: more of them than paths are kept.
    auto churn = [&] {
        // Offsets from 8 KB to 96 KB stay inside the 256 KB third-level node and never touch the
        // leaf of first. A failed ASSERT leaves only the lambda, not the test.
        for (uintptr_t i = 1; i <= 12; ++i)
        {
            ASSERT_EQ(table.Record(At(base + i * 8192)), Result::kRecorded);
            ASSERT_TRUE(table.Forget(At(base + i * 8192)));
        }
    };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(table.Record(At(first)), Result::kRecorded);
        ASSERT_TRUE(table.Forget(At(first)));
        // Revived while its path is kept, then that path is dropped with the pointer still live.
        ASSERT_EQ(table.Record(At(first)), Result::kRecorded);
        churn();
        EXPECT_TRUE(table.Contains(At(first)));
        EXPECT_EQ(table.GetNodeBytes(), kFullPathBytes);
        // The neighbour shares the leaf of first, so the leaf does not empty when it goes and the
        // count must stay put.
        ASSERT_TRUE(table.Record(At(first + 16)) == Result::kRecorded && table.Forget(At(first + 16)));
        EXPECT_EQ(table.GetNodeBytes(), kFullPathBytes);
        ASSERT_TRUE(table.Forget(At(first)));
        EXPECT_EQ(table.GetNodeBytes(), 0u);
        // Churning once more pushes out the path of first while its leaf is empty. A leaf
        // subtracted twice would show here, and the next round starts from whatever state this
        // leaves.
        churn();
        EXPECT_EQ(table.GetNodeBytes(), 0u);
        EXPECT_FALSE(table.Contains(At(first)));
    }
    // One leaf live beside the kept ones: only its path counts.
    ASSERT_EQ(table.Record(At(base + 5 * 8192)), Result::kRecorded);
    EXPECT_EQ(table.GetNodeBytes(), kFullPathBytes);
    ASSERT_EQ(table.Record(At(base + 6 * 8192)), Result::kRecorded);
    EXPECT_EQ(table.GetNodeBytes(), kFullPathBytes + kLeaf);
    EXPECT_TRUE(table.Forget(At(base + 5 * 8192)) && table.Forget(At(base + 6 * 8192)));
    EXPECT_EQ(table.GetNodeBytes(), 0u);
}
