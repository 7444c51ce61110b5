#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Audio/sound/SoundWeakData.h"

#include <cstdint>

// Sound channels: the engine's wrapper around one playing voice, its kept settings and its weak handle.

namespace Mirel::AudioKit
{
class Channel;
}

class AudioSource;
class SoundChannelInstance;

// Every setting a channel wrapper keeps for its kit channel, with a dirty bit per member: what is
// set while there is no kit channel yet is replayed, in one fixed order, once one is attached.
// Apply takes any target with the kit channel's calls, so that the replay order can be checked
// on a recording stand-in.
struct ParameterBuffer
{
    // First dirty word.
    static constexpr uint16_t kPos = 1u << 0;
    static constexpr uint16_t kVel = 1u << 1;
    static constexpr uint16_t kOrientation = 1u << 2;
    static constexpr uint16_t kInsideConeAngle = 1u << 3;
    static constexpr uint16_t kOutsideConeAngle = 1u << 4;
    static constexpr uint16_t kOutsideVolume = 1u << 5;
    static constexpr uint16_t kDopplerLevel = 1u << 6;
    static constexpr uint16_t kMinDist = 1u << 7;
    static constexpr uint16_t kMaxDist = 1u << 8;
    static constexpr uint16_t kPanLevel = 1u << 9;
    static constexpr uint16_t kSpread = 1u << 10;
    static constexpr uint16_t kCallback = 1u << 11;
    static constexpr uint16_t kGroup = 1u << 12;
    static constexpr uint16_t kConeSettings = kInsideConeAngle | kOutsideConeAngle | kOutsideVolume;
    // Second dirty word: the delay bits are 1 << type (high word) and 1 << (type + 4) (low word).
    static uint16_t DelayHiBit(int type) { return uint16_t(1u << type); }
    static uint16_t DelayLoBit(int type) { return uint16_t(1u << (type + 4)); }
    static constexpr uint16_t kPan = 1u << 8;
    static constexpr uint16_t kPositionPCM = 1u << 9;
    static constexpr uint16_t kPositionMS = 1u << 10;
    static constexpr uint16_t kPriority = 1u << 11;
    static constexpr uint16_t kReverbProperties = 1u << 12;
    static constexpr uint16_t kMute = 1u << 13;
    static constexpr uint16_t kLoop = 1u << 14;
    static constexpr uint16_t kPending = 1u << 15;

    Mirel::AudioKit::Vector pos;
    Mirel::AudioKit::Vector vel;
    Mirel::AudioKit::Vector orientation;
    float insideconeangle = 0.0f;
    float outsideconeangle = 0.0f;
    float outsidevolume = 0.0f;
    float dopplerlevel = 0.0f;
    float minDist = 0.0f;
    float maxDist = 0.0f;
    float panlevel = 0.0f;
    float spread = 0.0f;
    Mirel::AudioKit::ChannelCallback callback = nullptr;
    Mirel::AudioKit::ChannelGroup* group = nullptr;
    uint32_t delayhi[Mirel::AudioKit::kDelayTypeCount] = {};
    uint32_t delaylo[Mirel::AudioKit::kDelayTypeCount] = {};
    float pan = 0.0f;
    uint32_t position_pcm = 0;
    uint32_t position_ms = 0;
    int32_t priority = 0;
    Mirel::AudioKit::ReverbChannelProperties reverbproperties;
    bool mute = false;
    bool loop = false;
    uint16_t dirty1 = 0;
    uint16_t dirty2 = 0;

    // Replays the dirty members onto `channel` (once the pending bit says there are any), each
    // once, as stored, in the kit's order of dependence: mute, callback, loop, positions, group,
    // priority, reverb, the three delays, pan, then the 3D settings.
    template <class KitChannel>
    void Apply(KitChannel& channel);
};

// The weak handle to a channel wrapper that sources and one-shot plays hold: copying adds a
// reference to the wrapper's block, and once the wrapper is gone the handle yields null. It never
// keeps the wrapper alive. The count may change on any thread; the wrapper is main thread only.
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundWeakData<SoundChannelInstance>* data);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    // A wrapper (label "Audio") for a play of `sound`, and a handle to it.
    static SoundChannel Create(const SoundHandle& sound, bool paused);

    SoundChannelInstance* operator->() const { return Get(); }
    SoundChannelInstance* Get() const { return m_Data != nullptr ? m_Data->GetTarget() : nullptr; }
    bool IsValid() const { return Get() != nullptr; }

private:
    SoundWeakData<SoundChannelInstance>* m_Data = nullptr;
};

// A base without fields that names the wrapper's shared vocabulary.
class SoundChannelSharedDefs
{
};

// The engine's wrapper around one playing voice of the kit. It exists before its kit channel
// does (a sound still loading, a play the kit deferred): every setting made meanwhile is kept in
// the parameter buffer and replayed once a kit channel is attached. The kit's end callback, raised
// when the voice ends or is stopped, destroys the wrapper. Made by SoundHandle::Instance; every
// operation is main thread only (AssertMainThread). Kit failures are logged and the work goes on.
class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    static constexpr const char* kSoundUserDataName = "SoundChannelInstance";

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // Buffered setters: stored, and sent at once when there is a kit channel.
    Mirel::AudioKit::Result set3DAttributes(const Mirel::AudioKit::Vector* position, const Mirel::AudioKit::Vector* velocity);
    Mirel::AudioKit::Result set3DDopplerLevel(float level);
    Mirel::AudioKit::Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Mirel::AudioKit::Result set3DPanLevel(float level);
    Mirel::AudioKit::Result set3DSpread(float angle);
    Mirel::AudioKit::Result setChannelGroup(Mirel::AudioKit::ChannelGroup* group);
    Mirel::AudioKit::Result setDelay(Mirel::AudioKit::DelayType type, uint32_t delayHi, uint32_t delayLo);
    Mirel::AudioKit::Result setMute(bool mute);
    Mirel::AudioKit::Result setPan(float pan);
    Mirel::AudioKit::Result setPriority(int priority);
    Mirel::AudioKit::Result setReverbProperties(const Mirel::AudioKit::ReverbChannelProperties* properties);
    Mirel::AudioKit::Result SetLoop(bool loop);
    // A position the kit refuses as not ready is retried by Update every frame until accepted.
    Mirel::AudioKit::Result SetPositionPCM(uint32_t position);

    Mirel::AudioKit::Result getDelay(Mirel::AudioKit::DelayType type, uint32_t* delayHi, uint32_t* delayLo);
    Mirel::AudioKit::Result getReverbProperties(Mirel::AudioKit::ReverbChannelProperties* properties);
    Mirel::AudioKit::Result isPlaying(bool* playing);
    Mirel::AudioKit::Result isVirtual(bool* isVirtual);
    Mirel::AudioKit::Result GetPositionPCM(uint32_t* position);

    // The owner writes m_Volume, m_OneShotVolumeScale, m_Pitch and m_Paused, then calls these.
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();

    void SetFMODChannel(Mirel::AudioKit::Channel* channel);
    void ApplyBufferedParameters();
    // A waiting wrapper never starts after this; a started one's kit channel raises its end
    // callback, which destroys the wrapper, before this returns.
    void Stop();
    // Retries the buffered positions the kit refused; from SoundManager::UpdateChannels.
    void Update();
    static Mirel::AudioKit::Result FMODChannelCallback(Mirel::AudioKit::Channel* channel,
                                                        Mirel::AudioKit::ChannelCallbackType type, void* data1,
                                                        void* data2);

    Mirel::AudioKit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSoundHandle() const { return m_SoundHandle; }
    bool IsWaiting() const { return m_WaitingNode.IsInList(); }
    bool IsStoppedWhileWaiting() const { return m_StoppedWhileWaiting; }
    SoundWeakData<SoundChannelInstance>* GetWeakSharedData() const { return m_WeakSharedData; }
    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }

    float m_Volume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Paused = false;
    // The owning source, set by it after creation: told when the channel goes and when its
    // voice turns virtual or real.
    AudioSource* m_AudioSource = nullptr;
    uint32_t m_UseOneShotVolumeScale = 0;

private:
    friend class SoundHandle;
    friend class SoundManager;

    template <class Setter>
    Mirel::AudioKit::Result Buffered(uint16_t bits1, uint16_t bits2, Setter&& setter);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    Mirel::AudioKit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_SoundHandle;
    SoundListNode<SoundChannelInstance> m_SoundNode{this};
    SoundListNode<SoundChannelInstance> m_WaitingNode{this};
    SoundListNode<SoundChannelInstance> m_ManagerNode{this};
    float m_BaseFrequency = 1.0f;
    bool m_StoppedWhileWaiting = false;
    SoundWeakData<SoundChannelInstance>* m_WeakSharedData = nullptr;
};

template <class KitChannel>
void ParameterBuffer::Apply(KitChannel& channel)
{
    using namespace Mirel::AudioKit;
    if ((dirty2 & kPending) == 0)
        return;
    dirty2 = uint16_t(dirty2 & ~kPending);
    auto step1 = [&](uint16_t bit, auto&& call) {
        if ((dirty1 & bit) == 0)
            return;
        call();
        dirty1 = uint16_t(dirty1 & ~bit);
    };
    auto step2 = [&](uint16_t bit, auto&& call) {
        if ((dirty2 & bit) == 0)
            return;
        call();
        dirty2 = uint16_t(dirty2 & ~bit);
    };
    step2(kMute, [&] { MIREL_AUDIO_CHECK(channel.setMute(mute)); });
    step1(kCallback, [&] { MIREL_AUDIO_CHECK(channel.setCallback(callback)); });
    // A voice may refuse a loop change it cannot make; that is no failure of the replay.
    step2(kLoop, [&] { (void)channel.setMode(loop ? kModeLoopNormal : kModeLoopOff); });
    step2(kPositionPCM, [&] { MIREL_AUDIO_CHECK(channel.setPosition(position_pcm, kTimeUnitPCM)); });
    step2(kPositionMS, [&] { MIREL_AUDIO_CHECK(channel.setPosition(position_ms, kTimeUnitMS)); });
    step1(kGroup, [&] { MIREL_AUDIO_CHECK(channel.setChannelGroup(group)); });
    step2(kPriority, [&] { MIREL_AUDIO_CHECK(channel.setPriority(priority)); });
    step2(kReverbProperties, [&] { MIREL_AUDIO_CHECK(channel.setReverbProperties(&reverbproperties)); });
    for (int type = kDelayTypeDSPClockStart; type <= kDelayTypeDSPClockPause; ++type)
    {
        if ((dirty2 & DelayHiBit(type)) == 0)
            continue;
        MIREL_AUDIO_CHECK(channel.setDelay(DelayType(type), delayhi[type], delaylo[type]));
        dirty2 = uint16_t(dirty2 & ~(DelayHiBit(type) | DelayLoBit(type)));
    }
    step2(kPan, [&] { MIREL_AUDIO_CHECK(channel.setPan(pan)); });
    if ((dirty1 & kPos) != 0)
    {
        // A velocity alone waits for a position: the kit takes both together.
        MIREL_AUDIO_CHECK(channel.set3DAttributes(&pos, (dirty1 & kVel) != 0 ? &vel : nullptr));
        dirty1 = uint16_t(dirty1 & ~(kPos | kVel));
    }
    step1(kOrientation, [&] { MIREL_AUDIO_CHECK(channel.set3DConeOrientation(&orientation)); });
    if ((dirty1 & kInsideConeAngle) != 0)
    {
        MIREL_AUDIO_CHECK(channel.set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume));
        dirty1 = uint16_t(dirty1 & ~kConeSettings);
    }
    step1(kDopplerLevel, [&] { MIREL_AUDIO_CHECK(channel.set3DDopplerLevel(dopplerlevel)); });
    if ((dirty1 & kMinDist) != 0)
    {
        MIREL_AUDIO_CHECK(channel.set3DMinMaxDistance(minDist, maxDist));
        dirty1 = uint16_t(dirty1 & ~(kMinDist | kMaxDist));
    }
    step1(kPanLevel, [&] { MIREL_AUDIO_CHECK(channel.set3DPanLevel(panlevel)); });
    step1(kSpread, [&] { MIREL_AUDIO_CHECK(channel.set3DSpread(spread)); });
}
