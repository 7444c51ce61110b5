/*
 * Checks a quicksort that may hand ranges to jobs against std::sort run with the same comparator
 * on a copy of the same seeded items. A sort test builds a context with a job limit, starts the
 * sort, waits on that context and only then reads the array. Results are compared by their sort
 * fields alone, since neither sort promises an order among equal items. The parameterized tests
 * run both with a job system and without one.
 */
#include "Runtime/Camera/RenderLoop/DepthPass.h"
#include "Runtime/Camera/RenderLoop/ParallelQuickSort.h"
#include "Runtime/Camera/RenderLoop/ReplacementPass.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace
{
// Keys drawn from a small range, so that equal keys are common.
std::vector<DepthPassItem> RandomDepthItems(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    // The added 1 keeps the modulus above zero for an empty or single-item list. With 1000 items
    // the keys span 0 to 500, so duplicates are certain.
    const uint32_t range = uint32_t(count / 2 + 1);
    std::vector<DepthPassItem> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i] = {uint32_t(random()) % range, uint32_t(i), 0, nullptr, 0, 0.0f};
    return items;
}

std::vector<uint32_t> KeysOf(const std::vector<DepthPassItem>& items)
{
    std::vector<uint32_t> keys;
    for (const DepthPassItem& item : items)
        keys.push_back(item.key);
    return keys;
}

class ParallelQuickSortTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The parameter decides whether workers exist; TearDown tests the same value, so creation
        // and destruction stay paired for each test.
        if (GetParam())
            CreateJobSystemWithWorkerCount(4, "SortTest", "SortTestWorker");
    }
    void TearDown() override
    {
        if (GetParam())
            DestroyJobSystem();
    }
};
} // namespace

TEST(ParallelQuickSortLimit, JobsGrowWithTheLogarithmOfTheCountUpToFour)
{
    // The cases sit on either side of the steps: 64 is 2^6 and gives 1, 128 gives 2, 511 still
    // gives 3, and 512 reaches the cap of 4.
    const std::vector<std::pair<size_t, int32_t>> cases = {{0, 0},   {1, 0},   {63, 0},  {64, 1},     {127, 1},
                                                           {128, 2}, {511, 3}, {512, 4}, {100000, 4}};
    for (const auto& [count, limit] : cases)
        EXPECT_EQ(ComputeSortJobLimit(count), limit) << count;
}

TEST_P(ParallelQuickSortTest, DepthItemsSortAsStdSortWithinTheirJobLimit)
{
    for (const size_t count : {size_t(2), size_t(31), size_t(63), size_t(64), size_t(65), size_t(512), size_t(20000)})
    {
        std::vector<DepthPassItem> items = RandomDepthItems(count, uint32_t(count));
        std::vector<DepthPassItem> expected = items;
        std::sort(expected.begin(), expected.end(), DepthPassItemLess());

        ParallelSortContext<DepthPassItem, DepthPassItemLess> context(ComputeSortJobLimit(count));
        ParallelQuickSort(context, items.data(), items.data() + count, ptrdiff_t(count));
        // Jobs may still be writing into items until this returns, so the comparison and the slot
        // count have to come after it.
        WaitForSortJobs(context);
        EXPECT_EQ(KeysOf(items), KeysOf(expected)) << count;
        // Without a job system no slot may be used, whatever limit the context was given.
        EXPECT_LE(context.GetUsedSlotCount(), GetParam() ? ComputeSortJobLimit(count) : 0) << count;
        if (GetParam() && count >= 20000)
        {
            EXPECT_GT(context.GetUsedSlotCount(), 0);
        }
    }
}

TEST_P(ParallelQuickSortTest, ReplacementItemsSortBySortingKeyKeyAndDescendingSortValue)
{
    std::mt19937 random(7);
    std::vector<ReplacementPassItem> items(3000);
    // At most 40 * 3 * 5 = 600 distinct combinations for 3000 items, so ties reach the later sort
    // fields and full duplicates occur.
    for (ReplacementPassItem& item : items)
        item = {uint32_t(random()) % 40, 0, 0, nullptr, 0, 0.0f, uint32_t(random()) % 3, uint16_t(random() % 5)};
    std::vector<ReplacementPassItem> expected = items;
    std::sort(expected.begin(), expected.end(), ReplacementPassItemLess());

    ParallelSortContext<ReplacementPassItem, ReplacementPassItemLess> context(ComputeSortJobLimit(items.size()));
    ParallelQuickSort(context, items.data(), items.data() + items.size(), ptrdiff_t(items.size()));
    WaitForSortJobs(context);
    const auto order = [](const std::vector<ReplacementPassItem>& list) {
        std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> out;
        for (const ReplacementPassItem& item : list)
            out.emplace_back(item.sortingKey, item.key, item.sortValue);
        return out;
    };
    EXPECT_EQ(order(items), order(expected));
}

TEST_P(ParallelQuickSortTest, AnExhaustedBudgetFallsBackToHeapSort)
{
    // These budgets replace the item count that the other tests pass, and the result must still be
    // fully sorted.
    for (const ptrdiff_t budget : {ptrdiff_t(0), ptrdiff_t(1), ptrdiff_t(3)})
    {
        std::vector<DepthPassItem> items = RandomDepthItems(1000, 3);
        std::vector<DepthPassItem> expected = items;
        std::sort(expected.begin(), expected.end(), DepthPassItemLess());
        ParallelSortContext<DepthPassItem, DepthPassItemLess> context(4);
        ParallelQuickSort(context, items.data(), items.data() + items.size(), budget);
        WaitForSortJobs(context);
        EXPECT_EQ(KeysOf(items), KeysOf(expected)) << budget;
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutJobs, ParallelQuickSortTest, testing::Bool());
