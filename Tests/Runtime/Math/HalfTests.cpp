/*
 * Checks the table-driven conversion of 32-bit floats to 16-bit halves against hand-worked bit
 * patterns. One test fills tables of its own and samples entries on both sides of each change of
 * range; the others convert through one shared set that the first call to Tables() fills. Inputs
 * go in as floats, or as raw bits where an exact NaN pattern matters.
 */
#include "Runtime/Math/Half.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const HalfConversionTables& Tables()
{
    // Filled once, on first use, so no test depends on another having run before it.
    static const HalfConversionTables tables = [] {
        HalfConversionTables filled{};
        InitializeHalfConversionTables(filled);
        return filled;
    }();
    return tables;
}

TEST(HalfConversionTables, FillsEveryExponentRange)
{
    HalfConversionTables tables{};
    ASSERT_EQ(tables.filled, 0);
    InitializeHalfConversionTables(tables);
    EXPECT_EQ(tables.filled, 1);
    struct Case
    {
        int index;
        uint16_t base;
        uint8_t shift;
    };
    // The index is the float's exponent field. A result is the base plus the 23-bit mantissa
    // shifted right, so a shift of 24 drops the mantissa altogether. 1.5 * 2^-15 has index 112 and
    // mantissa 0x400000, giving 0x0200 + (0x400000 >> 14) = 0x0300. Index 255 returns to 13 so
    // that a NaN keeps its top mantissa bits.
    const Case cases[] = {
        {0, 0, 24},        {102, 0, 24},      {103, 0x0001, 23}, {112, 0x0200, 14}, {113, 0x0400, 13},
        {127, 0x3C00, 13}, {142, 0x7800, 13}, {143, 0x7C00, 24}, {254, 0x7C00, 24}, {255, 0x7C00, 13},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tables.base[c.index], c.base) << c.index;
        EXPECT_EQ(tables.shift[c.index], c.shift) << c.index;
    }
}

TEST(FloatToHalf, ConvertsNormalsDenormalsAndSpecials)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value;
        uint16_t expected;
    };
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {0.1f, 0x2E66},
        {65504.0f, 0x7BFF},
        {std::ldexp(1.0f, -14), 0x0400},          // smallest normal half
        {std::ldexp(1.0f, -15), 0x0200},          // denormal halves
        {std::ldexp(1.5f, -15), 0x0300},
        {std::ldexp(1.0f, -24), 0x0001},          // smallest denormal half
        {-std::ldexp(1.0f, -24), 0x8001},
        {std::ldexp(1.0f, -25), 0x0000},          // flushed to zero
        {1e-40f, 0x0000},                         // float denormal
        {65536.0f, 0x7C00},                       // overflow to infinity
        {-1e30f, 0xFC00},
        {kInfinity, 0x7C00},
        {-kInfinity, 0xFC00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(Tables(), c.value), c.expected) << c.value;
}

TEST(FloatToHalf, TruncatesTowardsZero)
{
    struct Case
    {
        float value;
        uint16_t expected;
    };
    // Halves from 1 to 2 are 2^-10 apart; what lies below that step is cut off for either sign.
    const Case cases[] = {
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},                         // half an ulp: stays
        {1.0f + std::ldexp(1.0f, -10) + std::ldexp(1.0f, -11), 0x3C01}, // one and a half ulps
        {-(1.0f + std::ldexp(1.0f, -10) + std::ldexp(1.0f, -11)), 0xBC01},
        {65519.0f, 0x7BFF},                                              // no rounding up to infinity
        {std::ldexp(1.75f, -24), 0x0001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(Tables(), c.value), c.expected) << c.value;
}

TEST(FloatToHalf, KeepsTheTopMantissaBitsOfNaN)
{
    EXPECT_EQ(FloatToHalf(Tables(), std::numeric_limits<float>::quiet_NaN()), 0x7E00);
    // Mantissa 0x402000 >> 13 is 0x201; with 0x7C00 and the sign bit that makes 0xFE01.
    EXPECT_EQ(FloatToHalf(Tables(), 0xFFC02000u), 0xFE01);
    // Only the top ten mantissa bits survive: a NaN with none of them set reads as infinity.
    EXPECT_EQ(FloatToHalf(Tables(), 0x7F800001u), 0x7C00);
    EXPECT_EQ(FloatToHalf(Tables(), FloatBits(1.0f)), 0x3C00);
}
} // namespace
