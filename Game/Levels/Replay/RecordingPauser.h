#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Replay/Video/IVideoRecorder.h"

// Pauses the device's video recording while the game is paused and resumes it afterwards, on every
// change of its collaborators once all are ready; while a saved replay plays (the game mode's
// keyed value) the recording is not its business. Main thread.
namespace Game
{

class RecordingPauser : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingPauser, Tarnwell::InjectableBehaviour, "Game", "RecordingPauser")
    RecordingPauser() : InjectableBehaviour() {}

    static constexpr const char* kModeKey = "GameMode";
    static constexpr const char* kIgnoredMode = "RecordingIgnoredMode";

    MIREL_FIELD_F(Ref<GamePauseState>, pauseState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IVideoRecorder>, recorder, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
