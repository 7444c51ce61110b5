#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Game/GameNames.h"
#include "Game/Online/StartupInfo.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Presentation/BackgroundSetup.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The game's start-up component, the one instance in the first scene, kept with its root object
// (and the services there) across scene loads for the whole run once it finds itself in the entry
// scene. Its set-up fixes the frame pacing and the push-notification settings, then its main
// routine waits for the profile (and brings the save files together with the cloud first when the
// scene switches the cloud sync on), starts the advertisements, runs the background set-up and
// replaces the start scene by the menu (only while no live cloud sync is there or it is Ready);
// started from a scene without the release configuration's marker it only starts the
// advertisements, and the scene stays. It also
// offers the game-wide operations other components call by name: the restart, the web address,
// the device-information line, the menu routines and the continue routine with its Continued
// event (which the profile hears). Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class GameStartup final : public Tarnwell::ApplicationBehaviour<GameStartup>, public IStartupInfo
{
    MIREL_CLASS(GameStartup, Tarnwell::ApplicationBehaviour<GameStartup>, "Game.Levels", "GameStartup")
    MIREL_IMPLEMENTS(IStartupInfo)

    using StartHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using PauseHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;
    using Routine = Ref<System::Collections::IEnumerator>;

    static constexpr const char* kMenuSceneName = GameNames::kMenuSceneName;
    static constexpr const char* kSideSceneName = "Side";
    static constexpr const char* kConflictSceneName = "CloudConflict";
    // The target frame rate is the screen's refresh rate within these.
    static constexpr int32_t kMinFrameRate = 50;
    static constexpr int32_t kMaxFrameRate = 100;
    // Real-time seconds between the restart's request and the first scene's load.
    static constexpr float kRestartDelay = 3.0f;

    // Logged once with adsEnabled; read by the analytics reporter.
    MIREL_FIELD(Ref<System::String>, infoText);
    // Advertisements are part of this build.
    MIREL_FIELD(bool, adsEnabled) = false;
    MIREL_FIELD(Ref<System::String>, webAddress);
    // The level scenes combine their lightmapped static objects for batching.
    MIREL_FIELD(bool, staticBatching) = true;
    MIREL_FIELD(bool, pushEnabled) = true;
    // Handed to the push-notification settings.
    MIREL_FIELD(Ref<System::String>, pushValue1);
    MIREL_FIELD(Ref<System::String>, pushValue2);
    // The player profile service, found by the main routine; null when the scene has none.
    MIREL_FIELD_F(Ref<Tarnwell::InjectableBehaviour>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Presentation::BackgroundSetup>, backgroundSetter, Mirel::ScriptRuntime::kFieldPrivate);
    // The save files' cloud sync, found by the main routine when the scene switches it on; null
    // otherwise.
    MIREL_FIELD_F(Ref<Persistence::CloudSync>, cloudSync, Mirel::ScriptRuntime::kFieldPrivate);
    // The scene of the cloud conflict's dialog, for a conflict routine given no scene name.
    MIREL_FIELD(Ref<System::String>, conflictSceneName) = System::String::New(kConflictSceneName);
    // Set by the first restart and never cleared: the restart makes a new start-up component.
    MIREL_FIELD_F(bool, restartRunning, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Continued, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, Paused, Mirel::ScriptRuntime::kFieldPrivate);
    // The information line is logged once per process.
    MIREL_STATIC_FIELD_F(bool, infoLogged, Mirel::ScriptRuntime::kFieldPrivate);
    // The start-up that went on from the entry scene, kept across loads; while it lives, a start-up
    // component that a later scene brings does nothing.
    MIREL_STATIC_FIELD_F(Ref<GameStartup>, entryStartup, Mirel::ScriptRuntime::kFieldPrivate);

    // The set-up routine: the base's dependencies and the background set-up (when there is one),
    // then the frame pacing, the push-notification settings and the start of the main routine.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    Ref<System::String> get_InfoText() override { return infoText; }
    bool get_AdFree() { return !adsEnabled; }
    // The same as AdFree: true when advertisements are not part of this build.
    bool IsFlagClear() { return !adsEnabled; }
    bool get_RestartRunning() { return restartRunning; }
    Ref<Tarnwell::InjectableBehaviour> get_Profile() { return profile; }
    MIREL_METHOD(get_InfoText)
    MIREL_METHOD(get_AdFree)
    MIREL_METHOD(IsFlagClear)
    MIREL_METHOD(get_RestartRunning)
    MIREL_METHOD(get_Profile)

    void add_Continued(Ref<StartHandler> handler) { Continued += handler.Get(); }
    void remove_Continued(Ref<StartHandler> handler) { Continued -= handler.Get(); }
    // The profile's names for Continued and its raise.
    void add_StartNotification(Ref<StartHandler> handler) { add_Continued(handler); }
    void remove_StartNotification(Ref<StartHandler> handler) { remove_Continued(handler); }
    void RaiseStartNotification() { Continued.Raise(); }
    MIREL_METHOD(add_Continued)
    MIREL_METHOD(remove_Continued)
    MIREL_METHOD(add_StartNotification)
    MIREL_METHOD(remove_StartNotification)
    MIREL_METHOD(RaiseStartNotification)

    // Raised with true when the application goes to the background and false when it returns,
    // from the engine's pause message; the date is logged on both.
    void add_PauseNotification(Ref<PauseHandler> handler) { Paused += handler.Get(); }
    void remove_PauseNotification(Ref<PauseHandler> handler) { Paused -= handler.Get(); }
    // The base's Quitting, raised after its information line when the application quits.
    void add_QuitNotification(Ref<StartHandler> handler) { add_Quitting(handler); }
    void remove_QuitNotification(Ref<StartHandler> handler) { remove_Quitting(handler); }
    void OnApplicationPause(bool paused);
    MIREL_METHOD(add_PauseNotification)
    MIREL_METHOD(remove_PauseNotification)
    MIREL_METHOD(add_QuitNotification)
    MIREL_METHOD(remove_QuitNotification)
    MIREL_METHOD(OnApplicationPause)

    // A routine: the first restart clears the tween kit and has a new application restarter load
    // the first scene after kRestartDelay real-time seconds, then yields one frame; a later one
    // only logs.
    Routine Restart();
    // A routine: raises Continued, runs the background set-up, then loads the menu when the
    // profile is absent or ready.
    Routine ContinueRoutine();
    // Opens webAddress unless it is null or empty.
    void OpenWebAddress();
    // The information line, then the device model and operating system.
    void LogDeviceInfo();
    void LogInfoOnce();
    MIREL_METHOD(Restart)
    MIREL_METHOD(ContinueRoutine)
    MIREL_METHOD(OpenWebAddress)
    MIREL_METHOD(LogDeviceInfo)
    MIREL_METHOD(LogInfoOnce)

    // A routine: replaces the current scene by the menu scene on the next frame, then yields one
    // frame.
    static Routine LoadMenu();
    // A routine that starts the asynchronous load of the menu scene and resumes once it has loaded.
    static Routine LoadMenuAsync();
    // Routines that replace the current scene by the side scene, open its dialog (with the argument)
    // or its panel, and resume once that is closed. The side scene's component must be there when
    // the load is asked for: without one the routine fails with NullReferenceException.
    static Routine ShowSideScene(Ref<System::Object> argument);
    static Routine ShowSidePanel();
    // The target frame rate for a screen's refresh rate.
    static int32_t FrameRateFor(int32_t refreshRate);
    // The build scene the entry start-up loads once in place of the menu when it hands over (the
    // player shell's "-firstScene <name>"), with the level of that scene, if there is one, selected
    // first as the menu does; null or empty for the menu. Set before the engine starts.
    static void SetFirstScene(const char* name);
    MIREL_METHOD(LoadMenu)
    MIREL_METHOD(LoadMenuAsync)
    MIREL_METHOD(ShowSideScene)
    MIREL_METHOD(ShowSidePanel)
    MIREL_METHOD(FrameRateFor)

    void BeforeQuit() override {}
    void AfterQuit() override {}
    void BeforeStateChange() override {}
    void AfterStateChange() override {}

    // The four routines the cloud sync is initialised with. Before a transfer and before an update
    // nothing is shown. Once a transfer has started, the routine waits until the sync is Ready
    // again, so that a start whose conflict the player answered goes on when its transfer ends.
    // The conflict routine loads the dialog scene (sceneName, or conflictSceneName when that is
    // null or empty), hands the scene's dialog the choice as its argument and a completion, and
    // waits until the dialog completes it; a scene without a dialog is reported and the choice
    // stays 0, this device's files.
    Routine BeforeCloudTransfer();
    Routine CloudTransferStarted();
    Routine AskCloudConflict(Ref<Persistence::ConflictChoice> choice);
    Routine ShowConflictDialog(Ref<Persistence::ConflictChoice> choice, Ref<System::String> sceneName);
    Routine BeforeCloudUpdate();
    MIREL_METHOD(BeforeCloudTransfer)
    MIREL_METHOD(CloudTransferStarted)
    MIREL_METHOD(AskCloudConflict)
    MIREL_METHOD(ShowConflictDialog)
    MIREL_METHOD(BeforeCloudUpdate)
    // No live cloud sync, or one that is Ready: only then does the main routine load the menu.
    bool IsCloudSyncAbsentOrReady();
    MIREL_METHOD(IsCloudSyncAbsentOrReady)

    // The set-up's steps after the dependencies, and the main routine.
    void ApplySettings();
    // The entry scene's start-up keeps its whole object, with the services on it, across loads.
    void KeepAcrossLoads();
    static Routine MainRoutine(Ref<GameStartup> startup);
    bool IsProfileAbsentOrReady();
};

} // namespace Game::Levels
