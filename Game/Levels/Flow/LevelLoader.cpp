/*
 * Runs scene loads one at a time as a delayed routine. A request that finds loadRoutine set
 * returns at once; otherwise it passes a scene name to StartLoad, whose routine waits and then
 * calls FinishLoad. FinishLoad frees the slot, checks the profile and asks the scene manager for
 * the scene. SetRefusalScreen sits behind the same guard, so it has to come before the load it
 * belongs to.
 */
#include "Game/Levels/Flow/LevelLoader.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Scene/SceneManager.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Waits the delay in scaled time (a delay of 0 still waits one frame), then finishes the load.
Ref<System::Collections::IEnumerator> LoadAfter(Ref<LevelLoader> loader, Ref<System::String> sceneName, float delay)
{
    co_yield Ref<System::Object>(SR::New<MirelEngine::WaitForSeconds>(delay));
    loader->FinishLoad(sceneName);
}
} // namespace

Ref<Tarnwell::DependencySet> LevelLoader::DeclareDependencies()
{
    Ref<LevelLoader> self(this);
    return Combine3(Empty(), InjectWithFallback<Persistence::PlayerProfile>(self, profile, nullptr, false),
                    Inject<LoadingScreenModel>(self, loadingScreen));
}

void LevelLoader::LoadLevel(Ref<LevelRecord> level)
{
    if (!loadRoutine.IsNull())
        return;
    loadingScreen->SetMode(LoadingScreenModel::kLevelMode);
    StartLoad(level->get_Definition()->sceneName, kLevelLoadDelay);
    isLoading = true;
}

void LevelLoader::LoadReplay(Ref<ReplayEntry> entry)
{
    if (!loadRoutine.IsNull())
        return;
    loadingScreen->SetMode(LoadingScreenModel::kReplayMode);
    // Written only past the guard, so an ignored call cannot swap the replay of a load that is
    // already waiting.
    pendingRequest = SR::New<LoadRequest>(entry);
    StartLoad(entry->get_Level()->get_Definition()->sceneName, kLevelLoadDelay);
    isLoading = true;
}

void LevelLoader::LoadMenu()
{
    if (!loadRoutine.IsNull())
        return;
    // Sets no loading screen mode, so a kNextWorldMode chosen by the caller beforehand still
    // stands.
    StartLoad(System::String::New(kMenuSceneName), 0.0f);
}

void LevelLoader::ReloadLevel()
{
    if (!loadRoutine.IsNull())
        return;
    loadingScreen->SetMode(LoadingScreenModel::kLevelMode);
    // The name is read now, not after the delay, so the scene active at the request is the one
    // loaded again.
    StartLoad(MirelEngine::SceneManagement::SceneManager::GetActiveScene().SceneGetName(), kLevelLoadDelay);
    isLoading = true;
}

void LevelLoader::SetRefusalScreen(Ref<Tarnwell::KeyedValues> screens, Ref<System::String> key,
                                   Ref<System::String> screen)
{
    if (!loadRoutine.IsNull())
        return;
    refusalScreens = screens;
    refusalScreenKey = key;
    refusalScreen = screen;
}

void LevelLoader::StartLoad(Ref<System::String> sceneName, float delay)
{
    // LoadAfter yields before it reaches FinishLoad, so the runner is stored here before
    // FinishLoad sets it back to null.
    loadRoutine = StartOwnedRoutine(LoadAfter(Ref<LevelLoader>(this), sceneName, delay));
}

void LevelLoader::FinishLoad(Ref<System::String> sceneName)
{
    // The routine ends here either way, so a skipped load can be asked for again at once.
    loadRoutine = nullptr;
    // Taken into locals and cleared ahead of every return, so values given for this load never
    // reach a later one.
    Ref<Tarnwell::KeyedValues> screens = refusalScreens;
    Ref<System::String> screenKey = refusalScreenKey;
    Ref<System::String> screen = refusalScreen;
    refusalScreens = nullptr;
    refusalScreenKey = nullptr;
    refusalScreen = nullptr;
    // A missing profile counts as ready; only one that is present and not yet loaded skips the
    // load.
    const bool profileReady = profile.IsNull() || profile->get_IsLoaded();
    if (!profileReady)
    {
        const std::string name = sceneName.IsNull() ? std::string() : sceneName->ToUTF8();
        MirelEngine::Debug::DebugLogWarningMessage(
            Ref<System::Object>(System::String::New((kProfileNotReady + name).c_str())));
        return;
    }
    // A non-null operation means the engine took the load, and isLoading then stays as the request
    // left it.
    if (!MirelEngine::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(sceneName, -1, false, true)
             .IsNull())
        return;
    // Refused, and named in the engine's error line: the scene that asked stays, as it was before.
    isLoading = false;
    ++refusedLoads;
    // The values object may have been destroyed during the wait while its reference is still
    // non-null, hence the engine's liveness test. A null key means that no screen is to be set.
    if (!screenKey.IsNull() && MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(screens.Get())))
        screens->SetValue(screenKey, screen);
}

} // namespace Game
