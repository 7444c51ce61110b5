#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/LevelState/PendingRequestSource.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Persistence/PlayerProfile.h"

#include <cstdint>

// Leaving the menu for a level, starting a stored replay and returning to the menu: one single-scene
// load at a time, by the scene's name, after a short delay. A level or replay load first tells the
// loading screen what kind of load runs and marks the loader as loading (never cleared here: the
// loader outlives the scene it replaces). A replay load leaves its request pending for the scene it
// loads; the consumer there clears it. While a load waits, further requests are ignored; a load
// whose profile is not ready when the delay ends is skipped with a warning and may be asked again.
// A load the engine refuses (a build scene whose level file or shared assets the data lacks, which
// the engine names in an error line) loads nothing: the loader is no longer loading, and the
// screen given for a refusal is shown again. A long-lived service; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The kind of load the loading screen shows: SetMode stores it and notifies the model's dependants.
class LoadingScreenModel : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LoadingScreenModel, Tarnwell::InjectableBehaviour, "Game", "LoadingScreenModel")
    LoadingScreenModel() : InjectableBehaviour() {}

    // A level loaded for building, a level loaded to play a replay, the menu of the next world.
    static constexpr int32_t kLevelMode = 0;
    static constexpr int32_t kReplayMode = 1;
    static constexpr int32_t kNextWorldMode = 2;

    MIREL_FIELD(int32_t, mode) = 0;

    int32_t get_Mode() const { return mode; }
    void SetMode(int32_t value)
    {
        mode = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_Mode)
    MIREL_METHOD(SetMode)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// What a load leaves for the scene it loads: the replay to play there.
class LoadRequest final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LoadRequest, System::Object, "Game", "LoadRequest")
    LoadRequest() = default;
    explicit LoadRequest(Ref<ReplayEntry> entry) : replayEntry(entry) {}

    MIREL_FIELD(Ref<ReplayEntry>, replayEntry);

    Ref<ReplayEntry> get_ReplayEntry() { return replayEntry; }
    MIREL_METHOD(get_ReplayEntry)
};

class LevelLoader : public Tarnwell::InjectableBehaviour, public IPendingRequestSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelLoader, Tarnwell::InjectableBehaviour, "Game", "LevelLoader")
    MIREL_IMPLEMENTS(IPendingRequestSource)
    LevelLoader() : InjectableBehaviour() {}

    // The scene the game returns to, the one the start-up loads last.
    static constexpr const char* kMenuSceneName = Levels::GameStartup::kMenuSceneName;
    // The wait before a level or replay load, in scaled seconds; the menu loads after one frame.
    static constexpr float kLevelLoadDelay = 0.5f;
    // Logged, before the scene's name, when a load is skipped because the profile is not ready.
    static constexpr const char* kProfileNotReady = "LevelLoader: the profile is not ready; did not load the scene ";

    // Absent unless the scene has one; scenes are replaced only while it is loaded.
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LoadingScreenModel>, loadingScreen, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, isLoading, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<Tarnwell::RoutineRunner>, loadRoutine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LoadRequest>, pendingRequest, Mirel::ScriptRuntime::kFieldPrivate);
    // What a refused load sets back: the screen values, their key and the screen.
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, refusalScreens, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, refusalScreenKey, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, refusalScreen, Mirel::ScriptRuntime::kFieldPrivate);
    // The loads the engine refused since the loader started.
    MIREL_FIELD_F(int32_t, refusedLoads, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    // The profile with fallback, and the loading screen.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // Each does nothing while a load routine runs.
    void LoadLevel(Ref<LevelRecord> level);
    void LoadReplay(Ref<ReplayEntry> entry);
    void LoadMenu();
    MIREL_METHOD(LoadLevel)
    MIREL_METHOD(LoadReplay)
    MIREL_METHOD(LoadMenu)
    // The active scene again after the level's delay, once: nothing while a load routine runs.
    void ReloadLevel();
    MIREL_METHOD(ReloadLevel)
    // The screen value that the next load sets back under `key` of `screens` if the engine refuses
    // it; asked for before that load, and nothing while a load routine runs. Each load's end
    // forgets it.
    void SetRefusalScreen(Ref<Tarnwell::KeyedValues> screens, Ref<System::String> key, Ref<System::String> screen);
    MIREL_METHOD(SetRefusalScreen)

    bool get_IsLoading() { return isLoading; }
    int32_t get_RefusedLoads() { return refusedLoads; }
    bool get_IsLoadRunning() { return !loadRoutine.IsNull(); }
    Ref<LoadRequest> get_PendingRequest() { return pendingRequest; }
    void set_PendingRequest(Ref<LoadRequest> value) { pendingRequest = value; }
    void ClearPendingRequest() { pendingRequest = nullptr; }
    bool HasPendingRequest() override { return !pendingRequest.IsNull(); }
    MIREL_METHOD(get_IsLoading)
    MIREL_METHOD(get_RefusedLoads)
    MIREL_METHOD(get_IsLoadRunning)
    MIREL_METHOD(get_PendingRequest)
    MIREL_METHOD(set_PendingRequest)
    MIREL_METHOD(ClearPendingRequest)
    MIREL_METHOD(HasPendingRequest)

    // A hook for derived loaders; this one answers false.
    virtual bool IsCustomLoader() { return false; }
    MIREL_METHOD(IsCustomLoader)

    // The routine's last step: the load when the profile allows it (a refused one undone as above),
    // then the routine is gone.
    void FinishLoad(Ref<System::String> sceneName);

private:
    void StartLoad(Ref<System::String> sceneName, float delay);
};

} // namespace Game
