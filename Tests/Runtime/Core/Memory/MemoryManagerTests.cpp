// The manager as the running engine sees it: the test main has started it on the main thread
// (default set-up, 1 MB main-thread stack).
#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

// The out-of-memory tests ask the system heap for more than the address space; under the
// sanitizers that must come back as null, as it does from the plain system heap.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime looks this function up by name while it starts. In a build without
    // that sanitizer nothing calls it.
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace
{
// 2^46 = 70368744177664 bytes, the figure the out-of-memory report is matched against. It lies far
// below the overflow limit, so the request passes that check and fails in the system heap.
constexpr size_t kUnservableSize = size_t(1) << 46;

MemoryManager& Manager()
{
    return GetMemoryManager();
}

std::string OwnerName(const void* p)
{
    BaseAllocator* owner = Manager().FindAllocatorOwning(p);
    return owner != nullptr ? owner->GetName() : "(none)";
}

// Keeps the compiler from judging request sizes the tests make on purpose.
size_t Opaque(size_t size)
{
    // The empty assembly claims to change the value, so the compiler can no longer treat it as a
    // known constant and warn about it or reason from it.
    asm volatile("" : "+r"(size));
    return size;
}

// In a death test the report must reach standard error, where the test looks for it.
int PrintToStandardError(int, const char* format, va_list args)
{
    // Each death statement installs this hook itself, so it is set in the child that is about to
    // die and the parent keeps its own logging.
    std::vfprintf(stderr, format, args);
    return 0;
}
}

TEST(MemoryManager, RoutesEveryLabelToItsAllocator)
{
    struct Case
    {
        MemoryLabel label;
        const char* allocator;
    };
    // The three temporary labels differ: kMemTempAlloc leads to the per-thread stacks,
    // kMemTempJobAlloc to an allocator of its own, and kMemTempOverflow shares ALLOC_DEFAULT. The
    // overflow checks in other tests build on this.
    const Case cases[] = {
        {kMemTempLabels, "ALLOC_DEFAULT"},     {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},  {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemRegularLabels, "ALLOC_DEFAULT"},  {kMemDefault, "ALLOC_DEFAULT"},
        {kMemNewDelete, "IOS new_delete"},     {kMemManager, "ALLOC_DEFAULT"},
        {kMemBaseObject, "ALLOC_GAMEOBJECT"},  {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemVertexData, "ALLOC_GFX"},         {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},           {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemParticles, "ALLOC_DEFAULT"},      {kMemTexture, "ALLOC_GFX"},
        {kMemShader, "ALLOC_DEFAULT"},         {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemCulling, "ALLOC_DEFAULT"},        {kMemEditorMetric, "ALLOC_DEFAULT"},
    };
    for (const Case& c : cases)
    {
        BaseAllocator* allocator = Manager().GetAllocator(c.label);
        // Stops the test on null, because the next line calls through the pointer.
        ASSERT_NE(allocator, nullptr) << c.label;
        EXPECT_STREQ(allocator->GetName(), c.allocator) << GetMemoryLabelName(c.label);
    }
    EXPECT_TRUE(Manager().IsRoutingActive());
    EXPECT_FALSE(Manager().IsUsingDebugAllocator());
}

TEST(MemoryManager, OverviewListsTheAllocatorsInRegistrationOrder)
{
    // The print function adds to the text already there, so the buffer must hold a terminated
    // string when it is passed in.
    char text[4096] = "before\n";
    Manager().PrintMemoryOverview(text, sizeof(text));
    const std::string overview = text;
    EXPECT_EQ(overview.rfind("before\nMemory overview\n\n", 0), 0u) << "the overview is appended";

    const char* const order[] = {"ALLOC_DEFAULT",    "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT",
                                 "ALLOC_GFX",        "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    // Has to stop the test when it fails, since the loop below asks for the indices 0 to 6.
    ASSERT_EQ(Manager().GetAllocatorCount(), 7);
    size_t position = 0;
    for (int i = 0; i < 7; ++i)
    {
        BaseAllocator* allocator = Manager().GetRegisteredAllocator(i);
        EXPECT_STREQ(allocator->GetName(), order[i]);
        const std::string line = std::string("[ ") + order[i] + " ] used: ";
        // Each search begins where the previous line was found, and the new hit must lie further
        // on, so the loop proves the order as well as the presence. The first hit cannot be at 0,
        // because the heading stands before it.
        const size_t found = overview.find(line, position);
        ASSERT_NE(found, std::string::npos) << order[i];
        EXPECT_GT(found, position);
        position = found;
    }
    EXPECT_EQ(overview.find("ALLOC_FALLBACK"), std::string::npos);

    // The line format, with the allocator's own figures.
    char line[256];
    // Index 5 is ALLOC_PROFILER in the order above. Its figures are read after the overview was
    // printed, so the two agree as long as nothing uses that allocator in between. The strings
    // built here do not, since they go through new and delete.
    BaseAllocator* profiler = Manager().GetRegisteredAllocator(5);
    std::snprintf(line, sizeof(line), "[ ALLOC_PROFILER ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                  size_t(profiler->GetUsedBytes()), size_t(profiler->GetPeakUsedBytes()),
                  size_t(profiler->GetReservedBytes()));
    EXPECT_NE(overview.find(line), std::string::npos) << overview;

    // A short buffer is cut, never overrun.
    char small[24] = {};
    // Marks the bytes 20 to 22, behind the capacity of 20 passed below. Byte 23 stays zero.
    std::memset(small + 20, 'x', 3);
    Manager().PrintMemoryOverview(small, 20);
    EXPECT_EQ(std::string(small), std::string("Memory overview\n\n[ ")) << "19 characters and the terminator";
    // The first byte behind the capacity still has its mark, so the terminator went to index 19 at
    // the latest.
    EXPECT_EQ(small[20], 'x');
}

TEST(MemoryManager, SizeZeroGivesDistinctBlocksAndSmallAlignmentsBecome16)
{
    void* a = MallocWithLabel(0, kMemDefault, 16, __FILE__, __LINE__);
    void* b = MallocWithLabel(0, kMemDefault, 16, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // A request for 0 bytes is served as one for 1 byte, which is what gives each such block an
    // address of its own.
    EXPECT_EQ(Manager().GetAllocator(kMemDefault)->GetAllocationSize(a), 1u);
    FreeWithLabel(a, kMemDefault);
    FreeWithLabel(b, kMemDefault);

    // The language asks the same of operator new: a request for 0 bytes gives a pointer that is
    // not null and differs from those of other live blocks.
    void* n1 = ::operator new(0);
    void* n2 = ::operator new(0);
    EXPECT_NE(n1, n2);
    EXPECT_EQ(OwnerName(n1), "IOS new_delete");
    ::operator delete(n1);
    ::operator delete(n2);

    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemTempJobAlloc})
    {
        // 1, 4 and 8 lie below the minimum and are checked against 16; the others are checked as
        // given. For example, 4 must yield a multiple of 16 and 64 a multiple of 64.
        for (int align : {1, 4, 8, 16, 32, 64, 4096})
        {
            SCOPED_TRACE(testing::Message() << GetMemoryLabelName(label) << " at " << align);
            void* p = MallocWithLabel(24, label, align, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(IsAligned(p, align < 16 ? 16 : size_t(align)));
            // Writes the full size requested, so a block that is too short has a chance to show up
            // here or at the free.
            std::memset(p, 0x3C, 24);
            FreeWithLabel(p, label);
        }
    }
}

TEST(MemoryManager, OverflowingSizesAreRefusedNeverWrapped)
{
    LogCapture capture;
    // The limit depends on the alignment. The third size is one more than ~size_t(0) - 65552, that
    // is 65536 + 16 below the maximum, which the last check of this test shows to pass. Adding a
    // margin to the larger sizes without a check would wrap round to a small number.
    for (size_t size : {~size_t(0), ~size_t(0) - 65536, ~size_t(0) - 65536 - 16 + 1})
    {
        // An overflowing size comes back as null even without the option to return null, whereas
        // running out of memory without that option stops the process.
        EXPECT_EQ(MallocWithLabel(size, kMemDefault, 16, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(MallocAlignedWithLabel(size, 16, kMemDefault, kAllocateOptionReturnNullOnFailure, __FILE__,
                                         __LINE__),
                  nullptr);
    }
    void* p = MallocWithLabel(16, kMemDefault, 16, __FILE__, __LINE__);
    // Refused before anything is moved, so p remains valid and still has to be freed.
    EXPECT_EQ(ReallocWithLabel(p, ~size_t(0) - 10, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(Manager().GetAllocator(kMemDefault)->Contains(p)) << "the old block stays";
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(::operator new(Opaque(~size_t(0) - 10), std::nothrow), nullptr);

    int errors = 0;
    int warnings = 0;
    for (const LogCapture::Print& print : capture.Prints())
    {
        // Other messages do not count. Of those that match, level 2 is taken as a warning and any
        // other level as an error.
        if (print.text.find("Overflow in memory allocator.") == std::string::npos)
            continue;
        (print.level == 2 ? warnings : errors) += 1;
    }
    // The three MallocWithLabel calls and the reallocation, none of which asked for null on
    // failure.
    EXPECT_EQ(errors, 3 + 1);
    // The three calls with kAllocateOptionReturnNullOnFailure and the nothrow new, which is
    // treated as if it carried that option.
    EXPECT_EQ(warnings, 3 + 1);

    // Just below the limit the request reaches the system heap (and fails there, silently here).
    EXPECT_EQ(MallocAlignedWithLabel(~size_t(0) - 65536 - 16, 16, kMemDefault, kAllocateOptionReturnNullOnFailure,
                                     __FILE__, __LINE__),
              nullptr);
}

// One capture spans the whole test, so a single message from any of the calls fails the last
// check.
TEST(MemoryManager, ReturnNullOnFailureFailsSilently)
{
    LogCapture capture;
    for (MemoryLabel label : {kMemDefault, kMemNewDelete, kMemTempOverflow, kMemTexture})
        EXPECT_EQ(MallocAlignedWithLabel(kUnservableSize, 16, label, kAllocateOptionReturnNullOnFailure, __FILE__,
                                         __LINE__),
                  nullptr);
    void* p = MallocWithLabel(32, kMemDefault, 16, __FILE__, __LINE__);
    EXPECT_EQ(ReallocWithLabel(p, kUnservableSize, 16, kMemDefault, kAllocateOptionReturnNullOnFailure, __FILE__,
                               __LINE__),
              nullptr);
    // A reallocation that fails must leave the old block with its owner; the caller still holds p
    // and frees it.
    EXPECT_TRUE(Manager().GetAllocator(kMemDefault)->Contains(p));
    FreeWithLabel(p, kMemDefault);
    EXPECT_EQ(::operator new(Opaque(kUnservableSize), std::nothrow), nullptr);
    // The array form with an explicit alignment takes another overload, which must honour nothrow
    // in the same way.
    EXPECT_EQ(::operator new[](Opaque(kUnservableSize), std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_EQ(capture.Text(), "");
}

TEST(MemoryManagerDeathTest, OutOfMemoryStopsTheProcessWithTheReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call asks for an alignment of 4 and the report says 16, because small alignments are
    // raised before the request is made. File and line are printed as the caller passed them, so
    // made-up ones will do. The last .* spans the lines of several allocators.
    EXPECT_DEATH(
        {
            SetLogPrintHook(&PrintToStandardError);
            MallocWithLabel(kUnservableSize, kMemTexture, 4, "TextureLoader.cpp", 4242);
        },
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 70368744177664B with 16 alignment. MemoryLabel: Texture\n"
        "Allocation happend at: Line:4242 in TextureLoader.cpp\n"
        "Memory overview\n\n"
        "\\[ ALLOC_DEFAULT \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n"
        "\\[ ALLOC_TEMP_JOB \\].*\\[ ALLOC_TEMP_THREAD \\]");
    // The same report is due when a reallocation fails. It names the place of the reallocation,
    // not that of the first allocation, and an alignment of 64 is above the minimum and stays as
    // it is.
    EXPECT_DEATH(
        {
            SetLogPrintHook(&PrintToStandardError);
            void* p = MallocWithLabel(64, kMemDefault, 16, __FILE__, __LINE__);
            ReallocWithLabel(p, kUnservableSize, 64, kMemDefault, kAllocateOptionNone, "Grow.cpp", 7);
        },
        "with 64 alignment. MemoryLabel: Default\nAllocation happend at: Line:7 in Grow.cpp");
}

// Callers of throwing new do not test for null, so these forms stop the process instead of
// returning it. That includes an overflowing size, for which MallocWithLabel just returns null:
// here the overflow message is followed by the out-of-memory report.
TEST(MemoryManagerDeathTest, ThrowingNewNeverReturnsNull)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetLogPrintHook(&PrintToStandardError);
            void* p = ::operator new(Opaque(kUnservableSize));
            (void)p;
        },
        "MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\n");
    EXPECT_DEATH(
        {
            SetLogPrintHook(&PrintToStandardError);
            void* p = ::operator new[](Opaque(kUnservableSize), std::align_val_t(128));
            (void)p;
        },
        "with 128 alignment. MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\\[\\]\n");
    // An overflowing size is no exception.
    EXPECT_DEATH(
        {
            SetLogPrintHook(&PrintToStandardError);
            void* p = ::operator new(Opaque(~size_t(0) - 8));
            (void)p;
        },
        "Overflow in memory allocator.*Could not allocate memory");
}

TEST(MemoryManager, EveryFormOfNewAndDeleteUsesTheNewDeleteLabel)
{
    // One allocation function with the release function that belongs to it. The two are kept in
    // one row because a block must be released by a form that matches the one that made it.
    struct Form
    {
        const char* name;
        size_t alignment;
        std::function<void*()> allocate;
        std::function<void(void*)> release;
    };
    const std::align_val_t a64{64};
    const std::align_val_t a4k{4096};
    // The operators are called directly and not through new expressions. This fixes which overload
    // runs, and the compiler may leave out a new expression but not such a call.
    const Form forms[] = {
        {"new / delete", 16, [] { return ::operator new(40); }, [](void* p) { ::operator delete(p); }},
        {"new / sized delete", 16, [] { return ::operator new(40); }, [](void* p) { ::operator delete(p, 40); }},
        {"new[] / delete[]", 16, [] { return ::operator new[](40); }, [](void* p) { ::operator delete[](p); }},
        {"new[] / sized delete[]", 16, [] { return ::operator new[](40); },
         [](void* p) { ::operator delete[](p, 40); }},
        {"nothrow new", 16, [] { return ::operator new(40, std::nothrow); },
         [](void* p) { ::operator delete(p, std::nothrow); }},
        {"nothrow new[]", 16, [] { return ::operator new[](40, std::nothrow); },
         [](void* p) { ::operator delete[](p, std::nothrow); }},
        {"aligned new", 64, [&] { return ::operator new(40, a64); }, [&](void* p) { ::operator delete(p, a64); }},
        {"aligned new / sized delete", 4096, [&] { return ::operator new(40, a4k); },
         [&](void* p) { ::operator delete(p, 40, a4k); }},
        {"aligned new[]", 64, [&] { return ::operator new[](40, a64); },
         [&](void* p) { ::operator delete[](p, a64); }},
        {"aligned new[] / sized delete[]", 4096, [&] { return ::operator new[](40, a4k); },
         [&](void* p) { ::operator delete[](p, 40, a4k); }},
        {"aligned nothrow new", 64, [&] { return ::operator new(40, a64, std::nothrow); },
         [&](void* p) { ::operator delete(p, a64, std::nothrow); }},
        {"aligned nothrow new[]", 4096, [&] { return ::operator new[](40, a4k, std::nothrow); },
         [&](void* p) { ::operator delete[](p, a4k, std::nothrow); }},
    };
    // One allocator is expected for all the forms, so a block made by any of them can be found in
    // the same place.
    BaseAllocator* newDelete = Manager().GetAllocator(kMemNewDelete);
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.name);
        void* p = form.allocate();
        ASSERT_NE(p, nullptr);
        // The forms without an alignment argument are held to 16, the others to the value they
        // pass.
        EXPECT_TRUE(IsAligned(p, form.alignment));
        EXPECT_TRUE(newDelete->Contains(p));
        std::memset(p, 0x77, 40);
        form.release(p);
        // Shows that the release form reached the same allocator. The address is merely looked up
        // here, not read through.
        EXPECT_FALSE(newDelete->Contains(p));
    }

    // Objects with an extended alignment take the aligned forms.
    struct alignas(128) Wide
    {
        // 200 bytes are rounded up to a sizeof of 256, because the size of a type is a multiple of
        // its alignment.
        char bytes[200];
    };
    // 128 is more than plain operator new promises, so the compiler itself picks the overloads
    // with std::align_val_t for this new and the delete below.
    Wide* wide = new Wide();
    EXPECT_TRUE(IsAligned(wide, 128));
    EXPECT_TRUE(newDelete->Contains(wide));
    delete wide;
}

TEST(MemoryManager, TempAllocOnAThreadWithoutAStackGoesToTempOverflow)
{
    BaseAllocator* overflow = Manager().GetAllocator(kMemTempOverflow);
    // The thread does not call InitializeThread, so it has no stack and its temporaries need
    // another home.
    std::thread plain([&] {
        EXPECT_FALSE(Manager().GetAllocator(kMemTempAlloc)->IsActiveForThread());
        const uint32_t before = overflow->GetAllocationCount();
        auto* p = static_cast<char*>(MallocWithLabel(100, kMemTempAlloc, 16, __FILE__, __LINE__));
        // A failed ASSERT in here ends just the thread's function; the join below still takes
        // place.
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(overflow->Contains(p));
        std::memset(p, 1, 100);
        p = static_cast<char*>(
            ReallocWithLabel(p, 5000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        // Index 99 is the last byte of the old block, so the copy covered all of its 100 bytes.
        EXPECT_EQ(p[99], 1);
        EXPECT_TRUE(overflow->Contains(p));
        FreeWithLabel(p, kMemTempAlloc);
        // The block was freed under kMemTempAlloc although the overflow allocator owned it, so the
        // free has to find its way there on a thread without a stack.
        EXPECT_FALSE(overflow->Contains(p));
        EXPECT_EQ(overflow->GetAllocationCount(), before);
    });
    plain.join();
}

TEST(MemoryManager, EngineThreadsGetTheirOwnStack)
{
    // The manager hands out one shared object for this label, and GetThreadAllocator picks the
    // stack of the calling thread from it. The same call therefore gives different results here
    // and in the worker.
    auto* temp = static_cast<TLSAllocator<StackAllocator>*>(Manager().GetAllocator(kMemTempAlloc));
    ASSERT_NE(temp->GetThreadAllocator(), nullptr);
    // The main thread sends what does not fit its stack to kMemTempJobAlloc, while the worker
    // below uses kMemTempOverflow.
    EXPECT_EQ(temp->GetThreadAllocator()->GetOverflowLabel(), kMemTempJobAlloc) << "the main thread";

    std::thread worker([&] {
        Manager().InitializeThread(0);
        StackAllocator* stack = temp->GetThreadAllocator();
        ASSERT_NE(stack, nullptr);
        // With 0 as its argument, InitializeThread gives the thread the default size.
        EXPECT_EQ(stack->GetBlockSize(), MemoryManager::kThreadTempSize);
        EXPECT_EQ(stack->GetOverflowLabel(), kMemTempOverflow);
        // Resized while no temporary is live on the stack. Afterwards the stack is looked up again
        // and not reached through the earlier pointer.
        Manager().SetThreadTempSize(262144);
        EXPECT_EQ(temp->GetThreadAllocator()->GetBlockSize(), 262144u);

        void* p = MallocWithLabel(1000, kMemTempAlloc, 16, __FILE__, __LINE__);
        EXPECT_TRUE(temp->GetThreadAllocator()->Contains(p));
        EXPECT_EQ(OwnerName(p), "ALLOC_TEMP_THREAD");
        FreeWithLabel(p, kMemTempAlloc);
        Manager().ThreadTempOnFrameEnd();
        // On a worker this gives up the thread's own stack and nothing more; the manager goes on
        // serving the other threads.
        Manager().CleanupThread();
        EXPECT_EQ(temp->GetThreadAllocator(), nullptr);
    });
    worker.join();
}

TEST(MemoryManager, BlocksOfTheFallbackAreFoundUnderAnyRegularLabel)
{
    // What a block allocated before start-up is: the fallback allocator's.
    BaseAllocator* fallback = Manager().GetFallbackAllocator();
    const uint32_t before = fallback->GetAllocationCount();
    // Asks the fallback directly, since with routing active none of the labels would lead there.
    void* early = fallback->Allocate(48, 16);
    auto* moved = static_cast<char*>(fallback->Allocate(48, 16));
    ASSERT_NE(early, nullptr);
    ASSERT_NE(moved, nullptr);
    // Twenty characters and the terminator make 21.
    std::memcpy(moved, "kept across the move", 21);
    EXPECT_EQ(OwnerName(early), "ALLOC_FALLBACK");

    // ALLOC_DEFAULT serves kMemShader and does not own the block, so the free must look further
    // and find the fallback.
    FreeWithLabel(early, kMemShader);
    moved = static_cast<char*>(
        ReallocWithLabel(moved, 4000, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "kept across the move");
    EXPECT_EQ(OwnerName(moved), "ALLOC_DEFAULT");
    // One block was freed and the other moved away, so both have left the fallback.
    EXPECT_EQ(fallback->GetAllocationCount(), before);
    FreeWithLabel(moved, kMemDefault);
}

TEST(MemoryManager, ReallocateMovesBetweenAllocatorsAndStaysWithinOne)
{
    // The test needs two labels with different allocators: ALLOC_GFX behind kMemTexture and
    // ALLOC_DEFAULT behind kMemDefault.
    BaseAllocator* gfx = Manager().GetAllocator(kMemTexture);
    BaseAllocator* main = Manager().GetAllocator(kMemDefault);
    const uint32_t gfxBefore = gfx->GetAllocationCount();
    const uint32_t mainBefore = main->GetAllocationCount();

    auto* p = static_cast<unsigned char*>(MallocWithLabel(300, kMemTexture, 16, __FILE__, __LINE__));
    // The values start again at 0 from index 256 on. The checks below stop at 200, where p[i]
    // still equals i.
    for (int i = 0; i < 300; ++i)
        p[i] = static_cast<unsigned char>(i);
    // Another allocator serves kMemDefault: the block moves, the smaller size is copied.
    p = static_cast<unsigned char*>(ReallocWithLabel(p, 200, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OwnerName(p), "ALLOC_DEFAULT");
    // The old block was given back after the copy. Without that the move would leave one block
    // behind in ALLOC_GFX.
    EXPECT_EQ(gfx->GetAllocationCount(), gfxBefore);
    EXPECT_EQ(main->GetAllocationCount(), mainBefore + 1);
    EXPECT_EQ(main->GetAllocationSize(p), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(p[i], i);

    // kMemPermanent is served by the same allocator: reallocated by it, still one block.
    p = static_cast<unsigned char*>(
        ReallocWithLabel(p, 5000, 16, kMemPermanent, kAllocateOptionNone, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OwnerName(p), "ALLOC_DEFAULT");
    // The count is the same as after the move: growing from 200 to 5000 bytes replaced the block
    // and did not add one.
    EXPECT_EQ(main->GetAllocationCount(), mainBefore + 1);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(p[i], i);

    // A new/delete block under a regular label moves as well.
    auto* object = static_cast<unsigned char*>(::operator new(64));
    std::memset(object, 0x42, 64);
    object = static_cast<unsigned char*>(
        ReallocWithLabel(object, 128, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__));
    EXPECT_EQ(OwnerName(object), "ALLOC_DEFAULT");
    // The last of the 64 old bytes. The other 64 of the new block have no defined content.
    EXPECT_EQ(object[63], 0x42);

    // The block is gone after this, so p must not be freed again. Null is the normal result here
    // and no sign of failure.
    EXPECT_EQ(ReallocWithLabel(p, 0, 16, kMemPermanent, kAllocateOptionNone, __FILE__, __LINE__), nullptr)
        << "size 0 frees";
    FreeWithLabel(object, kMemString);
    // Both blocks that ended in ALLOC_DEFAULT are gone, one by the reallocation to 0 and one by
    // the free.
    EXPECT_EQ(main->GetAllocationCount(), mainBefore);

    // With a null pointer there is nothing to move, so the call is a plain allocation under the
    // given label.
    void* fresh = ReallocWithLabel(nullptr, 10, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(OwnerName(fresh), "ALLOC_GFX");
    FreeWithLabel(fresh, kMemTexture);
}

TEST(MemoryManager, APointerNoAllocatorOwnsIsReportedAndLeftAlone)
{
    // std::malloc does not go through the manager, so none of its allocators knows this block.
    void* foreign = std::malloc(64);
    std::memset(foreign, 0x11, 64);
    {
        LogCapture capture;
        FreeWithLabel(foreign, kMemDefault);
        // A second label, served by a different allocator, must come to the same result.
        FreeWithLabel(foreign, kMemNewDelete);
        // No new block is handed out either: the size of a foreign block is unknown, so its
        // contents could not be copied.
        EXPECT_EQ(ReallocWithLabel(foreign, 128, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
        const std::string text = capture.Text();
        EXPECT_NE(text.find("that no memory allocator owns; it is not freed."), std::string::npos) << text;
        EXPECT_NE(text.find("Trying to reallocate a pointer"), std::string::npos) << text;
    }
    // Still the system heap's block, untouched: freeing it here would fault had it been freed.
    EXPECT_EQ(static_cast<unsigned char*>(foreign)[63], 0x11);
    std::free(foreign);
}

namespace
{
// Starts as a value that is not null, so the first null seen below must come from the call.
void* s_CustomBlock = reinterpret_cast<void*>(1);
}

TEST(MemoryManager, ACustomLabelWithoutAnAllocatorIsAProgrammingError)
{
    // In this test program a failed engine assert appears as a non-fatal gtest failure. The call
    // therefore returns, and its result can be checked as well.
    EXPECT_NONFATAL_FAILURE(s_CustomBlock = MallocWithLabel(16, MemoryLabel(kMemFirstCustom + 3), 16, __FILE__, __LINE__),
                            "engine assert");
    EXPECT_EQ(s_CustomBlock, nullptr);
    // A label below the range is caught in the same way as one above the built-in labels, before
    // it can serve as an index.
    EXPECT_NONFATAL_FAILURE(s_CustomBlock = MallocWithLabel(16, MemoryLabel(-1), 16, __FILE__, __LINE__),
                            "engine assert");
    EXPECT_EQ(s_CustomBlock, nullptr);
    // The name does not depend on an allocator being there, so a message about such a label can
    // still be printed.
    EXPECT_EQ(GetMemoryLabelName(MemoryLabel(kMemFirstCustom + 3)), std::string("Custom"));
}

TEST(MemoryManager, ServesEngineThreadsConcurrently)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    // One slot for each thread, filled by its neighbour. The pointers are exchanged atomically, so
    // each block has a single holder at any time.
    std::atomic<void*> handOff[kThreads] = {};
    // The threads count mismatches here, and the main thread checks the sum once after joining
    // them.
    std::atomic<int> wrong{0};
    const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemBaseObject, kMemProfiler, kMemString};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            Manager().InitializeThread(0);
            for (int round = 0; round < kRounds; ++round)
            {
                // Shifts by one label each round. In the same round the threads 0 to 4 use five
                // different labels, and thread 5 shares the one of thread 0.
                const MemoryLabel label = labels[(t + round) % 5];
                void* temp = MallocWithLabel(64 + round % 300, kMemTempAlloc, 16, __FILE__, __LINE__);
                void* job = MallocWithLabel(128, kMemTempJobAlloc, 16, __FILE__, __LINE__);
                auto* p = static_cast<char*>(MallocWithLabel(16 + round % 200, label, 16, __FILE__, __LINE__));
                // Marks the block with its thread. If two threads were given the same memory, or
                // the reallocation lost the contents, the check further down would find another
                // value.
                p[0] = char(t);
                if (Manager().GetAllocator(label)->Contains(p) == false)
                    wrong.fetch_add(1);
                // Forty characters are too many for the buffer inside a std::string, so the text
                // takes a second block through operator new.
                auto* object = new std::string(40, 'x');
                // Blocks under the same label go to the next thread and are freed there.
                if (void* passed = handOff[t].exchange(nullptr))
                    FreeWithLabel(passed, kMemString);
                // Passes a block to the next thread; thread 5 passes to (5 + 1) % 6 = 0. If the
                // neighbour has not yet collected the last one, the exchange returns it and it is
                // freed here, so none is lost.
                if (void* previous = handOff[(t + 1) % kThreads].exchange(
                        MallocWithLabel(32, kMemString, 16, __FILE__, __LINE__)))
                    FreeWithLabel(previous, kMemString);
                p = static_cast<char*>(
                    ReallocWithLabel(p, 400, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
                if (p[0] != char(t))
                    wrong.fetch_add(1);
                delete object;
                FreeWithLabel(p, label);
                FreeWithLabel(job, kMemTempJobAlloc);
                FreeWithLabel(temp, kMemTempAlloc);
            }
            // Runs on the thread itself, after its last temporary was freed, because it gives up
            // the stack of the calling thread.
            Manager().CleanupThread();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A slot may still hold a block that its thread did not collect before it ended. An empty slot
    // gives null, which FreeWithLabel accepts.
    for (std::atomic<void*>& slot : handOff)
        FreeWithLabel(slot.load(), kMemString);
    EXPECT_EQ(wrong.load(), 0);
}

// Every entry point counts one request, temporaries and operator new included; frees and a
// reallocation to size 0 (a free) count nothing. Another thread's requests count in its own slot
// and in the total.
TEST(MemoryManager, CountsEveryAllocationRequestPerThreadAndInTotal)
{
    struct Case
    {
        const char* name;
        uint64_t requests;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"heap label", 1, [] { FreeWithLabel(MallocWithLabel(48, kMemDefault, 16, __FILE__, __LINE__), kMemDefault); }},
        {"temporary", 1,
         [] { FreeWithLabel(MallocWithLabel(48, kMemTempAlloc, 16, __FILE__, __LINE__), kMemTempAlloc); }},
        {"aligned with options", 1,
         [] {
             FreeWithLabel(MallocAlignedWithLabel(48, 64, kMemString, kAllocateOptionNone, __FILE__, __LINE__),
                           kMemString);
         }},
        {"manager", 1,
         [] {
             // Goes to the manager directly instead of through the free functions, and must count
             // once, not twice.
             Manager().Deallocate(Manager().Allocate(48, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__),
                                  kMemDefault);
         }},
        {"new and delete", 2,
         [] {
             // Through volatile pointers, so that the compiler cannot leave the pairs out.
             int* volatile object = new int(5);
             delete object;
             // Opaque hides the size, which makes it harder for the compiler to work out the pair
             // in advance.
             char* volatile bytes = new char[Opaque(300)];
             delete[] bytes;
         }},
        {"reallocation", 3,
         [] {
             // Three requests: from null to 32 bytes, then to 4000, then down to 8. The fourth
             // call has size 0 and is a free, so it adds nothing.
             void* p = ReallocWithLabel(nullptr, 32, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
             p = ReallocWithLabel(p, 4000, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
             p = ReallocWithLabel(p, 8, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
             EXPECT_EQ(ReallocWithLabel(p, 0, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
         }},
        {"free only", 0, [] { FreeWithLabel(nullptr, kMemDefault); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read after SCOPED_TRACE, whose message may itself allocate, so the difference contains
        // just what the case does.
        const uint64_t threadBefore = GetThreadAllocationCount();
        c.run();
        EXPECT_EQ(GetThreadAllocationCount() - threadBefore, c.requests);
    }

    const uint64_t totalBefore = GetAllocationCount();
    // Plain variables will do: the worker writes them, and the main thread reads them after the
    // join.
    uint64_t workerCount = 0;
    uint64_t workerCountAfterCleanup = 0;
    std::thread worker([&] {
        Manager().InitializeThread(0);
        // 100 rounds with two requests each, one from the heap and one from the stack, give the
        // 200 expected below.
        for (int i = 0; i < 100; ++i)
        {
            FreeWithLabel(MallocWithLabel(64, kMemDefault, 16, __FILE__, __LINE__), kMemDefault);
            FreeWithLabel(MallocWithLabel(64, kMemTempAlloc, 16, __FILE__, __LINE__), kMemTempAlloc);
        }
        // Read before the clean-up, to be compared with the value after it.
        workerCount = GetThreadAllocationCount();
        // The stack that counted the temporaries goes; its count stays with the thread.
        Manager().CleanupThread();
        workerCountAfterCleanup = GetThreadAllocationCount();
    });
    // Starting the thread allocated here; what it does counts in its own slot.
    const uint64_t mainAfterStart = GetThreadAllocationCount();
    worker.join();
    // Nothing the worker did may appear in this thread's count, and waiting for the worker
    // requests nothing.
    EXPECT_EQ(GetThreadAllocationCount(), mainAfterStart);
    // A lower bound, because setting up the thread may add requests of its own to the 200.
    EXPECT_GE(workerCount, 200u);
    EXPECT_EQ(workerCountAfterCleanup, workerCount);
    // At least as many, because the total also contains what this thread requested to start the
    // worker, and what other threads did meanwhile.
    EXPECT_GE(GetAllocationCount() - totalBefore, workerCount);
}
