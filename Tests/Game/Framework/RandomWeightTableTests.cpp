/*
 * Pins down the weight table with numbers worked out by hand: its size and starting weights, the
 * spread that jitter gives, the per-cell sum after normalising, and what Accumulate adds to a
 * colour grid. Where a test needs exact results it uses no jitter; jittered weights are checked
 * against a range.
 */
#include "Game/Framework/Utilities/Math/RandomWeightTable.h"
#include "ScriptAPI/Math/Random.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

// The jittered layer weights: their even share, the per-cell normalising and the unclamped,
// tiled accumulation.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;
using routine_test::RaisedClass;
using Tarnwell::RandomWeightTable;

class RandomWeightTableTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(RandomWeightTableTest, WeightsStartAtAnEvenShareAndNormalisePerCell)
{
    struct Case
    {
        int32_t width, height, layers;
        int32_t weights;
        float weight; // every weight without jitter
    };
    // The first case is 2 x 3 x 4 = 24 weights of 1/4. Sizes of 0 and -5 count as 1, giving a
    // single weight, and zero layers give an empty table, so the last weight is not compared.
    const Case cases[] = {{2, 3, 4, 24, 0.25f}, {0, -5, 1, 1, 1.0f}, {3, 1, 0, 0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layers);
        Ref<RandomWeightTable> table = SR::New<RandomWeightTable>(c.width, c.height, c.layers, false, 0.0f);
        ASSERT_EQ(table->weights->GetLength(), c.weights);
        for (int32_t i = 0; i < c.weights; ++i)
            EXPECT_FLOAT_EQ((*table->weights)[i], c.weight);
    }
    // Jittered weights stay within the share's range and, normalised, sum to 1 per cell.
    ME::Random::set_seed(3);
    // With three layers the share is 1/3, and full jitter spans half to one and a half times that:
    // 1/6 to 1/2.
    Ref<RandomWeightTable> jittered = SR::New<RandomWeightTable>(4, 2, 3, false, 1.0f);
    bool differ = false;
    for (int32_t i = 0; i < 24; ++i)
    {
        EXPECT_GE((*jittered->weights)[i], 1.0f / 6.0f - 1e-6f);
        EXPECT_LE((*jittered->weights)[i], 0.5f + 1e-6f);
        differ = differ || (*jittered->weights)[i] != (*jittered->weights)[0];
    }
    EXPECT_TRUE(differ);
    Ref<RandomWeightTable> normal = SR::New<RandomWeightTable>(4, 2, 3, true, 1.0f);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_NEAR(normal->Weight(0, x, y) + normal->Weight(1, x, y) + normal->Weight(2, x, y), 1.0f, 1e-5f);
    EXPECT_EQ(RaisedClass([] { SR::New<RandomWeightTable>(2, 2, -1, false, 0.0f); }), "OverflowException");
    // 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits, so the size must be computed with
    // an overflow check.
    EXPECT_EQ(RaisedClass([] { SR::New<RandomWeightTable>(65536, 65536, 1, false, 0.0f); }), "OverflowException");
}

TEST_F(RandomWeightTableTest, AccumulateTilesTheTableAndDoesNotClamp)
{
    // Two layers on a 2 x 1 table; layer 1's weights are 3 and 5 by hand.
    Ref<RandomWeightTable> table = SR::New<RandomWeightTable>(2, 1, 2, false, 0.0f);
    (*table->weights)[2] = 3.0f;
    (*table->weights)[3] = 5.0f;
    using Image = RandomWeightTable::ColorGrid;
    Ref<Image> target = Image::New(3, 2);
    Ref<Image> source = Image::New(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
        {
            (*source)(x, y) = ME::Color{0.5f, 0.25f, 0.0f, 1.0f};
            (*target)(x, y) = ME::Color{0.1f, 0.0f, 0.0f, 0.0f};
        }
    // Layer 1 over 3 columns and 1 row: red becomes 0.1 + 3 x 0.5 = 1.6 in column 0 and 0.1 + 5 x
    // 0.5 = 2.6 in column 1.
    table->Accumulate(target, source, 3, 1, 1);
    // Column 2 takes the table's column 0; the sums pass 1; row 1 lies outside the height given.
    EXPECT_FLOAT_EQ((*target)(0, 0).r, 1.6f);
    EXPECT_FLOAT_EQ((*target)(1, 0).r, 2.6f);
    EXPECT_FLOAT_EQ((*target)(2, 0).a, 3.0f);
    EXPECT_FLOAT_EQ((*target)(1, 1).r, 0.1f);
    // Layer 0 still has its even share of 1/2, so green gains 0.5 x 0.25 = 0.125 on top of the
    // earlier 3 x 0.25 = 0.75.
    table->Accumulate(target, source, 1, 1, 0);
    EXPECT_FLOAT_EQ((*target)(0, 0).g, 0.75f + 0.125f);
    EXPECT_EQ(RaisedClass([&] { table->Accumulate(target, source, 1, 1, 2); }), "IndexOutOfRangeException");
}

} // namespace
