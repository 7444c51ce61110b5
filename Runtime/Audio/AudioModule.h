#pragma once

#include "Runtime/Modules/IAudio.h"

// The audio module: the audio slot's implementation, forwarding to the audio manager and the clip code.

class RuntimeCallbackRegistry;

// The audio subsystem as an engine module: installed in the audio slot while the runtime runs,
// it holds no state and forwards each slot to the audio manager (none while no manager is
// loaded), the clip code and the custom-filter code: the pauses, the frame loop's steps, clips from
// downloads, the script components' audio filters (a filter's unit is made on its first request,
// none while audio is disabled), the settings and the output device. The registry hooks walk a
// registry that nothing fills, so they do nothing. Main thread only.
class AudioModule final : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void RegistryHook0() override {}
    void RegistryHook1() override {}
    void RegistryHook2() override {}
    void RegistryHook3() override {}
    void RegistryHook4() override {}
    AudioClip* CreateAudioClipFromWWW(WWW* download, bool stream, bool compressed, int audioType) override;
    // Known from the extension and not Ogg Vorbis, which cannot be played from a download here.
    bool IsAudioTypeSupported(const char* path) override;
    void* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    // Nothing for none.
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    void* GetFilterDSP(AudioCustomFilter* filter) override;
    // The kit's bypass of the unit; an invalid-parameter result for none.
    int SetDSPBypass(void* dsp, bool bypass) override;
    // The manager's InitializeAfterLoad with the mode; nothing without a manager.
    void ReapplySettings(int mode) override;
    // False without a manager.
    bool SetOutputDevice(const Mirel::AudioKit::Guid* device) override;
    // The manager would keep it where nothing reads it: nothing to do.
    void SetOutputDeviceGUID(const Mirel::AudioKit::Guid*) override {}
    // 0 without a manager or a kit system.
    int GetNumDrivers() override;
    // True without a manager, or while its "m_DisableAudio" is set.
    bool IsAudioDisabled() override;
};

// Adds the module's start-up (install in the slot) and clean-up (free, clear the slot) to the
// registry; registering twice changes nothing.
void RegisterAudioModule(RuntimeCallbackRegistry& registry);
