#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Playback/ReplayObjectPlayer.h"
#include "Game/Replay/ReplayClip.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// Game.ReplayPlaybackEngine: the state of a replay's playback beside its ReplayPlayer: stopped,
// playing or paused (also at the end of the clip), the playback time on the scaled frame clock,
// held while the game is paused, and one object player per track of the clip, parents before
// their children. Every apply drives all object players at the engine time, then raises
// PlaybackProgressed. Main thread.

namespace Game
{
class GamePauseState;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

enum class ReplayPlaybackState : int32_t
{
    Stopped = 0,
    Playing = 1,
    Paused = 2,
};
MIREL_ENUM(ReplayPlaybackState, "Game", "ReplayPlaybackState")
MIREL_ENUM_VALUES(ReplayPlaybackState, {"Stopped", ReplayPlaybackState::Stopped},
                  {"Playing", ReplayPlaybackState::Playing}, {"Paused", ReplayPlaybackState::Paused})

class ReplayPlaybackEngine : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayPlaybackEngine, Tarnwell::InjectableBehaviour, "Game", "ReplayPlaybackEngine")
    ReplayPlaybackEngine();

    using PlayerList = System::Collections::Generic::List<Ref<ReplayObjectPlayer>>;
    using TypeArray = System::TypeArrayOf<System::Type>;
    using PlaybackHandler = Mirel::ScriptRuntime::Delegate<void()>;
    static constexpr const char* kNoParentPlayer = "Replay: a track's parent track is not in the clip before it.";

    MIREL_FIELD_F(ReplayPlaybackState, state, Mirel::ScriptRuntime::kFieldPrivate) = ReplayPlaybackState::Stopped;
    MIREL_FIELD_F(Ref<GamePauseState>, gamePauseState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(float, time, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, length, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(Ref<PlayerList>, players, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPrefabLibrary>, prefabLibrary, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayAudioLibrary>, audioLibrary, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TypeArray>, keptTypes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, PlaybackProgressed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, PlaybackFinished, Mirel::ScriptRuntime::kFieldPrivate);

    void add_PlaybackProgressed(Ref<PlaybackHandler> handler) { PlaybackProgressed += handler.Get(); }
    void remove_PlaybackProgressed(Ref<PlaybackHandler> handler) { PlaybackProgressed -= handler.Get(); }
    void add_PlaybackFinished(Ref<PlaybackHandler> handler) { PlaybackFinished += handler.Get(); }
    void remove_PlaybackFinished(Ref<PlaybackHandler> handler) { PlaybackFinished -= handler.Get(); }
    MIREL_METHOD(add_PlaybackProgressed)
    MIREL_METHOD(remove_PlaybackProgressed)
    MIREL_METHOD(add_PlaybackFinished)
    MIREL_METHOD(remove_PlaybackFinished)

    // Stopped at time 0 with one new object player per track (none for a clip without data); the
    // old players' copies are gone. InvalidOperationException for a child track whose parent track
    // does not come before it.
    void SetUp(Ref<ReplayPrefabLibrary> prefabs, Ref<TypeArray> kept, Ref<ReplayClip> clip,
               Ref<ReplayAudioLibrary> audio);
    void ApplyAll();
    void ResetAll();
    // Roots before children; roots, and children, by recorded name (ordinal), keeping the recorded
    // order among equal names.
    static void SortTracks(Ref<ReplayClip::Tracks> tracks);
    MIREL_METHOD(SetUp)
    MIREL_METHOD(ApplyAll)
    MIREL_METHOD(ResetAll)
    MIREL_METHOD(SortTracks)

    ReplayPlaybackState get_PlaybackState() { return state; }
    void set_PlaybackState(ReplayPlaybackState value) { state = value; }
    float get_Time() { return time; }
    void set_Time(float value) { time = value; }
    float get_Length() { return length; }
    bool get_HasPlayers() { return !players.IsNull() && players->Count() > 0; }
    Ref<PlayerList> get_Players() { return players; }
    MIREL_METHOD(get_PlaybackState)
    MIREL_METHOD(set_PlaybackState)
    MIREL_METHOD(get_Time)
    MIREL_METHOD(set_Time)
    MIREL_METHOD(get_Length)
    MIREL_METHOD(get_HasPlayers)
    MIREL_METHOD(get_Players)

    // The game's pause state, required.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // Only while playing and the game is not paused: the time advances by the scaled frame time; at
    // the end it stops at the length, pauses, applies and raises PlaybackFinished; then applies.
    void Update();
};

} // namespace Game
