#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Fading/CanvasGroupFader.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Text.h"

// The level's replay screens and their glue to the level state machine: the pause button, the
// playback of the last run when the level pauses, the recording held while the game is paused, the
// timeline slider and time label, and the views and fader that show the player's and recorder's
// state. Main thread.

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
class DynamicFrameRate;
class GamePauseState;
class LevelItemContext;
class ReplayPlayer;
class ReplayRecorder;
class TutorialFlow;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Driving or building pauses, a result pauses into its own paused state; elsewhere nothing.
class PauseButton : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PauseButton, Tarnwell::InjectableBehaviour, "Game", "PauseButton")
    PauseButton() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Pause();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Pause)
};

// Plays the last run's recording when a run or the result pauses (paused while building, it only
// loads the recording, to be saved, and plays nothing), and asks for the high frame rate when it
// leaves a pause with the replay still playing. Back on the result the replay plays on behind it;
// into building or a run it is stopped, so that its copies go and the hidden live objects return.
class ReplayPlaybackController : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayPlaybackController, Tarnwell::InjectableBehaviour, "Game",
                                    "ReplayPlaybackController")
    ReplayPlaybackController();

    MIREL_FIELD_F(Ref<LevelStateMachine>, levelFlow, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayRecorder>, recorder, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    // Optional: not every scene lowers its frame rate, reports or names its level.
    MIREL_FIELD_F(Ref<DynamicFrameRate>, frameRate, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, analytics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, enterCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, leaveCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, stopCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, buildingPauseCallback, Mirel::ScriptRuntime::kFieldPrivate);
    // The machine the listeners went to, so that a second enable adds none twice.
    MIREL_FIELD_F(Ref<LevelStateMachine>, registeredWith, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnEnterPause();
    void OnPauseWhileBuilding();
    void OnLeavePause();
    void StopReplay();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnterPause)
    MIREL_METHOD(OnPauseWhileBuilding)
    MIREL_METHOD(OnLeavePause)
    MIREL_METHOD(StopReplay)
};

// Holds the recording while the game's pause flag is set, except on the screen where the replay
// list is shown (pausing there is the list's own business).
class RecordingPauseSync : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingPauseSync, Tarnwell::InjectableBehaviour, "Game", "RecordingPauseSync")
    RecordingPauseSync() : InjectableBehaviour() {}

    static constexpr const char* kScreenKey = "Screen";
    static constexpr const char* kReplayListScreen = "Replays";

    MIREL_FIELD_F(Ref<GamePauseState>, pauseState, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayRecorder>, recorder, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, screens, Mirel::ScriptRuntime::kFieldPrivate);
    // The pause flag last acted on: other changes of the dependencies leave the recorder alone.
    MIREL_FIELD_F(bool, heldForPause, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// The slider of the replay's time line (on the same object): moving it seeks and pauses; every
// frame it follows the playback.
class ReplayTimeline : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayTimeline, Tarnwell::InjectableBehaviour, "Game", "ReplayTimeline")
    ReplayTimeline() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Slider>, slider, Mirel::ScriptRuntime::kFieldPrivate);
    // Set while the slider is moved to follow the playback: time / length * length need not give
    // the time back exactly, and that move must not seek or pause.
    MIREL_FIELD_F(bool, following, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDestroyEx() override;
    void OnSliderChanged(float value);
    void UpdateSlider();
    void Update() { UpdateSlider(); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnSliderChanged)
    MIREL_METHOD(UpdateSlider)

private:
    Ref<MirelEngine::EventActionT<float>> ChangeListener();
};

// The label (a Text on the same object) with the playback time as minutes and seconds, "2:05".
class ReplayTimeText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayTimeText, Tarnwell::InjectableBehaviour, "Game", "ReplayTimeText")
    ReplayTimeText() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);

    // Whole minutes, ":", whole seconds of the minute in two digits.
    static Ref<System::String> Format(float seconds);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(Format)
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class IsReplayPlayingView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsReplayPlayingView, Tarnwell::UIView, "Game", "IsReplayPlayingView")
    IsReplayPlayingView() : UIView() {}
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class IsReplayPausedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsReplayPausedView, Tarnwell::UIView, "Game", "IsReplayPausedView")
    IsReplayPausedView() : UIView() {}
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// The replay button usable once there is a recording; while the tutorial holds the replay buttons
// back it keeps whatever it showed.
class ReplayButtonFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayButtonFader, Tarnwell::CanvasGroupFader, "Game", "ReplayButtonFader")
    ReplayButtonFader() : CanvasGroupFader() {}
    MIREL_FIELD_F(Ref<ReplayRecorder>, recorder, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
