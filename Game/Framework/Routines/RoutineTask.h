#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// A component that wraps one run of a routine body and reports its progress as a state: 0 idle,
// 1 running, 2 completed, 3 failed (the body raised, or its routine ended failed). Waiters take 2
// and 3 as finished. Derived classes supply the body; callers start it with one argument and may
// stop it. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

using TaskStateHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

class RoutineTask : public InjectableBehaviour
{
    MIREL_CLASS(RoutineTask, InjectableBehaviour, "Tarnwell", "RoutineTask")

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kCompleted = 2;
    static constexpr int32_t kFailed = 3;

    MIREL_FIELD_F(Ref<RoutineRunner>, routine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldPrivate) = kIdle;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, StateChanged, Mirel::ScriptRuntime::kFieldPrivate);

    // The body, run by the routine runner to its end.
    virtual Ref<System::Collections::IEnumerator> Execute(int32_t argument) = 0;
    MIREL_METHOD(Execute)

    // The task's state; get_State stays the behaviour's injection state, as the operation
    // interface reports it.
    int32_t State() const { return state; }
    // Starts the body on the owner (this task when the owner is null or destroyed); its first step
    // runs before Run returns. A running task is not restarted: that is logged and nothing changes.
    void Run(int32_t argument, Ref<InjectableBehaviour> owner);
    // Stops a running body; the state goes to 0 and never reaches 2 for that run.
    void Stop();
    void add_StateChanged(Ref<TaskStateHandler> handler) { StateChanged += handler.Get(); }
    void remove_StateChanged(Ref<TaskStateHandler> handler) { StateChanged -= handler.Get(); }
    Ref<RoutineRunner> get_Routine() { return routine; }
    MIREL_METHOD(Run)
    MIREL_METHOD(Stop)
    MIREL_METHOD(add_StateChanged)
    MIREL_METHOD(remove_StateChanged)

    // The end of a run's routine: a failed one fails the task.
    void OnRoutineFinished(Ref<IOperation> operation);
    MIREL_METHOD(OnRoutineFinished)

    // A change raises NotifyChanged, then StateChanged with the new state; the same state twice
    // raises nothing.
    void SetState(int32_t value);
    // The body's last step.
    void CompleteRun();

private:
    void FailRun();
};

} // namespace Tarnwell
