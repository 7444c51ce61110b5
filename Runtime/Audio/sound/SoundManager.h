#pragma once

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Serialize/StreamedResource.h"

#include <cstdint>

// The sound manager: creates, loads and disposes of the kit sounds behind audio clips.

namespace Mirel::AudioKit
{
class System;
}

class SampleClip;

// The sound layer's manager: it creates kit sounds from stored resources (blocking or in the
// background), follows background loads, starts the plays that were asked for before their sound
// could play, and destroys sounds once nobody holds them and their load is over. Owned by the
// audio manager from the system's set-up to its close; one at a time (GetSoundManager). Main
// thread, but for CreateFMODSound, which the loading thread calls while it reads a clip.
class SoundManager
{
public:
    // How long a flush of the disposed sounds waits for loads to finish before it leaves them to
    // later updates.
    static constexpr double kFlushTimeLimitSeconds = 5.0;

    explicit SoundManager(Mirel::AudioKit::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subsoundIndex, Mirel::AudioKit::Mode mode,
                          uint32_t flags, SampleClip* clip);
    // Any thread. With no exInfo the record is made here from length and fileOffset.
    Mirel::AudioKit::Result CreateFMODSound(const char* name, Mirel::AudioKit::Mode mode, SampleClip* clip,
                                            uint32_t length, uint32_t fileOffset,
                                            Mirel::AudioKit::CreateSoundExInfo* exInfo,
                                            SoundHandle::Instance** instance);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int subsoundIndex, SoundHandle::LoadState state);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);

    void DisposeSound(SoundHandle::Instance* instance);

    // The clips whose audio data was loaded at run time, oldest first; a clip links once.
    void RegisterModifiedClip(SampleClip* clip);
    // Disposes every loading or loaded sound of the clip's resource, waits for their loads
    // (FlushDisposedSounds) and unlinks the clip from the modified-clip list.
    void UnloadClip(SampleClip* clip);
    ListElement& GetModifiedClipList() { return m_ModifiedClips; }
    // Runs updates until every disposed sound is destroyed, or the time limit passes (loads that
    // never end must not hang the caller); true when none is left.
    bool FlushDisposedSounds(double timeLimitSeconds = kFlushTimeLimitSeconds);
    void Update();
    void UpdateChannels();

    Mirel::AudioKit::System* GetSystem() const { return m_System; }

    // What the last update visited: instances on the loading list, on the loaded list, on the
    // disposed list, and those of the disposed still loading.
    uint32_t GetLoadingCount() const { return m_LoadingCount; }
    uint32_t GetLoadedCount() const { return m_LoadedCount; }
    uint32_t GetDisposedCount() const { return m_DisposedCount; }
    uint32_t GetDisposedLoadingCount() const { return m_DisposedLoadingCount; }

private:
    friend class SoundHandle;
    friend class SoundChannelInstance;

    // Tries each waiting play of a sound that can play; true when every waiting play was one
    // stopped before it started.
    bool StartWaitingChannels(SoundHandle::Instance& instance);
    void DestroyInstance(SoundHandle::Instance* instance);
    void LinkChannel(SoundChannelInstance& channel);

    Mirel::AudioKit::System* m_System;
    ListElement m_ChannelList;
    ListElement m_LoadingList;
    ListElement m_LoadedList;
    ListElement m_DisposedList;
    ListElement m_ModifiedClips;
    uint32_t m_LoadingCount = 0;
    uint32_t m_LoadedCount = 0;
    uint32_t m_DisposedCount = 0;
    uint32_t m_DisposedLoadingCount = 0;
};

// The sound manager of the running system, or null; checks the main thread.
SoundManager* GetSoundManager();
