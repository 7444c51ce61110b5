/*
 * Carries a run from the entry scene to the menu as a chain of coroutines. Injection steps through
 * SetUpRoutine, which applies the settings and starts MainRoutine; that one claims the static
 * entryStartup, gathers the profile and the optional cloud sync, starts the advertisements and
 * hands over to a scene load. The routines in the unnamed namespace do the waiting and loading,
 * and the class's methods wrap them for other components to yield. Two statics outlast a scene:
 * entryStartup, which keeps later instances idle, and the first scene's name, which its first use
 * empties.
 */
#include "Game/Levels/Startup/GameStartup.h"

#include "Game/Framework/Components/ApplicationRestarter.h"
#include "Game/Levels/Scene/CloudSyncSwitch.h"
#include "Game/Levels/Startup/AdProviderSetup.h"
#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Online/PushNotificationSettings.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/UI/SideScene.h"
#include "Game/Utilities/ReleaseConfiguration.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "ScriptAPI/Tween/TweenKit.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

namespace Game::Levels
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Injectable = Tarnwell::InjectableBehaviour;
using System::String;

namespace
{
constexpr const char* kStartedLine = "GameStartup: started";
constexpr const char* kEntrySceneLine = "GameStartup: looking for the entry scene's marker";
constexpr const char* kProfileReadyLine = "GameStartup: profile ready, starting the advertisements";
constexpr const char* kMenuPrefix = "GameStartup: loading the scene ";
constexpr const char* kRestartLine = "GameStartup: restarting the game";
constexpr const char* kRestartRunningLine = "GameStartup: a restart is already running";
constexpr const char* kInfoPrefix = "GameStartup info: ";
constexpr const char* kDevicePrefix = "GameStartup device: ";
constexpr const char* kDeviceSeparator = " / ";
constexpr const char* kProfileNotReadyLine = "GameStartup: the profile is not ready; the menu is not loaded";
constexpr const char* kLaterSceneLine = "GameStartup: the game has started already; this scene's start-up does nothing";
constexpr const char* kSyncNotReadyLine = "GameStartup: the cloud sync is not ready; the menu is not loaded";
constexpr const char* kNoConflictDialogLine =
    "GameStartup: the cloud conflict's scene has no dialog; this device's files are kept";

Ref<String> Text(const char* text)
{
    return Ref<String>(String::New(text));
}

void Log(Ref<String> line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(line));
}

// False for a null reference and also for an engine object that has been destroyed while a Ref
// still points to it, which a plain null test would let through.
bool IsLive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}

// Both injections are combined into one step, so the settings wait for the two together. The
// background set-up is written straight into startup's field, where MainRoutine and ContinueSteps
// later test it with IsLive.
Ref<System::Collections::IEnumerator> SetUpRoutine(Ref<GameStartup> startup, Ref<Tarnwell::DependencySet> baseSet)
{
    co_yield Injectable::AsRoutineStep(Injectable::Combine2(
        baseSet, Injectable::InjectWithFallback<Presentation::BackgroundSetup>(startup, startup->backgroundSetter,
                                                                               nullptr, false)));
    startup->ApplySettings();
    // Started as a routine of its own, not yielded: MainRoutine waits until this component is
    // injected, and this set-up is part of that injection, so each would wait for the other.
    startup->StartOwnedRoutine(GameStartup::MainRoutine(startup));
}

Ref<System::Collections::IEnumerator> RestartRoutine(Ref<GameStartup> startup)
{
    if (startup->restartRunning)
    {
        Log(Text(kRestartRunningLine));
        co_return;
    }
    Log(Text(kRestartLine));
    // Set before the restarter is made, so a second restart routine that runs during the delay
    // ends at the test above and no second countdown starts.
    startup->restartRunning = true;
    MirelTween::TweenKit::Clear();
    // The restarter gets a new object of its own, so the countdown does not depend on this
    // routine, which is over one frame later.
    Ref<ME::GameObject> host(SR::New<ME::GameObject>());
    Ref<Tarnwell::ApplicationRestarter> restarter = host->AddComponent<Tarnwell::ApplicationRestarter>();
    restarter->RestartAfter(GameStartup::kRestartDelay);
    co_yield nullptr;
}

// The scene the next hand-over loads in place of the menu; empty for the menu.
std::string& FirstScene()
{
    // A function-local static is built on first use, so SetFirstScene can fill it before the
    // engine starts, whatever the order in which other statics are set up.
    static std::string name;
    return name;
}

// The last argument asks for the load to be complete on the next frame, which is why a single
// yield is enough. A caller that yields these steps can look for the new scene's objects as soon
// as it resumes, as ConflictDialogSteps does.
Ref<System::Collections::IEnumerator> SceneSteps(Ref<String> name)
{
    Log(String::Concat(Text(kMenuPrefix), name));
    ME::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(name, -1, false, true);
    co_yield nullptr;
}

// The menu (or, once, the first scene the player was started with), unless the profile is there
// but not ready: then one warning, so that a start that stays in its scene is explained.
Ref<System::Collections::IEnumerator> MenuIfProfileReady(Ref<GameStartup> startup)
{
    if (startup->IsProfileAbsentOrReady())
    {
        if (FirstScene().empty())
            co_yield GameStartup::LoadMenu();
        else
        {
            // The name is taken out before the load, so it counts once: after SetFirstScene("A")
            // the first hand-over loads A, and a later one, such as ContinueRoutine's, finds the
            // name empty and loads the menu.
            const std::string name = std::exchange(FirstScene(), std::string());
            // The menu selects a level before it loads its scene, and the level's components read
            // that selection as they set up (its budget, its bridge's slot): so does this start.
            Ref<LevelRegistry> registry = ME::Object::FindObjectOfType<LevelRegistry>();
            // The selection is optional. With no registry, one that is not ready, or a scene that
            // belongs to no level, it is left as it was and the scene is loaded all the same.
            if (IsLive(registry.Get()) && registry->get_IsReady())
                if (Ref<LevelRecord> level = registry->FindLevelOfScene(Text(name.c_str())); !level.IsNull())
                    registry->SetSelected(level->get_World(), level);
            co_yield SceneSteps(Text(name.c_str()));
        }
    }
    else
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kProfileNotReadyLine)));
}

// Continued is raised first, so its listeners, the profile among them, have run before the
// profile's state is tested at the end.
Ref<System::Collections::IEnumerator> ContinueSteps(Ref<GameStartup> startup)
{
    startup->RaiseStartNotification();
    if (IsLive(startup->backgroundSetter.Get()))
        co_yield startup->backgroundSetter->Run();
    co_yield MenuIfProfileReady(startup);
}

Ref<System::Collections::IEnumerator> MenuSteps()
{
    co_yield SceneSteps(Text(GameStartup::kMenuSceneName));
}

// Yields the load operation itself where SceneSteps yields one frame: the last argument is false
// here, so the load may take several frames.
Ref<System::Collections::IEnumerator> MenuAsyncSteps()
{
    co_yield Ref<System::Object>(ME::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(
        Text(GameStartup::kMenuSceneName), -1, false, false));
}
// Loads the side scene, hands the view of kind T a new completion (and the argument to a dialog),
// and yields frames until the view completes it.
template <class T>
Ref<System::Collections::IEnumerator> SideSceneSteps(Ref<System::Object> argument)
{
    ME::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(Text(GameStartup::kSideSceneName), -1, false,
                                                                       true);
    Ref<T> view = ME::Object::FindObjectOfType<T>();
    Ref<Tarnwell::ManualOperation> completion = SR::New<Tarnwell::ManualOperation>();
    view->opened = true;
    // The panel type gets no argument; the compile-time test keeps this assignment out of the
    // panel's version, and the null that ShowSidePanel passes is simply dropped.
    if constexpr (std::is_same_v<T, UI::SideSceneDialog>)
        view->argument = argument;
    view->completion = completion;
    // There is no time limit: the routine goes on only when the view finishes the completion it
    // was handed.
    while (!Tarnwell::IsFinished(Ref<Tarnwell::IOperation>(completion.Get())))
        co_yield nullptr;
}

// The lone co_return makes this a coroutine, so the sync receives a real routine that ends without
// yielding a frame.
Ref<System::Collections::IEnumerator> NoCloudSteps()
{
    co_return;
}

Ref<System::Collections::IEnumerator> TransferEndSteps(Ref<Persistence::CloudSync> sync)
{
    // Liveness is tested again on every frame, so a sync that is destroyed during the transfer
    // ends the wait.
    while (IsLive(sync.Get()) && !sync->IsReady())
        co_yield nullptr;
}

Ref<System::Collections::IEnumerator> ConflictDialogSteps(Ref<Persistence::ConflictChoice> choice, Ref<String> name)
{
    co_yield SceneSteps(name);
    Ref<UI::SideSceneDialog> dialog = ME::Object::FindObjectOfType<UI::SideSceneDialog>();
    if (!IsLive(dialog.Get()))
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kNoConflictDialogLine)));
        co_return;
    }
    Ref<Tarnwell::ManualOperation> completion = SR::New<Tarnwell::ManualOperation>();
    dialog->opened = true;
    // The dialog gets the choice object itself. The routine returns no value, so the answer
    // travels in that object, and the completion only tells that the dialog is done.
    dialog->argument = Ref<System::Object>(choice.Get());
    dialog->completion = completion;
    while (!Tarnwell::IsFinished(Ref<Tarnwell::IOperation>(completion.Get())))
        co_yield nullptr;
}
} // namespace

Ref<Tarnwell::DependencySet> GameStartup::DeclareDependencies()
{
    Ref<GameStartup> self(this);
    Ref<Tarnwell::DependencySet> baseSet = ApplicationBehaviour<GameStartup>::DeclareDependencies();
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&SetUpRoutine>(self, baseSet).GetObject());
}

void GameStartup::KeepAcrossLoads()
{
    // The root is kept, not just this object, so siblings under it survive too. It has to happen
    // before any scene is replaced, since the conflict dialog's scene may load while MainRoutine
    // is still running on this component.
    Ref<ME::Transform> root = get_transform()->get_root();
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(root->get_gameObject().Get()));
}

int32_t GameStartup::FrameRateFor(int32_t refreshRate)
{
    // For example, 60 stays 60, 30 is raised to 50, 144 is lowered to 100, and a screen that
    // reports 0 gets 50.
    return std::clamp(refreshRate, kMinFrameRate, kMaxFrameRate);
}

void GameStartup::ApplySettings()
{
    ME::QualitySettings::set_maxQueuedFrames(0);
    ME::Application::set_targetFrameRate(FrameRateFor(ME::Screen::get_currentResolution().get_refreshRate()));
    Online::PushNotificationSettings::set_Disabled(!pushEnabled);
    Online::PushNotificationSettings::set_FirstValue(pushValue1);
    Online::PushNotificationSettings::set_SecondValue(pushValue2);
}

bool GameStartup::IsProfileAbsentOrReady()
{
    // A missing or destroyed profile counts as ready, so a scene without one still reaches the
    // menu. A live one must be Completed; any other state holds the menu back.
    return !IsLive(profile.Get()) || profile->get_State() == Tarnwell::OperationState::Completed;
}

GameStartup::Routine GameStartup::MainRoutine(Ref<GameStartup> startup)
{
    // An entry start-up that has been destroyed fails the liveness test, so it does not block the
    // next one from taking its place.
    if (IsLive(entryStartup.Get()) && entryStartup.Get() != startup.Get())
    {
        Log(Text(kLaterSceneLine));
        co_return;
    }
    Log(Text(kStartedLine));
    Log(Text(kEntrySceneLine));
    // Tested before entryStartup is claimed, so a start from another scene neither keeps its
    // object across loads nor silences a later start-up.
    if (!ReleaseConfiguration::Exists())
    {
        AdProviderSetup::StartAdvertising();
        co_return;
    }
    entryStartup = startup;
    startup->KeepAcrossLoads();
    co_yield Injectable::WaitUntilInjected(Ref<Injectable>(startup.Get()));
    // The field has the base type InjectableBehaviour while the injection fills a PlayerProfile
    // reference, hence this local. It lives in the coroutine's frame and so stays valid while the
    // routine is suspended.
    Ref<Persistence::PlayerProfile> found;
    co_yield Injectable::AsRoutineStep(
        Injectable::InjectWithFallback<Persistence::PlayerProfile>(startup, found, nullptr, false));
    startup->profile = Ref<Injectable>(found.Get());
    // The save files' cloud sync, when the scene switches it on, brought together with the cloud
    // (and a conflict put to the player) before the start goes on.
    if (CloudSyncSwitch::IsPresent())
    {
        co_yield Injectable::AsRoutineStep(Injectable::InjectWithFallback<Persistence::CloudSync>(
            startup, startup->cloudSync, nullptr, false));
        // The lambdas hold startup by value, so they stay usable after this statement, and each
        // call makes a fresh routine.
        if (Ref<Persistence::CloudSync> sync = startup->cloudSync; IsLive(sync.Get()))
            co_yield sync->Initialize(
                Persistence::RoutineFactory::FromLambda([startup] { return startup->BeforeCloudTransfer(); }),
                Persistence::RoutineFactory::FromLambda([startup] { return startup->CloudTransferStarted(); }),
                Persistence::ConflictRoutineFactory::FromLambda(
                    [startup](Ref<Persistence::ConflictChoice> choice) { return startup->AskCloudConflict(choice); }),
                Persistence::RoutineFactory::FromLambda([startup] { return startup->BeforeCloudUpdate(); }));
    }
    if (IsLive(startup->profile.Get()))
        co_yield Injectable::WaitUntilInjected(startup->profile);
    Log(Text(kProfileReadyLine));
    // Comes before the readiness tests, so the advertisements start even when the menu is then
    // held back.
    AdProviderSetup::StartAdvertising();
    if (IsLive(startup->backgroundSetter.Get()))
        co_yield startup->backgroundSetter->Run();
    if (!startup->IsCloudSyncAbsentOrReady())
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kSyncNotReadyLine)));
        // Leaves before MenuIfProfileReady, so a name given to SetFirstScene is not used up
        // either.
        co_return;
    }
    co_yield MenuIfProfileReady(startup);
}

bool GameStartup::IsCloudSyncAbsentOrReady()
{
    return !IsLive(cloudSync.Get()) || cloudSync->IsReady();
}

GameStartup::Routine GameStartup::BeforeCloudTransfer()
{
    return NoCloudSteps();
}

GameStartup::Routine GameStartup::CloudTransferStarted()
{
    return TransferEndSteps(cloudSync);
}

GameStartup::Routine GameStartup::AskCloudConflict(Ref<Persistence::ConflictChoice> choice)
{
    return ShowConflictDialog(choice, nullptr);
}

GameStartup::Routine GameStartup::ShowConflictDialog(Ref<Persistence::ConflictChoice> choice, Ref<String> sceneName)
{
    return ConflictDialogSteps(choice, String::IsNullOrEmpty(sceneName) ? conflictSceneName : sceneName);
}

GameStartup::Routine GameStartup::BeforeCloudUpdate()
{
    return NoCloudSteps();
}

void GameStartup::SetFirstScene(const char* name)
{
    // A null pointer must not reach the string's assignment, which would be undefined behaviour;
    // the empty name stands for the menu.
    FirstScene() = name != nullptr ? name : "";
}

GameStartup::Routine GameStartup::Restart()
{
    return RestartRoutine(Ref<GameStartup>(this));
}

GameStartup::Routine GameStartup::ContinueRoutine()
{
    return ContinueSteps(Ref<GameStartup>(this));
}

void GameStartup::OnApplicationPause(bool paused)
{
    // The log takes the opposite sense: pausing logs false for active, while the Paused handlers
    // receive true.
    Tarnwell::ApplicationDetail::LogStateChange(!paused);
    Paused.Raise(paused);
}

void GameStartup::OpenWebAddress()
{
    if (!String::IsNullOrEmpty(webAddress))
        ME::Application::OpenURL(webAddress);
}

void GameStartup::LogDeviceInfo()
{
    LogInfoOnce();
    Log(String::Concat(String::Concat(Text(kDevicePrefix), ME::SystemInfo::get_deviceModel()), Text(kDeviceSeparator),
                       ME::SystemInfo::get_operatingSystem()));
}

void GameStartup::LogInfoOnce()
{
    // The flag is static, so repeated LogDeviceInfo calls write the device line each time but this
    // line once. With infoText "abc" and adsEnabled set it reads "GameStartup info: abc True".
    if (infoLogged)
        return;
    infoLogged = true;
    Log(String::Concat(Text(kInfoPrefix), infoText, Text(adsEnabled ? " True" : " False")));
}

GameStartup::Routine GameStartup::LoadMenu()
{
    return MenuSteps();
}

GameStartup::Routine GameStartup::LoadMenuAsync()
{
    return MenuAsyncSteps();
}

GameStartup::Routine GameStartup::ShowSideScene(Ref<System::Object> argument)
{
    return SideSceneSteps<UI::SideSceneDialog>(argument);
}

GameStartup::Routine GameStartup::ShowSidePanel()
{
    return SideSceneSteps<UI::SideScenePanel>(nullptr);
}
} // namespace Game::Levels
