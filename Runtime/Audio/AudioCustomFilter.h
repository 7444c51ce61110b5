#pragma once

// The kit DSP unit behind a script component's "OnAudioFilterRead", and what it needs of the
// scripting bridge.

#include "Platform/AudioKit/AudioKitTypes.h"

#include <atomic>

namespace Mirel::AudioKit
{
class DSP;
} // namespace Mirel::AudioKit

class AudioListener;
class AudioSource;
class Component;
class MonoBehaviour;
class ScriptAudioBufferProvider;

// What the filters need of the scripting bridge, which this library may not include: filled by
// the bridge before scripts run; unfilled, no unit is made. Main thread, but for `read`.
struct AudioFilterScripting
{
    // The unit's read function, on the kit's mixer thread: hands the block to the script of the
    // unit's filter (its user data).
    Mirel::AudioKit::DSPReadCallback read = nullptr;
    // The script domain current now, which the mixer thread attaches to before a script runs.
    void* (*currentDomain)() = nullptr;
    // The filter unit of a script component, made first when `create` is set; null for a component
    // that is not a script or reads no audio.
    Mirel::AudioKit::DSP* (*componentUnit)(Component& component, bool create) = nullptr;
    // The manager's buffer provider: made with its array sized from the system's block, made
    // again in place (the same provider) when it exists, and destroyed.
    ScriptAudioBufferProvider* (*makeBufferProvider)(ScriptAudioBufferProvider* existing) = nullptr;
    void (*destroyBufferProvider)(ScriptAudioBufferProvider* provider) = nullptr;
};
void SetAudioFilterScripting(const AudioFilterScripting& scripting);
const AudioFilterScripting& GetAudioFilterScripting();

// The filter of one script component that reads audio: owned by the component (through the audio
// module), its unit made on first request, bypassed at creation, and placed by whoever uses it, an
// audio source (its wet group) or a listener (the manager's "FX_IgnoreVol" group). Made, bypassed
// and released on the main thread; the unit's read function runs on the mixer thread, which reads
// the in-callback flag.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour) {}
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit (nothing while audio is disabled, without the bridge's read function, or
    // with a unit).
    void Init();
    // The unit, made first when absent; null when none could be made.
    Mirel::AudioKit::DSP* GetDSP();
    Mirel::AudioKit::DSP* GetExistingDSP() const { return m_DSP; }
    // Releases the unit.
    void Cleanup();

    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    void* GetScriptDomain() const { return m_ScriptDomain; }
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }
    void SetInCallback(bool inCallback) { m_InCallback.store(inCallback, std::memory_order_relaxed); }
    bool GetSavedBypassState() const { return m_SavedBypassState; }
    void SetSavedBypassState(bool bypass) { m_SavedBypassState = bypass; }
    AudioSource* GetPlayingSource() const { return m_Source; }
    void SetPlayingSource(AudioSource* source) { m_Source = source; }
    AudioListener* GetListener() const { return m_Listener; }
    void SetListener(AudioListener* listener) { m_Listener = listener; }

private:
    void* m_ScriptDomain = nullptr;
    Mirel::AudioKit::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    std::atomic<bool> m_InCallback{false};
    bool m_SavedBypassState = false;
    AudioSource* m_Source = nullptr;
    AudioListener* m_Listener = nullptr;
};

// The filter a unit was made for (its user data), or null.
AudioCustomFilter* GetAudioCustomFilterOfDSP(Mirel::AudioKit::DSP* dsp);
