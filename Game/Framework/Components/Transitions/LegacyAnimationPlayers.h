#pragma once

#include "Game/Framework/Components/ClipNamePair.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/UI/UIView.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/Animation.h"

#include <cstdint>

// A view's show and hide transitions played with the legacy animation component of its object.
// The player takes the component over: it removes its clips, keeps its default clip as the idle
// animation on layer 0, adds a show and a hide clip on layer 1 and drives the states by hand,
// advancing the played state's time by the frame time and sampling once a frame, so the component
// itself stays disabled. A transition counts as running on the view from its start to its end;
// when a show ends on a visible view the idle animation takes over. LegacyAnimationPlayer takes
// its clips from its fields, NamedLegacyAnimationPlayer picks them from a list by the two names of
// an injected clip name pair. Main thread only.
namespace Tarnwell
{

// What the two players share: the component, the states and the two routines.
class LegacyAnimationTransition : public UIViewAnimation
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LegacyAnimationTransition, UIViewAnimation, "Tarnwell", "LegacyAnimationTransition")
    LegacyAnimationTransition() : UIViewAnimation() {}

    // Generated state names are the clip's name, this and the layer.
    static constexpr const char* kLayerSeparator = "@";
    // The engine's clamp-forever wrap mode: the state holds its last frame.
    static constexpr int32_t kClampForever = 8;

    MIREL_FIELD_F(Ref<MirelEngine::Animation>, animation, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RoutineRunner>, playRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RoutineRunner>, idleRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::AnimationState>, showState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::AnimationState>, idleState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::AnimationState>, hideState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::AnimationState>, currentState, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<MirelEngine::AnimationState> get_ShowState() { return showState; }
    Ref<MirelEngine::AnimationState> get_HideState() { return hideState; }
    Ref<MirelEngine::AnimationState> get_IdleState() { return idleState; }
    Ref<MirelEngine::AnimationState> get_CurrentState() { return currentState; }
    MIREL_METHOD(get_ShowState)
    MIREL_METHOD(get_HideState)
    MIREL_METHOD(get_IdleState)
    MIREL_METHOD(get_CurrentState)

    // Shows (true) or hides; a direction without a clip plays nothing and counts nothing.
    void Play(bool show) override;
    // Ends the running transition where it stands.
    void Cancel();
    // Ends the running transition on the end pose of the show (or the start of the hide when there
    // is no show clip), then lets the idle animation run.
    void Finish();
    void Stop() override { Cancel(); }
    void SkipToShown() override { Finish(); }
    MIREL_METHOD(Play)
    MIREL_METHOD(Cancel)
    MIREL_METHOD(Finish)
    MIREL_METHOD(Stop)
    MIREL_METHOD(SkipToShown)

    // Hooks of the transition base, empty here.
    virtual void BeforePlay() {}
    virtual void AfterCancel() {}
    virtual void AfterFinish() {}
    MIREL_METHOD(BeforePlay)
    MIREL_METHOD(AfterCancel)
    MIREL_METHOD(AfterFinish)

    // The routine bodies; public for the coroutines that run them.
    static Ref<System::Collections::IEnumerator> PlayRoutine(Ref<LegacyAnimationTransition> self);
    static Ref<System::Collections::IEnumerator> IdleRoutine(Ref<LegacyAnimationTransition> self);

protected:
    // Takes the component over: stops and disables it, removes its clips and keeps the default
    // clip of an automatically playing component as the idle state.
    void TakeOverAnimation();
    // The clip under its generated name, with the wrap mode, enabled only on layer 0, weight 1.
    Ref<MirelEngine::AnimationState> AddState(Ref<MirelEngine::AnimationClip> clip, int32_t layer, int32_t wrapMode);
    // What AddState does about a clip already held under the generated name.
    virtual void ReplaceExisting(Ref<System::String> name) = 0;
    // The named player picks its clips again before every play.
    virtual void BeforeEveryPlay() {}

private:
    void StopTransition();
    void StartIdle();
};

class LegacyAnimationPlayer final : public LegacyAnimationTransition
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LegacyAnimationPlayer, LegacyAnimationTransition, "Tarnwell", "LegacyAnimationPlayer")
    LegacyAnimationPlayer() : LegacyAnimationTransition() {}

    MIREL_FIELD(Ref<MirelEngine::AnimationClip>, showClip);
    MIREL_FIELD(Ref<MirelEngine::AnimationClip>, hideClip);

    // Sets up when asked for its declaration, then answers the base's.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

protected:
    // A clip already under a generated name is refused with InvalidOperationException.
    void ReplaceExisting(Ref<System::String> name) override;
};

class NamedClip final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NamedClip, System::Object, "Tarnwell", "NamedClip")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    NamedClip() = default;
    NamedClip(Ref<System::String> name, Ref<MirelEngine::AnimationClip> clip) : name(name), clip(clip) {}

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::AnimationClip>, clip);
};

class NamedLegacyAnimationPlayer final : public LegacyAnimationTransition
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NamedLegacyAnimationPlayer, LegacyAnimationTransition, "Tarnwell",
                                    "NamedLegacyAnimationPlayer")
    NamedLegacyAnimationPlayer() : LegacyAnimationTransition() {}

    MIREL_FIELD(Ref<ClipNamePair>, nameSource);
    MIREL_FIELD(Ref<Mirel::ScriptRuntime::ManagedArray<Ref<NamedClip>>>, clipEntries);

    // The view's set with the name pair, then the set-up.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // Every entry with a clip whose name is the pair's show or hide name becomes that state; a
    // later match replaces an earlier one.
    void PickClips();
    void SetUp();
    Ref<DependencySet> BaseDeclaration() { return UIViewAnimation::DeclareDependencies(); }
    MIREL_METHOD(PickClips)
    MIREL_METHOD(SetUp)

protected:
    void ReplaceExisting(Ref<System::String> name) override;
    void BeforeEveryPlay() override { PickClips(); }
};

} // namespace Tarnwell
