#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Core/Containers/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The audio manager: the project's audio settings and the owner of the audio system, its sources and listeners.

namespace Mirel::AudioKit
{
class System;
class ChannelGroup;
class DSP;
} // namespace Mirel::AudioKit

class SoundManager;
class AudioEffectDefinitionWrapper;
class AudioListener;
class AudioSource;
class ScriptAudioBufferProvider;

// The one process-wide record the audio manager shares with the effect units: written on the main
// thread at set-up and at every update, read by units on the mixer thread without a lock (hence
// atomics, relaxed: each value stands alone). The master unit advances the tick on the mixer thread.
struct AudioHostState
{
    static constexpr uint32_t kFlagUpdated = 1u << 0;
    static constexpr uint32_t kFlagPlayerPaused = 1u << 1;

    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
AudioHostState& GetAudioHostState();

// Logs a failed kit call as "<file>(<line>) : Error executing <call> (<kit text>)" and hands the
// result back, so that the caller may test it; the work goes on.
Mirel::AudioKit::Result ReportAudioKitResult(Mirel::AudioKit::Result result, const char* file, int line,
                                             const char* call);
#define MIREL_AUDIO_CHECK(call) ReportAudioKitResult((call), __FILE__, __LINE__, #call)

// Invokes the scripts' "InvokeOnAudioConfigurationChanged" of their AudioSettings class with the
// device-was-changed flag. Filled by the scripting bridge (which this library may not include);
// unfilled, scripts are not told.
using AudioConfigurationScriptInvoker = void (*)(bool deviceWasChanged);
void SetAudioConfigurationScriptInvoker(AudioConfigurationScriptInvoker invoker);
constexpr const char* kInvokeOnAudioConfigurationChanged = "InvokeOnAudioConfigurationChanged";

// What the kit's mixer thread (the SDL device's) runs first and last, on itself: the layer above
// (the scripting bridge, through the engine's top) registers it with the collector there, before
// any unit that may run script code runs on it. Installed by the start-up and cleared at clean-up;
// a null hook does nothing; a thread keeps the hooks it started with. Answers the hooks before.
struct AudioMixerThreadHooks
{
    void (*started)() = nullptr;
    void (*stopping)() = nullptr;
};
AudioMixerThreadHooks SetAudioMixerThreadHooks(const AudioMixerThreadHooks& hooks);

// The output the next system set-up opens in place of the driver's choice: auto-detect (the
// default: SDL when it lists a device, else no sound), or a fixed one such as the WAV writer of
// the headless player's "-audioOut", with its file. Main thread, before InitializeAfterLoad.
void SetAudioOutputChoice(Mirel::AudioKit::OutputType output, const char* wavFile);

// The non-realtime outputs mix only when asked. Paced, the manager's update asks for the blocks the
// player's clock (virtual on a headless display) has reached since the system was set up, so a WAV
// file of the headless player's holds the sound of the frames it played, however fast it ran them.
// Unpaced (the default), whoever owns the system asks (RenderBlocks). Main thread, before
// InitializeAfterLoad.
void SetAudioOutputPacedByPlayerClock(bool paced);

// The project's audio settings and the owner of the audio kit's system: global manager slot 3. It
// creates and configures the system from the stored settings, builds the four output groups under
// the master group, counts the DSP clock through its master unit, keeps the pauses that turn the
// clock into the scripts' DSP time, follows device changes and tells scripts of configuration
// changes. It keeps the playing sources, the enabled listeners and the sources waiting to start,
// and drives their per-frame and fixed-step updates. While "m_DisableAudio" is set there is no
// system and every operation does nothing. Main thread; the kit's callbacks run where the kit
// raises them (see the .cpp).
class AudioManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)

public:
    // The settings the system was last configured from: the stored ones, as they were.
    struct ConfiguredSettings
    {
        int speakerMode = 2;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool virtualizeEffects = false;
    };

    explicit AudioManager(MemoryLabel label);
    ~AudioManager() override;

    // Creates the system on first call, or applies changed settings (a full reset when the output
    // format or the voice counts changed), then the master volume and the 3D settings.
    void InitializeAfterLoad(int awakeMode) override;
    // Clamps the stored settings into their ranges.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void CleanupBeforeDestroy() override;

    bool InitFMOD();
    void CloseFMOD();
    void ShutdownReinitializeAndReload();
    void Update();
    void FixedUpdate();

    // The listener pause is the process's one flag (AudioListenerPause.h).
    void SetPause(bool paused);
    bool GetPause() const;
    void SetApplicationPause(bool paused);
    bool IsPaused(bool ignoreListenerPause) const;

    uint64_t GetDSPClock() const;
    // The ticks the clock ran while either pause was set, which DSP times do not count.
    uint64_t GetPausedTicks() const { return m_PausedTicks; }
    // Seconds of output that played while neither pause was set; 0 without a system.
    double GetDSPTime() const;

    // The listener list, oldest first; the newest is the active listener (null: none).
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    AudioListener* GetAudioListener() const;
    // The "Rolloff Scale" setting, which stretches the logarithmic rolloff beyond MinDistance.
    float GetRolloffScale() const { return m_RolloffScale; }
    // The kit's 3D rolloff callback, installed on the system: a source's own attenuation for its
    // channels (unless a spatializer applies it through the volume), 1 for every other channel.
    // The kit's distance is not used. Main thread (inside the kit's update and channel calls).
    static float RolloffCallback(Mirel::AudioKit::Channel* channel, float distance);
    // The source list holds the playing sources, oldest first. The scheduled list holds the
    // sources whose play was requested, each with its delay (positive: a DSP time in seconds;
    // negative: seconds from the next update; 0: none); the next update starts them and moves
    // them into the source list. Adding or scheduling again moves a source to the end. While audio
    // is disabled nothing is taken in; removing always unlinks.
    void AddAudioSource(AudioSource* source);
    void RemoveAudioSource(AudioSource* source);
    void UnscheduleSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double delay);
    // The lists' sentinels, for walking them (ForEachSoundListMember); members in list order.
    ListElement& GetSourceList() { return m_Sources; }
    ListElement& GetListenerList() { return m_Listeners; }
    ListElement& GetScheduledList() { return m_ScheduledSources; }

    void UpdateListener(const Mirel::AudioKit::Vector& position, const Mirel::AudioKit::Vector& velocity,
                        const Mirel::AudioKit::Vector& up, const Mirel::AudioKit::Vector& forward);
    // Null or all zero: the default device.
    bool SetOutputDevice(const Mirel::AudioKit::Guid* device);
    int GetNumOutputDrivers() const;
    void NotifyConfigurationChanged();

    Mirel::AudioKit::System* GetFMODSystem() const { return m_FMODSystem; }
    Mirel::AudioKit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    Mirel::AudioKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    Mirel::AudioKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    Mirel::AudioKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    Mirel::AudioKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    Mirel::AudioKit::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager.get(); }
    // The script filters' sample arrays, made on first request by the scripting bridge (null
    // without it); the manager owns it. Main thread; the mixer thread reads it through Peek.
    ScriptAudioBufferProvider* GetScriptBufferProvider();
    ScriptAudioBufferProvider* PeekScriptBufferProvider() const { return m_ScriptBufferProvider; }

    float GetVolume() const { return m_Volume; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    // "m_VirtualizeEffects" as stored.
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    // The stored speaker mode, as configured.
    int GetSpeakerMode() const { return m_SpeakerMode; }
    // The speaker mode the system runs with: the stored one, lowered to the driver's.
    int GetActiveSpeakerMode() const { return m_ActiveSpeakerMode; }
    const ConfiguredSettings& GetConfiguredSettings() const { return m_Configured; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }

    // The effect-plugin host's definitions, refreshed from the registered plugins (none while
    // audio is disabled), and the spatializer chosen by "m_SpatializerPlugin".
    std::vector<AudioEffectDefinitionWrapper*>& GetEffectDefinitionWrappers() { return m_EffectWrappers; }
    bool HasSpatializer() const { return !m_SpatializerPlugin.empty(); }
    AudioEffectDefinitionWrapper* GetSpatializerDefinition();

    // For tests: the speaker mode drivers report in place of their own (-1: their own).
    static void SetDriverSpeakerModeForTesting(int mode);

private:
    bool InitOutput();
    bool BuildChannelGroups();
    void RerouteReverbDSP();
    void ProcessScheduledSources();
    void UpdatePauseState();
    void RenderPacedBlocks();
    void ReleaseEffectWrappers();
    void DestroyScriptBufferProvider();
    void SaveFilterBypassStates();
    void RestoreFilterUnits();
    bool ValidateFMODResult(Mirel::AudioKit::Result result, const char* message);
    static Mirel::AudioKit::Result SystemCallback(Mirel::AudioKit::System* system,
                                                  Mirel::AudioKit::SystemCallbackType type, void* data1, void* data2);

    // Stored.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_SpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    core::string m_SpatializerPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

    float m_AppliedVolume = 1.0f;
    bool m_ApplicationPause = false;

    // The sentinels of the source, listener and scheduled lists; their members link through
    // SoundListNode<AudioSource> or <AudioListener>.
    ListElement m_Sources;
    ListElement m_Listeners;
    ListElement m_ScheduledSources;

    Mirel::AudioKit::System* m_FMODSystem = nullptr;
    Mirel::AudioKit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    Mirel::AudioKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    Mirel::AudioKit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    Mirel::AudioKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    Mirel::AudioKit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    Mirel::AudioKit::DSP* m_MasterDSP = nullptr;

    int m_DriverSpeakerMode = 2;
    // What a settings change is compared with is the stored settings as configured; the speaker
    // mode lowered to the driver's is kept apart, so a driver below the project's setting does not
    // make every later set-up after load look like a change.
    ConfiguredSettings m_Configured;
    int m_ActiveSpeakerMode = 2;

    std::string m_ErrorText;
    uint64_t m_PausedTicks = 0;
    uint64_t m_PauseStart = 0;
    // Kept apart from the start: a pause that begins at clock 0 is still a pause.
    bool m_PauseRecorded = false;
    uint32_t m_DefaultDSPBufferLength = 0;
    // Where the paced rendering of a non-realtime output stands: the player's clock when the system
    // was set up, and the blocks asked for since.
    double m_PacedStart = 0.0;
    uint64_t m_PacedBlocks = 0;
    std::unique_ptr<SoundManager> m_SoundManager;

    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationCallbackDepth = 0;

    std::vector<AudioEffectDefinitionWrapper*> m_EffectWrappers;
    // Read by the filters on the mixer thread while the system runs; made on the main thread
    // before the first unit, destroyed once the system has closed.
    std::atomic<ScriptAudioBufferProvider*> m_ScriptBufferProvider{nullptr};
    Mirel::AudioKit::Guid m_CurrentDevice;
};

// The manager in global manager slot 3, or null while none is loaded.
inline AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetGlobalManager(kManagerAudioManager));
}
