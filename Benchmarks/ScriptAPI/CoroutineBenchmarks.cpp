// One frame's resumes of 1,000 script coroutines that yield null, through the engine (the frame's
// delayed-call pass, the script component's coroutine records, SetupCoroutine and the yielded
// value's test), against resuming the same C++ coroutines directly from a vector. A steady frame
// must allocate nothing, native or managed: the run counts both and fails when either grows.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/Host/TimeSinceStartup.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Enumerator = System::Collections::IEnumerator;
using SR::Ref;

// A single game object with one Stepper component carries all the coroutines, and GetScene builds
// it once and keeps raw pointers to the enumerators. Each iteration advances a fake clock, lets
// the delayed-call manager resume every routine, then calls MoveNext on the same routines
// directly. Allocation counters are read around the engine side only. After the loop the scheduled
// count and the counters decide whether the result stands or is reported as an error.
constexpr int kCoroutines = 1000;

class Stepper : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Stepper, MirelEngine::MonoBehaviour, "Game", "Stepper")
    Ref<Enumerator> Forever()
    {
        // Never finishes, so a routine can be resumed any number of times and the scheduled count
        // should stay constant.
        for (;;)
        {
            ++m_Steps;
            co_yield nullptr;
        }
    }
    MIREL_FIELD(int32_t, m_Steps) = 0;
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<Stepper>(image);
}

// Time as the engine sees it, moved only by NextFrame. Each frame is therefore exactly 1/60 s
// long, however fast the benchmark really runs.
double s_Clock = 10.0;
double Clock()
{
    return s_Clock;
}

struct Scene
{
    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;
    std::vector<Enumerator*> routines;
};

// The static's initialiser runs the setup once, on the first call. Its order matters: the process
// and the script assembly come first, then the clock source, then the time and delayed-call
// managers, and only then the component whose coroutines are scheduled through them.
Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        StartScriptAPIBenchmarkProcess("Coroutine Benchmarks", "CoroutineBenchmarks.dll", &RegisterBenchmarkAssembly);

        Mirel::Host::SetTimeSinceStartupSourceForTesting(&Clock);
        s.time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        s.time->ResetToDefaults();
        s.time->InitializeAfterLoad(0);
        SetGlobalManager(kManagerTimeManager, s.time);
        s.delayed = static_cast<DelayedCallManager*>(
            ProduceObject(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerDelayedCallManager, s.delayed);

        ::GameObject& gameObject = CreateGameObjectFromScript("Steppers");
        auto* twin = static_cast<MirelEngine::GameObject*>(ObjectToScriptingObject(&gameObject));
        Ref<Stepper> stepper = SR::RefCast<Stepper>(twin->AddComponent(SR::TypeOf<Stepper>()));
        for (int i = 0; i < kCoroutines; ++i)
        {
            Ref<Enumerator> routine = stepper->Forever();
            stepper->StartCoroutine(routine);
            // The same routines serve the reference side, so each one advances twice per
            // iteration: once through the engine and once directly.
            s.routines.push_back(routine.Get());
        }
        return s;
    }();
    return scene;
}

// The clock moves on between the timed sides: the frame's pass makes only the resumes scheduled in
// an earlier frame.
void NextFrame(Scene& scene)
{
    s_Clock += 1.0 / 60.0;
    scene.time->Update();
}

void BM_CoroutineResumes(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Two frames to settle, then every frame is the same.
    for (int i = 0; i < 2; ++i)
    {
        NextFrame(scene);
        scene.delayed->RunPass(DelayedCallMode::Frame);
    }
    int64_t nativeAllocations = 0;
    int64_t managedGrowth = 0;
    // Driven by hand instead of through CompareWithReference, so that the frame change stays
    // outside the timing and the allocation counters can enclose the engine side alone.
    BenchmarkComparison comparison(
        state, {.ours = "engine_resumes", .reference = "direct_resumes", .unitsPerRound = kCoroutines});
    for (auto _ : state)
    {
        NextFrame(scene);
        const int64_t allocationsBefore = int64_t(GetThreadAllocationCount());
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        comparison.TimeOurs([&scene] { scene.delayed->RunPass(DelayedCallMode::Frame); });
        nativeAllocations += int64_t(GetThreadAllocationCount()) - allocationsBefore;
        // Counts frames in which the heap grew, not bytes. A frame in which the used size falls
        // adds 0, so it cannot cancel growth seen in another frame.
        managedGrowth += SR::RuntimeApiGetUsedHeapSize() - heapBefore > 0 ? 1 : 0;
        comparison.TimeReference([&scene] {
            for (Enumerator* routine : scene.routines)
            {
                routine->MoveNext();
                benchmark::DoNotOptimize(routine->get_Current().GetObject());
            }
        });
    }
    comparison.Report();
    // An average over the whole run: 3 allocations in 600 iterations would show as 0.005. The test
    // below uses the raw total, so even one allocation fails the run.
    state.counters["native_allocations_per_frame"] = double(nativeAllocations) / double(state.iterations());
    // Fewer entries would mean that some routine was not rescheduled, more that some routine was
    // scheduled twice. Either way the timed pass would not have made kCoroutines resumes.
    if (scene.delayed->GetScheduledCount() != size_t(kCoroutines))
        state.SkipWithError("the coroutines did not stay scheduled once each");
    else if (nativeAllocations != 0 || managedGrowth != 0)
    {
        const std::string error = "a steady frame of coroutine resumes allocated memory: " +
                                  std::to_string(double(nativeAllocations) / double(state.iterations())) +
                                  " native allocations a frame, managed growth in " + std::to_string(managedGrowth) +
                                  " frames";
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_CoroutineResumes);
} // namespace
