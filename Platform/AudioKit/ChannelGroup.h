#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// A channel group: a node of the group tree under the system's master group. Its channels and
// child groups are summed in its mix unit, pass through the DSP units added to it, and leave
// through its head unit, which applies the group's volume. Pause and mute reach every channel
// below. Main thread; the mixer reads it under the system's lock.
namespace Mirel::AudioKit
{
class ChannelGroup
{
public:
    // Moves the group's channels and child groups to the master group, then frees it. The master
    // group cannot be released (it goes with the system).
    Result release();
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    // Stops every channel of this group and of the groups below it.
    Result stop();

    // Makes `group` a child of this one (taking it from its parent).
    Result addGroup(ChannelGroup* group);
    Result getNumGroups(int* count);
    Result getGroup(int index, ChannelGroup** group);
    Result getParentGroup(ChannelGroup** group);
    Result getNumChannels(int* count);
    Result getChannel(int index, Channel** channel);

    // Inserts `dsp` just below the head: the last unit added processes the group's mix last.
    Result addDSP(DSP* dsp);
    Result getDSPHead(DSP** dsp);

    // The last numValues samples of one output channel of the group's output (1..16384).
    Result getWaveData(float* wave, int numValues, int channelOffset);
    // The magnitudes of numValues frequency bins (a power of two, 64..8192) of one output channel,
    // from the last 2 × numValues samples through the window; 1.0 is a full-scale sine.
    Result getSpectrum(float* spectrum, int numValues, int channelOffset, WindowType window);

    Result getName(char* name, int nameLength);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);

private:
    friend class System;
    friend class Channel;
    friend class DSP;

    ChannelGroup(System* system, const char* name);
    ~ChannelGroup();
    void Detach();
    bool IsBelow(const ChannelGroup* group) const;
    void ReadWave(float* wave, int count, int channelOffset) const;

    System* m_System;
    std::string m_Name;
    float m_Volume = 1.0f;
    bool m_Paused = false;
    bool m_Mute = false;
    void* m_UserData = nullptr;
    ChannelGroup* m_Parent = nullptr;
    std::vector<ChannelGroup*> m_Children;
    std::vector<Channel*> m_Channels;
    DSP* m_Head = nullptr;
    DSP* m_Mix = nullptr;
    // Worked out at the start of every block: the product of the volumes from here to the master
    // (0 when muted anywhere above) and whether any group above is paused.
    float m_Audibility = 1.0f;
    bool m_EffectivePaused = false;
    // The group's recent output, made on the first wave or spectrum read.
    std::vector<float> m_WaveRing;
    uint32_t m_WaveWrite = 0;
};
} // namespace Mirel::AudioKit
