#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"

#include <cstdint>

// A channel: one voice of the kit, playing a sound (resampled to the output rate by its frequency)
// or a DSP unit. Channels come from a pool of the virtual voice count made at init; System::playSound
// and playDSP hand out a free one, started paused. A channel stays valid until its end callback
// has run: for a voice that ended by itself from System::update, for a stopped one from stop
// before it returns; any call on it after that gives kErrInvalidHandle. Main thread only.
namespace Mirel::AudioKit
{
class Channel
{
public:
    // Made only by the system, for its voice pool.
    Channel() = default;

    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    // Playback rate in Hz; the sound's own rate plays it at its pitch. Not negative.
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    // -1 left .. 1 right; at 0 both sides play at full volume.
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    // 0 most important .. 256 least; decides with audibility which voices are real.
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setPosition(uint32_t position, TimeUnit unit);
    Result getPosition(uint32_t* position, TimeUnit unit);
    // Loop bits (off, normal; bidirectional loops as normal) and 2D / 3D.
    Result setMode(Mode mode);
    Result getMode(Mode* mode);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    // DSP-clock delays, sample exact: the voice starts at the start clock, ends at the end clock
    // and pauses at the pause clock (0 = none). kDelayTypeEndMS is kept and read back only.
    Result setDelay(DelayType type, uint32_t delayHi, uint32_t delayLo);
    Result getDelay(DelayType type, uint32_t* delayHi, uint32_t* delayLo);
    Result isPlaying(bool* playing);
    Result isVirtual(bool* isVirtual);
    Result getCurrentSound(Sound** sound);
    Result getIndex(int* index);

    // The frequency the voice is mixed at: its own frequency shifted by Doppler, as the last 3D
    // update (System::update, setMode, set3DMinMaxDistance) worked it out.
    Result getAudibleFrequency(float* frequency);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result get3DMinMaxDistance(float* minDistance, float* maxDistance);
    Result set3DDopplerLevel(float level);
    Result get3DDopplerLevel(float* level);
    // 0: the 2D pan only .. 1: the pan from the listener's view only.
    Result set3DPanLevel(float level);
    Result get3DPanLevel(float* level);
    Result set3DSpread(float angle);
    Result get3DSpread(float* angle);
    Result set3DConeOrientation(const Vector* orientation);
    Result set3DConeSettings(float insideConeAngle, float outsideConeAngle, float outsideVolume);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    Result getSystemObject(System** system);

private:
    friend class System;
    friend class ChannelGroup;
    friend class Sound;
    friend class DSP;

    void Start(System* system, Sound* sound, DSP* dsp, ChannelGroup* group, bool paused);
    void MoveToGroup(ChannelGroup* group);
    void UpdateStep();
    void Update3D();
    void SetDoppler(float doppler);
    uint32_t LimitFrame() const;
    bool Loops() const;

    System* m_System = nullptr;
    int m_Index = 0;
    bool m_InUse = false;
    // Set by the mixer (or by stop) when the voice is over; the end callback is then due.
    bool m_Ended = false;
    bool m_InEndCallback = false;
    bool m_EndPending = false;
    bool m_VirtualChangePending = false;
    bool m_Virtual = false;
    Sound* m_Sound = nullptr;
    DSP* m_DSP = nullptr;
    ChannelGroup* m_Group = nullptr;
    bool m_Paused = false;
    bool m_Mute = false;
    float m_Volume = 1.0f;
    float m_Frequency = 0.0f;
    float m_Pan = 0.0f;
    int m_Priority = 128;
    Mode m_Mode = 0;
    // Frames in 32.32 fixed point, and the step per output frame.
    uint64_t m_Position = 0;
    uint64_t m_Step = 0;
    uint32_t m_DelayHi[kDelayTypeCount] = {};
    uint32_t m_DelayLo[kDelayTypeCount] = {};
    uint64_t m_StartClock = 0;
    uint64_t m_EndClock = 0;
    uint64_t m_PauseClock = 0;
    Vector m_Position3D;
    Vector m_Velocity3D;
    Vector m_ConeOrientation{0.0f, 0.0f, 1.0f};
    float m_ConeInside = 360.0f;
    float m_ConeOutside = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    float m_DopplerLevel = 1.0f;
    float m_PanLevel = 1.0f;
    float m_Spread = 0.0f;
    ReverbChannelProperties m_Reverb;
    // Worked out on the main thread (System::update, setMode, set3DMinMaxDistance) for 3D voices,
    // so that the mixer never calls the rolloff callback.
    float m_Rolloff = 1.0f;
    float m_Pan3D = 0.0f;
    // The Doppler shift of the frequency, in the step the mixer walks by.
    float m_Doppler = 1.0f;
    float m_Audibility = 0.0f;
    uint64_t m_MixedClock = ~uint64_t{0};
    ChannelCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
};
} // namespace Mirel::AudioKit
