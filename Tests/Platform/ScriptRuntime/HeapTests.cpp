#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ReportHandler.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <gc/gc.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Mirel::ScriptRuntime;

namespace
{
// Fewer under GC stress, a collection at every allocation. Enough live handles otherwise to double
// the weak table several times, whatever earlier tests left it at.
const int kObjectCount = RuntimeApiCollectsAtEveryAllocation() ? 40 : 2000;
const int kGrowthHandleCount = RuntimeApiCollectsAtEveryAllocation() ? 1 << 12 : 1 << 16;

class ScriptRuntimeHeap : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// Allocations in frames of their own, so that no stale stack slot of the test keeps them alive.
__attribute__((noinline)) void AllocateUnreferenced(int count, std::vector<GCHandle>* weak)
{
    for (int i = 0; i < count; ++i)
    {
        auto* object = New<TestGame::Finalizable>();
        object->m_Value = i;
        if (weak != nullptr)
            weak->push_back(RuntimeApiGCHandleNewWeak(object, false));
    }
}

__attribute__((noinline)) std::vector<GCHandle> AllocateHeld(int count)
{
    std::vector<GCHandle> handles;
    for (int i = 0; i < count; ++i)
    {
        auto* object = New<TestGame::Finalizable>();
        object->m_Value = i;
        handles.push_back(RuntimeApiGCHandleNew(object, true));
    }
    return handles;
}

__attribute__((noinline)) void ScrubStack()
{
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

void CollectAndFinalize()
{
    ScrubStack();
    RuntimeApiCollect();
    RuntimeApiRunPendingFinalizers();
    RuntimeApiCollect();
    RuntimeApiRunPendingFinalizers();
}

__attribute__((noinline)) void AllocateThrowingFinalizers(int count)
{
    for (int i = 0; i < count; ++i)
        New<TestGame::ThrowingFinalizer>();
}

std::vector<std::string> s_Reports;
void KeepReport(ReportSeverity severity, const char* text)
{
    if (severity == ReportSeverity::Error)
        s_Reports.emplace_back(text);
}

using GaugeList = System::Collections::Generic::List<TestEngine::Gauge>;

// Gauges subscribed to in a box, an array and a list, each subscriber reachable only through its
// gauge; weak handles watch the subscribers.
struct SubscribedGauges
{
    GCHandle box = 0;
    GCHandle array = 0;
    GCHandle list = 0;
    std::vector<GCHandle> subscribers;
};

__attribute__((noinline)) SubscribedGauges SubscribeGauges(int32_t* fired)
{
    using Handler = Delegate<void(int32_t)>;
    SubscribedGauges made;
    auto subscribe = [&made, fired](TestEngine::Gauge& gauge) {
        Handler* handler = Handler::FromLambda([fired](int32_t value) { *fired += value; });
        made.subscribers.push_back(RuntimeApiGCHandleNewWeak(handler, false));
        gauge.m_Changed += handler;
    };
    TestEngine::Gauge gauge{};
    subscribe(gauge);
    made.box = RuntimeApiGCHandleNew(RuntimeApiObjectBox(TestEngine::Gauge::StaticClass(), &gauge), false);

    auto* array = ManagedArray<TestEngine::Gauge>::New(3);
    made.array = RuntimeApiGCHandleNew(array, false);
    subscribe((*array)[1]);

    Ref<GaugeList> list = GaugeList::New();
    made.list = RuntimeApiGCHandleNew(list.Get(), false);
    gauge = TestEngine::Gauge{};
    subscribe(gauge);
    list->Add(gauge);
    gauge = TestEngine::Gauge{};
    return made;
}
} // namespace

TEST_F(ScriptRuntimeHeap, HandleKeepsObjectsAliveAndUnreferencedOnesAreFinalized)
{
    CollectAndFinalize();
    TestGame::Finalizable::s_Finalized = 0;
    std::vector<GCHandle> held = AllocateHeld(kObjectCount);
    std::vector<GCHandle> weak;
    AllocateUnreferenced(kObjectCount, &weak);
    CollectAndFinalize();

    for (int i = 0; i < kObjectCount; ++i)
    {
        auto* object = static_cast<TestGame::Finalizable*>(RuntimeApiGCHandleGetTarget(held[i]));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_Value, i);
        EXPECT_EQ(object->GetRuntimeClass(), TestGame::Finalizable::StaticClass());
    }
    // The collector scans conservatively, so a stray word may keep a few alive; nearly all go.
    int cleared = 0;
    for (GCHandle handle : weak)
        cleared += RuntimeApiGCHandleGetTarget(handle) == nullptr ? 1 : 0;
    EXPECT_GE(cleared, kObjectCount * 9 / 10);
    EXPECT_GE(TestGame::Finalizable::s_Finalized, kObjectCount * 9 / 10);
    EXPECT_LE(TestGame::Finalizable::s_Finalized, kObjectCount); // once each, and none of the held

    for (GCHandle handle : held)
        RuntimeApiGCHandleFree(handle);
    for (GCHandle handle : weak)
        RuntimeApiGCHandleFree(handle);
    EXPECT_EQ(RuntimeApiGCHandleGetTarget(held[0]), nullptr);
    RuntimeApiGCHandleFree(held[0]); // freeing twice does nothing
    RuntimeApiGCHandleFree(0);
    EXPECT_GT(RuntimeApiGetHeapSize(), 0);
    EXPECT_LE(RuntimeApiGetUsedHeapSize(), RuntimeApiGetHeapSize());
}

// The allocation count moves by one for each object, array and string asked for on this thread,
// and not for what another thread allocates.
TEST_F(ScriptRuntimeHeap, AllocationCountIsPerThreadAndOnePerAllocation)
{
    const int64_t before = RuntimeApiGetThreadAllocationCount();
    New<TestGame::Finalizable>();
    ManagedArray<float>::New(3);
    System::String::New("counted");
    EXPECT_EQ(RuntimeApiGetThreadAllocationCount() - before, 3);

    const int64_t idle = RuntimeApiGetThreadAllocationCount();
    std::thread worker([] {
        RuntimeThread* attached = RuntimeApiThreadAttach(RuntimeApiGetDomain());
        New<TestGame::Finalizable>();
        RuntimeApiThreadDetach(attached);
    });
    worker.join();
    EXPECT_EQ(RuntimeApiGetThreadAllocationCount(), idle);
}

TEST_F(ScriptRuntimeHeap, ObjectGraphsSurviveThroughFieldsStaticsAndAttachedThreads)
{
    // A chain reachable only from a static field of a script class.
    TestGame::Mover::s_Last = nullptr;
    [] {
        Ref<TestGame::Mover> head = New<TestGame::Mover>();
        Ref<TestGame::Mover> current = head;
        for (int i = 0; i < kObjectCount / 10; ++i)
        {
            current->m_Next = New<TestGame::Mover>();
            current->m_Label = System::String::New("link");
            current = current->m_Next;
        }
        TestGame::Mover::s_Last = head;
    }();

    // Another thread attaches, builds a list and hands it over through a handle.
    GCHandle handed = 0;
    std::thread worker([&handed] {
        RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiGetDomain());
        EXPECT_EQ(RuntimeApiThreadCurrent(), thread);
        using IntList = System::Collections::Generic::List<int32_t>;
        Ref<IntList> list = IntList::New();
        for (int i = 0; i < kObjectCount; ++i)
            list->Add(i);
        handed = RuntimeApiGCHandleNew(list.Get(), false);
        RuntimeApiThreadDetach(thread);
        EXPECT_EQ(RuntimeApiThreadCurrent(), nullptr);
    });
    worker.join();
    CollectAndFinalize();

    int links = 0;
    for (Ref<TestGame::Mover> m = TestGame::Mover::s_Last; !m.IsNull(); m = m->m_Next)
    {
        if (!m->m_Next.IsNull())
        {
            EXPECT_EQ(m->m_Label->ToUTF8(), "link");
        }
        ++links;
    }
    EXPECT_EQ(links, kObjectCount / 10 + 1);

    auto* list = static_cast<System::Collections::Generic::List<int32_t>*>(RuntimeApiGCHandleGetTarget(handed));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), kObjectCount);
    EXPECT_EQ((*list)[kObjectCount - 1], kObjectCount - 1);
    RuntimeApiGCHandleFree(handed);

    // The reachability walk finds the chain from the statics, reporting only the filter class.
    struct Found
    {
        int movers = 0;
        int batches = 0;
    } found;
    LivenessState* state = RuntimeApiLivenessBegin(
        TestGame::Mover::StaticClass(), 2,
        [](System::Object** objects, int32_t count, void* user) {
            auto* f = static_cast<Found*>(user);
            ++f->batches;
            for (int32_t i = 0; i < count; ++i)
                f->movers += objects[i]->GetRuntimeClass() == TestGame::Mover::StaticClass() ? 1 : 0;
        },
        &found, nullptr, nullptr);
    RuntimeApiLivenessFromStatics(state);
    RuntimeApiLivenessEnd(state);
    EXPECT_EQ(found.movers, kObjectCount / 10 + 1);
    EXPECT_GT(found.batches, 1);

    Found fromRoot;
    state = RuntimeApiLivenessBegin(
        TestGame::Mover::StaticClass(), 1000,
        [](System::Object**, int32_t count, void* user) { static_cast<Found*>(user)->movers += count; }, &fromRoot,
        nullptr, nullptr);
    RuntimeApiLivenessFromRoot(state, TestGame::Mover::s_Last->m_Next.Get());
    RuntimeApiLivenessEnd(state);
    EXPECT_EQ(fromRoot.movers, kObjectCount / 10);
    TestGame::Mover::s_Last = nullptr;
}

TEST_F(ScriptRuntimeHeap, TheReachabilityWalkTakesOnlyObjectsForObjects)
{
    // A word that only looks like a reference (a value type's padding) can lead the walk to any
    // block: here two laid out as the handle tables are, one of references and one of hidden
    // references. The first is scanned for the two movers it holds; neither is reported itself.
    auto* first = New<TestGame::Mover>();
    auto* second = New<TestGame::Mover>();
    auto** references = static_cast<void**>(GC_MALLOC(4 * sizeof(void*)));
    ASSERT_NE(references, nullptr);
    references[0] = first;
    references[1] = second;
    auto* hidden = static_cast<GC_hidden_pointer*>(GC_MALLOC_ATOMIC(4 * sizeof(GC_hidden_pointer)));
    ASSERT_NE(hidden, nullptr);
    hidden[0] = GC_HIDE_POINTER(first);
    hidden[1] = GC_HIDE_POINTER(second);

    using Objects = std::vector<System::Object*>;
    struct Case
    {
        void* block;
        Objects movers;
    } cases[] = {{references, {first, second}}, {hidden, {}}};
    for (const Case& c : cases)
    {
        Objects reported;
        LivenessState* state = RuntimeApiLivenessBegin(
            nullptr, 1000,
            [](System::Object** objects, int32_t count, void* user) {
                auto* into = static_cast<Objects*>(user);
                into->insert(into->end(), objects, objects + count);
            },
            &reported, nullptr, nullptr);
        RuntimeApiLivenessFromRoot(state, static_cast<System::Object*>(c.block));
        RuntimeApiLivenessEnd(state);
        Objects movers;
        for (System::Object* object : reported)
        {
            EXPECT_NE(static_cast<void*>(object), c.block);
            if (object->GetRuntimeClass() == TestGame::Mover::StaticClass())
                movers.push_back(object);
        }
        std::sort(movers.begin(), movers.end());
        Objects expected = c.movers;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(movers, expected);
    }
}

TEST_F(ScriptRuntimeHeap, ArraysListsAndBoxes)
{
    auto* samples = ManagedArray<float>::New(3);
    EXPECT_EQ(RuntimeApiArrayLength(samples), 3);
    EXPECT_EQ(reinterpret_cast<char*>(samples->Data()) - reinterpret_cast<char*>(samples), 32);
    (*samples)[2] = 1.5f;
    EXPECT_EQ(samples->Data()[2], 1.5f);
    EXPECT_THROW((*samples)[3] = 0, ManagedException);
    try
    {
        (*samples)[-1] = 0;
        FAIL();
    }
    catch (const ManagedException& e)
    {
        EXPECT_NE(e.As<System::IndexOutOfRangeException>(), nullptr);
    }
    EXPECT_EQ(RuntimeApiArrayLength(nullptr), 0);

    auto* grid = ManagedArray2D<TestEngine::Vector3>::New(2, 3);
    EXPECT_EQ(RuntimeApiArrayLength(grid), 6);
    EXPECT_EQ(grid->GetLength(1), 3);
    (*grid)(1, 2).z = 4.0f;
    EXPECT_EQ(static_cast<TestEngine::Vector3*>(grid->GetData())[5].z, 4.0f);
    EXPECT_THROW((*grid)(2, 0), ManagedException);
    EXPECT_THROW(ManagedArray<int32_t>::New(-1), ManagedException);

    auto* movers = ManagedArray<Ref<TestGame::Mover>>::New(2);
    EXPECT_EQ(RuntimeApiClassGetElementSize(RuntimeApiObjectGetClass(movers)->elementClass), 8);
    EXPECT_TRUE((*movers)[0].IsNull());

    using IntList = System::Collections::Generic::List<int32_t>;
    Ref<IntList> list = IntList::New();
    for (int i = 0; i < 10; ++i)
        list->Add(i * i);
    list->RemoveAt(0);
    EXPECT_EQ(list->Count(), 9);
    EXPECT_EQ((*list)[0], 1);
    EXPECT_THROW((*list)[9], ManagedException);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list.Get()) + 24), 9);

    const int32_t value = 1234;
    System::Object* boxed = RuntimeApiObjectBox(GetCoreClasses().int32, &value);
    EXPECT_EQ(RuntimeApiObjectGetClass(boxed), GetCoreClasses().int32);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiObjectUnbox(boxed)), 1234);
    EXPECT_TRUE(boxed->Equals(RuntimeApiObjectBox(GetCoreClasses().int32, &value)));
    EXPECT_EQ(RuntimeApiObjectBox(TestGame::Mover::StaticClass(), &value), nullptr);
}

TEST_F(ScriptRuntimeHeap, EventsInValueTypesKeepTheirSubscribersInBoxesArraysAndLists)
{
    int32_t fired = 0;
    const SubscribedGauges gauges = SubscribeGauges(&fired);
    // Garbage in between, so that a subscriber freed by mistake has its memory handed out again.
    AllocateUnreferenced(kObjectCount, nullptr);
    CollectAndFinalize();
    const char* const holders[] = {"box", "array", "list"};
    ASSERT_EQ(gauges.subscribers.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(RuntimeApiGCHandleGetTarget(gauges.subscribers[i]), nullptr) << "subscriber held by the " << holders[i];
    if (HasFailure())
        return; // raising would call through freed memory

    auto* boxed = static_cast<TestEngine::Gauge*>(RuntimeApiObjectUnbox(RuntimeApiGCHandleGetTarget(gauges.box)));
    boxed->m_Changed.Raise(1);
    (*static_cast<ManagedArray<TestEngine::Gauge>*>(RuntimeApiGCHandleGetTarget(gauges.array)))[1].m_Changed.Raise(10);
    (*static_cast<GaugeList*>(RuntimeApiGCHandleGetTarget(gauges.list)))[0].m_Changed.Raise(100);
    EXPECT_EQ(fired, 111);
    // Plain values stay pointer-free.
    EXPECT_FALSE(TestEngine::Vector3::StaticClass()->hasReferences);

    for (GCHandle handle : {gauges.box, gauges.array, gauges.list})
        RuntimeApiGCHandleFree(handle);
    for (GCHandle subscriber : gauges.subscribers)
        RuntimeApiGCHandleFree(subscriber);
}

// A finaliser that throws a native exception is reported once, and the pass goes on with the
// finalisers after it.
TEST_F(ScriptRuntimeHeap, FinalizerThrowingNativeExceptionIsReportedAndThePassGoesOn)
{
    constexpr int kThrowing = 4;
    CollectAndFinalize();
    TestGame::Finalizable::s_Finalized = 0;
    TestGame::ThrowingFinalizer::s_Thrown = 0;
    s_Reports.clear();
    const ReportHandler previous = SetReportHandler(&KeepReport);
    AllocateThrowingFinalizers(kThrowing);
    AllocateUnreferenced(kObjectCount, nullptr);
    AllocateThrowingFinalizers(kThrowing);
    CollectAndFinalize();
    SetReportHandler(previous);

    EXPECT_GE(TestGame::ThrowingFinalizer::s_Thrown, 1);
    EXPECT_LE(TestGame::ThrowingFinalizer::s_Thrown, 2 * kThrowing);
    ASSERT_EQ(s_Reports.size(), static_cast<size_t>(TestGame::ThrowingFinalizer::s_Thrown));
    for (const std::string& report : s_Reports)
        EXPECT_EQ(report, "The finalizer of 'TestGame.ThrowingFinalizer' threw: finalizer failed\n");
    EXPECT_GE(TestGame::Finalizable::s_Finalized, kObjectCount * 9 / 10);
}

// Another attached thread collects all the while the weak table grows, so that collections fall
// between the copy of the table and the moves of its links. A handle whose object died must read
// null, never memory that the collector freed and handed out again.
TEST_F(ScriptRuntimeHeap, WeakHandlesStayTrueWhileTheirTableGrowsUnderCollections)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer delivers the collector's stop-the-world signals late, and collections this
    // frequent make the collector give up ("Signals delivery fails constantly"). The race this test
    // shows is caught in the default, ASan and GC-stress builds.
    GTEST_SKIP() << "collections every 500 microseconds outrun the collector's signals under TSan";
#endif
    constexpr int kKeptEvery = 4;
    auto* kept = ManagedArray<Ref<TestGame::Settings>>::New(kGrowthHandleCount / kKeptEvery);
    const GCHandle keptHandle = RuntimeApiGCHandleNew(kept, false);

    std::atomic<bool> stop{false};
    std::atomic<int> collections{0};
    std::thread collector([&stop, &collections] {
        RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiGetDomain());
        // Paced, so that the allocating thread is not starved: the larger growths take longer
        // than a pause and a collection.
        while (!stop.load(std::memory_order_relaxed))
        {
            RuntimeApiCollect();
            collections.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        RuntimeApiThreadDetach(thread);
    });
    std::vector<GCHandle> handles;
    handles.reserve(kGrowthHandleCount);
    for (int i = 0; i < kGrowthHandleCount; ++i)
    {
        auto* object = New<TestGame::Settings>();
        object->m_Level = i;
        if (i % kKeptEvery == 0)
            (*kept)[i / kKeptEvery] = object;
        // Some track resurrection, so that both kinds of link move.
        handles.push_back(RuntimeApiGCHandleNewWeak(object, i % 3 == 0));
    }
    stop.store(true, std::memory_order_relaxed);
    collector.join();
    EXPECT_GT(collections.load(), 0);
    CollectAndFinalize();

    int wrong = 0;
    int cleared = 0;
    for (int i = 0; i < kGrowthHandleCount; ++i)
    {
        System::Object* target = RuntimeApiGCHandleGetTarget(handles[i]);
        if (i % kKeptEvery == 0)
            wrong += target == (*kept)[i / kKeptEvery].Get() ? 0 : 1;
        else if (target == nullptr)
            ++cleared;
        else if (target->GetRuntimeClass() != TestGame::Settings::StaticClass())
            ++wrong;
        else // kept by a stray word of the conservative scan, and then whole
            wrong += static_cast<TestGame::Settings*>(target)->m_Level == i ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(cleared, kGrowthHandleCount / 2);

    for (GCHandle handle : handles)
        RuntimeApiGCHandleFree(handle);
    RuntimeApiGCHandleFree(keptHandle);
}

// Reads take no lock: attached threads read every handle made so far, strong and weak, while this
// one makes more and both tables grow under them. Each read must give the handle's own target,
// never a slot past the array the reader loaded nor one of a table left behind.
TEST_F(ScriptRuntimeHeap, HandleReadsOnOtherThreadsSeeTheirTargetsWhileTheTablesGrow)
{
    constexpr int kReaders = 3;
    // Twice the weak handles the growth test above made, so that both tables grow here; under GC
    // stress a quarter of its count, a collection each, stopping the readers every time.
    const int count = RuntimeApiCollectsAtEveryAllocation() ? kGrowthHandleCount / 4 : 2 * kGrowthHandleCount;
    auto* kept = ManagedArray<Ref<TestGame::Settings>>::New(count);
    const GCHandle keptHandle = RuntimeApiGCHandleNew(kept, false);
    // Filled before the count that publishes them, and never reallocated.
    std::vector<GCHandle> strong(static_cast<size_t>(count)), weak(static_cast<size_t>(count));
    std::atomic<int> published{0};
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds back the collector's stop signal from a reader waiting for the
    // collector's lock, which the collecting thread holds: no collections while the readers run.
    // The tables still grow under them, which is what is checked here.
    GC_disable();
#endif
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back([&] {
            RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiGetDomain());
            int mismatches = 0;
            while (!stop.load(std::memory_order_acquire))
            {
                const int seen = published.load(std::memory_order_acquire);
                for (int i = 0; i < seen; ++i)
                {
                    System::Object* strongTarget = RuntimeApiGCHandleGetTarget(strong[size_t(i)]);
                    System::Object* weakTarget = RuntimeApiGCHandleGetTarget(weak[size_t(i)]);
                    if (strongTarget == nullptr || strongTarget != weakTarget ||
                        static_cast<TestGame::Settings*>(strongTarget)->m_Level != i)
                        ++mismatches;
                }
            }
            wrong.fetch_add(mismatches);
            RuntimeApiThreadDetach(thread);
        });
    }
    for (int i = 0; i < count; ++i)
    {
        auto* object = New<TestGame::Settings>();
        object->m_Level = i;
        (*kept)[i] = object;
        strong[size_t(i)] = RuntimeApiGCHandleNew(object, false);
        weak[size_t(i)] = RuntimeApiGCHandleNewWeak(object, i % 2 == 0);
        published.store(i + 1, std::memory_order_release);
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
#if defined(__SANITIZE_THREAD__)
    GC_enable();
#endif
    EXPECT_EQ(wrong.load(), 0);

    for (int i = 0; i < count; ++i)
    {
        RuntimeApiGCHandleFree(strong[size_t(i)]);
        EXPECT_EQ(RuntimeApiGCHandleGetTarget(strong[size_t(i)]), nullptr);
        RuntimeApiGCHandleFree(weak[size_t(i)]);
        EXPECT_EQ(RuntimeApiGCHandleGetTarget(weak[size_t(i)]), nullptr);
    }
    RuntimeApiGCHandleFree(keptHandle);
}

// Declared by the collector's header only with GC_THREADS, which would also redirect this file's
// thread calls to the collector's.
extern "C" int GC_get_parallel(void);

// The collector's markers follow the processors the process may run on, not the machine's: a child
// pinned to two of them (one where only one is allowed) has as many markers, the collecting thread
// among them.
TEST(ScriptRuntimeMarkers, FollowTheProcessorsTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    {
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &pinned);
            ++taken;
        }
    }
    // A child started afresh, which has this thread's affinity from its first instruction on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
    EXPECT_EXIT(
        {
            TestGame::OpenTestAssembly();
            _exit(GC_get_parallel() + 1);
        },
        testing::ExitedWithCode(taken), "");
    EXPECT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
}

// Lengths whose element count or byte size passes its limit raise OverflowException before anything
// is allocated, however their product would wrap; products at the limits are accepted. The
// synthetic element sizes reach the byte limit, which no class's elements can within the count.
TEST_F(ScriptRuntimeHeap, ArrayLengthsAreCheckedBeforeTheyMultiply)
{
    constexpr int32_t kMax = INT32_MAX;
    struct Case
    {
        std::vector<int32_t> lengths;
        size_t elementSize;
        int64_t total; // -1: OverflowException
    };
    const Case cases[] = {
        {{2, 3}, 12, 6},
        {{2, 3, 4}, 8, 24},
        {{1 << 20, 1 << 20, 1 << 24}, 4, -1}, // 2^64 elements, which wrap to none
        {{kMax, kMax, kMax}, 1, -1},
        {{1, kMax}, 1, kMax}, // at the count limit
        {{46340, 46340}, 4, int64_t{46340} * 46340},
        {{46341, 46341}, 4, -1}, // just past it
        {{1 << 16, 1 << 15}, 1, -1},
        {{1 << 15, 1 << 15}, 1024, int64_t{1} << 30}, // 2^40 bytes: at the size limit
        {{1 << 15, (1 << 15) + 1}, 1024, -1}, // just past it
        {{1 << 30, 1 << 30, 0}, 8, 0}, // empty, whatever the other lengths
        {{3, -1}, 4, -1},
        {{-1, 0}, 4, -1},
    };
    auto classOfSize = [](size_t size) -> RuntimeClass* {
        switch (size)
        {
        case 1: return GetCoreClasses().byte;
        case 4: return GetCoreClasses().int32;
        case 8: return GetCoreClasses().doubleClass;
        case 12: return TestEngine::Vector3::StaticClass();
        default: return nullptr;
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.lengths) + " of " + std::to_string(c.elementSize) + " bytes");
        const auto rank = static_cast<int32_t>(c.lengths.size());
        EXPECT_EQ(ArrayTotalLength(c.lengths.data(), rank, c.elementSize), c.total);

        RuntimeClass* element = classOfSize(c.elementSize);
        if (element == nullptr || c.total > 4096)
            continue; // too large to make here
        if (c.total < 0)
        {
            try
            {
                RuntimeApiArrayNewMultiDimensional(element, c.lengths.data(), rank);
                ADD_FAILURE() << "no exception";
            }
            catch (const ManagedException& e)
            {
                EXPECT_NE(e.As<System::OverflowException>(), nullptr);
            }
            continue;
        }
        System::Array* array = RuntimeApiArrayNewMultiDimensional(element, c.lengths.data(), rank);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->GetLength(), c.total);
        EXPECT_EQ(array->GetRank(), rank);
        for (int32_t i = 0; i < rank; ++i)
            EXPECT_EQ(array->m_Bounds[i].length, c.lengths[i]);
    }
}

// Out of memory on the managed heap is fatal, and the report comes first (on standard error here:
// the dying process has no handler installed).
TEST_F(ScriptRuntimeHeap, OutOfMemoryIsReportedThenFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetReportHandler(nullptr);
            AllocateObjectMemory(TestGame::Finalizable::StaticClass(), size_t(1) << 46);
        },
        "Out of memory on the managed heap: could not allocate 70368744177664 bytes \\(heap [0-9]+ bytes\\)\n");
}
