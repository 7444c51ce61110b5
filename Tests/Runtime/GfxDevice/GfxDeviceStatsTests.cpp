/*
 * Checks the frame statistics record: the screen memory estimate, the reset of per-frame counters,
 * save and restore through CopySavedFields, and primitive counts by topology. The reset set and
 * the saved set differ: persistentValue and timerTotal survive a reset, yet a restore puts them
 * back. A new field therefore needs a decision for each set.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(GfxDeviceStatsTests, ScreenEstimate)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screenBytes, 49152);
    EXPECT_EQ(stats.screenWidth, 64);
    EXPECT_EQ(stats.antiAliasingSamples, 0);

    // The second size counts once per pixel, the first and third once per sample: 1024 x 768 x (4
    // + 4 x (4 + 4)) = 28311552.
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    EXPECT_EQ(stats.screenBytes, 28311552);
    // Negative values keep the per-pixel sizes and samples.
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    EXPECT_EQ(stats.screenBytes, 28311552);
    EXPECT_EQ(stats.antiAliasingSamples, 4);
    // No samples count the multisampled part once.
    stats.SetScreenParams(100, 10, 2, 3, 4, 0);
    EXPECT_EQ(stats.screenBytes, 100 * 10 * (3 + 1 * (2 + 4)));

    // 8192 x 8192 at 16 samples of 8 + 8 bytes overflows 32 bits: the estimate saturates.
    stats.SetScreenParams(8192, 8192, 8, 8, 8, 16);
    // The full sum is 67108864 x (8 + 16 x 16) = 17716740096, far above the 2147483647 expected
    // here.
    EXPECT_EQ(stats.screenBytes, std::numeric_limits<int32_t>::max());
}

TEST(GfxDeviceStatsTests, ResetClearsTheFrameCountersOnly)
{
    GfxDeviceStats stats;
    stats.drawCalls = 3;
    stats.staticBatch.Add(1, 2, 3, 4);
    stats.frameCounterC = 9;
    stats.extraGroups[3].vertices = 7;
    stats.persistentValue = 5;
    stats.timerTotal = 1.5f;
    stats.timerValue = 6;
    stats.SetScreenParams(10, 10, 4, 4, 4, 1);
    stats.ResetFrameCounters();
    EXPECT_EQ(stats.drawCalls, 0);
    EXPECT_EQ(stats.staticBatch.objects, 0);
    EXPECT_EQ(stats.frameCounterC, 0u);
    EXPECT_EQ(stats.extraGroups[3].vertices, 0);
    EXPECT_EQ(stats.persistentValue, 5);
    EXPECT_EQ(stats.timerTotal, 1.5f);
    EXPECT_EQ(stats.timerValue, 6);
    // Still 10 x 10 x (4 + 1 x (4 + 4)), so the reset leaves the screen estimate alone.
    EXPECT_EQ(stats.screenBytes, 1200);
}

TEST(GfxDeviceStatsTests, SaveAndRestoreCoverTheSavedSetOnly)
{
    GfxDeviceStats current;
    current.drawCalls = 2;
    current.vertices = 30;
    current.dynamicBatch.Add(1, 4, 10, 30);
    current.setPassCalls = 1;
    current.persistentValue = 8;
    current.timerTotal = 0.25f;
    GfxDeviceStats saved;
    // The copy runs from the argument into the object it is called on; the restore below swaps the
    // two.
    saved.CopySavedFields(current);

    // A draw between save and restore, and screen and timer state that are not in the set.
    current.drawCalls += 1;
    current.vertices += 12;
    current.dynamicBatch.Add(1, 1, 4, 12);
    current.setPassCalls += 1;
    current.persistentValue = 9;
    current.timerTotal = 0.5f;
    current.timerStart = 3.0;
    current.SetScreenParams(32, 32, 4, 4, 4, 1);

    current.CopySavedFields(saved);
    EXPECT_EQ(current.drawCalls, 2);
    EXPECT_EQ(current.vertices, 30);
    EXPECT_EQ(current.dynamicBatch.draws, 1);
    EXPECT_EQ(current.dynamicBatch.vertices, 30);
    EXPECT_EQ(current.setPassCalls, 1);
    EXPECT_EQ(current.persistentValue, 8);
    EXPECT_EQ(current.timerTotal, 0.25f);
    EXPECT_EQ(current.timerStart, 3.0);
    EXPECT_EQ(current.screenWidth, 32);
}

TEST(GfxDeviceStatsTests, PrimitiveCountsByTopology)
{
    // Indexed by topology, for 12 vertices: the counts fit n/3, n - 2, n/2, n/2, n - 1 and n.
    const int32_t expected[] = {4, 10, 6, 6, 11, 12};
    for (int32_t topology = 0; topology < 6; ++topology)
        EXPECT_EQ(GfxDeviceStats::PrimitiveCountForTopology(topology, 12), expected[topology]) << topology;
}
