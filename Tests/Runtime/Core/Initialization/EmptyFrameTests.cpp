#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// What a frame does at this layer when there is nothing to do: drain the main thread's work
// queue, use a few frame temporaries, and end the memory frame.
void RunEmptyFrame()
{
    GetMainThreadWorkQueue().Drain();
    {
        core::temp_string scratch("a scratch text longer than the inline capacity");
        dynamic_array<int> values(kMemTempAlloc);
        values.resize(256, 7);
        scratch.append("!", 1);
    }
    GetMemoryManager().OnFrameEnd(false);
}

struct AllocatorCounters
{
    const BaseAllocator* allocator;
    uint32_t count;
    uint64_t used;
    uint64_t peak;
};

std::vector<AllocatorCounters> Snapshot()
{
    MemoryManager& manager = GetMemoryManager();
    std::vector<AllocatorCounters> counters;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        const BaseAllocator* a = manager.GetRegisteredAllocator(i);
        counters.push_back({a, a->GetAllocationCount(), a->GetUsedBytes(), a->GetPeakUsedBytes()});
    }
    const BaseAllocator* fallback = manager.GetFallbackAllocator();
    counters.push_back({fallback, fallback->GetAllocationCount(), fallback->GetUsedBytes(),
                        fallback->GetPeakUsedBytes()});
    return counters;
}
} // namespace

TEST(EmptyFrame, AllocatesNothing)
{
    MemoryManager& manager = GetMemoryManager();
    ASSERT_TRUE(manager.IsRoutingActive());
    auto* temp = static_cast<TLSAllocator<StackAllocator>*>(manager.GetAllocator(kMemTempAlloc));
    StackAllocator* stack = temp->GetThreadAllocator();
    ASSERT_NE(stack, nullptr);

    RunEmptyFrame();
    const std::vector<AllocatorCounters> before = Snapshot();
    const uint64_t stackPeakBefore = stack->GetPeakUsedBytes();

    // Snapshot() allocates its vector, so the counters are taken around the frames, not inside.
    for (int frame = 0; frame < 1000; ++frame)
        RunEmptyFrame();
    const std::vector<AllocatorCounters> after = Snapshot();

    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(before[i].allocator->GetName());
        EXPECT_EQ(after[i].count, before[i].count);
        EXPECT_EQ(after[i].used, before[i].used);
        EXPECT_EQ(after[i].peak, before[i].peak);
    }
    // The frame's temporaries came from the thread's stack, which never overflowed to the heap.
    EXPECT_EQ(stack->GetUsedBytes(), 0u);
    EXPECT_EQ(stack->GetPeakUsedBytes(), stackPeakBefore);
    EXPECT_GT(stackPeakBefore, 0u);
    EXPECT_EQ(stack->GetPeakOverflowBytes(), 0u);
}
