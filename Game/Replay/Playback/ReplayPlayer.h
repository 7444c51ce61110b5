#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// Game.ReplayPlayer: what game code talks to in order to watch a replay: the clip to play, play,
// pause, stop and the time line, and four events. The state and the per-frame advance are its
// ReplayPlaybackEngine's, on the same game object, beside the game's ReplayKeptTypesProvider.
// Main thread.
//
//     player->SetClip(Ref<System::Object>(clip.Get()));   // stopped at 0, no copies yet
//     player->Play();                                      // copies appear as their spans begin

namespace Game
{
class ReplayAudioLibrary;
class ReplayClip;
class ReplayPrefabLibrary;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayPlayer : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayPlayer, Tarnwell::InjectableBehaviour, "Game", "ReplayPlayer")
    ReplayPlayer() : InjectableBehaviour() {}

    using TypeArray = System::TypeArrayOf<System::Type>;
    using PlaybackHandler = Mirel::ScriptRuntime::Delegate<void()>;
    static constexpr const char* kNotAClip = "Replay: the object to play is not a replay clip.";

    MIREL_FIELD_F(Ref<TypeArray>, keptTypes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlaybackEngine>, engine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<ReplayPrefabLibrary>, prefabLibrary);
    MIREL_FIELD(Ref<ReplayAudioLibrary>, audioLibrary);
    MIREL_FIELD_F(Ref<ReplayClip>, currentClip, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, PlaybackStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, PlaybackStopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, PlaybackFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, PlaybackProgressed, Mirel::ScriptRuntime::kFieldPrivate);

    void add_PlaybackStarted(Ref<PlaybackHandler> handler) { PlaybackStarted += handler.Get(); }
    void remove_PlaybackStarted(Ref<PlaybackHandler> handler) { PlaybackStarted -= handler.Get(); }
    void add_PlaybackStopped(Ref<PlaybackHandler> handler) { PlaybackStopped += handler.Get(); }
    void remove_PlaybackStopped(Ref<PlaybackHandler> handler) { PlaybackStopped -= handler.Get(); }
    void add_PlaybackFinished(Ref<PlaybackHandler> handler) { PlaybackFinished += handler.Get(); }
    void remove_PlaybackFinished(Ref<PlaybackHandler> handler) { PlaybackFinished -= handler.Get(); }
    void add_PlaybackProgressed(Ref<PlaybackHandler> handler) { PlaybackProgressed += handler.Get(); }
    void remove_PlaybackProgressed(Ref<PlaybackHandler> handler) { PlaybackProgressed -= handler.Get(); }
    MIREL_METHOD(add_PlaybackStarted)
    MIREL_METHOD(remove_PlaybackStarted)
    MIREL_METHOD(add_PlaybackStopped)
    MIREL_METHOD(remove_PlaybackStopped)
    MIREL_METHOD(add_PlaybackFinished)
    MIREL_METHOD(remove_PlaybackFinished)
    MIREL_METHOD(add_PlaybackProgressed)
    MIREL_METHOD(remove_PlaybackProgressed)

    bool get_HasClip() { return engine->get_HasPlayers(); }
    float get_Time() { return engine->get_Time(); }
    // Clamped to [0, length]; shows at the next apply.
    void SetTime(float time);
    float get_Length() { return engine->get_Length(); }
    bool get_IsPlaying() { return engine->get_PlaybackState() == ReplayPlaybackState::Playing; }
    bool get_IsPaused() { return engine->get_PlaybackState() == ReplayPlaybackState::Paused; }
    bool get_IsStopped() { return engine->get_PlaybackState() == ReplayPlaybackState::Stopped; }
    Ref<ReplayClip> get_CurrentClip() { return currentClip; }
    MIREL_METHOD(get_HasClip)
    MIREL_METHOD(get_Time)
    MIREL_METHOD(SetTime)
    MIREL_METHOD(get_Length)
    MIREL_METHOD(get_IsPlaying)
    MIREL_METHOD(get_IsPaused)
    MIREL_METHOD(get_IsStopped)
    MIREL_METHOD(get_CurrentClip)

    // Playing, the scene applied, PlaybackStarted (also when already playing).
    void Play();
    // From stopped it plays first (with the event); then paused, the scene applied.
    void Pause();
    // From playing or paused: stopped at 0 and every copy gone. PlaybackStopped in every state.
    void Stop();
    // A ReplayClip becomes the current clip and the engine is set up with it; anything else is
    // logged as an error, the current clip becomes none and the engine keeps what it had.
    void SetClip(Ref<System::Object> clip);
    MIREL_METHOD(Play)
    MIREL_METHOD(Pause)
    MIREL_METHOD(Stop)
    MIREL_METHOD(SetClip)

    // Nothing to wait for; once the declaration is taken the player binds its engine and provider.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnEngineProgressed();
    void OnEngineFinished();
    MIREL_METHOD(OnEngineProgressed)
    MIREL_METHOD(OnEngineFinished)

private:
    static Ref<System::Collections::IEnumerator> Initialise(Ref<ReplayPlayer> self);
};

} // namespace Game
