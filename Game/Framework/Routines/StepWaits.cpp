/*
 * Moves an enumerator on one MoveNext per Step, while waits yielded by it hold it back. The event
 * waits subscribe in their constructors and only latch a flag when raised; the next Step then
 * reads that flag through get_IsDone.
 */
#include "Game/Framework/Routines/StepWaits.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

EventRelay::EventRelay(ActionEvent& source)
{
    source += Action::Bind<&EventRelay::Raise>(Ref<EventRelay>(this));
}

EventRelay::EventRelay(Ref<Action> handler)
{
    Event.m_Handlers = handler;
}

void SteppedRoutine::Start(Ref<System::Collections::IEnumerator> enumerator)
{
    routine = enumerator;
    finished = false;
}

bool SteppedRoutine::Step(float deltaTime)
{
    if (finished || routine.IsNull())
        return false;
    // The wait is tested before it is ticked, so the Step whose Tick completes it still returns
    // without moving on. WaitSteps(3) ticks to 2, then 1, and the third Step moves on.
    Ref<IStepWait> wait = SR::RefCast<IStepWait>(routine->get_Current());
    if (!wait.IsNull() && !wait->get_IsDone())
    {
        wait->Tick(deltaTime);
        return true;
    }
    if (!routine->MoveNext())
        finished = true;
    return true;
}

WaitForEvent::WaitForEvent(ActionEvent& source)
{
    source += Action::Bind<&WaitForEvent::OnFired>(Ref<WaitForEvent>(this));
}

WaitForAnyEvent::WaitForAnyEvent(Ref<WaitForAnyEventResult>& resultOut, Ref<Sources> sources)
    : result(SR::New<WaitForAnyEventResult>())
{
    // Handed out before the null check, so the caller has a result object even without sources.
    resultOut = result;
    if (sources.IsNull())
        return;
    const int32_t count = sources->GetLength();
    if (count > kMaxSources)
        MirelEngine::Debug::DebugLogErrorMessage(
            System::String::New("WaitForAnyEvent listens to at most 16 sources; the others cannot be told apart"));
    Ref<WaitForAnyEvent> self(this);
    for (int32_t i = 0; i < count; ++i)
    {
        if (i >= kMaxSources)
            SR::ThrowIndexOutOfRange();
        (*sources)[i]->add_Event(Action::FromLambda([self, i] { self->OnSourceFired(i); }));
    }
}

void WaitForAnyEvent::OnSourceFired(int32_t index)
{
    // Finish sets the same flag, so a raise after it leaves Index alone.
    if (fired)
        return;
    result->Index = index;
    fired = true;
}
} // namespace Tarnwell
