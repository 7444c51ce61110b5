#pragma once

#include "Runtime/Modules/IAudio.h"

class RuntimeCallbackRegistry;

// The audio subsystem as an engine module: installed in the audio slot while the runtime runs,
// it holds no state and forwards the frame loop's steps to the audio manager (none while no
// manager is loaded), and makes, bypasses and destroys the script components' audio filters (a
// filter's unit is made on its first request, none while audio is disabled). Main thread only.
class AudioModule final : public IAudio
{
public:
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    // The kit's bypass of the unit; nothing for none.
    void SetBypassOnDSP(void* dsp, bool bypass) override;
    void FixedUpdate() override;
    void Update() override;
};

// Adds the module's start-up (install in the slot) and clean-up (free, clear the slot) to the
// registry; registering twice changes nothing.
void RegisterAudioModule(RuntimeCallbackRegistry& registry);
