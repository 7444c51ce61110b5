// The value equality helpers: plain pairs by the type's own comparison, nullable pairs by presence
// and value, an empty one reading as zero.
#include "Game/Online/Components/ValueEquality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace value_equality_test
{
using Game::Online::ValueEquality;

TEST(ValueEquality, NaNIsNeverEqualAndAnEmptyNullableIsNotZero)
{
    // NaN compares unequal to itself under IEEE rules, so a helper that compared bits would fail
    // these two checks.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ValueEquality::FloatEquals(nan, nan));
    EXPECT_FALSE(ValueEquality::DoubleEquals(std::nan(""), std::nan("")));
    // The sign bits differ here, yet the float comparison treats both zeros as one value.
    EXPECT_TRUE(ValueEquality::FloatEquals(0.0f, -0.0f));
    // The cast comes before the shift, since shifting a 32-bit int by 40 is undefined.
    EXPECT_TRUE(ValueEquality::LongEquals(int64_t(1) << 40, int64_t(1) << 40));

    using OptionalInt = std::optional<int32_t>;
    struct Case
    {
        OptionalInt a, b;
        bool equal;
    };
    // The first two rows put an absent value against a stored 0, in both argument orders.
    const Case cases[] = {
        {0, std::nullopt, false}, {std::nullopt, 0, false}, {std::nullopt, std::nullopt, true},
        {0, 0, true},             {5, 5, true},             {5, 6, false},
    };
    // An empty side prints as -99 on failure, a number no row uses.
    for (const Case& c : cases)
        EXPECT_EQ(ValueEquality::AreEqual(c.a, c.b), c.equal)
            << c.a.value_or(-99) << " " << c.b.value_or(-99);
    EXPECT_FALSE(ValueEquality::AreEqual(std::optional<float>(std::nanf("")), std::optional<float>(std::nanf(""))));
    EXPECT_FALSE(ValueEquality::AreEqual(std::optional<bool>(false), std::optional<bool>()));
    EXPECT_TRUE(ValueEquality::AreEqual(std::optional<double>(), std::optional<double>()));
}

} // namespace value_equality_test
