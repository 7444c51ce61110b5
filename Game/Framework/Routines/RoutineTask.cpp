/*
 * Runs a task's body as an owned routine and turns the way it ends into the task's state. Run
 * wraps the body in a small coroutine whose last step reports completion, while failure arrives
 * through the runner's state or its Finished event. Stop and both endings drop the stored routine
 * before they change the state.
 */
#include "Game/Framework/Routines/RoutineTask.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::Collections::IEnumerator;

namespace
{
constexpr const char* kAlreadyRunning = "The task is already running: ";

Ref<IEnumerator> RunBody(Ref<RoutineTask> task, int32_t argument)
{
    co_yield Ref<System::Object>(task->Execute(argument).GetObject());
    // Reached only once the yielded body has been walked to its end, so a stopped or failed run
    // never reports completion.
    task->CompleteRun();
}

Ref<IEnumerator> WaitForTask(Ref<RoutineTask> task)
{
    // Idle counts as unfinished, so a wait may begin before Run; a null task ends it at once.
    while (!task.IsNull() && task->State() != RoutineTask::kCompleted && task->State() != RoutineTask::kFailed)
        co_yield nullptr;
}
} // namespace

void RoutineTask::SetState(int32_t value)
{
    if (value == state)
        return;
    // Stored before the notifications, so a handler that reads State() sees the new value.
    state = value;
    NotifyChanged();
    StateChanged.Raise(value);
}

void RoutineTask::CompleteRun()
{
    routine = nullptr;
    SetState(kCompleted);
}

void RoutineTask::FailRun()
{
    routine = nullptr;
    SetState(kFailed);
}

void RoutineTask::Run(int32_t argument, Ref<InjectableBehaviour> owner)
{
    if (state == kRunning)
    {
        MirelEngine::Debug::DebugLogWithContext(
            Ref<System::Object>(System::String::Concat(System::String::New(kAlreadyRunning), get_name()).Get()),
            Ref<MirelEngine::Object>(this));
        return;
    }
    // Must precede the start: a body that ends in its first step goes 1, then 2, and setting 1
    // afterwards would overwrite the 2.
    SetState(kRunning);
    Ref<InjectableBehaviour> runner = owner;
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(runner.Get())))
        runner = Ref<InjectableBehaviour>(this);
    Ref<RoutineRunner> started = runner->StartOwnedRoutine(RunBody(Ref<RoutineTask>(this), argument));
    // Stored after the start returns: a body that ended at once leaves the finished routine here.
    routine = started;
    // A first-step failure comes before the handler is attached, so it is read here.
    if (started->get_State() == OperationState::Failed)
        FailRun();
    else if (started->get_State() == OperationState::Running)
        started->add_Finished(FinishedHandler::Bind<&RoutineTask::OnRoutineFinished>(Ref<RoutineTask>(this)));
}

void RoutineTask::OnRoutineFinished(Ref<IOperation> operation)
{
    // Only the failure of the run in progress counts: a stopped or completed run has moved on.
    if (operation->get_State() != OperationState::Failed || state != kRunning ||
        routine.GetObject() != operation.GetObject())
        return;
    FailRun();
}

void RoutineTask::Stop()
{
    if (!routine.IsNull())
    {
        Ref<RoutineRunner> running = routine;
        routine = nullptr;
        running->Stop();
    }
    // Also takes a completed or failed task back to 0.
    SetState(kIdle);
}

Ref<IEnumerator> InjectableBehaviour::WaitUntilTaskFinished(Ref<RoutineTask> task)
{
    return WaitForTask(task);
}

} // namespace Tarnwell
