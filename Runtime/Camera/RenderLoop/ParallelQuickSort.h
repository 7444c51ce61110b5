#pragma once

#include "Runtime/Core/Jobs/JobSystem.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

// An introspective quicksort that hands the smaller part of each partition to one of up to four
// sort jobs while job slots last, and sorts everything else on the calling thread. The context
// holds the slots, the shared slot counter and the job limit; the caller waits for the slots with
// WaitForSortJobs before reading the items. Not stable.
//
//   ParallelSortContext<DepthPassItem, DepthPassItemLess> context(ComputeSortJobLimit(count));
//   ParallelQuickSort(context, items, items + count, ptrdiff_t(count));
//   WaitForSortJobs(context);

constexpr int32_t kMaxSortJobs = 4;

// No sort jobs below 64 items; then floor(log2(count)) - 5, at most 4 (512 items or more).
inline int32_t ComputeSortJobLimit(size_t count)
{
    if (count == 0)
        return 0;
    int32_t log2 = 0;
    while ((count >> (log2 + 1)) != 0)
        ++log2;
    return log2 < 5 ? 0 : std::min(log2 - 5, kMaxSortJobs);
}

template <class T, class Less>
struct ParallelSortContext
{
    struct Slot
    {
        ParallelSortContext* context = nullptr;
        T* first = nullptr;
        T* last = nullptr;
        ptrdiff_t budget = 0;
        JobGroupHandle fence;
    };

    // Without a job system no slot is ever handed out.
    explicit ParallelSortContext(int32_t jobLimit, Less compare = Less())
        : limit(GetJobSystem() != nullptr ? std::clamp(jobLimit, 0, kMaxSortJobs) : 0), less(compare)
    {
    }

    Slot slots[kMaxSortJobs];
    // -1 until the first part asks for a slot; at most limit once the slots ran out.
    std::atomic<int32_t> counter {-1};
    int32_t limit;
    Less less;

    // The slots handed out so far.
    int32_t GetUsedSlotCount() const { return std::min(counter.load(std::memory_order_acquire) + 1, limit); }
};

template <class T, class Less>
void ParallelQuickSort(ParallelSortContext<T, Less>& context, T* first, T* last, ptrdiff_t budget);

namespace ParallelSortDetail
{
constexpr ptrdiff_t kSmallRange = 32;

template <class T, class Less>
void InsertionSort(T* first, T* last, Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}

template <class T, class Less>
T* MedianOfThree(T* a, T* b, T* c, Less& less)
{
    if (less(*a, *b))
        return less(*b, *c) ? b : (less(*a, *c) ? c : a);
    return less(*a, *c) ? a : (less(*b, *c) ? c : b);
}

template <class T, class Less>
void RunSlot(void* userData)
{
    auto& slot = *static_cast<typename ParallelSortContext<T, Less>::Slot*>(userData);
    ParallelQuickSort(*slot.context, slot.first, slot.last, slot.budget);
}

// Sorts a handed-on part: on this thread when small or when no slot is left, else as a job.
template <class T, class Less>
void HandOn(ParallelSortContext<T, Less>& context, T* first, T* last)
{
    const ptrdiff_t count = last - first;
    if (count >= kSmallRange)
    {
        const int32_t slotIndex = context.counter.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (slotIndex >= context.limit)
            context.counter.store(context.limit, std::memory_order_release);
        else if (slotIndex >= 0)
        {
            auto& slot = context.slots[slotIndex];
            slot.context = &context;
            slot.first = first;
            slot.last = last;
            slot.budget = count;
            ScheduleJob(slot.fence, &RunSlot<T, Less>, &slot);
            return;
        }
    }
    ParallelQuickSort(context, first, last, count);
}
} // namespace ParallelSortDetail

template <class T, class Less>
void ParallelQuickSort(ParallelSortContext<T, Less>& context, T* first, T* last, ptrdiff_t budget)
{
    using namespace ParallelSortDetail;
    Less& less = context.less;
    while (last - first >= kSmallRange && budget > 0)
    {
        const ptrdiff_t count = last - first;
        T* back = last - 1;
        T* middle = first + count / 2;
        T* pivot;
        if (count > 64)
        {
            const ptrdiff_t step = count / 8;
            T* a = MedianOfThree(first, first + step, first + 2 * step, less);
            T* b = MedianOfThree(middle - step, middle, middle + step, less);
            T* c = MedianOfThree(back - 2 * step, back - step, back, less);
            pivot = MedianOfThree(a, b, c, less);
        }
        else
            pivot = MedianOfThree(first, middle, back, less);
        std::swap(*pivot, *back);

        // Hoare-style partition around the pivot at the back; it goes between the parts.
        T* i = first;
        T* j = back;
        for (;;)
        {
            while (less(*i, *back))
                ++i;
            do
                --j;
            while (j > i && less(*back, *j));
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
        }
        std::swap(*i, *back);

        budget = budget / 4 + budget / 2;
        // The smaller part is handed on; the loop goes on with the other one.
        T* leftLast = i;
        T* rightFirst = i + 1;
        if (leftLast - first < last - rightFirst)
        {
            HandOn(context, first, leftLast);
            first = rightFirst;
        }
        else
        {
            HandOn(context, rightFirst, last);
            last = leftLast;
        }
    }
    const ptrdiff_t count = last - first;
    if (count >= kSmallRange)
    {
        std::make_heap(first, last, less);
        std::sort_heap(first, last, less);
    }
    else if (count >= 2)
        InsertionSort(first, last, less);
}

// Waits for every sort job handed out. A job only hands out slots after its own, so waiting in
// slot order sees each fence written before it is read.
template <class T, class Less>
void WaitForSortJobs(ParallelSortContext<T, Less>& context)
{
    for (int32_t i = 0; i < context.GetUsedSlotCount(); ++i)
        if (context.slots[i].fence.group != nullptr)
            SyncJobGroup(context.slots[i].fence);
}
