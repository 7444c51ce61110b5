#pragma once

#include <cstdint>

// The audio module's interface as the engine reaches it through its slot.

class AudioClip;
class MonoBehaviour;
class WWW;
// The audio module's filter that feeds a script's "OnAudioFilterRead"; opaque outside the module.
class AudioCustomFilter;

namespace Mirel::AudioKit
{
struct Guid;
}

// What the engine asks of the audio module through its slot (GetAudioModule), in slot order: the
// two pauses, the frame loop's audio steps, five hooks over a registry that nothing fills, clips
// from web downloads, the custom filter of a script component with "OnAudioFilterRead" with its
// sound-processing unit and its bypass (the component owns the filter and lets the module destroy
// it), re-applying the settings, and the output device and driver queries. Main thread.
class IAudio
{
public:
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    // Once per fixed step, and once per frame after the scripts' late update.
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void RegistryHook0() = 0;
    virtual void RegistryHook1() = 0;
    virtual void RegistryHook2() = 0;
    virtual void RegistryHook3() = 0;
    virtual void RegistryHook4() = 0;
    // A new clip over the download, or null when it cannot be made (nothing is left behind).
    // audioType: a kit sound type, 0 to take it from the URL.
    virtual AudioClip* CreateAudioClipFromWWW(WWW* download, bool stream, bool compressed, int audioType) = 0;
    virtual bool IsAudioTypeSupported(const char* path) = 0;
    // The filter's sound-processing unit, made on first request; null for none or while audio is
    // disabled.
    virtual void* GetOrCreateFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    // The filter's unit if it was made, else null.
    virtual void* GetFilterDSP(AudioCustomFilter* filter) = 0;
    // The kit's bypass of the unit and its result.
    virtual int SetDSPBypass(void* dsp, bool bypass) = 0;
    virtual void ReapplySettings(int mode) = 0;
    virtual bool SetOutputDevice(const Mirel::AudioKit::Guid* device) = 0;
    virtual void SetOutputDeviceGUID(const Mirel::AudioKit::Guid* device) = 0;
    virtual int GetNumDrivers() = 0;
    virtual bool IsAudioDisabled() = 0;

protected:
    ~IAudio() = default;
};
