#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Audio/sound/SoundWeakData.h"
#include "Runtime/Serialize/StreamedResource.h"

#include <cstdint>

// Sound handles: the counted references to the sound manager's sounds that players hold.

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundHandleAPI;
class SoundManager;

// A counted reference to a sound of the sound manager: everybody who plays a sound holds one.
// Copying adds a reference atomically; once the manager has destroyed the sound, the handle
// yields null. When the last outside handle of a sound that finished loading goes, the manager
// disposes the sound. Main thread, but for the count.
class SoundHandle
{
public:
    enum LoadState : int32_t
    {
        kNoSound = 0,
        kLoadingContainer = 1,
        kLoadingSubsound = 2,
        kLoaded = 3,
        kFailed = 4,
    };
    // Handle flags.
    static constexpr uint32_t kInstancePerChannel = 1u << 1;

    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // An empty channel when there is no sound or it failed; else a channel that plays, or waits
    // for the sound to finish loading.
    SoundChannel CreateChannel(bool paused);
    void Release();

    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    bool operator==(const SoundHandle& other) const { return m_Data == other.m_Data; }

private:
    SoundWeakData<Instance>* m_Data = nullptr;
};

// The face of a sound that handle holders see.
class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const { return m_LoadState; }
    // 0 unless loaded.
    float GetLengthMS() const;
    float GetFrequency() const;

    Mirel::AudioKit::Sound* GetFMODSound() const { return m_Sound; }
    Mirel::AudioKit::Mode GetMode() const { return m_Mode; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsDisposed() const { return m_Disposed; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }

protected:
    Mirel::AudioKit::Sound* m_FSB = nullptr;
    Mirel::AudioKit::Sound* m_Sound = nullptr;
    SoundHandle::LoadState m_LoadState = SoundHandle::kNoSound;
    Mirel::AudioKit::Mode m_Mode = 0;
    SampleClip* m_Clip = nullptr;
    uint32_t m_Flags = 0;
    uint32_t m_UpdateCount = 0;
    bool m_Disposed = false;
};

// The object behind the handles of one kit sound: its container and playable sound, its load
// state, the channels that play or wait to play it, and the stored resource it came from. Owned
// by the sound manager, which destroys it once it is disposed and its load has finished.
class SoundHandle::Instance : public SoundHandleAPI
{
public:
    static constexpr const char* kSoundUserDataName = "SoundHandle::Instance";

    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // Stops every channel and cuts every handle off; the manager destroys the sound later.
    void Dispose();
    void ReleaseIfNotReferenced();

    const StreamedResource& GetResource() const { return m_Resource; }
    bool HasWaitingChannels() const { return !SoundListIsEmpty(m_WaitingList); }

private:
    friend class SoundHandle;
    friend class SoundManager;
    friend class SoundChannelInstance;

    void PickSubsound();
    // Asks the kit to play this sound for `channel`; logs a refusal as the sound layer words it.
    Mirel::AudioKit::Result StartChannel(SoundChannelInstance& channel);
    // Links `channel` as a play of this sound that has no kit channel yet.
    void LinkWaiting(SoundChannelInstance& channel);

    SoundListNode<Instance> m_ManagerNode{this};
    SoundUserDataGeneric m_UserData;
    int32_t m_SubsoundIndex = -1;
    ListElement m_ChannelList;
    StreamedResource m_Resource;
    ListElement m_WaitingList;
    SoundWeakData<Instance>* m_WeakSharedData = nullptr;
};
