#pragma once

class MonoBehaviour;
// The audio module's filter that feeds a script's "OnAudioFilterRead"; opaque outside the module.
class AudioCustomFilter;

// What the engine asks of the audio module through its slot (GetAudioModule): the custom filter of
// a script component with "OnAudioFilterRead", its sound-processing unit and its bypass (the
// component owns the filter and lets the module destroy it), and the frame loop's audio steps.
// Main thread.
class IAudio
{
public:
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    // The filter's sound-processing unit, or null.
    virtual void* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(void* dsp, bool bypass) = 0;
    // Once per fixed step, and once per frame after the scripts' late update.
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;

protected:
    ~IAudio() = default;
};
