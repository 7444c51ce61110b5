#pragma once

#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/UI/MusicPlaylist.h"

// The level's music: the playlist's next building and driving tracks are chosen once when the
// level sets up; entering Building starts the building track and entering Driving the driving
// track, once per entry; a won or failed run plays its sound. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelMusic : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelMusic, Tarnwell::InjectableBehaviour, "Game", "LevelMusic")
    LevelMusic() = default;

    MIREL_FIELD(Ref<System::String>, drivingTrack);
    MIREL_FIELD(Ref<System::String>, buildingTrack);
    MIREL_FIELD(Ref<AudioObject>, drivingMusic);
    MIREL_FIELD(Ref<AudioObject>, buildingMusic);
    MIREL_FIELD(int32_t, lastState) = 0;
    MIREL_FIELD(Ref<LevelStateMachine>, stateMachine);
    MIREL_FIELD(Ref<ScoreEvaluator>, evaluator);
    MIREL_FIELD(Ref<MusicPlaylist>, playlist);
    MIREL_FIELD_F(Ref<RunEndedHandler>, onWon, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RunEndedHandler>, onFailed, Mirel::ScriptRuntime::kFieldPrivate);

    void OnWon();
    void OnFailed();
    MIREL_METHOD(OnWon)
    MIREL_METHOD(OnFailed)

    // The state machine, the evaluator and the playlist; then the run's two events and the tracks.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SetUp();
    MIREL_METHOD(SetUp)
    void OnDependenciesChanged() override;
    MIREL_METHOD(OnDependenciesChanged)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)

private:
    // Starts the track as music and tells the playlist; the music object, or null.
    Ref<AudioObject> StartTrack(Ref<System::String> track);
};

} // namespace Game
