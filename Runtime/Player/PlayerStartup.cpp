#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/GlobalManagerLoader.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/Subsystems/GameCenterScriptReceiver.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/CoroutineWaits.h"
#include "Runtime/Player/PlayerRendering.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#ifndef MIREL_BUILD_REVISION
#define MIREL_BUILD_REVISION "000000000000"
#endif

namespace
{
constexpr const char* kGlobalManagersFile = "globalgamemanagers";
constexpr const char* kGlobalManagersAssets = "globalgamemanagers.assets";
constexpr const char* kPlayerDataArchive = "data.mirel3d";
constexpr const char* kFirstSceneFile = "level0";
constexpr const char* kEngineScriptAssembly = "MirelEngine.dll";

bool s_EngineStarted = false;
bool s_ScriptingStarted = false;
bool s_GraphicsStarted = false;

// Classes, messages, the screen and the class callbacks: once per process.
void InitializeEngineNoGraphics()
{
    if (s_EngineStarted)
        return;
    s_EngineStarted = true;
    RegisterAllClasses();
    InitializeClassRegistry();
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    if (GetMessageHandler() == nullptr)
        MessageRegistry::Initialize();
    FillManagerClassIds();
    // The engine modules: their one-time start (which the clean-up shares), then their start-up
    // functions, every time the engine starts.
    LifecycleCallbacks& lifecycle = GetLifecycleCallbacks();
    RunLifecycleCallbacksOnce(lifecycle, GetRuntimeCallbackRegistry(), &RegisterRuntimeModules);
    lifecycle.moduleStartup.Invoke();
    CreateScreenManager();
    // The classes that serve their own animated properties register them with the animation
    // module as they set up.
    if (GetAnimationModule() == nullptr)
        SetAnimationModule(&GetAnimationModuleInstance());
    RunClassInitCallbacks();
    InstallCoroutineWaitHooks();
}

// Game objects first (so that their components go with them), then everything else, the global
// managers last.
void CleanupAllObjects()
{
    DestroyAllGameObjects();
    for (int slot = kManagerCount - 1; slot >= 0; --slot)
        SetGlobalManager(slot, nullptr);
    // The grab passes' textures go back to the pool, which then destroys every temporary texture.
    ReleaseGrabTextures();
    DestroyTempBufferPool();
    DestroyAllRemainingObjects();
}
} // namespace

const char* GetEngineVersionText()
{
    return "5.3.7f1 (" MIREL_BUILD_REVISION ")";
}

bool PlayerInitScriptingRuntime(const char* dataFolder)
{
    const core::string managed = AppendPathName(dataFolder, "Managed");
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, arguments))
    {
        LogPrintf("   %s\n", "QUADREL intialization failed");
        return false;
    }
    s_ScriptingStarted = true;
    SetGameCenterFocusHandler(&SetPlayerFocus);
    return true;
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* bundleRoot)
{
    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
    SetCurrentDirectoryPath(dataFolder);
    if (GetPersistentManagerPtr() == nullptr)
        CreatePersistentManager();
    PersistentManager& persistent = GetPersistentManager();
    persistent.SetPathRemap("library/mirel default resources",
                            AppendPathName(bundleRoot, "Data/mirel default resources"));
    persistent.SetPathRemap("resources/mirel_builtin_extra", "Resources/mirel_builtin_extra");

    InitializeEngineNoGraphics();
    StartBatchDeleteThread();

    InstallPlayerDataArchiveMounter();
    GetFileSystem().MountPlayerData(dataFolder, AppendPathName(dataFolder, kPlayerDataArchive).c_str());

    if (!IsFileAtPath(AppendPathName(dataFolder, kGlobalManagersFile).c_str()))
    {
        LogPrintf("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    const core::string error = LoadGlobalManagersNoGraphics(kGlobalManagersFile);
    if (!error.empty())
    {
        // A file that is there but could not be opened (damaged, or not a file) is named first.
        const core::string failure = persistent.DescribeOpenFailure(kGlobalManagersFile);
        if (!failure.empty())
            LogPrintf("%s\n", failure.c_str());
        LogPrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    persistent.ReserveStartupInstanceIDs();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!s_GraphicsStarted)
    {
        s_GraphicsStarted = true;
        LogPrintf("Initialize engine version: %s\n", GetEngineVersionText());
        if (GetJobSystem() == nullptr)
            CreateJobSystem("Mirel Job System", "Worker Thread");
        RunClassPostInitCallbacks();
        GetMessageHandler()->BuildTables();
        // The cameras are drawn from here on: the class set-up made their manager, whose turn culls
        // and renders each camera.
        GetCameraManager();
        CreateBuiltinResources();
        GetResourceManagerBuiltins().RegisterBuiltinResources();
    }
    const core::string error = LoadGlobalManagersWithGraphics(kGlobalManagersFile, kGlobalManagersAssets, -1);
    if (!error.empty())
    {
        LogPrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // Shaders may be made from here on: the LOD limit starts unlimited and the built-in time and
    // colour-space vectors hold the loaded settings before the first frame.
    ResetGlobalMaximumLOD();
    UpdateBuiltinTimeAndColorSpaceValues(-1.0f);
    // The error shader's tree is the default tree of every shader that cannot run.
    Shader::GetErrorShader();
    // Every built-in texture property ("white", "bump", the dither masks) has its texture.
    GetBuiltinTextures();
    // The preloaded shader variant collections warm up once, when the settings are there.
    static bool s_ShadersWarmedUp = false;
    if (!s_ShadersWarmedUp)
    {
        if (const GraphicsSettings* settings = GetGraphicsSettingsIfLoaded())
        {
            s_ShadersWarmedUp = true;
            settings->WarmUpPreloadedShaders();
        }
    }
    // The script manager has opened its assemblies now. Every script builds on the engine's own:
    // without them the player has no script to run.
    if (s_ScriptingStarted)
    {
        const MonoManager* scripts = GetMonoManager();
        if (scripts == nullptr || !scripts->IsAssemblyOpen(kEngineScriptAssembly))
        {
            LogPrintf("The engine's script assembly '%s' could not be opened, quitting player!\n", kEngineScriptAssembly);
            return false;
        }
    }
    const std::string unsupported = CheckMinimumGraphicsAPI(GetGraphicsCaps());
    if (!unsupported.empty())
    {
        LogPrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    // The device is accepted: the statistics reports may go (when the host installed their
    // services).
    GetHardwareInfoReporter().Start();
    return true;
}

bool PlayerLoadFirstScene()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return false;
    scenes->CreateAndActivateEmptyScene();
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);
    const BuildSettings* build = GetBuildSettings();
    const core::string scenePath = build != nullptr && !build->GetScenes().empty() ? build->GetScenes()[0] : core::string();
    scenes->LoadSceneBlocking(scenePath, kFirstSceneFile, "sharedassets0.assets", GUIDBytes{}, 0, 2);
    // A file that could not be opened the load has named already; a missing one it passes over in
    // silence, as it does for any scene file.
    if (!IsFileAtPath(PathToAbsolutePath(kFirstSceneFile).c_str()))
    {
        LogMessage("The first scene 'level0' was not found in the player data.", 0, "", 0, kLogError, 0, 0, 0);
        return false;
    }
    return GetPersistentManager().DescribeOpenFailure(kFirstSceneFile).empty();
}

bool PlayerHasLoadableScene(const char* name)
{
    SceneLoadPaths paths;
    if (name == nullptr || !ResolveSceneLoadPaths(core::string(name), -1, paths))
        return false;
    return SceneFilesArePresent(core::string(name), paths);
}

bool PlayerCleanup(bool forceQuit)
{
    if (InputManager* input = GetInputManager())
    {
        input->SetQuitRequested(true);
        SendMessageToAllGameObjects(kOnApplicationQuit);
        if (!forceQuit && !input->GetQuitRequested())
            return false;
    }
    // The network managers' quit hooks close their connections.
    for (int slot : {kManagerNetworkManager, kManagerMasterServerInterface})
    {
        if (GameManager* manager = static_cast<GameManager*>(GetGlobalManager(slot)))
            manager->ManagerHookA();
    }
    // The modules that must go before everything else, while the scenes still exist.
    GetGlobalCallbacks().playerShutdown.Invoke();
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->StopLoadingThread();
    DestroyPreloadManager();
    PlayerPrefs::Sync();

    GetHardwareInfoReporter().Shutdown();
    // Completions of the social platform still in flight find no script to answer.
    RemoveGameCenterScriptReceiver();
    CleanupAllObjects();
    ForgetBuiltinTextures();
    // No behaviour is left to run a coroutine: the records only their managed Coroutines held go
    // now, since no collection will come for those.
    FreeUncollectedCoroutineRecords();
    // What the scripts dropped since the last frame's finalisers (an operation they did not keep,
    // say) is finalised now, while the natives those finalisers release still exist.
    ScriptingCollectGarbage();
    ScriptingRunPendingFinalizers();
    // What a holder that stayed reachable still owns goes now, before the natives it points into.
    ReleaseUncollectedPointerHolderNatives();
    if (s_GraphicsStarted)
        GetResourceManagerBuiltins().UnloadBuiltinResources();
    // Every shader is gone: the default tree and the current shader name go too.
    Shader::ShutdownShaders();
    RunClassCleanupCallbacks();
    // The bindings went with their classes.
    if (GetAnimationModule() == &GetAnimationModuleInstance())
    {
        GetAnimationModule()->Shutdown();
        GetGenericBindingRegistry().Clear();
        SetAnimationModule(nullptr);
    }
    // Only modules that were started are shut down.
    if (s_EngineStarted)
    {
        LifecycleCallbacks& lifecycle = GetLifecycleCallbacks();
        RunLifecycleCallbacksOnce(lifecycle, GetRuntimeCallbackRegistry(), &RegisterRuntimeModules);
        lifecycle.moduleShutdown.Invoke();
    }
    StopBatchDeleteThread();
    // Before the job system: no background job is left running once the engine's workers stop,
    // and the job system is the last queue, which frees the record pools the two share.
    DestroyBackgroundJobQueue();
    if (s_GraphicsStarted)
    {
        ReleaseSkyboxBuffers();
        DestroyBuiltinResources();
        DestroyJobSystem();
    }
    ReleaseScreenManager();
    if (GetMessageHandler() != nullptr)
        MessageRegistry::Cleanup();
    if (s_ScriptingStarted)
        ScriptingRuntimeShutdown();
    s_ScriptingStarted = false;
    CleanupPersistentManager();
    // The start mounted it; with the serialized files and the asynchronous reader gone nothing
    // reads from it any more, and a later start mounts it anew.
    if (FileSystem* files = GetFileSystemPtr())
        files->UnmountPlayerData();
    s_EngineStarted = false;
    s_GraphicsStarted = false;
    return true;
}
