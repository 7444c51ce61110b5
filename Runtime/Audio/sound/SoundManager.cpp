/*
 * Owns the sound instances and moves them through three lists: loading, loaded and disposed.
 * CreateFMODSound opens a kit sound and IntegrateFMODSound files its instance in a list; from then
 * on Update polls the loads, starts plays that waited and destroys disposed sounds whose load has
 * ended. Disposal only queues an instance, because a load under way may still write into it.
 * Update has to run regularly: without it background loads are never seen to finish, waiting plays
 * stay silent and disposed sounds pile up.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundMainThread.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

#include <chrono>

using namespace Mirel::AudioKit;

namespace
{
SoundManager* s_SoundManager = nullptr;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Null when no manager exists, and also off the main thread if the assert handler returns, so
// callers test the result.
SoundManager* GetSoundManager()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(nullptr);
    return s_SoundManager;
}

SoundManager::SoundManager(System* system) : m_System(system)
{
    s_SoundManager = this;
}

SoundManager::~SoundManager()
{
    // Loads in progress finish first (their threads write into the sounds), but not for ever.
    const auto start = std::chrono::steady_clock::now();
    while (!SoundListIsEmpty(m_LoadingList) && SecondsSince(start) < kFlushTimeLimitSeconds)
    {
        // Update reads the load states and the kit's own update lets it proceed, so both run in
        // each round.
        Update();
        MIREL_AUDIO_CHECK(m_System->update());
        if (!SoundListIsEmpty(m_LoadingList))
            Thread::Sleep(0.01);
    }
    // Queued rather than destroyed directly, so that loaded sounds leave by the same path as those
    // already disposed.
    ForEachSoundListMember<SoundHandle::Instance>(m_LoadedList,
                                                  [this](SoundHandle::Instance* instance) { DisposeSound(instance); });
    FlushDisposedSounds();
    // What is left never finished loading: it goes now (the kit waits for a load under way).
    for (ListElement* list : {&m_LoadingList, &m_LoadedList, &m_DisposedList})
        ForEachSoundListMember<SoundHandle::Instance>(*list,
                                                      [this](SoundHandle::Instance* instance) { DestroyInstance(instance); });
    // The nodes belong to the clips, which may outlive the manager; a node left linked would point
    // into a list head that is gone.
    while (!SoundListIsEmpty(m_ModifiedClips))
        m_ModifiedClips.Next()->RemoveFromList();
    // Wrappers of no sound's list (none is expected) leave the manager's list before it goes.
    while (!SoundListIsEmpty(m_ChannelList))
        m_ChannelList.Next()->RemoveFromList();
    // A manager constructed later has already put itself here and must stay.
    if (s_SoundManager == this)
        s_SoundManager = nullptr;
}

void SoundManager::LinkChannel(SoundChannelInstance& channel)
{
    channel.m_ManagerNode.InsertBefore(m_ChannelList);
}

// Opens a kit sound and wraps it in a new instance that is in no list yet; IntegrateFMODSound has
// to follow. On failure the instance is deleted, the out pointer stays null and the kit's result
// is returned. A caller's own exInfo is used as given, except that its userData is overwritten.
Result SoundManager::CreateFMODSound(const char* name, Mode mode, SampleClip* clip, uint32_t length,
                                     uint32_t fileOffset, CreateSoundExInfo* exInfo, SoundHandle::Instance** instance)
{
    if (instance == nullptr)
        return kErrInvalidParam;
    *instance = nullptr;
    CreateSoundExInfo own;
    const bool madeHere = exInfo == nullptr;
    if (madeHere)
    {
        own.cbSize = int(sizeof(CreateSoundExInfo));
        own.length = length;
        own.fileOffset = fileOffset;
        if ((mode & kModeNonBlocking) == 0)
            own.suggestedSoundType = kSoundTypeSampleBank;
        exInfo = &own;
    }
    auto* created = MIREL_NEW(SoundHandle::Instance, kMemAudio);
    created->m_LoadState = (mode & kModeNonBlocking) != 0 ? SoundHandle::kLoadingContainer : SoundHandle::kLoadingSubsound;
    created->m_Mode = mode;
    created->m_Clip = clip;
    // Set before the open, so the kit sound carries its link to the instance from the start.
    exInfo->userData = &created->m_UserData;

    Sound* sound = nullptr;
    Result result = m_System->createSound(name, mode, exInfo, &sound);
    // The type suggested above was only a first guess; a format error leads to one more try with
    // the type left open. A caller's exInfo gets no second try.
    if (madeHere && result == kErrFormat)
    {
        own.suggestedSoundType = kSoundTypeUnknown;
        result = m_System->createSound(name, mode, exInfo, &sound);
    }
    if (result != kOk)
    {
        // For a sound opened from memory the name is a pointer to data, not text, and must not be
        // printed as a string. Names used with a custom open callback are not printed either.
        const bool textName = (mode & kModeOpenMemory) == 0 && exInfo->fileOpen == nullptr;
        MIREL_LOG_ERROR("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", textName ? name : "<memory>",
                        ErrorString(result));
        MIREL_DELETE(created, kMemAudio);
        return result;
    }
    created->m_FSB = sound;
    created->m_Sound = nullptr;
    *instance = created;
    return kOk;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int subsoundIndex, SoundHandle::LoadState state)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(SoundHandle());
    if (instance == nullptr)
        return SoundHandle();
    // Set first, because PickSubsound reads it.
    instance->m_SubsoundIndex = subsoundIndex;
    if (state == SoundHandle::kLoadingContainer && (instance->m_Mode & kModeNonBlocking) == 0)
    {
        // Opened inside createSound: nothing to wait for.
        instance->PickSubsound();
        state = SoundHandle::kLoaded;
    }
    else if (state == SoundHandle::kLoaded && instance->m_Sound == nullptr && instance->m_FSB != nullptr)
        // Handed over as loaded: the container is what plays.
        instance->PickSubsound();
    instance->m_Flags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // Null while a container is still loading; UpdateLoadState then sets the user data once the
    // subsound is ready.
    if (instance->m_Sound != nullptr)
        MIREL_AUDIO_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    instance->m_ManagerNode.InsertBefore(state == SoundHandle::kLoaded ? m_LoadedList : m_LoadingList);
    // Loop points of tracker clips come with the clips.
    return SoundHandle(instance);
}

// Opens the resource anew at each call and looks nothing up: two calls with the same resource give
// two instances. This is what gives each channel its own instance under kInstancePerChannel.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsoundIndex, Mode mode, uint32_t flags,
                                    SampleClip* clip)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(SoundHandle());
    SoundHandle::Instance* instance = nullptr;
    if (CreateFMODSound(resource.m_Source.c_str(), mode, clip, uint32_t(resource.m_Size), uint32_t(resource.m_Offset),
                        nullptr, &instance) != kOk)
        return SoundHandle();
    // The loading state is passed for blocking modes too; IntegrateFMODSound turns it into loaded
    // for them.
    return IntegrateFMODSound(instance, resource, flags, subsoundIndex, SoundHandle::kLoadingContainer);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(SoundHandle());
    if (instance == nullptr)
        return SoundHandle();
    Sound* sound = instance->m_Sound != nullptr ? instance->m_Sound : instance->m_FSB;
    if (sound == nullptr)
        return SoundHandle();
    SoundHandle::Instance* playing = nullptr;
    // A kit sound that a loaded instance already plays is shared through that instance, so that
    // two instances do not both release it.
    ForEachSoundListMember<SoundHandle::Instance>(m_LoadedList, [&](SoundHandle::Instance* loaded) {
        if (playing == nullptr && loaded->m_Sound == sound)
            playing = loaded;
    });
    if (playing != nullptr)
        return SoundHandle(playing);
    // Put back as a container, whichever field held it, so that the usual integration picks the
    // playable sound again.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    instance->m_Clip = clip;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadingContainer);
}

// Only marks the instance and moves it to the disposed list; handles still reach it until
// DestroyInstance or Instance::Dispose clears their target. A second call does nothing.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (instance == nullptr || instance->m_Disposed)
        return;
    instance->m_ManagerNode.InsertBefore(m_DisposedList);
    instance->m_Disposed = true;
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (clip != nullptr && !clip->GetModifiedClipNode().IsInList())
        clip->GetModifiedClipNode().InsertBefore(m_ModifiedClips);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (clip == nullptr)
        return;
    // Matched by resource and not by handle, so the extra instances made for single channels are
    // disposed too.
    for (ListElement* list : {&m_LoadingList, &m_LoadedList})
        ForEachSoundListMember<SoundHandle::Instance>(*list, [clip](SoundHandle::Instance* instance) {
            if (instance->GetResource() == clip->GetResource())
                instance->Dispose();
        });
    FlushDisposedSounds();
    clip->GetModifiedClipNode().RemoveFromList();
}

// Tries to start each waiting play. Returns true if no live play was found, which includes an
// empty list. With one stopped and one live play it returns false, even if the live one is
// refused.
bool SoundManager::StartWaitingChannels(SoundHandle::Instance& instance)
{
    bool onlyStopped = true;
    ForEachSoundListMember<SoundChannelInstance>(instance.m_WaitingList, [&](SoundChannelInstance* channel) {
        if (channel->m_StoppedWhileWaiting)
        {
            // The wrapper stays in the sound's channel list, where DestroyInstance finds and
            // deletes it.
            channel->m_WaitingNode.RemoveFromList();
            return;
        }
        onlyStopped = false;
        const Result result = instance.StartChannel(*channel);
        if (result == kOk)
        {
            // Settings made while the play waited had no kit channel to go to; they are applied
            // now, before the pause state is brought up to date.
            channel->ApplyBufferedParameters();
            channel->UpdateVolume();
            channel->UpdatePauseState();
            channel->m_WaitingNode.RemoveFromList();
        }
        else if (result != kErrNotReady)
        {
            // Refused for good (no voice, a failed sound): the play is dropped, as a refusal at
            // once drops it, and its handles see no channel. Only a not-ready play waits on.
            MIREL_DELETE(channel, kMemAudio);
        }
    });
    return onlyStopped;
}

void SoundManager::UpdateChannels()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    ForEachSoundListMember<SoundChannelInstance>(m_ChannelList, [](SoundChannelInstance* channel) { channel->Update(); });
}

// The order of the walks matters. A sound that finishes loading moves to the loaded list in time
// for the second walk, and one disposed in the first two walks can be destroyed in the third, all
// in one update.
void SoundManager::Update()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    UpdateChannels();

    uint32_t loading = 0;
    ForEachSoundListMember<SoundHandle::Instance>(m_LoadingList, [&](SoundHandle::Instance* instance) {
        ++loading;
        ++instance->m_UpdateCount;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoaded)
        {
            // Needed because StartWaitingChannels also returns true for an empty list; without it,
            // a sound loaded ahead of its first play would be disposed at once.
            const bool hadWaiting = instance->HasWaitingChannels();
            // Kept: a started play may end and let the sound go while the walk goes on.
            SoundHandle hold(instance);
            // When hold goes at the end of this step, the count is checked again: a sound whose
            // last outside handle went during the load was kept until now and is disposed here.
            if (hadWaiting && StartWaitingChannels(*instance))
                DisposeSound(instance);
            else if (!instance->m_Disposed)
                instance->m_ManagerNode.InsertBefore(m_LoadedList);
        }
        else if (instance->m_LoadState == SoundHandle::kFailed)
            DisposeSound(instance);
    });

    // Plays the kit deferred as not ready on a sound that already counts as loaded wait here, and
    // are tried at every update until they start or are refused for good.
    uint32_t loaded = 0;
    ForEachSoundListMember<SoundHandle::Instance>(m_LoadedList, [&](SoundHandle::Instance* instance) {
        ++loaded;
        if (instance->HasWaitingChannels())
        {
            SoundHandle hold(instance);
            StartWaitingChannels(*instance);
        }
    });

    uint32_t disposed = 0;
    uint32_t disposedLoading = 0;
    ForEachSoundListMember<SoundHandle::Instance>(m_DisposedList, [&](SoundHandle::Instance* instance) {
        ++disposed;
        if (instance->m_LoadState == SoundHandle::kLoaded || instance->m_LoadState == SoundHandle::kFailed)
        {
            DestroyInstance(instance);
            return;
        }
        ++disposedLoading;
        // A load is followed to its end even though nobody will play the sound; the update after
        // it reaches loaded or failed destroys it.
        instance->UpdateLoadState();
    });
    // The counts are of instances visited, so a sound that went from loading to loaded in this
    // update is in both.
    m_LoadingCount = loading;
    m_LoadedCount = loaded;
    m_DisposedCount = disposed;
    m_DisposedLoadingCount = disposedLoading;
}

// Blocks until the disposed list is empty or the time is up. Each round is a full Update, so other
// sounds and channels move on as well. Returns false if sounds remain; they stay queued for later
// updates.
bool SoundManager::FlushDisposedSounds(double timeLimitSeconds)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(false);
    const auto start = std::chrono::steady_clock::now();
    while (!SoundListIsEmpty(m_DisposedList))
    {
        Update();
        MIREL_AUDIO_CHECK(m_System->update());
        if (SoundListIsEmpty(m_DisposedList))
            break;
        // Tested after a round, so even a limit of 0 gives one full pass.
        if (SecondsSince(start) >= timeLimitSeconds)
        {
            MIREL_LOG_WARNING("Disposed sounds are still loading after %.1f seconds; they are destroyed once their "
                              "loads finish.",
                              timeLimitSeconds);
            return false;
        }
        Thread::Sleep(0.01);
    }
    return true;
}

// Removes the channels first, then cuts off the handles, releases the kit sound and deletes the
// instance. The pointer is invalid afterwards, so a caller walking a list must already have the
// next member.
void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    while (!SoundListIsEmpty(instance->m_ChannelList))
    {
        ListElement* first = instance->m_ChannelList.Next();
        SoundChannelInstance* channel = static_cast<SoundListNode<SoundChannelInstance>*>(first)->GetOwner();
        if (channel->m_StoppedWhileWaiting)
        {
            MIREL_DELETE(channel, kMemAudio);
            continue;
        }
        // Stop may delete the wrapper, so the test below first compares list nodes and reads the
        // channel only if its node is still at the front. A play that had not started may only be
        // marked as stopped; it stays linked and the next round deletes it.
        channel->Stop();
        // A started channel is gone now (its end callback ran); one whose kit channel raised no
        // end goes here, so that the walk always ends.
        if (instance->m_ChannelList.Next() == first && !channel->m_StoppedWhileWaiting)
        {
            // The kit channel may live on, so its link to the wrapper is cut before the wrapper is
            // deleted.
            if (channel->m_FMODChannel != nullptr)
                channel->m_FMODChannel->setUserData(nullptr);
            MIREL_DELETE(channel, kMemAudio);
        }
    }
    if (instance->m_WeakSharedData != nullptr)
    {
        // The record itself lives on while outside handles reference it; with the target cleared
        // they yield null instead of a deleted instance.
        instance->m_WeakSharedData->ClearTarget();
        instance->m_WeakSharedData->Release();
        instance->m_WeakSharedData = nullptr;
    }
    // Only one of the two is released: while m_FSB is set, m_Sound is a subsound taken from it,
    // and when the container itself plays, m_FSB is null.
    if (instance->m_FSB != nullptr)
        MIREL_AUDIO_CHECK(instance->m_FSB->release());
    else if (instance->m_Sound != nullptr)
        MIREL_AUDIO_CHECK(instance->m_Sound->release());
    instance->m_ManagerNode.RemoveFromList();
    MIREL_DELETE(instance, kMemAudio);
}
