/*
 * Checks the mapping between a channel name's CRC-32 and its binding slot number, in both
 * directions, and the Euler sign table filled along with it. BuildBindingSlotTable fills shared
 * tables that the lookups read without being handed them.
 */
#include "Runtime/Veltrin/Human/HumanBindingSlots.h"
#include "Runtime/Veltrin/Human/HumanNames.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
using namespace veltrin::human;

// The checksum covers the name's bytes without the terminating zero, so it depends on exact
// spelling and case.
uint32_t Identifier(const std::string& name)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size())));
}

TEST(HumanBindingSlots, ChannelsAreFoundByTheirNamesIdentifier)
{
    BuildBindingSlotTable();
    struct Case
    {
        std::string name;
        int32_t slot;
    };
    // The rows sit at the edges of the slot groups: 14 to 41 are goals, 42 to 93 muscles, 94 to
    // 113 the left hand, 114 to 133 the right. From 134 each bone takes three slots, so
    // LeftUpperLegTDOF.y is 134 + 3 * 3 + 1 = 144.
    const Case cases[] = {
        {"MotionT.x", 0},
        {"RootQ.w", 13},
        {"LeftFootT.x", 14},
        {"RightHandQ.w", 41},
        {"Spine Front-Back", 42},
        {"Left Eye In-Out", 55},
        {"Right Hand In-Out", 93},
        {std::string("LeftHand.") + "Thumb" + "." + "1 Stretched", 94},
        {"LeftHand.Little.3 Stretched", 113},
        {"RightHand.Thumb.1 Stretched", 114},
        {std::string("Spine") + "TDOF" + ".x", 134},
        {"LeftUpperLegTDOF.y", 144},
        {std::string("RightShoulder") + "TDOF" + ".z", 154},
        // Names are case-sensitive.
        {"MotionT.X", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FindBindingSlot(Identifier(c.name)), c.slot) << c.name;
        if (c.slot != -1)
        {
            EXPECT_STREQ(GetBindingSlotName(c.slot), c.name.c_str());
        }
    }
}

// A round trip over all slots also proves that no two names share a checksum, since one of them
// would then find the other's slot.
TEST(HumanBindingSlots, EverySlotHasADistinctNameThatFindsItself)
{
    std::set<std::string> names;
    for (int32_t slot = 0; slot < kBindingSlotCount; ++slot)
    {
        const char* name = GetBindingSlotName(slot);
        ASSERT_GT(std::strlen(name), 0u) << slot;
        names.insert(name);
        EXPECT_EQ(FindBindingSlot(Identifier(name)), slot) << name;
    }
    EXPECT_EQ(names.size(), size_t(kBindingSlotCount));
    EXPECT_STREQ(GetBoneName(23), "Jaw");
    EXPECT_STREQ(GetMuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(GetPhalangeName(2), "Distal");
}
TEST(HumanBindingSlots, StartUpFillsItsOwnEulerSignTable)
{
    BuildBindingSlotTable();
    veltrin::skeleton::EulerSignTable expected;
    veltrin::skeleton::FillEulerSignTable(expected);
    const veltrin::skeleton::EulerSignTable& table = GetBindingEulerSignTable();
    for (int order = 0; order < 6; ++order)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(table.signs[order][k], expected.signs[order][k]) << order << " " << k;
    // Compared with a literal as well, because the loop would pass if both tables were filled
    // wrongly in the same way.
    EXPECT_EQ(table.signs[0][1], veltrin::float4(-1, 1, -1, 1));
}
} // namespace
