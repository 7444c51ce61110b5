#pragma once

// The component that plays a clip, and one-shot clips, at its game object's position.

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundWeakData.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

namespace Mirel::AudioKit
{
class ChannelGroup;
class DSP;
} // namespace Mirel::AudioKit

class AudioClip;
class AudioMixerGroup;
struct AudioEffectSpatializerData;

// A source (class id 82) plays its clip on a main channel and any number of one-shot clips on
// channels of their own, all into its dry group, which sits under its wet group (where the script
// filters of its game object go) or, bypassing effects, straight under one of the audio manager's
// four output groups. A play request makes the main channel paused and puts the source in the
// manager's scheduled list; the next audio update sets the channel's DSP-clock start from the
// requested delay and unpauses it. While it plays it is in the manager's source list, which runs
// its per-frame and fixed-step updates. An assigned mixer group routes nothing: no mixer exists at
// run time, so the source plays into the output group its flags choose. The manager unlinks it
// when it is destroyed. Main thread only.
class AudioSource : public AudioBehaviour
{
    MIREL_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)

public:
    explicit AudioSource(MemoryLabel label);
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Applies the settings to the channels when active; bits 0, 2 or 3 of the mode take the
    // current position as the last one.
    void InitializeAfterLoad(int awakeMode) override;
    // Clamps the stored settings and gives curves without keys their reset keys.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // The per-frame and fixed-step updates the manager runs while the source plays: each one
    // refreshes the channels in its own velocity mode.
    void Update() override;
    void FixedUpdate() override;
    // Plays on awake when play mode is on; unregistering stops everything and releases the
    // source's kit objects.
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // delay: 0 now, negative: seconds from the next audio update, positive: a DSP time.
    void Play(double delay = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;
    // A DSP time for the main channel to start or end at (paused time not counted).
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);

    // The groups (made at the first play), the spatializer, the routing, then the channels.
    void SetupGroups();
    void ApplyOutputRouting();
    void ApplySettings();
    // The spatial refresh of every channel: position and velocity (the rigid body's, else the
    // motion since the last refresh), then the pan level, spread, pan, reverb send and volume that
    // the distance to the active listener and the source's curves give.
    void UpdateChannels();
    // The distance attenuation 0 .. 1 at the distance to the active listener, by the rolloff mode
    // (then through a spatializer's own distance function when it has one).
    float CalculateAttenuation() const;
    bool HasSpatializerUnit() const { return m_SpatializerDSP != nullptr; }
    // The first stored layout's rolloff (a rolloff factor between a minimum and a maximum volume)
    // rebuilt as the custom rolloff curve over 0 .. MaxDistance, from the stored volume.
    void ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);
    // Moves the filter units of the game object's script components (made when missing) onto the
    // wet group, but the one the source plays.
    void MoveFilterDSPsToWetGroup();
    // The channels are paused while the source's paused flag or a global pause is set; a pause
    // while a start is scheduled moves that start later by the time spent paused.
    void UpdatePauseState();
    // The spatializer is active unless every channel is virtual (when the manager virtualizes
    // effects); forced, it is active whatever the channels do.
    void UpdateEffectActivity(bool forced);
    // From the channel layer: the channel ended or was stopped while it waited.
    void RemoveChannel(const SoundChannel& channel);
    // Stops everything and releases the source's kit objects and its filters' units.
    void Cleanup();

    // The handler that moves the filters to the wet group when a component is added.
    static void InitializeClass();

    // Setters store the value (clamped as the stored field is), then apply it to the channels.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    // NaN, infinity and, on a clip that is compressed and not decompressed on load, a negative
    // value are refused with a warning, keeping the previous pitch.
    void SetPitch(float pitch);
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPanStereo() const { return m_Pan; }
    void SetPanStereo(float pan);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    bool GetSpatialize() const { return m_Spatialize; }
    void SetSpatialize(bool spatialize);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    float GetSpatialBlend() const;
    void SetSpatialBlend(float blend);
    float GetReverbZoneMix() const;
    void SetReverbZoneMix(float mix);
    float GetSpread() const;
    void SetSpread(float degrees);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore);
    PPtr<AudioMixerGroup> GetOutputAudioMixerGroup() const { return m_OutputGroup; }
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    PPtr<AudioClip> GetAudioClip() const { return m_AudioClip; }
    // A different clip stops every channel first.
    void SetAudioClip(PPtr<AudioClip> clip);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    VelocityUpdateMode GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(VelocityUpdateMode mode) { m_VelocityUpdateMode = mode; }
    const AnimationCurve& GetRolloffCurve() const { return m_RolloffCurve; }
    AnimationCurve& GetRolloffCurve() { return m_RolloffCurve; }
    const AnimationCurve& GetSpatialBlendCurve() const { return m_PanLevelCurve; }
    const AnimationCurve& GetSpreadCurve() const { return m_SpreadCurve; }
    const AnimationCurve& GetReverbZoneMixCurve() const { return m_ReverbZoneMixCurve; }

    // The playback position in seconds; set, it becomes the position the next play starts from.
    float GetTime() const;
    void SetTime(float seconds);
    // The last samples (or the spectrum) of one channel of the source's mix; zeros before the
    // first play.
    void GetOutputDataHelper(float* samples, int count, int channel);
    void GetSpectrumDataHelper(float* samples, int count, int channel, Mirel::AudioKit::WindowType window);

    // The main channel; tests and the channel layer hand one over directly.
    const SoundChannel& GetMainChannel() const { return m_Channel; }
    void SetMainChannel(const SoundChannel& channel) { m_Channel = channel; }
    // Set while the source is paused by its own request; a new source is paused until played.
    bool GetPausedFlag() const { return m_Paused; }
    void SetPausedFlag(bool paused) { m_Paused = paused; }
    size_t GetOneShotCount() const;
    Mirel::AudioKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    Mirel::AudioKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }

    bool IsInSourceList() const { return m_SourceNode.IsInList(); }
    bool IsScheduled() const { return m_ScheduledNode.IsInList(); }
    double GetScheduledDelay() const { return m_ScheduledDelay; }
    // The main channel has a DSP-clock start delay.
    bool HasScheduledStart() const { return m_HasScheduledStart; }

private:
    friend class AudioManager;

    struct OneShot
    {
        SoundListNode<OneShot> node{this};
        SoundChannel channel;
    };

    bool IsActiveAndEnabled() const;
    AudioClip* ResolveClip() const;
    // Play steps 1 to 3, for `clip`: false when the source may not play.
    bool PreparePlay(AudioClip* clip);
    // body(channel, isMain) for the main channel, then every one-shot channel, in play order.
    template <class Body>
    void ForEachChannel(Body&& body);
    // Makes or releases the spatializer unit as the spatialize flag says.
    void UpdateSpatializer();
    void ReleaseSpatializer();
    // One channel's spatial refresh.
    void UpdateChannel(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity);
    // Distance from `position` to the active listener as it last stood; 0 without one.
    float DistanceToListener(const Vector3f& position) const;
    float Rolloff(float distance) const;
    // The source's volume, scaled by the attenuation when a spatializer applies it, on every channel.
    void ApplyVolume();

    // Stored.
    PPtr<AudioMixerGroup> m_OutputGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan = 0.0f;
    int32_t m_RolloffMode = 0;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCurve;
    AnimationCurve m_PanLevelCurve;
    AnimationCurve m_SpreadCurve;
    AnimationCurve m_ReverbZoneMixCurve;

    // The one-shots in play order; their nodes link through OneShot::node.
    ListElement m_OneShots;
    SoundListNode<AudioSource> m_SourceNode{this};
    SoundChannel m_Channel;
    SoundListNode<AudioSource> m_ScheduledNode{this};
    double m_ScheduledDelay = 0.0;
    Mirel::AudioKit::ChannelGroup* m_dryGroup = nullptr;
    Mirel::AudioKit::ChannelGroup* m_wetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_IgnoreListenerPause = false;
    bool m_HasScheduledStart = false;
    VelocityUpdateMode m_VelocityUpdateMode = kVelocityUpdateAuto;
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    uint64_t m_PauseClock = 0;
    // Kept apart from the clock: a pause that begins at clock 0 is still a pause.
    bool m_PauseRecorded = false;
    uint32_t m_StoredPosition = 0;
    bool m_Paused = true;
    Mirel::AudioKit::DSP* m_PlayingDSP = nullptr;
    Mirel::AudioKit::DSP* m_SpatializerDSP = nullptr;
    AudioEffectSpatializerData* m_SpatializerData = nullptr;
    bool m_Upgrade = false;
};
