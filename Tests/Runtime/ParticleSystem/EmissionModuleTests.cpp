// The emission module's counts: rate over time and distance with the carry, bursts in the
// wrapping step, and its stored form with bursts past the four of the layout.
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
TEST(EmissionCount, RateCarriesItsFractionFromStepToStep)
{
    EmissionModule settings;
    settings.rate.SetScalar(3.0f);
    XorshiftRandom random;
    EmissionAccumulator accumulator;
    const int32_t expected[] = {0, 0, 0, 1, 0, 0, 1};
    float t = 0.0f;
    for (int32_t want : expected)
    {
        int32_t total = -1, rateCount = -1;
        EmissionModule::GetEmitCount(accumulator, total, rateCount, random, settings, Vector3f(0, 0, 0), t, t + 0.1f,
                                     0.1f, 5.0f);
        t += 0.1f;
        EXPECT_EQ(total, want) << t;
        EXPECT_EQ(rateCount, want);
    }
    EXPECT_NEAR(accumulator.carry, 0.1f, 1e-4f);
}

TEST(EmissionCount, BurstsFireInTheirStretchOfTheCycle)
{
    struct Case
    {
        float burstTime, t0, t1;
        int32_t total;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.1f, 30},     // the first step of a cycle
        {0.0f, 0.95f, 0.05f, 30},   // the wrapping step holds [0, b)
        {1.0f, 0.95f, 0.05f, 30},   // exactly the duration: [a, duration + 0.0001)
        {1.001f, 0.95f, 0.05f, 0},  // past the duration: never
        {1.0f, 0.9f, 0.99f, 0},     // not reached without the wrap
        {0.5f, 0.2f, 0.5f, 0},      // a stretch ends before its end
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "burst at " << c.burstTime << " over " << c.t0 << ".." << c.t1);
        EmissionModule settings;
        settings.rate.SetScalar(0.0f);
        settings.m_BurstCount = 1;
        settings.burstTime[0] = c.burstTime;
        XorshiftRandom random;
        EmissionAccumulator accumulator;
        int32_t total = -1, rateCount = -1;
        EmissionModule::GetEmitCount(accumulator, total, rateCount, random, settings, Vector3f(0, 0, 0), c.t0, c.t1,
                                     0.1f, 1.0f);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(rateCount, 0);
        EXPECT_EQ(accumulator.interval, 1.0f); // nothing by rate
    }
}

TEST(EmissionCount, BurstRangesDrawBelowTheirMaximumAndEqualOnesDrawNothing)
{
    EmissionModule settings;
    settings.m_BurstCount = 1;
    settings.burstMinCount[0] = 10;
    settings.burstMaxCount[0] = 20;
    XorshiftRandom random;
    bool seen[10] = {};
    for (int i = 0; i < 400; ++i)
    {
        const int32_t n = EmissionModule::GetBurstCount(settings, random, 0.0f, 1.0f);
        ASSERT_GE(n, 10);
        ASSERT_LT(n, 20);
        seen[n - 10] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    settings.burstMinCount[0] = settings.burstMaxCount[0] = 30;
    const XorshiftRandom before = random;
    EXPECT_EQ(EmissionModule::GetBurstCount(settings, random, 0.0f, 1.0f), 30);
    EXPECT_EQ(random.x, before.x);
    EXPECT_EQ(random.w, before.w);
}

TEST(EmissionConsistency, ARateBelowZeroOrOfNoNumberEmitsNothing)
{
    struct Case
    {
        float stored, repaired;
        int32_t count; // over half a second
    };
    const Case cases[] = {{-4.0f, 0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}, {10.0f, 10.0f, 5}};
    for (const Case& c : cases)
    {
        EmissionModule module;
        module.rate.SetScalar(c.stored);
        module.CheckConsistency();
        EXPECT_EQ(module.rate.scalar, c.repaired) << c.stored;
        XorshiftRandom random;
        EmissionAccumulator accumulator;
        int32_t total = -1, rateCount = -1;
        EmissionModule::GetEmitCount(accumulator, total, rateCount, random, module, Vector3f(0, 0, 0), 0.0f, 0.5f,
                                     0.5f, 5.0f);
        EXPECT_EQ(total, c.count) << c.stored;
        EXPECT_EQ(accumulator.carry, 0.0f) << c.stored;
    }
}

TEST(EmissionConsistency, BurstsAreKeptInTimeOrderWithTheirBounds)
{
    EmissionModule module;
    module.m_BurstCount = 6;
    const float times[] = {0.5f, -1.0f, 0.25f, 0.5f, 0.1f, 0.0f};
    for (int i = 0; i < 6; ++i)
    {
        module.burstTime[i] = times[i];
        module.burstMinCount[i] = uint16_t(i + 1);
        module.burstMaxCount[i] = i == 3 ? uint16_t(0) : uint16_t(40 + i);
    }
    module.CheckConsistency();
    // Equal times keep their order: -1 became 0 and stays before the stored 0.
    const float wantTime[] = {0.0f, 0.0f, 0.1f, 0.25f, 0.5f, 0.5f};
    const uint16_t wantMin[] = {2, 6, 5, 3, 1, 4};
    const uint16_t wantMax[] = {41, 45, 44, 42, 40, 4};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(module.burstTime[i], wantTime[i]) << i;
        EXPECT_EQ(module.burstMinCount[i], wantMin[i]) << i;
        EXPECT_EQ(module.burstMaxCount[i], wantMax[i]) << i;
    }
    // All six count: the fifth and sixth too.
    module.burstMaxCount[4] = module.burstMinCount[4];
    XorshiftRandom random;
    EXPECT_EQ(EmissionModule::GetBurstCount(module, random, 0.4f, 0.6f), 1 + 4);
}

TEST(EmissionConsistency, FourOrFewerBurstsKeepTheirStoredOrderAndDrawInIt)
{
    struct Case
    {
        std::vector<float> stored, repaired;
    };
    const Case cases[] = {
        {{0.5f, 0.1f, 0.2f, 0.9f}, {0.5f, 0.1f, 0.2f, 0.9f}},
        {{0.9f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}},
        {{0.3f, -1.0f}, {0.3f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored.size() << " bursts, first at " << c.stored[0]);
        EmissionModule module;
        module.m_BurstCount = uint8_t(c.stored.size());
        const uint16_t spans[] = {97, 1009, 13, 251};
        for (size_t i = 0; i < c.stored.size(); ++i)
        {
            module.burstTime[i] = c.stored[i];
            module.burstMinCount[i] = uint16_t(10 * (i + 1));
            module.burstMaxCount[i] = uint16_t(10 * (i + 1) + spans[i]);
        }
        module.CheckConsistency();
        for (size_t i = 0; i < c.stored.size(); ++i)
        {
            EXPECT_EQ(module.burstTime[i], c.repaired[i]) << i;
            EXPECT_EQ(module.burstMinCount[i], 10 * (i + 1)) << i;
        }

        // Every burst of the cycle draws its count from one generator, burst after burst.
        auto drawInOrder = [&](const std::vector<size_t>& order) {
            XorshiftRandom random;
            random.Seed(99);
            int32_t sum = 0;
            for (size_t i : order)
                sum += int32_t(module.burstMinCount[i] +
                               random.Next() % uint32_t(module.burstMaxCount[i] - module.burstMinCount[i]));
            return sum;
        };
        std::vector<size_t> storedOrder(c.stored.size()), timeOrder;
        for (size_t i = 0; i < storedOrder.size(); ++i)
            storedOrder[i] = i;
        timeOrder = storedOrder;
        std::stable_sort(timeOrder.begin(), timeOrder.end(),
                         [&](size_t a, size_t b) { return module.burstTime[a] < module.burstTime[b]; });
        ASSERT_NE(drawInOrder(storedOrder), drawInOrder(timeOrder)) << "the bounds must tell the orders apart";
        XorshiftRandom random;
        random.Seed(99);
        EXPECT_EQ(EmissionModule::GetBurstCount(module, random, 0.0f, 1.0f), drawInOrder(storedOrder));
    }
}

// Stored data of a wider layout: signed counts and bursts past the four of the current one.
struct WideEmission
{
    static const char* GetTypeString() { return "EmissionModule"; }
    bool enabled = true;
    int32_t type = 0;
    MinMaxCurve rate;
    std::vector<int32_t> minCounts, maxCounts;
    std::vector<float> times;
    uint8_t count = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        const size_t n = times.size();
        for (size_t i = 0; i < 4; ++i)
            transfer.Transfer(minCounts[i], ("cnt" + std::to_string(i)).c_str());
        for (size_t i = 0; i < 4; ++i)
            transfer.Transfer(maxCounts[i], ("cntmax" + std::to_string(i)).c_str());
        for (size_t i = 0; i < 4; ++i)
            transfer.Transfer(times[i], ("time" + std::to_string(i)).c_str());
        transfer.Transfer(count, "m_BurstCount");
        transfer.Align();
        for (size_t i = 4; i < n; ++i)
        {
            transfer.Transfer(times[i], ("time" + std::to_string(i)).c_str());
            transfer.Transfer(minCounts[i], ("cnt" + std::to_string(i)).c_str());
            transfer.Transfer(maxCounts[i], ("cntmax" + std::to_string(i)).c_str());
        }
    }
};

void ReadThroughTree(WideEmission& wide, EmissionModule& module)
{
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, kNoTransferOptions);
        build.TransferRoot(wide, "EmissionModule");
    }
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        write.TransferRoot(wide, "EmissionModule");
        ASSERT_TRUE(write.Finish());
    }
    MemoryCacheReader source(bytes);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, bytes.size(), tree.Root());
    read.TransferRoot(module, "EmissionModule");
    ASSERT_FALSE(read.IsCorrupted());
    module.CheckConsistency();
}

TEST(EmissionStoredForm, BurstsPastTheLayoutAreKeptAndNegativeCountsReadAsZero)
{
    WideEmission wide;
    wide.times = {0.9f, 0.1f, 0.2f, 0.3f, 0.05f, 0.4f};
    wide.minCounts = {1, -5, 2, 3, 4, 70000};
    wide.maxCounts = {1, -2, 2, 3, 9, 70000};
    wide.count = 6;
    EmissionModule module;
    ReadThroughTree(wide, module);
    ASSERT_EQ(module.m_BurstCount, 6);
    const float wantTime[] = {0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.9f};
    const uint16_t wantMin[] = {4, 0, 2, 3, 65535, 1};
    const uint16_t wantMax[] = {9, 0, 2, 3, 65535, 1};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(module.burstTime[i], wantTime[i]) << i;
        EXPECT_EQ(module.burstMinCount[i], wantMin[i]) << i;
        EXPECT_EQ(module.burstMaxCount[i], wantMax[i]) << i;
    }

    // A count naming more bursts than the tree holds keeps those it holds.
    WideEmission short_ = wide;
    short_.count = 9;
    EmissionModule fewer;
    ReadThroughTree(short_, fewer);
    EXPECT_EQ(fewer.m_BurstCount, 6);

    // The layout stores the first four: what is written reads back as four bursts.
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        module.Transfer(write);
        ASSERT_TRUE(write.Finish());
    }
    EmissionModule again;
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, bytes.size());
    again.Transfer(read);
    ASSERT_FALSE(read.IsCorrupted());
    EXPECT_EQ(again.m_BurstCount, 4);
    EXPECT_EQ(again.burstTime[3], 0.3f);
}
} // namespace
