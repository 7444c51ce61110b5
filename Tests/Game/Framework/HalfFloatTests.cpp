#include "Game/Framework/Utilities/Math/HalfFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using Tarnwell::HalfFloat;

// The conversions themselves are tested with the save model, their main user.
TEST(HalfFloat, ConstructorsAndConversionsGoThroughTheConversions)
{
    EXPECT_EQ(HalfFloat(65520.0f).bits, 0x7BFF);
    EXPECT_EQ(HalfFloat(65536.0f).bits, 0x7C00);
    EXPECT_EQ(HalfFloat(std::ldexp(1.0f, -25)).bits, 0x0001);
    // A double is narrowed to a float first.
    EXPECT_EQ(HalfFloat(std::ldexp(1.0, -26)).bits, 0x0000);
    EXPECT_EQ(HalfFloat(-0.0f).bits, 0x8000);
    EXPECT_TRUE(std::isnan(float(HalfFloat(NAN))));
    EXPECT_EQ(HalfFloat::op_Implicit(1.0f).bits, 0x3C00);
    EXPECT_EQ(HalfFloat::op_Implicit(HalfFloat(-2.5f)), -2.5f);
}

// The bulk conversions run other code than the single ones (vector loops, a processor-specific
// variant, a scalar tail): they must agree bit for bit, over lengths that are not whole blocks.
TEST(HalfFloat, BulkConversionsMatchTheSingleOnes)
{
    std::vector<uint16_t> halves(0x10000 + 77);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = static_cast<uint16_t>(i);
    std::vector<float> floats(halves.size());
    HalfFloat::ToFloats(halves, floats);
    for (size_t i = 0; i < halves.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(floats[i]), std::bit_cast<uint32_t>(HalfFloat::ToFloat(halves[i]))) << std::hex << i;

    // Every float pattern near the ranges' edges and the halves' rounding points (ties and the
    // values either side), then a stride over all the others.
    std::vector<float> values;
    for (uint32_t edge : {0x00000000u, 0x00800000u, 0x32FFF000u, 0x33000000u, 0x387FF000u, 0x38800000u, 0x477FF000u,
                          0x47800000u, 0x7F7FF000u, 0x7F800000u, 0x7F802000u, 0x7FC00000u})
        for (uint32_t delta = 0; delta < 64; ++delta)
            for (uint32_t bits : {edge + delta, edge - delta - 1})
                for (uint32_t sign : {0u, 0x80000000u})
                    values.push_back(std::bit_cast<float>((bits & 0x7FFFFFFFu) | sign));
    for (uint32_t h = 0; h < 0x8000; ++h)
        for (uint32_t delta : {0x0FFFu, 0x1000u, 0x1001u})
            values.push_back(std::bit_cast<float>(std::bit_cast<uint32_t>(HalfFloat::ToFloat(static_cast<uint16_t>(h))) + delta));
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521)
        values.push_back(std::bit_cast<float>(uint32_t(bits)));
    std::vector<uint16_t> converted(values.size());
    HalfFloat::FromFloats(values, converted);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(converted[i], HalfFloat::FromFloat(values[i])) << std::hex << std::bit_cast<uint32_t>(values[i]);
}

} // namespace
