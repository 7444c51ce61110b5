/*
 * Carries out a delayed show or hide: ToggleAfterDelay stores the direction in pendingShow and
 * starts a routine, which waits and calls FinishToggle. A non-null routine marks a toggle as
 * pending, and OnEnableEx relies on that to restart the wait.
 */
#include "Game/Online/Invites/DelayedToggleView.h"

#include "Game/Framework/Routines/RoutineRunner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Time.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> ToggleRoutine(Ref<DelayedToggleView> view, float seconds)
{
    // The time scale is read once, after this frame. At scale 0.5 a 0.2 second delay becomes 0.1
    // scaled seconds, again 0.2 real ones.
    co_yield Ref<System::Object>();
    // Scaled by the time scale, so the wait lasts the delay in real time.
    co_yield Ref<System::Object>(SR::New<ME::WaitForSeconds>(seconds * ME::Time::get_timeScale()));
    view->FinishToggle();
}
} // namespace

void DelayedToggleView::ToggleAfterDelay(bool show)
{
    // A request made under hold is dropped, not queued.
    if (hold)
        return;
    shown = false;
    pendingShow = show;
    routine = StartOwnedRoutine(ToggleRoutine(Ref<DelayedToggleView>(this), delay + extraDelay));
}

void DelayedToggleView::FinishToggle()
{
    // Cleared first, so an OnEnableEx during Show finds nothing pending.
    routine = nullptr;
    if (pendingShow)
        Show();
    else
        Hide();
}

void DelayedToggleView::OnEnableEx()
{
    ViewBase::OnEnableEx();
    if (!IsDependencyReady(Ref<InjectableBehaviour>(service.Get())) || routine.IsNull())
        return;
    // Without this the old routine could also reach FinishToggle.
    routine->Stop();
    routine = StartOwnedRoutine(ToggleRoutine(Ref<DelayedToggleView>(this), delay + extraDelay));
}

Ref<DependencySet> DelayedToggleView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(ViewBase::DeclareDependencies(),
                    InjectWithFallback<SocialNetworkWrapper>(self, service, nullptr, false));
}

} // namespace Tarnwell
