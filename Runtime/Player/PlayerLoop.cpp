#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Renderers/RendererScene.h"

#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Tween/TweenRegistry.h"
#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IAudio.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Network/GameCenterBridge.h"
#include "Runtime/Network/Web/WWWDownloadOperation.h"
#include "Runtime/Player/PlayerRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
PlayerLoopHooks s_Hooks;
FrameTimingCounters s_Counters;
int32_t s_TargetFrameRate = -1;
bool s_InPlayerLoop = false;
bool s_PauseEventTrue = false;
bool s_PauseEventFalse = false;
bool s_DisplayListChanged = false;
bool s_AdvertisementEvents[kAdvertisementEventCount] = {};

using CommonMethod = MethodRecord* CommonScriptingClasses::*;

// In the order of HostAdvertisementEvent.
constexpr CommonMethod kAdvertisementMethods[kAdvertisementEventCount] = {
    &CommonScriptingClasses::adBannerView_FireBannerWasClicked,
    &CommonScriptingClasses::adBannerView_FireBannerWasLoaded,
    &CommonScriptingClasses::adBannerView_FireBannerFailedToLoad,
    &CommonScriptingClasses::adInterstitialAd_FireInterstitialWasLoaded,
    &CommonScriptingClasses::adInterstitialAd_FireInterstitialWasViewed,
};

void Call(PlayerLoopHooks::Hook hook)
{
    if (hook != nullptr)
        hook();
}

// Adds the time the scope took to one counter.
class ScopedTiming
{
public:
    explicit ScopedTiming(uint64_t& counter) : m_Counter(counter), m_Start(GetLoadingClockNanoseconds()) {}
    ~ScopedTiming() { m_Counter += GetLoadingClockNanoseconds() - m_Start; }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    uint64_t& m_Counter;
    uint64_t m_Start;
};

void RunDelayedCalls(uint32_t mode)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
    {
        ScopedTiming timing(s_Counters.delayedCallNs);
        delayed->RunPass(mode);
    }
}

// The managed methods the engine calls by entry; null while no script runtime runs or before the
// script manager has filled the table. An entry the engine assembly lacks is null as well, and every
// caller then calls nothing: no line per frame for what the table build has reported once.
const CommonScriptingClasses* GetManagedEntries()
{
    return ScriptingRuntimeIsRunning() ? GetCommonScriptingClassesIfBuilt() : nullptr;
}

MethodRecord* GetManagedMethod(CommonMethod entry)
{
    const CommonScriptingClasses* common = GetManagedEntries();
    return common != nullptr ? common->*entry : nullptr;
}

// The invocation and its arguments live in this frame: a call allocates nothing on the engine's
// heaps. A managed exception is logged by the invocation and dropped.
void InvokeStaticWithoutArguments(CommonMethod entry)
{
    if (MethodRecord* method = GetManagedMethod(entry))
    {
        ScriptingInvocationNoArgs invocation(method);
        invocation.Invoke();
    }
}

// Cleared before the call: a handler that queues the event again is heard in the next frame.
void DeliverQueuedEvent(bool& flag, CommonMethod entry)
{
    if (!flag)
        return;
    flag = false;
    InvokeStaticWithoutArguments(entry);
}

void SendMouseEventsToScripts()
{
    if (MethodRecord* method = GetManagedMethod(&CommonScriptingClasses::sendMouseEvents_DoSendMouseEvents))
    {
        ScriptingInvocation invocation(method);
        invocation.Arguments().AddInt(1);
        invocation.Invoke();
    }
}

void DeliverQueuedHostEvents()
{
    DeliverQueuedEvent(s_DisplayListChanged, &CommonScriptingClasses::display_FireDisplaysUpdated);
    for (int32_t event = 0; event < kAdvertisementEventCount; ++event)
        DeliverQueuedEvent(s_AdvertisementEvents[event], kAdvertisementMethods[event]);
    if (s_PauseEventTrue)
    {
        s_PauseEventTrue = false;
        MessagePayload paused = MessagePayload::Bool(true);
        SendMessageToAllGameObjects(kOnApplicationPause, paused);
    }
    if (s_PauseEventFalse)
    {
        s_PauseEventFalse = false;
        MessagePayload resumed = MessagePayload::Bool(false);
        SendMessageToAllGameObjects(kOnApplicationPause, resumed);
    }
}

// Cleared however the frame ends.
class RecursionGuard
{
public:
    RecursionGuard() { s_InPlayerLoop = true; }
    ~RecursionGuard() { s_InPlayerLoop = false; }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
};
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return s_Hooks;
}

const FrameTimingCounters& GetFrameTimingCounters()
{
    return s_Counters;
}

void ResetFrameTimingCounters()
{
    s_Counters = FrameTimingCounters();
}

void SetTargetFrameRate(int32_t rate)
{
    s_TargetFrameRate = rate;
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

int32_t GetEffectiveFrameRate()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const int32_t vSync = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    int32_t rate = s_TargetFrameRate;
    if (vSync >= 1)
    {
        int32_t refresh = 0;
        if (const ScreenManager* screen = GetScreenManager())
            refresh = screen->GetCurrentResolution().refreshRate;
        rate = (refresh > 0 ? refresh : 60) / vSync;
    }
    if (rate <= 0)
        return 1000;
    return std::min(rate, 1000);
}

void QueueDisplayListChangedEvent()
{
    s_DisplayListChanged = true;
}

void QueueAdvertisementEvent(HostAdvertisementEvent event)
{
    if (event >= 0 && event < kAdvertisementEventCount)
        s_AdvertisementEvents[event] = true;
}

void UpdateScriptDisplayList(void* const* screens, int32_t count)
{
    QueueDisplayListChangedEvent();
    MethodRecord* method = GetManagedMethod(&CommonScriptingClasses::display_RecreateDisplayList);
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* intPtr = manager != nullptr ? manager->GetCoreScriptingClasses().intPtr : nullptr;
    if (method == nullptr || intPtr == nullptr)
        return;
    const int32_t length = screens != nullptr && count > 0 ? count : 0;
    ScriptingArray* array = ScriptingArrayNew(intPtr, int(sizeof(void*)), length);
    if (array == nullptr)
        return;
    for (int32_t i = 0; i < length; ++i)
        std::memcpy(ScriptingArrayElementPtr(array, i, int(sizeof(void*))), &screens[i], sizeof(void*));
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddArray(array);
    invocation.Invoke();
}

void QueueApplicationPauseEvent(bool paused)
{
    if (paused)
        s_PauseEventTrue = true;
    else
        s_PauseEventFalse = true;
}

void PlayerLoop(bool batchMode, bool performRendering)
{
    // The clocks advance first of all, before the recursion guard.
    TimeManager* time = GetTimeManager();
    if (time != nullptr)
        time->Update();
    // The streamed texture uploads of the time slice.
    ApplyAsyncUploadSettings();
    GfxDevice* device = GetGfxDevicePtr();

    if (s_InPlayerLoop)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                   "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                   "troubleshoot it.",
                   0, __FILE__, 1443, kLogError, 0, 0, 0);
        return;
    }
    RecursionGuard guard;
    // A device that counts its frame from the start resets its counters before the frame's work.
    const bool resetStatsAfterFrame = device == nullptr || device->ResetsStatsAfterFrame();
    if (!resetStatsAfterFrame)
        device->ResetFrameStats();

    GetBackgroundJobQueue().RunMainThreadCallbacks();
    // What the service stand-ins were asked last frame, answered into this frame's script messages.
    Mirel::Services::AdvanceServiceFrame(&QueueScriptMessage);
    // The social platform's queued answer of this frame, at most one.
    DeliverQueuedScriptCallback();

    InputManager* input = GetInputManager();
    ScreenManager* screen = GetScreenManager();
    if (!batchMode && screen != nullptr && input != nullptr)
    {
        const InputVector2 mouse = input->GetMousePosition();
        screen->SetCursorInsideWindow(mouse.x >= 0.0f && mouse.y >= 0.0f && mouse.x <= float(screen->GetWidth()) &&
                                      mouse.y <= float(screen->GetHeight()));
    }
    const bool playing = IsPlayModeActive();

    // Downloads whose bundle has arrived hand it to the preload manager before its step.
    WWWDownloadOperation::IntegrateAll();
    GetPreloadManager().IntegrateFrame();

    // Temporary render textures nobody asked for during 15 frames go.
    GetTempBufferPool().CleanupUnused(15);
    // So does the level-of-detail state of cameras that stopped rendering.
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
        lod->ExpireCameras();
    Call(s_Hooks.textUpdate);
    Call(s_Hooks.canvasUpdate1);
    if (playing && input != nullptr)
        input->Update();
    RunDelayedCalls(DelayedCallMode::FrameStart);
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= 1e-6f)
        Call(s_Hooks.onTimeScaleZero);
    DeliverQueuedHostEvents();
    GetMainThreadWorkQueue().Drain();
    Call(s_Hooks.directorPrepareFrame);

    uint32_t grants = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        const uint32_t step = grants++;
        if (!playing)
            continue;
        Call(s_Hooks.directorProcessFrame);
        if (step == 0)
            Call(s_Hooks.physicsFirstFixedStep);
        {
            ScopedTiming timing(s_Counters.fixedUpdateNs);
            if (FixedBehaviourManager* fixed = GetFixedBehaviourManagerPtr())
                fixed->Update();
            Call(s_Hooks.directorAfterFixedUpdate);
        }
        {
            ScopedTiming timing(s_Counters.animationNs);
            Call(s_Hooks.legacyAnimationUpdate);
            Call(s_Hooks.animatorUpdate);
        }
        {
            ScopedTiming timing(s_Counters.physicsNs);
            if (s_Hooks.physicsFixedUpdate != nullptr)
                s_Hooks.physicsFixedUpdate(time->GetFixedDeltaTime());
            Call(s_Hooks.physics2DFixedUpdate);
        }
        Call(s_Hooks.directorAfterFixedStep);
        if (IAudio* audio = GetAudioModule())
            audio->FixedUpdate();
        RunDelayedCalls(DelayedCallMode::FixedStep);
    }
    s_Counters.fixedStepCount = grants;
    if (playing)
    {
        Call(s_Hooks.physicsAfterFixedLoop);
        Call(s_Hooks.physics2DAfterFixedLoop);
    }

    const bool textFieldBefore = input != nullptr && input->GetTextFieldInput();
    Call(s_Hooks.guiUpdateInput);
    if (playing)
    {
        if (const BuildSettings* build = GetBuildSettings(); build != nullptr && build->GetUsesOnMouseEvents())
            SendMouseEventsToScripts();
    }
    Call(s_Hooks.windBeforeUpdate);
    {
        ScopedTiming timing(s_Counters.behaviourUpdateNs);
        if (BehaviourManager* behaviours = GetBehaviourManagerPtr())
            behaviours->Update();
        Call(s_Hooks.directorAfterUpdate);
    }
    RunDelayedCalls(DelayedCallMode::Frame);
    // The tweens move once a frame, after the scripts' Update; the kit's script side hands their
    // values on in its runner's LateUpdate.
    if (playing && time != nullptr)
        Mirel::Tween::StepTweens(time->GetDeltaTime(), static_cast<float>(time->GetUnscaledDeltaTime()));
    if (playing)
    {
        ScopedTiming timing(s_Counters.animationNs);
        Call(s_Hooks.directorBeforeAnimation);
        Call(s_Hooks.legacyAnimationUpdate);
        Call(s_Hooks.animatorUpdate);
        Call(s_Hooks.directorAfterAnimation);
    }
    if (playing)
    {
        for (int slot : {kManagerNetworkManager, kManagerMasterServerInterface})
        {
            if (GameManager* manager = static_cast<GameManager*>(GetGlobalManager(slot)))
                manager->ManagerHookB();
        }
    }
    Call(s_Hooks.particlesBeforeLateUpdate);
    {
        ScopedTiming timing(s_Counters.behaviourUpdateNs);
        if (LateBehaviourManager* late = GetLateBehaviourManagerPtr())
            late->Update();
        Call(s_Hooks.directorAfterLateUpdate);
    }
    // Sound follows what the scripts did this frame, their late update included.
    if (IAudio* audio = GetAudioModule())
        audio->Update();
    if (ProceduralMaterialSystem* procedural = GetProceduralMaterialSystem())
        procedural->UpdateFrame(false);
    Call(s_Hooks.directorEndOfFrame);
    // Renderers enabled, activated or loaded this frame join the scene before anything culls it.
    Renderer::UpdateAllSceneMemberships(true);
    RunDelayedCalls(DelayedCallMode::Frame);
    Call(s_Hooks.canvasUpdate1);
    Call(s_Hooks.canvasUpdate2);
    Call(s_Hooks.canvasUpdate3);
    Call(s_Hooks.legacyParticlesUpdate);
    Call(s_Hooks.particlesUpdate);
    Call(s_Hooks.realtimeGIUpdate);
    SendMessage(GetScriptMessageQueue());
    if (UpdateManager* updates = GetUpdateManagerPtr())
        updates->Update();
    if (GetJobSystem() != nullptr)
        ExecuteOneMainThreadJob();
    Call(s_Hooks.canvasBeforeRendering1);
    Call(s_Hooks.canvasBeforeRendering2);

    if (performRendering)
    {
        // In batch mode nothing is drawn (there are no cameras to process yet), so nothing is timed.
        if (!batchMode)
        {
            ScopedTiming timing(s_Counters.renderingNs);
            // The visible skinned meshes are deformed before any camera draws them.
            if (GetGfxDevicePtr() != nullptr)
                UpdateSkinnedMeshes(kSkinPassRender);
            RenderAllDisplays();
        }
        // The end-of-frame calls and the present run even when a frame's drawing was skipped.
        RunDelayedCalls(DelayedCallMode::EndOfFrame);
        if (!batchMode)
        {
            PresentFrame();
        }
    }
    // Renderers no camera saw this frame hear so once; the intermediate renderers queued for this
    // frame go, the cameras' and the scene's shared ones (no device event runs the device's clear
    // callback here).
    if (CameraManager* cameras = GetCameraManagerPtr())
    {
        RendererScene& scene = GetRendererScene();
        scene.NotifyBecameInvisible();
        cameras->ClearIntermediateRenderers();
        scene.ClearIntermediateRenderers();
    }
    if (screen != nullptr)
        screen->ApplyPendingResolution();
    if (input != nullptr)
    {
        input->EndFrame();
        if (input->GetTextFieldInput() && !textFieldBefore)
            input->ResetInputAxes();
    }
    // The GUI has read this frame's events by now.
    if (GUIEventManager* events = GetGUIEventManager())
        events->Clear();
    // Shaders that pass application found broken this frame lose their unsupported variants or go
    // to the error shader.
    Shader::ProcessPendingShaderChanges();
    // Finalisers are script code: they run here, on the main thread once a frame, after the
    // frame's own work and before the allocators' end-of-frame step.
    ScriptingRunPendingFinalizers();
    // Culling groups whose finaliser ran on another thread are freed here, on the main thread.
    CullingGroup::FreeGroupsFinalizedOffMainThread();
    GetMemoryManager().OnFrameEnd(false);
    if (device != nullptr)
    {
        if (resetStatsAfterFrame)
            device->ResetFrameStats();
        device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    }
}
