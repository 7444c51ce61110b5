#pragma once

#include <cstdint>

// The points of a frame where modules of other subsystems take part: each fills its hooks at
// start-up, and a hook nobody filled is skipped.
struct PlayerLoopHooks
{
    using Hook = void (*)();
    Hook onTimeScaleZero = nullptr;
    Hook directorPrepareFrame = nullptr;
    Hook directorProcessFrame = nullptr;
    Hook physicsFirstFixedStep = nullptr;
    Hook directorAfterFixedUpdate = nullptr;
    // Legacy animation components: the fixed-step list after the scripts' FixedUpdate, the frame
    // list after their Update, the delayed calls and the coroutines.
    Hook legacyAnimationUpdate = nullptr;
    Hook animatorUpdate = nullptr;
    // Once per fixed step, with the step's length in seconds (the time manager's fixed timestep).
    using FixedStepHook = void (*)(float fixedDeltaTime);
    FixedStepHook physicsFixedUpdate = nullptr;
    Hook physics2DFixedUpdate = nullptr;
    Hook directorAfterFixedStep = nullptr;
    Hook physicsAfterFixedLoop = nullptr;
    Hook physics2DAfterFixedLoop = nullptr;
    Hook guiUpdateInput = nullptr;
    Hook windBeforeUpdate = nullptr;
    Hook directorAfterUpdate = nullptr;
    Hook directorBeforeAnimation = nullptr;
    Hook directorAfterAnimation = nullptr;
    Hook particlesBeforeLateUpdate = nullptr;
    Hook directorAfterLateUpdate = nullptr;
    Hook directorEndOfFrame = nullptr;
    Hook textUpdate = nullptr;
    Hook canvasUpdate1 = nullptr;
    Hook canvasUpdate2 = nullptr;
    Hook canvasUpdate3 = nullptr;
    Hook legacyParticlesUpdate = nullptr;
    Hook particlesUpdate = nullptr;
    Hook realtimeGIUpdate = nullptr;
    Hook canvasBeforeRendering1 = nullptr;
    Hook canvasBeforeRendering2 = nullptr;
    // Once per rendered display, with the display's index.
    using DisplayHook = void (*)(int32_t display);
    DisplayHook canvasRenderDisplay = nullptr;
    DisplayHook guiRender = nullptr;
    // The platform's own views over everything the display drew (the system view, its banners).
    DisplayHook systemViewRender = nullptr;
};

PlayerLoopHooks& GetPlayerLoopHooks();

// Sums of the frame's work, handed to the shell with every present and reset after it.
struct FrameTimingCounters
{
    uint64_t fixedUpdateNs = 0;
    uint64_t physicsNs = 0;
    uint64_t behaviourUpdateNs = 0;
    uint64_t delayedCallNs = 0;
    uint64_t skinningNs = 0;
    uint64_t animationNs = 0;
    uint64_t renderingNs = 0;
    uint32_t fixedStepCount = 0;
};

const FrameTimingCounters& GetFrameTimingCounters();
void ResetFrameTimingCounters();

// -1: no limit.
void SetTargetFrameRate(int32_t rate);
int32_t GetTargetFrameRate();
// The frame rate the loop paces to: the display refresh divided by the vertical-sync count when
// that count is 1 or more, else the target; capped at 1000, and 1000 when 0 or less.
int32_t GetEffectiveFrameRate();

// One frame of the engine. Main thread; a call from inside a frame is refused with its message.
void PlayerLoop(bool batchMode, bool performRendering);

// The queued host events, each a flag the shell's notification paths set and the next frame
// delivers and clears, in this order: the display list changed (Display.FireDisplaysUpdated), the
// advertisement events in their enumeration order (ADBannerView / ADInterstitialAd), then
// "OnApplicationPause" true, then false. A managed method the engine assembly lacks is skipped
// quietly, as is every managed call while no script runtime runs.
enum HostAdvertisementEvent : int32_t
{
    kAdBannerWasClicked,
    kAdBannerWasLoaded,
    kAdBannerFailedToLoad,
    kAdInterstitialWasLoaded,
    kAdInterstitialWasViewed,
    kAdvertisementEventCount,
};
void QueueApplicationPauseEvent(bool paused);
void QueueDisplayListChangedEvent();
void QueueAdvertisementEvent(HostAdvertisementEvent event);

// The shell's screens changed: queues the display-list event and hands the scripts the new list at
// once (Display.RecreateDisplayList with an array of the screens' native handles, in the given
// order).
void UpdateScriptDisplayList(void* const* screens, int32_t count);
