#include "Game/Framework/Utilities/HalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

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

} // namespace
