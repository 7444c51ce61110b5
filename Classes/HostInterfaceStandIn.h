#pragma once

// The stand-in for the engine's side of the host interface, until the engine's own start-up and
// player loop take its place: it keeps the few settings the shell asks for, wraps the shell's GL
// objects as surface handles, and runs frames that only clear the back buffer and present.
#include <cstdint>
#include <vector>

struct HostStandInSettings
{
    std::vector<int32_t> graphicsAPIs = {16, 11, 8}; // the build settings' list, in its codes
    int32_t targetFrameRate = -1;
    bool hasQualitySettings = false;
    int32_t antiAliasing = 0;
    bool linearColorSpace = false;
    bool disableDepthAndStencil = false;
    bool useOSAutorotation = true;
    int32_t accelerometerFrequency = 60;
    int32_t backgroundBehavior = 0;
    float clearColor[4] = {0.19f, 0.30f, 0.47f, 1.0f};
};

HostStandInSettings& GetHostStandInSettings();
uint64_t GetHostStandInFrameCount();
int32_t GetHostStandInPauseState();
bool GetHostStandInFocus();
// Sets the quit-requested flag, as a script's quit request would.
void HostStandInRequestQuit();
// Forgets the state of a run (not the settings).
void ResetHostStandIn();
