// Start-up and shut-down of the memory system. Both happen once per process, so every case runs
// in a process of its own: the death-test machinery re-executes this binary for it, and the case
// reports through its exit status. This executable has no runtime main: nothing is started until a
// case starts it.
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/LabelCountingAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Counted inside the child process, where a failed gtest expectation would not reach the parent.
// ExpectInFreshProcess turns the count into the exit status.
int g_CheckFailures = 0;

// Notes a failed condition and carries on, so one run prints each condition that did not hold. The
// do/while makes it a single statement, which lets it stand unbraced under the loops and ifs
// below.
#define LIFECYCLE_CHECK(condition)                                                                     \
    do                                                                                                 \
    {                                                                                                  \
        if (!(condition))                                                                              \
        {                                                                                              \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);         \
            ++g_CheckFailures;                                                                         \
        }                                                                                              \
    } while (0)

// Runs the case in a fresh process; it passes when every check in it held. _Exit skips the static
// destructors (and leak checks) of a process whose allocators are deliberately gone.
template <class Case>
void ExpectInFreshProcess(Case run)
{
    // The threadsafe style starts the binary anew instead of merely forking it. Static
    // initialisation therefore runs again in the child, and g_Early holds blocks taken by that
    // process itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves with 0 when no check failed and with 1 otherwise. A crash or a signal fails
    // the case too, because it is not an exit with code 0. The flush comes first, since _Exit need
    // not write out buffered streams.
    EXPECT_EXIT(
        {
            run();
            std::fflush(stderr);
            std::_Exit(g_CheckFailures == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

MemoryManager& Manager()
{
    return GetMemoryManager();
}

// Returns a std::string, so the checks compare the characters of the name and not two pointers. A
// pointer without an owner gives "(none)" instead of a null name.
std::string OwnerName(const void* p)
{
    BaseAllocator* owner = Manager().FindAllocatorOwning(p);
    return owner != nullptr ? owner->GetName() : "(none)";
}

void StartAsThePlayerDoes()
{
    // The mark has to come before InitializeThread, which creates the allocators only when the
    // main thread calls it. Called the other way round, routing would stay off.
    SetCurrentThreadAsMainThread();
    Manager().InitializeThread(0);
}

// Blocks taken during static initialisation, long before anything is started.
struct EarlyBlocks
{
    // Three blocks for three ways back: the first test returns this one by FreeWithLabel, the next
    // by delete[] and the last by ReallocWithLabel.
    void* labelled = MallocWithLabel(100, kMemDefault, 16, __FILE__, __LINE__);
    int* object = new int[25]();
    char* moved = static_cast<char*>(MallocWithLabel(32, kMemString, 16, __FILE__, __LINE__));
    // Sixteen characters and the terminator, 17 of the 32 bytes. The text is compared after the
    // reallocation to show that the contents moved along with the block.
    EarlyBlocks() { std::strcpy(moved, "from before main"); }
};
EarlyBlocks g_Early;
}

// Follows the same three blocks from the time before the start to the time after it. Routing has
// changed by then, so releasing them depends on finding the real owner and not just on the label's
// allocator.
TEST(MemoryLifecycle, BeforeRoutingEverythingIsTheFallbacksAndStaysFindable)
{
    ExpectInFreshProcess([&] {
        LIFECYCLE_CHECK(!Manager().IsRoutingActive());
        // The fallback allocator is not among the registered ones: the count is 0 while it serves
        // each label asked for below, and it is not one of the 7 after the start either.
        LIFECYCLE_CHECK(Manager().GetAllocatorCount() == 0);
        for (MemoryLabel label : {kMemTempAlloc, kMemTempJobAlloc, kMemDefault, kMemNewDelete})
            LIFECYCLE_CHECK(Manager().GetAllocator(label) == Manager().GetFallbackAllocator());
        LIFECYCLE_CHECK(OwnerName(g_Early.labelled) == "ALLOC_FALLBACK");
        LIFECYCLE_CHECK(OwnerName(g_Early.object) == "ALLOC_FALLBACK");

        // Before routing, a pointer nobody owns is ignored without a word.
        void* foreign = std::malloc(16);
        {
            // The capture ends with this block, so it covers just the free. With routing active
            // the same free is reported, as APointerNoAllocatorOwnsIsReportedAndLeftAlone checks.
            LogCapture capture;
            FreeWithLabel(foreign, kMemDefault);
            LIFECYCLE_CHECK(capture.Text().empty());
        }
        // The block came from the system heap and is still owned here, because the call above left
        // it alone.
        std::free(foreign);

        StartAsThePlayerDoes();
        LIFECYCLE_CHECK(Manager().IsRoutingActive());
        LIFECYCLE_CHECK(Manager().GetAllocatorCount() == 7);
        BaseAllocator* fallback = Manager().GetFallbackAllocator();
        // Read after the start, so whatever the start itself takes from the fallback does not
        // enter the difference checked below.
        const uint32_t before = fallback->GetAllocationCount();

        // Freed or reallocated under any regular label, the early blocks find their way back.
        FreeWithLabel(g_Early.labelled, kMemDefault);
        delete[] g_Early.object;
        // The allocator that serves kMemString does not own this block. The reallocation has to
        // find the fallback, copy the old contents to a block of 5000 bytes in ALLOC_DEFAULT and
        // give the old one back.
        char* moved = static_cast<char*>(
            ReallocWithLabel(g_Early.moved, 5000, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__));
        LIFECYCLE_CHECK(moved != nullptr && std::strcmp(moved, "from before main") == 0);
        LIFECYCLE_CHECK(OwnerName(moved) == "ALLOC_DEFAULT");
        // Two blocks were freed and the third left by being moved, so the fallback holds 3 fewer.
        LIFECYCLE_CHECK(fallback->GetAllocationCount() == before - 3);
        FreeWithLabel(moved, kMemString);

        Manager().OnFrameEnd(true);
        // On the main thread this is the final clean-up, which takes the allocators down. On
        // another thread it gives up that thread's stack.
        Manager().CleanupThread();
    });
}

TEST(MemoryLifecycle, AfterFinalCleanupTheFallbackServesAndLateFreesDoNothing)
{
    ExpectInFreshProcess([&] {
        StartAsThePlayerDoes();
        // This block and the object after it stay live across the clean-up on purpose, to be freed
        // too late. The temporary goes back before it.
        void* late = MallocWithLabel(200, kMemDefault, 16, __FILE__, __LINE__);
        int* object = new int(7);
        void* temp = MallocWithLabel(64, kMemTempAlloc, 16, __FILE__, __LINE__);
        FreeWithLabel(temp, kMemTempAlloc);
        LIFECYCLE_CHECK(OwnerName(late) == "ALLOC_DEFAULT");

        Manager().OnFrameEnd(false);
        Manager().OnFrameEnd(true);
        Manager().CleanupThread();
        LIFECYCLE_CHECK(!Manager().IsRoutingActive());
        LIFECYCLE_CHECK(Manager().GetAllocatorCount() == 0);
        // The labels chosen had different allocators before the clean-up: the thread stack, the
        // default, the new/delete and the graphics one. All four must now lead to the fallback.
        for (MemoryLabel label : {kMemTempAlloc, kMemDefault, kMemNewDelete, kMemTexture})
            LIFECYCLE_CHECK(Manager().GetAllocator(label) == Manager().GetFallbackAllocator());

        // Allocation goes on, on the fallback allocator, for every label.
        BaseAllocator* fallback = Manager().GetFallbackAllocator();
        void* after = MallocWithLabel(300, kMemDefault, 16, __FILE__, __LINE__);
        void* afterTemp = MallocWithLabel(300, kMemTempAlloc, 16, __FILE__, __LINE__);
        int* afterObject = new int(8);
        LIFECYCLE_CHECK(fallback->Contains(after) && fallback->Contains(afterTemp) && fallback->Contains(afterObject));
        // There is no other allocator to move to while routing is off, so the grown block stays
        // with the fallback and still counts as one.
        after = ReallocWithLabel(after, 3000, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        LIFECYCLE_CHECK(fallback->Contains(after));

        // Blocks of the destroyed allocators are nobody's now: freeing them does nothing.
        {
            // The same silence as before the start: a pointer without an owner is reported while
            // routing is active, and passed over while it is not.
            LogCapture capture;
            FreeWithLabel(late, kMemDefault);
            delete object;
            LIFECYCLE_CHECK(capture.Text().empty());
        }
        // Read after the late frees, so the 3 below stands for the blocks taken since the
        // clean-up: the reallocated one, the temporary and the object.
        const uint32_t live = fallback->GetAllocationCount();
        FreeWithLabel(after, kMemDefault);
        FreeWithLabel(afterTemp, kMemTempAlloc);
        delete afterObject;
        LIFECYCLE_CHECK(fallback->GetAllocationCount() == live - 3);
    });
}

// Calls InitializeThread from the wrong thread first, then from the right one. The early call must
// neither switch routing on nor use up the start that follows.
TEST(MemoryLifecycle, AThreadStartedBeforeTheAllocatorsHasNoStack)
{
    ExpectInFreshProcess([&] {
        // Has to precede the other thread, so that InitializeThread can tell that its caller is
        // not the main thread.
        SetCurrentThreadAsMainThread();
        // Only the main thread creates the allocators.
        std::thread early([] { Manager().InitializeThread(0); });
        // Joined before the check, so the early call is complete when the state is read and cannot
        // run alongside the real start.
        early.join();
        LIFECYCLE_CHECK(!Manager().IsRoutingActive());
        StartAsThePlayerDoes();
        LIFECYCLE_CHECK(Manager().IsRoutingActive());
        // Here the main thread has its stack, while the debug allocator test below expects the
        // same call to answer false.
        LIFECYCLE_CHECK(Manager().GetAllocator(kMemTempAlloc)->IsActiveForThread());
        Manager().CleanupThread();
    });
}

TEST(MemoryLifecycle, AThreadStillAttachedAtTheFinalCleanupTakesTheFallback)
{
    ExpectInFreshProcess([&] {
        StartAsThePlayerDoes();
        // Hands the turn over: the worker sets 1 once it holds its blocks, the main thread cleans
        // up and sets 2, then the worker goes on. The clean-up thus never runs while the worker
        // allocates, and the plain g_CheckFailures is never written by both at once.
        std::atomic<int> stage{0};
        std::thread worker([&] {
            Manager().InitializeThread(0);
            // One block on its stack, one overflowing it into label 3's allocator.
            void* onStack = MallocWithLabel(64, kMemTempAlloc, 16, __FILE__, __LINE__);
            // 102400 bytes do not fit the stack that InitializeThread(0) gave this thread, so the
            // request goes on to the overflow label, which ALLOC_DEFAULT serves.
            void* overflow = MallocWithLabel(100 * 1024, kMemTempAlloc, 16, __FILE__, __LINE__);
            LIFECYCLE_CHECK(OwnerName(onStack) == "ALLOC_TEMP_THREAD");
            LIFECYCLE_CHECK(OwnerName(overflow) == "ALLOC_DEFAULT");
            stage.store(1);
            while (stage.load() != 2)
                std::this_thread::yield();

            // Its stack outlives the clean-up, but routing is off: the fallback serves it, and the
            // blocks it holds from before are nobody's.
            BaseAllocator* fallback = Manager().GetFallbackAllocator();
            // Read once the clean-up is over. After the two late frees, which must not touch the
            // fallback, and the free of the new block, the count has to be back at this value.
            const uint32_t live = fallback->GetAllocationCount();
            void* after = MallocWithLabel(64, kMemTempAlloc, 16, __FILE__, __LINE__);
            LIFECYCLE_CHECK(fallback->Contains(after));
            {
                LogCapture capture;
                // The two blocks differ: this one lay in an allocator that is now destroyed, the
                // other in a stack that still exists. Both are treated as having no owner.
                FreeWithLabel(overflow, kMemTempAlloc);
                FreeWithLabel(onStack, kMemTempAlloc);
                LIFECYCLE_CHECK(capture.Text().empty());
            }
            FreeWithLabel(after, kMemTempAlloc);
            LIFECYCLE_CHECK(fallback->GetAllocationCount() == live);
        });
        while (stage.load() != 1)
            std::this_thread::yield();
        // The worker is still attached at this point and does not call CleanupThread itself, so
        // its stack is not given up before the allocators go.
        Manager().CleanupThread();
        LIFECYCLE_CHECK(!Manager().IsRoutingActive());
        stage.store(2);
        worker.join();
    });
}

TEST(MemoryLifecycle, DebugAllocatorServesEveryLabelInTheGivenGuardMode)
{
    struct Case
    {
        // Begins with the program name, as argv does. Its size and data go to SetupCommandLine as
        // they are.
        std::vector<const char*> arguments;
        DebugAllocator::GuardMode mode;
    };
    // The value 1 gives read-only guards and 0 gives none. The other rows end in
    // kGuardInaccessible: 2x, a missing value, a word, and another option in the value's place.
    // The third row also shows that the option's name is matched without regard to case.
    const Case cases[] = {
        {{"player", "-debugallocator", "1"}, DebugAllocator::kGuardReadOnly},
        {{"player", "-debugallocator", "0"}, DebugAllocator::kGuardNone},
        {{"player", "-DebugAllocator", "2x"}, DebugAllocator::kGuardInaccessible},
        {{"player", "-debugallocator"}, DebugAllocator::kGuardInaccessible},
        {{"player", "-debugallocator", "read-only"}, DebugAllocator::kGuardInaccessible},
        {{"player", "-debugallocator", "-batchmode"}, DebugAllocator::kGuardInaccessible},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, mode " << int(c.mode));
        // The child runs this loop again from its first case and passes over the death tests that
        // are not its own, so c refers to the right row there without being handed across.
        ExpectInFreshProcess([&] {
            // Has to come before the start, which reads the option to decide which allocators to
            // create.
            SetupCommandLine(int(c.arguments.size()), c.arguments.data());
            StartAsThePlayerDoes();
            LIFECYCLE_CHECK(Manager().IsUsingDebugAllocator());
            // Two instead of the usual 7: the debug allocator takes the place of the separate
            // heaps, and the thread allocator stays registered beside it.
            LIFECYCLE_CHECK(Manager().GetAllocatorCount() == 2);
            LIFECYCLE_CHECK(std::string(Manager().GetRegisteredAllocator(0)->GetName()) == "ALLOC_DEBUG");
            LIFECYCLE_CHECK(std::string(Manager().GetRegisteredAllocator(1)->GetName()) == "ALLOC_TEMP_THREAD");
            // The cast rests on the registration order checked just above, with the debug
            // allocator at index 0.
            auto* debug = static_cast<DebugAllocator*>(Manager().GetRegisteredAllocator(0));
            LIFECYCLE_CHECK(debug->GetGuardMode() == c.mode);
            for (int label = 0; label < kMemBuiltinLabelCount; ++label)
            {
                // kMemTempAlloc is left out here and looked at below, where its requests still end
                // in the debug allocator.
                if (label != kMemTempAlloc)
                    LIFECYCLE_CHECK(Manager().GetAllocator(MemoryLabel(label)) == debug);
            }

            // No thread has a stack: temporaries take the TempOverflow path to the debug allocator.
            LIFECYCLE_CHECK(!Manager().GetAllocator(kMemTempAlloc)->IsActiveForThread());
            // Volatile, so that the compiler really performs the read of temp[64] below. That
            // index is the first byte behind the 64 requested, which lies in the guard page.
            auto* temp = static_cast<volatile unsigned char*>(MallocWithLabel(64, kMemTempAlloc, 16, __FILE__, __LINE__));
            int* object = new int(3);
            void* texture = MallocWithLabel(64, kMemTexture, 16, __FILE__, __LINE__);
            LIFECYCLE_CHECK(debug->Contains(const_cast<unsigned char*>(temp)));
            LIFECYCLE_CHECK(debug->Contains(object) && debug->Contains(texture));
            // The guard page may be read in read-only mode.
            if (c.mode == DebugAllocator::kGuardReadOnly)
                LIFECYCLE_CHECK(temp[64] == 0);
            temp = static_cast<volatile unsigned char*>(ReallocWithLabel(const_cast<unsigned char*>(temp), 100,
                                                                         16, kMemTempAlloc, kAllocateOptionNone,
                                                                         __FILE__, __LINE__));
            LIFECYCLE_CHECK(debug->Contains(const_cast<unsigned char*>(temp)));
            FreeWithLabel(const_cast<unsigned char*>(temp), kMemTempAlloc);
            FreeWithLabel(texture, kMemTexture);
            delete object;
            Manager().CleanupThread();
        });
    }
}

TEST(MemoryLifecycle, MemoryLabelsOptionCountsEachLabelsLiveBlocks)
{
    ExpectInFreshProcess([] {
        const char* arguments[] = {"player", "-memoryLabels"};
        SetupCommandLine(2, arguments);
        StartAsThePlayerDoes();
        LIFECYCLE_CHECK(Manager().IsCountingLabels());
        auto* texture = static_cast<BaseAllocator*>(Manager().GetAllocator(kMemTexture));
        // The cast holds because of -memoryLabels, which puts a LabelCountingAllocator in front of
        // the label. The start may have used the label already, so the checks below compare
        // differences from this value.
        const int64_t textureBefore = static_cast<LabelCountingAllocator*>(texture)->GetLiveBytes();

        // Taken, grown, shrunk and freed under their labels; a plain object under NewDelete.
        void* a = MallocWithLabel(1000, kMemTexture, 16, __FILE__, __LINE__);
        void* b = MallocWithLabel(3000, kMemTexture, 64, __FILE__, __LINE__);
        int* object = new int[100]();
        void* c = MallocWithLabel(500, kMemAudio, 16, __FILE__, __LINE__);
        auto* counted = static_cast<LabelCountingAllocator*>(texture);
        // 1000 + 3000 bytes were requested. The check is a lower bound, which leaves room for a
        // counter that includes more than the requested sizes.
        LIFECYCLE_CHECK(counted->GetLiveBytes() - textureBefore >= 4000);
        b = ReallocWithLabel(b, 20000, 64, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
        // The old 3000 bytes are replaced and not added to: 1000 + 20000 = 21000.
        LIFECYCLE_CHECK(counted->GetLiveBytes() - textureBefore >= 21000);
        const int64_t grown = counted->GetLiveBytes();
        b = ReallocWithLabel(b, 100, 64, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
        LIFECYCLE_CHECK(counted->GetLiveBytes() < grown);
        FreeWithLabel(a, kMemTexture);
        FreeWithLabel(b, kMemTexture);
        // An exact match, unlike the bounds above: whatever the allocations and both reallocations
        // added must have been taken off again.
        LIFECYCLE_CHECK(counted->GetLiveBytes() == textureBefore);
        // The peak keeps the highest value reached, although the live bytes have gone back to
        // where they began.
        LIFECYCLE_CHECK(counted->GetPeakLiveBytes() >= grown);

        // The table: largest first, the audio block listed, and cut at the capacity given.
        static char table[16384];
        Manager().PrintLabelTotals(table, sizeof(table));
        const std::string text = table;
        LIFECYCLE_CHECK(text.rfind("Memory by label: ", 0) == 0);
        // The line break in front and the space behind tie the match to a whole name at the start
        // of a line.
        LIFECYCLE_CHECK(text.find("\nAudio ") != std::string::npos);
        LIFECYCLE_CHECK(text.find("\nNewDelete ") != std::string::npos);
        char small[40];
        Manager().PrintLabelTotals(small, sizeof(small));
        // 39 characters and the terminator: the table is longer than the buffer, so it is cut
        // exactly where the capacity ends.
        LIFECYCLE_CHECK(std::strlen(small) == sizeof(small) - 1);

        delete[] object;
        FreeWithLabel(c, kMemAudio);
        Manager().CleanupThread();
        LIFECYCLE_CHECK(!Manager().IsCountingLabels());
    });
    // Without the option nothing is counted and the table is empty.
    ExpectInFreshProcess([] {
        const char* arguments[] = {"player"};
        SetupCommandLine(1, arguments);
        StartAsThePlayerDoes();
        LIFECYCLE_CHECK(!Manager().IsCountingLabels());
        // Filled beforehand, so the check shows that the call itself empties the buffer when there
        // is nothing to print.
        char table[64] = "left over";
        Manager().PrintLabelTotals(table, sizeof(table));
        LIFECYCLE_CHECK(table[0] == '\0');
        Manager().CleanupThread();
    });
}

int main(int argc, char** argv)
{
    // In a re-executed child this also reads from the arguments which death test the process has
    // to run.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
