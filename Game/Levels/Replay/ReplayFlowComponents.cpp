/*
 * Connects the level's state machine, the replay recorder and the replay player with the pause
 * screen. PauseButton changes the state; the transitions it causes reach ReplayPlaybackController,
 * which hands the recorder's clip to the player, plays it and stops it again. RecordingPauseSync
 * holds the recorder while the game is paused. The timeline, time label and views read the player,
 * and the timeline also writes back to it when its slider is moved. ReplayButtonFader follows
 * whether the recorder has data.
 */
#include "Game/Levels/Replay/ReplayFlowComponents.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/GamePauseState.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/Recording/ReplayRecorder.h"
#include "Game/UI/Input/DynamicFrameRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// A reference can be non-null while the engine object behind it is already destroyed, so teardown
// code asks this before calling into another behaviour.
bool Alive(const Ref<Tarnwell::InjectableBehaviour>& behaviour)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(behaviour.Get()));
}
} // namespace

// --- Pause button ---

Ref<Tarnwell::DependencySet> PauseButton::DeclareDependencies()
{
    return Inject<LevelStateMachine>(Ref<InjectableBehaviour>(this), levelFlow);
}

// The result has a pause state of its own, so that leaving the pause can lead back to the result.
// In other states, a pause already entered among them, the press does nothing.
void PauseButton::Pause()
{
    const int32_t state = levelFlow->GetState();
    if (state == int32_t(LevelState::Driving) || state == int32_t(LevelState::Building))
        levelFlow->SetState(LevelState::Paused);
    else if (state == int32_t(LevelState::Result))
        levelFlow->SetState(LevelState::ResultPaused);
}

// --- Playback of the last run ---

namespace
{
// Building to Paused is left out on purpose: it is registered separately with
// OnPauseWhileBuilding, which loads the clip without playing it.
constexpr LevelState kEnterPause[][2] = {{LevelState::StartReplay, LevelState::Paused},
                                         {LevelState::Driving, LevelState::Paused},
                                         {LevelState::Result, LevelState::ResultPaused}};
// Paused to Driving and Paused to Building also stand in kEndReplay, so those two transitions call
// both OnLeavePause and StopReplay.
constexpr LevelState kLeavePause[][2] = {{LevelState::Paused, LevelState::Driving},
                                         {LevelState::Paused, LevelState::Building},
                                         {LevelState::ResultPaused, LevelState::Result}};
// From a pause or the result into building or a run: nothing of the replay may stay in the scene.
constexpr LevelState kEndReplay[][2] = {{LevelState::Paused, LevelState::Driving},
                                        {LevelState::Paused, LevelState::Building},
                                        {LevelState::Result, LevelState::Driving},
                                        {LevelState::Result, LevelState::Building}};
// The playback starts before the pause's other listeners; the frame-rate request comes after the
// leave's others have run. The replay stops before the vehicles are despawned, so that the live
// ones it hid are shown again while they still exist.
constexpr int32_t kEnterPriority = 10;
constexpr int32_t kLeavePriority = -10;
constexpr int32_t kEndPriority = 10;
} // namespace

ReplayPlaybackController::ReplayPlaybackController() : InjectableBehaviour()
{
    // One delegate for each reaction, shared by all transitions of its table and kept for the
    // removal in OnDisableEx.
    Ref<ReplayPlaybackController> self(this);
    enterCallback = StateTransitionCallback::Bind<&ReplayPlaybackController::OnEnterPause>(self);
    leaveCallback = StateTransitionCallback::Bind<&ReplayPlaybackController::OnLeavePause>(self);
    stopCallback = StateTransitionCallback::Bind<&ReplayPlaybackController::StopReplay>(self);
    buildingPauseCallback = StateTransitionCallback::Bind<&ReplayPlaybackController::OnPauseWhileBuilding>(self);
}

Ref<Tarnwell::DependencySet> ReplayPlaybackController::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    // The first three are used without null checks by the callbacks. The last three fall back to
    // null, so each use of them has to be guarded.
    return Combine6(Inject<LevelStateMachine>(self, levelFlow), Inject<ReplayRecorder>(self, recorder),
                    Inject<ReplayPlayer>(self, player),
                    InjectWithFallback<DynamicFrameRate>(self, frameRate, nullptr, false),
                    InjectWithFallback<Online::AnalyticsEventReporter>(self, analytics, nullptr, false),
                    InjectWithFallback<LevelItemContext>(self, levelContext, nullptr, false));
}

void ReplayPlaybackController::OnEnableEx()
{
    // A set registeredWith means the listeners are already in place. With no state machine yet
    // nothing is remembered, so a later enable can try again.
    if (!registeredWith.IsNull() || levelFlow.IsNull())
        return;
    for (const auto& pair : kEnterPause)
        levelFlow->AddTransitionListener(
            SR::New<StateTransitionListener>(pair[0], pair[1], enterCallback, kEnterPriority));
    for (const auto& pair : kLeavePause)
        levelFlow->AddTransitionListener(
            SR::New<StateTransitionListener>(pair[0], pair[1], leaveCallback, kLeavePriority));
    for (const auto& pair : kEndReplay)
        levelFlow->AddTransitionListener(
            SR::New<StateTransitionListener>(pair[0], pair[1], stopCallback, kEndPriority));
    levelFlow->AddTransitionListener(SR::New<StateTransitionListener>(LevelState::Building, LevelState::Paused,
                                                                      buildingPauseCallback, kEnterPriority));
    // Removal goes to this remembered machine, not to levelFlow, so it reaches the one that was
    // given the listeners.
    registeredWith = levelFlow;
}

void ReplayPlaybackController::OnDisableEx()
{
    // A destroyed machine is not called. The reference is dropped in both cases, otherwise the
    // next enable would return early and register nothing.
    if (Alive(Ref<InjectableBehaviour>(registeredWith.Get())))
    {
        registeredWith->RemoveTransitionListener(enterCallback);
        registeredWith->RemoveTransitionListener(leaveCallback);
        registeredWith->RemoveTransitionListener(stopCallback);
        registeredWith->RemoveTransitionListener(buildingPauseCallback);
    }
    registeredWith = nullptr;
}

void ReplayPlaybackController::OnEnterPause()
{
    // Without recorded data the player is left as it is, and no watched replay is reported.
    if (!recorder->HasData())
        return;
    // The clip goes in before Play, so that playback runs on the latest recording and not on one
    // set at an earlier pause.
    player->SetClip(Ref<System::Object>(recorder->GetClip().Get()));
    player->Play();
    // Both are optional: the report needs the reporter as well as the context that names the
    // level.
    if (!analytics.IsNull() && !levelContext.IsNull())
        analytics->ReportReplayWatched(levelContext->get_Level());
}

void ReplayPlaybackController::OnPauseWhileBuilding()
{
    // The pause is over the bridge being built, not over a run: the last run is there to be saved,
    // not played behind the pause screen.
    if (recorder->HasData())
        player->SetClip(Ref<System::Object>(recorder->GetClip().Get()));
}

void ReplayPlaybackController::OnLeavePause()
{
    // A replay that is not playing at this point needs no frame-rate request, and a scene without
    // the component makes none.
    if (player->get_IsPlaying() && !frameRate.IsNull())
        frameRate->Activate();
}

void ReplayPlaybackController::StopReplay()
{
    player->Stop();
}

// --- Recording held by the game's pause ---

Ref<Tarnwell::DependencySet> RecordingPauseSync::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Inject<GamePauseState>(self, pauseState), Inject<ReplayRecorder>(self, recorder),
                    Inject<Tarnwell::KeyedValues>(self, screens));
}

void RecordingPauseSync::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!IsDependencyReady(Ref<InjectableBehaviour>(pauseState.Get())))
        return;
    const bool paused = pauseState->get_IsPaused();
    // This method runs on changes of any dependency; only a flip of the pause state goes further.
    // A change of the keyed values during a pause, for example, ends here.
    if (paused == heldForPause)
        return;
    // Noted before the screen check, so a pause that begins on the replay list counts as handled:
    // leaving that screen while still paused does not pause the recorder afterwards.
    heldForPause = paused;
    if (screens->Matches(System::String::New(kScreenKey), System::String::New(kReplayListScreen)))
        return;
    if (paused)
    {
        // Only a running recording is paused and only a paused one resumed, so a pause without a
        // recording does not start one when it ends.
        if (recorder->IsRecording())
            recorder->Pause();
    }
    else if (recorder->IsPaused())
        recorder->Record();
}

// --- Timeline ---

Ref<Tarnwell::DependencySet> ReplayTimeline::DeclareDependencies()
{
    Ref<Tarnwell::DependencySet> set = Inject<ReplayPlayer>(Ref<InjectableBehaviour>(this), player);
    slider = GetComponent<ME::UI::Slider>();
    if (!slider.IsNull())
    {
        // A second declaration (the component enabled again) must not listen twice.
        slider->get_onValueChanged()->RemoveRuntimeListener(ChangeListener());
        slider->get_onValueChanged()->AddRuntimeListener(ChangeListener());
    }
    return set;
}

void ReplayTimeline::OnDestroyEx()
{
    // The slider may be destroyed before this component; the listener is taken off only while it
    // still exists.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(slider.Get())))
        slider->get_onValueChanged()->RemoveRuntimeListener(ChangeListener());
    InjectableBehaviour::OnDestroyEx();
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<ME::EventActionT<float>> ReplayTimeline::ChangeListener()
{
    return ME::EventActionT<float>::Bind<&ReplayTimeline::OnSliderChanged>(Ref<ReplayTimeline>(this));
}

void ReplayTimeline::OnSliderChanged(float value)
{
    // The following flag marks a value written by UpdateSlider, which must not be taken for the
    // user's drag.
    if (following || player.IsNull() || !player->get_HasClip())
        return;
    // The slider's value is a fraction of the clip: 0.25 on a clip of length 40 gives a target of
    // 10.
    const float target = player->get_Length() * value;
    // The slider following the playback must not stop it.
    if (target == player->get_Time())
        return;
    // Playback is held after the jump, so the picture stays at the chosen moment instead of
    // running on from it.
    player->SetTime(target);
    player->Pause();
}

void ReplayTimeline::UpdateSlider()
{
    if (player.IsNull() || slider.IsNull() || !player->get_HasClip())
        return;
    const float length = player->get_Length();
    // An empty clip gives 0 instead of a division by zero. Otherwise time 30 of length 40 gives
    // 0.75, and a time past the end is held at 1.
    const float t = length > 0.0f ? std::clamp(player->get_Time() / length, 0.0f, 1.0f) : 0.0f;
    if (slider->get_value() == t)
        return;
    // If set_value calls OnSliderChanged, it does so while the flag is up and returns at once.
    // Without the flag, rounding in length times value could miss the exact time and pause the
    // playback.
    following = true;
    slider->set_value(t);
    following = false;
}

// --- Time label ---

Ref<System::String> ReplayTimeText::Format(float seconds)
{
    // Fractions are cut, not rounded, and zero, negative or NaN input gives 0. So 125.9 becomes
    // 125 and reads 2:05, and 59.99 reads 0:59. Minutes are not split into hours: 3725 reads
    // 62:05.
    const int64_t whole = seconds > 0.0f ? int64_t(std::floor(seconds)) : 0;
    // Large enough for any int64 count: at most 18 digits of minutes, the colon, two digits of
    // seconds and the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return System::String::New(text);
}

Ref<Tarnwell::DependencySet> ReplayTimeText::DeclareDependencies()
{
    label = GetComponent<ME::UI::Text>();
    return Inject<ReplayPlayer>(Ref<InjectableBehaviour>(this), player);
}

void ReplayTimeText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // The player's time is read only once it is ready; an object without a text component simply
    // shows nothing.
    if (!IsDependencyReady(Ref<InjectableBehaviour>(player.Get())) || label.IsNull())
        return;
    label->set_text(Format(player->get_Time()));
}

// --- Views of the player and the recorder ---

Ref<Tarnwell::DependencySet> IsReplayPlayingView::DeclareDependencies()
{
    // The base view's own dependencies are combined in, since this override replaces its
    // declaration.
    return Combine2(UIView::DeclareDependencies(), Inject<ReplayPlayer>(Ref<InjectableBehaviour>(this), player));
}

void IsReplayPlayingView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Visibility is set anew from the player on each change, so no earlier value has to be
    // remembered.
    SetVisible(Tarnwell::OptionalBool::Of(player->get_IsPlaying()));
}

Ref<Tarnwell::DependencySet> IsReplayPausedView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(), Inject<ReplayPlayer>(Ref<InjectableBehaviour>(this), player));
}

void IsReplayPausedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Reads the player's paused flag itself, not the opposite of playing, so this view does not
    // depend on the one above.
    SetVisible(Tarnwell::OptionalBool::Of(player->get_IsPaused()));
}

Ref<Tarnwell::DependencySet> ReplayButtonFader::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(CanvasGroupFader::DeclareDependencies(), Inject<ReplayRecorder>(self, recorder),
                    Inject<TutorialFlow>(self, tutorial));
}

void ReplayButtonFader::OnDependenciesChanged()
{
    // While the tutorial keeps the replay buttons off, Apply is not called at all: the group keeps
    // its present state and is not faded out from here.
    if (!tutorial->get_ReplayButtonsEnabled())
        return;
    Apply(recorder->HasData());
}

} // namespace Game
