/*
 * Plays show, hide and idle clips on a legacy animation component that is kept disabled: the
 * routines advance each state's time themselves and call Sample to apply the pose. Set-up takes
 * over the component, then adds clips under names made from clip and layer, with idle on layer 0
 * and show and hide on layer 1. Play ends any running transition before it starts a new one, and a
 * finished transition passes into the idle loop if the view is shown. The two players differ in
 * when they find their clips and in how they treat a name already in use.
 */
#include "Game/Framework/Components/Transitions/LegacyAnimationPlayers.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Time.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using State = Ref<ME::AnimationState>;

namespace
{
bool Present(const State& state)
{
    return ME::TrackedNativeReferenceIsAlive(Ref<ME::TrackedNativeReference>(state.Get()));
}

bool Unfinished(const Ref<RoutineRunner>& routine)
{
    // A routine that was never started counts as finished, so callers need no null check of their
    // own.
    if (routine.IsNull())
        return false;
    const OperationState state = routine->get_State();
    return state != OperationState::Completed && state != OperationState::Failed;
}

Ref<System::Collections::IEnumerator> NamedSetUpRoutine(Ref<NamedLegacyAnimationPlayer> player)
{
    using Behaviour = InjectableBehaviour;
    // The names must be injected before SetUp, because PickClips reads them from nameSource; the
    // base declaration is served in the same step.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        player->BaseDeclaration(), Behaviour::Inject<ClipNamePair>(Ref<Behaviour>(player.Get()), player->nameSource)));
    player->SetUp();
}
} // namespace

Ref<ME::AnimationState> LegacyAnimationTransition::AddState(Ref<ME::AnimationClip> clip, int32_t layer, int32_t wrapMode)
{
    // The layer is part of the name, so one clip can serve as both idle and show: the two names
    // differ in their ending, 0 and 1.
    Ref<System::String> name = System::String::Concat(clip->get_name(), System::String::New(kLayerSeparator),
                                                      SR::Box(layer)->ToString());
    if (!animation->GetClip(name).IsNull())
        ReplaceExisting(name);
    animation->AddClip(clip, name);
    State state = animation->get_Item(name);
    state->set_wrapMode(wrapMode);
    // Only an idle state starts enabled; show and hide states stay off until PlayRoutine or Finish
    // turns them on, so they do not affect a sample before that.
    state->set_enabled(layer == 0);
    state->set_weight(1.0f);
    state->set_layer(layer);
    return state;
}

void LegacyAnimationTransition::TakeOverAnimation()
{
    animation = GetComponent<ME::Animation>();
    animation->Stop();
    animation->set_enabled(false);
    // The states go as their clips are removed, so the list is taken first.
    auto states = SR::New<System::Collections::Generic::List<State>>();
    for (int32_t i = 0, count = animation->GetStateCount(); i < count; ++i)
        states->Add(animation->GetStateAtIndex(i));
    for (int32_t i = 0; i < states->Count(); ++i)
        animation->RemoveClip((*states)[i]->get_clip());
    // The default clip becomes the idle only if the component was set to play it automatically.
    // That setting and the clip are then cleared, since StartIdle and PlayRoutine now decide when
    // it runs.
    Ref<ME::AnimationClip> idle = animation->get_clip();
    if (animation->get_playAutomatically() && !idle.IsNull())
    {
        idleState = AddState(idle, 0, idle->get_wrapMode());
        animation->set_clip(nullptr);
        animation->set_playAutomatically(false);
    }
}

void LegacyAnimationTransition::Play(bool show)
{
    BeforeEveryPlay();
    BeforePlay();
    StopTransition();
    // StopTransition has just cleared currentState, so when the wanted clip is absent nothing
    // starts and the transition stays ended.
    State wanted = show ? showState : hideState;
    if (Present(wanted))
        currentState = wanted;
    if (Present(currentState))
    {
        BeginRunning();
        playRoutine = StartOwnedRoutine(PlayRoutine(Ref<LegacyAnimationTransition>(this)));
    }
}

void LegacyAnimationTransition::StopTransition()
{
    if (Present(currentState))
        currentState->set_enabled(false);
    currentState = nullptr;
    if (!playRoutine.IsNull())
    {
        // The field is cleared before the stop, so a nested call to StopTransition would find no
        // routine left to stop.
        Ref<RoutineRunner> routine = playRoutine;
        playRoutine = nullptr;
        routine->Stop();
    }
    EndRunning();
}

void LegacyAnimationTransition::Cancel()
{
    StopTransition();
    AfterCancel();
}

void LegacyAnimationTransition::Finish()
{
    StopTransition();
    State pose;
    // Both choices give the shown pose: the end of the show clip or, without one, the start of the
    // hide clip.
    if (Present(showState))
    {
        pose = showState;
        pose->set_normalizedTime(1.0f);
    }
    else if (Present(hideState))
    {
        pose = hideState;
        pose->set_normalizedTime(0.0f);
    }
    if (Present(pose))
    {
        // The state is enabled just for this one sample, which applies the pose at once without
        // waiting for a frame.
        pose->set_enabled(true);
        animation->Sample();
        pose->set_enabled(false);
    }
    if (Present(idleState) && !Unfinished(idleRoutine))
        StartIdle();
    AfterFinish();
}

void LegacyAnimationTransition::StartIdle()
{
    idleRoutine = StartOwnedRoutine(IdleRoutine(Ref<LegacyAnimationTransition>(this)));
}

Ref<System::Collections::IEnumerator> LegacyAnimationTransition::PlayRoutine(Ref<LegacyAnimationTransition> self)
{
    // The idle loop must end first, or two routines would sample the same component in each frame.
    if (Unfinished(self->idleRoutine))
        self->idleRoutine->Stop();
    self->idleRoutine = nullptr;
    if (Present(self->idleState))
        self->idleState->set_enabled(false);
    State state = self->currentState;
    state->set_enabled(true);
    state->set_normalizedTime(0.0f);
    for (;;)
    {
        // Sampling comes before the end test, so the last pose is always applied: a clip 0.5
        // seconds long with frames of 0.2 is sampled at 0, 0.2, 0.4 and 0.6, then the loop ends. A
        // clip of zero length is sampled once and ends without waiting a frame.
        self->animation->Sample();
        if (!(state->get_time() < state->get_length()))
            break;
        co_yield nullptr;
        state->set_time(state->get_time() + ME::Time::get_deltaTime());
    }
    Ref<UIView> owner = self->view;
    if (!owner.IsNull() && owner->get_IsShown() && Present(self->idleState))
    {
        // This routine carries on as the idle one, so ending the transition must not stop it.
        self->idleRoutine = self->playRoutine;
        self->playRoutine = nullptr;
        self->StopTransition();
        // The nested loop has no end of its own. It runs under the runner now held in idleRoutine,
        // so stopping that runner ends it.
        co_yield IdleRoutine(self);
    }
    else
    {
        // Here playRoutine is still set, so this call stops the very routine that is running;
        // nothing may be placed after it that has to run.
        self->StopTransition();
    }
}

Ref<System::Collections::IEnumerator> LegacyAnimationTransition::IdleRoutine(Ref<LegacyAnimationTransition> self)
{
    State idle = self->idleState;
    idle->set_enabled(true);
    idle->set_normalizedTime(0.0f);
    for (;;)
    {
        self->animation->Sample();
        co_yield nullptr;
        // The time only grows; how the clip repeats is left to the wrap mode that AddState copied
        // from it.
        idle->set_time(idle->get_time() + ME::Time::get_deltaTime());
    }
}

Ref<DependencySet> LegacyAnimationPlayer::DeclareDependencies()
{
    // The old states are removed before the new ones are added, so their names cannot clash with
    // leftovers.
    TakeOverAnimation();
    if (!showClip.IsNull())
        showState = AddState(showClip, 1, kClampForever);
    if (!hideClip.IsNull())
        hideState = AddState(hideClip, 1, kClampForever);
    return UIViewAnimation::DeclareDependencies();
}

void LegacyAnimationPlayer::ReplaceExisting(Ref<System::String> /*name*/)
{
    // Show and hide share layer 1, so the same clip in both fields gives the same name twice and
    // raises here.
    SR::Raise<System::InvalidOperationException>();
}

Ref<DependencySet> NamedLegacyAnimationPlayer::DeclareDependencies()
{
    return Ref<DependencySet>(
        SR::MakeEnumerable<&NamedSetUpRoutine>(Ref<NamedLegacyAnimationPlayer>(this)).GetObject());
}

void NamedLegacyAnimationPlayer::SetUp()
{
    TakeOverAnimation();
    PickClips();
}

void NamedLegacyAnimationPlayer::PickClips()
{
    // Without entries there is no show or hide state, so a later Play starts nothing.
    if (clipEntries.IsNull())
        return;
    for (Ref<NamedClip>& entry : *clipEntries)
    {
        if (entry.IsNull() || entry->clip.IsNull())
            continue;
        // The match is exact, including case. The loop does not stop at a match, so when several
        // entries carry the wanted name the last one with a clip supplies the state.
        if (System::String::Equals(entry->name, nameSource->showName, System::StringComparison::Ordinal))
            showState = AddState(entry->clip, 1, kClampForever);
        if (System::String::Equals(entry->name, nameSource->hideName, System::StringComparison::Ordinal))
            hideState = AddState(entry->clip, 1, kClampForever);
    }
}

void NamedLegacyAnimationPlayer::ReplaceExisting(Ref<System::String> name)
{
    // The earlier clip gives way, so AddState can reuse the name where the other player raises.
    animation->RemoveClip(name);
}

} // namespace Tarnwell
