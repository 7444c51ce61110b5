#pragma once

// The component that plays a clip at its game object's position, as far as the audio manager's
// lists and the start of a scheduled play need it.

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundWeakData.h"

// A source as the audio manager drives it: in its source list while it plays, in its scheduled
// list from a play request to the next audio update, which sets the main channel's DSP-clock start
// from the requested delay and unpauses it. The play requests, the settings, the 3D refresh and
// the stored form are not here yet: whoever plays a source gives it its main channel (made paused)
// and clears its paused flag before scheduling it. The manager unlinks it when it is destroyed.
// Main thread only.
class AudioSource
{
public:
    AudioSource() = default;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // The per-frame and fixed-step updates the manager runs while the source plays.
    void Update();
    void FixedUpdate();
    // Refreshes the channels' 3D settings from the source's; there are none to refresh yet.
    void UpdateChannels();
    // The main channel is paused while the source's paused flag or a global pause
    // (AudioManager::IsPaused) is set.
    void UpdatePauseState();

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    void SetMainChannel(const SoundChannel& channel) { m_Channel = channel; }
    // Set while the source is paused by its own request; a new source is paused until played.
    bool GetPausedFlag() const { return m_Paused; }
    void SetPausedFlag(bool paused) { m_Paused = paused; }

    bool IsInSourceList() const { return m_SourceNode.IsInList(); }
    bool IsScheduled() const { return m_ScheduledNode.IsInList(); }
    double GetScheduledDelay() const { return m_ScheduledDelay; }
    // The main channel has a DSP-clock start delay.
    bool HasScheduledStart() const { return m_HasScheduledStart; }

private:
    friend class AudioManager;

    SoundListNode<AudioSource> m_SourceNode{this};
    SoundChannel m_Channel;
    SoundListNode<AudioSource> m_ScheduledNode{this};
    double m_ScheduledDelay = 0.0;
    bool m_HasScheduledStart = false;
    bool m_Paused = true;
};
