// 10,000 owned routines that each step past ten completed operations once the operation they wait
// for completes, against the same flows written by hand as state machines: an object per flow that
// listens to its gate and reads the same operations' states. The
// steps must allocate no managed memory: the run counts the managed heap's growth and fails on any.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Game/Framework/FrameworkClasses.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Enumerator = System::Collections::IEnumerator;
using SR::Ref;
using Tarnwell::OperationState;

// Each round starts 10,000 flows per side, each waiting on a gate of its own, and then times only
// the loop that completes those gates. Complete raises Finished, which wakes the waiting flow, and
// since its ten operations were completed beforehand it should run to its end within the timed
// loop. The states are read straight after each timed part, so a flow that stalled fails the run.
// Heap growth is measured on the routine runner's side alone.
constexpr int kRoutines = 10000;
constexpr int kOperations = 10;

// Has no behaviour of its own; it is the owner that each routine is started with.
class BenchmarkHost : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BenchmarkHost, MirelEngine::MonoBehaviour, "RoutineBenchmarks", "BenchmarkHost")
};

// An operation that tells its one listener when the benchmark ends it.
class BenchmarkOperation final : public System::Object, public Tarnwell::IOperation
{
    MIREL_CLASS(BenchmarkOperation, System::Object, "RoutineBenchmarks", "BenchmarkOperation")
    MIREL_IMPLEMENTS(Tarnwell::IOperation)

    void add_Finished(Ref<Tarnwell::FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<Tarnwell::FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    void Complete()
    {
        // The state changes before the event is raised, so a listener that reads get_State from
        // its handler already sees Completed.
        State = OperationState::Completed;
        Finished.Raise(Ref<Tarnwell::IOperation>::FromObject(this));
    }

    MIREL_FIELD(Mirel::ScriptRuntime::Event<void(Ref<Tarnwell::IOperation>)>, Finished);
    // A new operation is running and so serves as a closed gate.
    MIREL_FIELD(OperationState, State) = OperationState::Running;
};

using Operations = SR::ManagedArray<Ref<BenchmarkOperation>>;

// Both parameters are taken by value, so the coroutine holds its own references while suspended;
// references to the caller's variables could dangle by the time the gate completes.
Ref<Enumerator> WaitThenStepTen(Ref<BenchmarkOperation> gate, Ref<Operations> completed)
{
    // The one real wait. The operations yielded after it have all completed already, so they
    // measure the cost of stepping rather than of waiting.
    co_yield gate;
    for (int32_t i = 0; i < kOperations; ++i)
        co_yield (*completed)[i];
}

// The same flow written by hand, as a script would without routines: an object per flow that
// listens to the gate and then passes each completed operation.
class HandWrittenRoutine final : public System::Object
{
    MIREL_CLASS(HandWrittenRoutine, System::Object, "RoutineBenchmarks", "HandWrittenRoutine")

    static Ref<HandWrittenRoutine> Start(Ref<BenchmarkOperation> gate, Ref<Operations> completed)
    {
        Ref<HandWrittenRoutine> routine = SR::New<HandWrittenRoutine>();
        routine->gate = gate;
        routine->completed = completed;
        // The handler is kept in a field because OnGate must remove the very one that was added.
        routine->handler = Tarnwell::FinishedHandler::Bind<&HandWrittenRoutine::OnGate>(routine);
        // Subscribed last, once the fields that OnGate reads are set. The gate must still be
        // running: its state is not looked at here, and one already completed has raised its event
        // before this flow could hear it.
        gate->add_Finished(routine->handler);
        return routine;
    }

    void OnGate(Ref<Tarnwell::IOperation>)
    {
        // The flow needs its gate only once, so it stops listening before it goes on.
        gate->remove_Finished(handler);
        while (next < kOperations)
        {
            // The cast makes the call through the IOperation interface, as code that does not know
            // the concrete class would. An operation still running ends the walk with state left
            // at Running, which the benchmark then reports as not completed.
            if (static_cast<Tarnwell::IOperation*>((*completed)[next].Get())->get_State() != OperationState::Completed)
                return;
            ++next;
        }
        // Reached only when next has counted all ten operations.
        state = OperationState::Completed;
    }

    MIREL_FIELD(Ref<BenchmarkOperation>, gate);
    MIREL_FIELD(Ref<Operations>, completed);
    MIREL_FIELD(Ref<Tarnwell::FinishedHandler>, handler);
    MIREL_FIELD(int32_t, next) = 0;
    MIREL_FIELD(OperationState, state) = OperationState::Running;
};

void RegisterBenchmarkAssembly(SR::AssemblyImage* image)
{
    Tarnwell::RegisterFrameworkClasses(image);
    SR::RegisterClass<BenchmarkHost>(image);
    SR::RegisterClass<BenchmarkOperation>(image);
    SR::RegisterClass<HandWrittenRoutine>(image);
}

struct Fixture
{
    Ref<BenchmarkHost> host;
    // One set of ten, shared by the flows of both sides and never changed after the fixture is
    // built.
    Ref<Operations> completed;
    Ref<SR::ManagedArray<Ref<BenchmarkOperation>>> gates;
    Ref<SR::ManagedArray<Ref<Tarnwell::RoutineRunner>>> runners;
    Ref<Operations> handGates;
    Ref<SR::ManagedArray<Ref<HandWrittenRoutine>>> handWritten;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        StartScriptAPIBenchmarkProcess("Routine Benchmarks", "RoutineBenchmarks.dll", &RegisterBenchmarkAssembly);
        ::GameObject& gameObject = CreateGameObjectFromScript("Routines");
        auto* twin = static_cast<MirelEngine::GameObject*>(ObjectToScriptingObject(&gameObject));
        f.host = SR::RefCast<BenchmarkHost>(twin->AddComponent(SR::TypeOf<BenchmarkHost>()));
        f.completed = Operations::New(kOperations);
        // The state is set directly rather than through Complete, as nobody listens to these
        // operations yet.
        for (int32_t i = 0; i < kOperations; ++i)
        {
            (*f.completed)[i] = SR::New<BenchmarkOperation>();
            (*f.completed)[i]->State = OperationState::Completed;
        }
        // Only the arrays are made here. StartRoutines fills them anew each round, which drops the
        // previous round's gates and flows.
        f.gates = Operations::New(kRoutines);
        f.runners = SR::ManagedArray<Ref<Tarnwell::RoutineRunner>>::New(kRoutines);
        f.handGates = Operations::New(kRoutines);
        f.handWritten = SR::ManagedArray<Ref<HandWrittenRoutine>>::New(kRoutines);
        return f;
    }();
    return fixture;
}

// Untimed: every flow of both sides started and waiting for its own running gate.
void StartRoutines(Fixture& f)
{
    for (int32_t i = 0; i < kRoutines; ++i)
    {
        // A gate goes from Running to Completed and never back, so each round needs new ones.
        Ref<BenchmarkOperation> gate = SR::New<BenchmarkOperation>();
        (*f.gates)[i] = gate;
        (*f.runners)[i] = Tarnwell::RoutineRunner::Start(f.host, WaitThenStepTen(gate, f.completed));
        // The hand-written side has its own gates, otherwise completing ours would also run its
        // flows inside our timing.
        Ref<BenchmarkOperation> handGate = SR::New<BenchmarkOperation>();
        (*f.handGates)[i] = handGate;
        (*f.handWritten)[i] = HandWrittenRoutine::Start(handGate, f.completed);
    }
}

void BM_OwnedRoutineSteps(benchmark::State& state)
{
    Fixture& f = GetFixture();
    int64_t managedGrowth = 0;
    // Gathers the result over all rounds and both sides, so one stalled flow is enough to fail the
    // run at the end.
    bool allCompleted = true;
    // A unit is one step past a completed operation: 10,000 * 10 = 100,000 in a round.
    BenchmarkComparison comparison(state, {.ours = "routine_runner",
                                           .reference = "hand_written",
                                           .unitsPerRound = double(kRoutines) * kOperations});
    for (auto _ : state)
    {
        StartRoutines(f);
        // Read after StartRoutines, so the gates, runners and coroutines made there are not
        // counted as growth of the steps.
        const int64_t heapBefore = SR::RuntimeApiGetUsedHeapSize();
        comparison.TimeOurs([&f] {
            for (int32_t i = 0; i < kRoutines; ++i)
                (*f.gates)[i]->Complete();
        });
        // A collection inside the timed part would only hide growth, so only growth counts.
        managedGrowth += std::max<int64_t>(0, SR::RuntimeApiGetUsedHeapSize() - heapBefore);
        for (int32_t i = 0; i < kRoutines; ++i)
            allCompleted = allCompleted && (*f.runners)[i]->get_State() == OperationState::Completed;

        comparison.TimeReference([&f] {
            for (int32_t i = 0; i < kRoutines; ++i)
                (*f.handGates)[i]->Complete();
        });
        for (int32_t i = 0; i < kRoutines; ++i)
            allCompleted = allCompleted && (*f.handWritten)[i]->state == OperationState::Completed;
    }
    comparison.Report();
    // Growth of 24 bytes per routine in each round would show as 2.4, since a routine takes ten
    // steps.
    state.counters["managed_bytes_per_step"] =
        double(managedGrowth) / (double(state.iterations()) * double(kRoutines) * kOperations);
    // A stalled routine is reported ahead of any growth, because the heap figure means little when
    // some steps were never taken.
    if (!allCompleted)
        state.SkipWithError("a routine did not complete");
    else if (managedGrowth > 0)
    {
        const std::string error = "the routines' steps allocated " + std::to_string(managedGrowth) + " managed bytes";
        state.SkipWithError(error.c_str());
    }
}
// The count is fixed, so each side starts and finishes 20 * 10,000 = 200,000 flows however fast
// the machine is.
BENCHMARK(BM_OwnedRoutineSteps)->Iterations(20);
} // namespace
