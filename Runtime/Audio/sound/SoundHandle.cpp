/*
 * Counts who uses a sound and starts its plays. A handle points not at the instance but at a small
 * shared record that the instance references too, so a handle can outlive the instance and then
 * yields null. A play goes from the handle to the instance, which starts a kit channel at once if
 * it is loaded, or links the channel as waiting for the manager's update. Dropping a handle checks
 * the count, and disposal only queues the instance with the manager, which destroys it later.
 */
#include "Runtime/Audio/sound/SoundHandle.h"

#include "Platform/AudioKit/Sound.h"
#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundMainThread.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace Mirel::AudioKit;

// After Dispose the instance has no shared record any more, so a handle made from it then is
// empty.
SoundHandle::SoundHandle(Instance* instance) : m_Data(instance != nullptr ? instance->m_WeakSharedData : nullptr)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // The new reference first: `other` may be held only through the sound this handle lets go.
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    Release();
    m_Data = other.m_Data;
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    SoundWeakData<Instance>* old = m_Data;
    // Cleared before anything is released, so the handle already reads as empty while a disposal
    // runs below.
    m_Data = nullptr;
    if (old == nullptr)
        return;
    // Read before the release: the instance keeps its own reference while it lives.
    Instance* instance = old->GetTarget();
    old->Release();
    // With one handle left the count is 2, the handle's and the instance's own; the release makes
    // it 1, which the instance takes as unreferenced.
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Data != nullptr ? m_Data->GetTarget() : nullptr;
}

// Yields null once the sound is gone, so callers check IsValid() first.
SoundHandleAPI* SoundHandle::operator->() const
{
    return GetInstance();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(SoundChannel());
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kFailed)
        return SoundChannel();
    // The handle itself is passed along because the instance may point it at a fresh instance.
    return instance->CreateChannel(*this, paused);
}

float SoundHandleAPI::GetLengthMS() const
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(0.0f);
    if (m_LoadState != SoundHandle::kLoaded || m_Sound == nullptr)
        return 0.0f;
    uint32_t length = 0;
    MIREL_AUDIO_CHECK(m_Sound->getLength(&length, kTimeUnitMS));
    // A float holds whole milliseconds exactly up to 16,777,216, about 4.7 hours; longer lengths
    // are rounded.
    return float(length);
}

float SoundHandleAPI::GetFrequency() const
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(0.0f);
    if (m_LoadState != SoundHandle::kLoaded || m_Sound == nullptr)
        return 0.0f;
    float frequency = 0.0f;
    MIREL_AUDIO_CHECK(m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    return frequency;
}

SoundHandle::Instance::Instance() : m_UserData(MakeSoundUserData(this))
{
    m_WeakSharedData = MIREL_NEW(SoundWeakData<Instance>, kMemAudio, kMemAudio, this);
}

SoundHandle::Instance::~Instance()
{
    // Null here after Dispose or DestroyInstance, which drop the record themselves; a sound that
    // failed to open still has it.
    if (m_WeakSharedData != nullptr)
    {
        m_WeakSharedData->ClearTarget();
        m_WeakSharedData->Release();
    }
}

// Does in one step, for a sound opened by a blocking call, what UpdateLoadState does for a
// container opened in the background. Without a subsound the container becomes the playable sound
// and m_FSB is cleared, so that DestroyInstance releases it under one name only.
void SoundHandle::Instance::PickSubsound()
{
    int count = 0;
    MIREL_AUDIO_CHECK(m_FSB->getNumSubSounds(&count));
    Sound* subsound = nullptr;
    if (count > 0)
        m_FSB->getSubSound(m_SubsoundIndex, &subsound);
    if (subsound != nullptr)
    {
        m_Sound = subsound;
        return;
    }
    m_Sound = m_FSB;
    m_FSB = nullptr;
}

// Moves the load on by at most one state per call. A container with a subsound therefore needs two
// calls or more: one to pick the subsound, another to see it ready. If the kit cannot tell the
// open state, nothing changes and the next update asks again.
void SoundHandle::Instance::UpdateLoadState()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    OpenState state = kOpenStateLoading;
    if (m_LoadState == kLoadingContainer)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&state) != kOk)
            return;
        if (state == kOpenStateReady)
        {
            int count = 0;
            Sound* subsound = nullptr;
            if (m_FSB->getNumSubSounds(&count) == kOk && count > 0)
                m_FSB->getSubSound(m_SubsoundIndex, &subsound);
            if (subsound != nullptr)
            {
                m_Sound = subsound;
                m_LoadState = kLoadingSubsound;
            }
            else
            {
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoaded;
            }
        }
        else if (state == kOpenStateError)
            m_LoadState = kFailed;
    }
    else if (m_LoadState == kLoadingSubsound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state) != kOk)
            return;
        if (state == kOpenStateReady)
        {
            // The container got its user data at creation; the subsound is another kit object and
            // needs its own.
            MIREL_AUDIO_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoaded;
        }
        else if (state == kOpenStateError)
            m_LoadState = kFailed;
    }
}

// The channel goes into both lists: the waiting list lets the manager start it, the channel list
// lets Dispose and DestroyInstance find it. A later start takes it out of the waiting list only.
void SoundHandle::Instance::LinkWaiting(SoundChannelInstance& channel)
{
    channel.m_WaitingNode.InsertBefore(m_WaitingList);
    channel.m_SoundNode.InsertBefore(m_ChannelList);
}

Result SoundHandle::Instance::StartChannel(SoundChannelInstance& channel)
{
    SoundManager* manager = GetSoundManager();
    Channel* kitChannel = nullptr;
    const Result result = manager != nullptr && m_Sound != nullptr
                              ? manager->GetSystem()->playSound(kChannelFree, m_Sound, true, &kitChannel)
                              : kErrUninitialized;
    if (result == kOk && kitChannel != nullptr)
    {
        channel.SetFMODChannel(kitChannel);
        return kOk;
    }
    // A clip's instance id goes with these once clips are part of this library.
    if (result == kErrChannelAlloc)
        MIREL_LOG_WARNING("Ran out of virtual channels. Sound will not be played.");
    else if (result == kErrNotReady)
        MIREL_LOG_WARNING("Streaming system overload -- deferring playback. FMOD Error: %s", ErrorString(result));
    else
        MIREL_LOG_ERROR("Sound could not be played. FMOD Error: %s", ErrorString(result));
    // A kit that reports success but gives no channel counts as an internal error, so kOk always
    // means that the wrapper has its kit channel.
    return result != kOk ? result : kErrInternal;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(SoundChannel());
    if (m_LoadState == kFailed)
        return SoundChannel();
    // The manager's DisposeSound alone leaves handles working, so a play can still arrive here for
    // a queued sound.
    if (m_Disposed)
    {
        MIREL_LOG_ERROR("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    // With this flag the first play uses this instance, and a second one, while the first is still
    // linked, opens the same resource again as a new instance.
    if ((m_Flags & kInstancePerChannel) != 0 && !SoundListIsEmpty(m_ChannelList) && manager != nullptr)
    {
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, m_Clip);
        Instance* instance = fresh.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        if (instance->m_LoadState == kFailed)
        {
            instance->Dispose();
            return SoundChannel();
        }
        handle = fresh;
        // Goes no deeper than one level: the fresh instance has no channels yet, so the test above
        // fails there.
        if (instance->m_LoadState == kLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        instance->LinkWaiting(*channel.Get());
        return channel;
    }

    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance& wrapper = *channel.Get();
    if (m_LoadState != kLoaded)
    {
        LinkWaiting(wrapper);
        return channel;
    }
    const Result result = StartChannel(wrapper);
    if (result == kOk)
    {
        wrapper.m_SoundNode.InsertBefore(m_ChannelList);
        return channel;
    }
    if (result == kErrNotReady)
    {
        // Kept as a waiting play: the manager tries it again at every update.
        LinkWaiting(wrapper);
        return channel;
    }
    MIREL_DELETE(&wrapper, kMemAudio);
    return SoundChannel();
}

// A count of 1 is the instance's own reference. A sound still loading is left alone even then; the
// manager's update repeats this check when the load is done.
void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_WeakSharedData == nullptr || m_WeakSharedData->GetRefCount() != 1)
        return;
    if (m_LoadState != kLoaded && m_LoadState != kFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_WeakSharedData == nullptr)
        return;
    // Keeps the count above 1 while channels stop, so no released handle disposes the sound
    // halfway, and keeps the record alive past the release below. When it goes, the target is
    // already cleared, so it does not touch the instance.
    SoundHandle hold(this);
    // A stop may destroy the channel it is given; the walk takes the next one first.
    ForEachSoundListMember<SoundChannelInstance>(m_ChannelList, [](SoundChannelInstance* channel) { channel->Stop(); });
    m_WeakSharedData->ClearTarget();
    m_WeakSharedData->Release();
    m_WeakSharedData = nullptr;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}
