/*
 * Plays the level's music and its win and fail sounds. Once the dependencies have been yielded,
 * SetUp subscribes to the evaluator and takes this level's two tracks from the playlist. From then
 * on OnDependenciesChanged starts a track when the state machine enters Driving or Building, with
 * lastState telling an entry from a repeated notification. OnDestroyEx ends the subscriptions.
 */
#include "Game/Levels/Scene/LevelMusic.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
using Behaviour = Tarnwell::InjectableBehaviour;

// A coroutine that hands out the dependency set first; SetUp runs only when the enumeration is
// resumed after it, so it can use the injected fields.
Ref<System::Collections::IEnumerator> MusicSetUp(Ref<LevelMusic> music, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    music->SetUp();
}
} // namespace

Ref<Tarnwell::DependencySet> LevelMusic::DeclareDependencies()
{
    Ref<LevelMusic> self(this);
    Set dependencies = Combine3(Inject<LevelStateMachine>(self, stateMachine), Inject<ScoreEvaluator>(self, evaluator),
                                Inject<MusicPlaylist>(self, playlist));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&MusicSetUp>(self, dependencies).GetObject());
}

void LevelMusic::SetUp()
{
    Ref<LevelMusic> self(this);
    // Bound once and kept in fields, because OnDestroyEx must pass the same handlers to take them
    // off.
    if (onWon.IsNull())
    {
        onWon = RunEndedHandler::Bind<&LevelMusic::OnWon>(self);
        onFailed = RunEndedHandler::Bind<&LevelMusic::OnFailed>(self);
    }
    if (!evaluator.IsNull())
    {
        evaluator->add_Won(onWon);
        evaluator->add_Failed(onFailed);
    }
    if (!playlist.IsNull())
    {
        // Advance comes before the two reads, so both tracks belong to the playlist's new
        // position. Without a playlist the track fields stay as they were.
        playlist->Advance();
        drivingTrack = playlist->get_CurrentDrivingTrack();
        buildingTrack = playlist->get_CurrentBuildingTrack();
    }
    lastState = 0;
}

void LevelMusic::OnWon()
{
    AudioController::Play(System::String::New(GameNames::kLevelWonSound));
}

void LevelMusic::OnFailed()
{
    AudioController::Play(System::String::New(GameNames::kLevelFailedSound));
}

// Starts the track, tells the playlist what is playing, and returns the audio object, which may be
// null or dead; looping is set up only for a live one that has an audio item.
Ref<AudioObject> LevelMusic::StartTrack(Ref<System::String> track)
{
    Ref<AudioObject> music = AudioController::PlayMusic(track, 1.0f, 0.0f, 0.0f);
    if (!playlist.IsNull())
        playlist->set_NowPlaying(track);
    // A track outlasts a long build or drive: its item loops its clip from now on.
    if (IsAlive(music.Get()) && !music->get_AudioItem().IsNull())
    {
        music->get_AudioItem()->loopMode = ItemLoopMode::LoopClip;
        music->get_primarySource()->set_loop(true);
    }
    return music;
}

void LevelMusic::OnDependenciesChanged()
{
    if (!DidChange(stateMachine))
        return;
    const int32_t state = stateMachine->GetState();
    // Driving told twice in a row starts the track once. Driving, Paused, Driving starts it again,
    // since lastState held Paused in between.
    if (state == static_cast<int32_t>(LevelState::Driving) && lastState != state)
        drivingMusic = StartTrack(drivingTrack);
    if (state == static_cast<int32_t>(LevelState::Building) && lastState != state)
        buildingMusic = StartTrack(buildingTrack);
    // Stored for every state, not just the two with music, so that leaving and coming back counts
    // as a new entry.
    lastState = state;
}

void LevelMusic::OnDestroyEx()
{
    // The evaluator can be gone before this object is, and a null onWon means SetUp never ran, so
    // there is nothing to take off.
    if (!IsAlive(evaluator.Get()) || onWon.IsNull())
        return;
    evaluator->remove_Won(onWon);
    evaluator->remove_Failed(onFailed);
}

} // namespace Game
