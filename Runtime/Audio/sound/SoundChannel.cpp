/*
 * Keeps the settings of a playing voice in a wrapper that can exist before the kit channel does,
 * and forwards them once that channel is there. Setters store the value first, then either mark it
 * dirty or send it at once. SetFMODChannel attaches the kit channel, reads its base frequency and
 * replays what was buffered. The voice's end arrives in FMODChannelCallback, which deletes the
 * wrapper; its destructor tells the owning source, leaves the lists and clears the weak block, so
 * that remaining SoundChannel handles yield null.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Platform/AudioKit/Channel.h"
#include "Platform/AudioKit/Sound.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundMainThread.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

using namespace Mirel::AudioKit;

SoundChannel::SoundChannel(SoundWeakData<SoundChannelInstance>* data) : m_Data(data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundChannel::SoundChannel(const SoundChannel& other) : SoundChannel(other.m_Data) {}

// The new block gains its reference before the old one loses its own. On self-assignment both are
// the same block, and releasing first could drop its last reference.
SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = other.m_Data;
    return *this;
}

SoundChannel::~SoundChannel()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

// The returned handle is weak, so dropping it does not destroy the new wrapper; that is left to
// the end callback once a kit channel is attached.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    auto* instance = MIREL_NEW(SoundChannelInstance, kMemAudio, sound, paused);
    return SoundChannel(instance->GetWeakSharedData());
}

// The user data and the weak block both hold the address of this object, which is why the wrapper
// can be neither copied nor assigned. The block is made before the thread check, since Create and
// the destructor use it unconditionally.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Paused(paused), m_UserData(MakeSoundUserData(this)), m_SoundHandle(sound)
{
    m_WeakSharedData = MIREL_NEW(SoundWeakData<SoundChannelInstance>, kMemAudio, kMemAudio, this);
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (SoundManager* manager = GetSoundManager())
        manager->LinkChannel(*this);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // The owning source drops its handle while it still leads here.
    if (AudioSource* source = m_AudioSource)
    {
        // Cleared before the call, so the wrapper no longer refers to the source while the source
        // is removing it.
        m_AudioSource = nullptr;
        source->RemoveChannel(SoundChannel(m_WeakSharedData));
    }
    m_SoundNode.RemoveFromList();
    m_WaitingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // Handles may hold the block longer than the wrapper lives. Clearing the target makes their
    // Get return null; only then does the wrapper give up its own reference.
    m_WeakSharedData->ClearTarget();
    m_WeakSharedData->Release();
    m_WeakSharedData = nullptr;
    // Last: letting the sound go may dispose it.
    m_SoundHandle.Release();
}

// Shared tail of most setters, which must have stored their value in m_Buffer beforehand. Without
// a kit channel it marks the given bits and kPending, without which Apply does nothing. With one
// it clears the bits, since the value being sent replaces any older buffered one, and returns the
// kit's result.
template <class Setter>
Result SoundChannelInstance::Buffered(uint16_t bits1, uint16_t bits2, Setter&& setter)
{
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.dirty1 = uint16_t(m_Buffer.dirty1 | bits1);
        m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 | bits2 | ParameterBuffer::kPending);
        return kOk;
    }
    m_Buffer.dirty1 = uint16_t(m_Buffer.dirty1 & ~bits1);
    m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 & ~bits2);
    return setter(*m_FMODChannel);
}

Result SoundChannelInstance::set3DAttributes(const Vector* position, const Vector* velocity)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    // Only the vectors that were passed get marked, so a null argument leaves the buffered value
    // and its bit as they were.
    uint16_t bits = 0;
    if (position != nullptr)
    {
        m_Buffer.pos = *position;
        bits |= ParameterBuffer::kPos;
    }
    if (velocity != nullptr)
    {
        m_Buffer.vel = *velocity;
        bits |= ParameterBuffer::kVel;
    }
    return Buffered(bits, 0, [&](Channel& c) { return MIREL_AUDIO_CHECK(c.set3DAttributes(position, velocity)); });
}

Result SoundChannelInstance::set3DDopplerLevel(float level)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.dopplerlevel = level;
    return Buffered(ParameterBuffer::kDopplerLevel, 0,
                    [&](Channel& c) { return MIREL_AUDIO_CHECK(c.set3DDopplerLevel(level)); });
}

Result SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.minDist = minDistance;
    m_Buffer.maxDist = maxDistance;
    return Buffered(ParameterBuffer::kMinDist | ParameterBuffer::kMaxDist, 0, [&](Channel& c) {
        // A negative minimum becomes 0 and the maximum is raised to at least the minimum: (5, 2)
        // is sent as (5, 5), and (-1, 3) as (0, 3).
        const float low = minDistance > 0.0f ? minDistance : 0.0f;
        const float high = low < maxDistance ? maxDistance : low;
        return MIREL_AUDIO_CHECK(c.set3DMinMaxDistance(low, high));
    });
}

Result SoundChannelInstance::set3DPanLevel(float level)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.panlevel = level;
    return Buffered(ParameterBuffer::kPanLevel, 0,
                    [&](Channel& c) { return MIREL_AUDIO_CHECK(c.set3DPanLevel(std::clamp(level, 0.0f, 1.0f))); });
}

Result SoundChannelInstance::set3DSpread(float angle)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.spread = angle;
    return Buffered(ParameterBuffer::kSpread, 0,
                    [&](Channel& c) { return MIREL_AUDIO_CHECK(c.set3DSpread(std::clamp(angle, 0.0f, 360.0f))); });
}

Result SoundChannelInstance::setChannelGroup(ChannelGroup* group)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.group = group;
    return Buffered(ParameterBuffer::kGroup, 0, [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setChannelGroup(group)); });
}

Result SoundChannelInstance::setDelay(DelayType type, uint32_t delayHi, uint32_t delayLo)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    // The type indexes the delay arrays and is used as a shift count, so it is checked before
    // either use.
    if (type < kDelayTypeEndMS || type >= kDelayTypeCount)
        return MIREL_AUDIO_CHECK(kErrInvalidParam);
    m_Buffer.delayhi[type] = delayHi;
    m_Buffer.delaylo[type] = delayLo;
    // Both halves are marked together, as the kit takes them in one call. Type 2, for example,
    // sets bits 1 << 2 and 1 << 6 of the second dirty word.
    return Buffered(0, uint16_t(ParameterBuffer::DelayHiBit(type) | ParameterBuffer::DelayLoBit(type)),
                    [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setDelay(type, delayHi, delayLo)); });
}

Result SoundChannelInstance::setMute(bool mute)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.mute = mute;
    return Buffered(0, ParameterBuffer::kMute, [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setMute(mute)); });
}

Result SoundChannelInstance::setPan(float pan)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.pan = pan;
    return Buffered(0, ParameterBuffer::kPan, [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setPan(pan)); });
}

Result SoundChannelInstance::setPriority(int priority)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.priority = priority;
    return Buffered(0, ParameterBuffer::kPriority, [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setPriority(priority)); });
}

Result SoundChannelInstance::setReverbProperties(const ReverbChannelProperties* properties)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    if (properties == nullptr)
        return kOk;
    m_Buffer.reverbproperties = *properties;
    return Buffered(0, ParameterBuffer::kReverbProperties,
                    [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setReverbProperties(properties)); });
}

Result SoundChannelInstance::SetLoop(bool loop)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.loop = loop;
    return Buffered(0, ParameterBuffer::kLoop,
                    [&](Channel& c) { return MIREL_AUDIO_CHECK(c.setMode(loop ? kModeLoopNormal : kModeLoopOff)); });
}

// Does not go through Buffered, because a kErrNotReady from the kit has to leave the position
// marked for Update to retry. Other kit results are reported, and the caller gets kOk whichever
// result the kit gave.
Result SoundChannelInstance::SetPositionPCM(uint32_t position)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    m_Buffer.position_pcm = position;
    // A later sample position replaces a buffered millisecond one.
    m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 &
                               ~(ParameterBuffer::kPositionPCM | ParameterBuffer::kPositionMS | ParameterBuffer::kPending));
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 | ParameterBuffer::kPositionPCM | ParameterBuffer::kPending);
        return kOk;
    }
    const Result result = m_FMODChannel->setPosition(position, kTimeUnitPCM);
    if (result == kErrNotReady)
        m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 | ParameterBuffer::kPositionPCM | ParameterBuffer::kPending);
    else
        ReportAudioKitResult(result, __FILE__, __LINE__, "result");
    return kOk;
}

// Answers from the buffer whether or not a kit channel is attached. That works because setDelay
// stores its values in both cases; a type that was never set reads as 0.
Result SoundChannelInstance::getDelay(DelayType type, uint32_t* delayHi, uint32_t* delayLo)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    if (type < kDelayTypeEndMS || type >= kDelayTypeCount)
        return kErrInvalidParam;
    if (delayHi != nullptr)
        *delayHi = m_Buffer.delayhi[type];
    if (delayLo != nullptr)
        *delayLo = m_Buffer.delaylo[type];
    return kOk;
}

Result SoundChannelInstance::getReverbProperties(ReverbChannelProperties* properties)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    // The buffered copy is the whole answer without a kit channel. With one, the same struct is
    // handed on to the kit already filled with these values.
    if (properties != nullptr)
        *properties = m_Buffer.reverbproperties;
    if (m_FMODChannel == nullptr)
        return kOk;
    return MIREL_AUDIO_CHECK(m_FMODChannel->getReverbProperties(properties));
}

Result SoundChannelInstance::isPlaying(bool* playing)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    if (m_FMODChannel == nullptr)
    {
        if (playing != nullptr)
            *playing = false;
        return kOk;
    }
    return MIREL_AUDIO_CHECK(m_FMODChannel->isPlaying(playing));
}

Result SoundChannelInstance::isVirtual(bool* isVirtual)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    if (m_FMODChannel == nullptr)
    {
        // With no kit channel there is no real voice, so the wrapper reports itself as virtual,
        // and as not playing in isPlaying.
        if (isVirtual != nullptr)
            *isVirtual = true;
        return kOk;
    }
    return MIREL_AUDIO_CHECK(m_FMODChannel->isVirtual(isVirtual));
}

Result SoundChannelInstance::GetPositionPCM(uint32_t* position)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kErrInvalidHandle);
    if (m_FMODChannel == nullptr)
    {
        if (position != nullptr)
            *position = m_Buffer.position_pcm;
        return kOk;
    }
    return MIREL_AUDIO_CHECK(m_FMODChannel->getPosition(position, kTimeUnitPCM));
}

// Without a kit channel nothing is lost by returning early: m_Volume and the scale stay in the
// wrapper, and ApplyBufferedParameters calls this again after attachment. The same holds for pitch
// and pause.
void SoundChannelInstance::UpdateVolume()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_FMODChannel == nullptr)
        return;
    // Only the lowest bit of the flag word counts. With it set, a volume of 0.5 and a scale of 0.5
    // send 0.25; with it clear, 0.5 is sent.
    const float volume = (m_UseOneShotVolumeScale & 1u) != 0 ? m_Volume * m_OneShotVolumeScale : m_Volume;
    MIREL_AUDIO_CHECK(m_FMODChannel->setVolume(volume));
}

void SoundChannelInstance::UpdatePitch()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_FMODChannel == nullptr)
        return;
    // Pitch is a factor on the frequency read at attachment, not on the current one, so repeated
    // calls do not accumulate: pitch 2 on a 44100 Hz base gives 88200 each time.
    MIREL_AUDIO_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_FMODChannel == nullptr)
        return;
    MIREL_AUDIO_CHECK(m_FMODChannel->setPaused(m_Paused));
}

// Null only detaches: the pointer is cleared and buffered settings stay for a later channel.
void SoundChannelInstance::SetFMODChannel(Channel* channel)
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    // User data goes in before the callback, which finds the wrapper through it. The kit receives
    // the address of a member, so the wrapper must stay alive until the end callback sets this
    // back to null.
    MIREL_AUDIO_CHECK(channel->setUserData(&m_UserData));
    MIREL_AUDIO_CHECK(channel->setCallback(&SoundChannelInstance::FMODChannelCallback));
    // Has to come before the replay, whose UpdatePitch multiplies by this value.
    MIREL_AUDIO_CHECK(channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

// Volume, pitch and pause have no dirty bits, so they are sent here each time, after the buffer.
// Pause comes last, so a voice that is let run already has its other settings.
void SoundChannelInstance::ApplyBufferedParameters()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(*m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_AudioSource != nullptr)
        m_AudioSource->UpdateEffectActivity(false);
}

void SoundChannelInstance::Stop()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    // A waiting wrapper may have no kit channel to raise an end callback, so the source is told
    // here. Clearing m_AudioSource first also keeps the destructor from telling it a second time.
    if (m_WaitingNode.IsInList())
    {
        if (AudioSource* source = m_AudioSource)
        {
            m_AudioSource = nullptr;
            source->RemoveChannel(SoundChannel(m_WeakSharedData));
        }
        m_StoppedWhileWaiting = true;
    }
    if (m_FMODChannel != nullptr)
        MIREL_AUDIO_CHECK(m_FMODChannel->stop());
}

// A position bit is cleared only when the kit accepts the position; any other result leaves it set
// for the next call. The results are not passed to the logging check, which would otherwise report
// every refused try.
void SoundChannelInstance::Update()
{
    MIREL_SOUND_MAIN_THREAD_OR_RETURN();
    if (m_FMODChannel == nullptr)
        return;
    // Refused positions are tried again next frame, quietly.
    if ((m_Buffer.dirty2 & ParameterBuffer::kPositionPCM) != 0 &&
        m_FMODChannel->setPosition(m_Buffer.position_pcm, kTimeUnitPCM) == kOk)
        m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 & ~ParameterBuffer::kPositionPCM);
    if ((m_Buffer.dirty2 & ParameterBuffer::kPositionMS) != 0 &&
        m_FMODChannel->setPosition(m_Buffer.position_ms, kTimeUnitMS) == kOk)
        m_Buffer.dirty2 = uint16_t(m_Buffer.dirty2 & ~ParameterBuffer::kPositionMS);
}

// Static because the kit calls it with just its channel; the wrapper is recovered from the user
// data. A channel whose user data leads to no wrapper is ignored with kOk.
Result SoundChannelInstance::FMODChannelCallback(Channel* channel, ChannelCallbackType type, void* data1, void* data2)
{
    (void)data1;
    (void)data2;
    MIREL_SOUND_MAIN_THREAD_OR_RETURN(kOk);
    void* userData = nullptr;
    MIREL_AUDIO_CHECK(channel->getUserData(&userData));
    SoundChannelInstance* instance = GetSoundUserDataObject<SoundChannelInstance>(userData);
    if (instance == nullptr)
        return kOk;
    // A voice going virtual or real, or ending, makes the owning source re-evaluate its effects;
    // only the end concerns the wrapper.
    if (instance->m_AudioSource != nullptr && (type == kChannelCallbackVirtualVoice || type == kChannelCallbackEnd))
        instance->m_AudioSource->UpdateEffectActivity(false);
    if (type != kChannelCallbackEnd)
        return kOk;
    // From here a further callback on this channel finds no wrapper, so the one deleted below
    // cannot be reached through it.
    MIREL_AUDIO_CHECK(channel->setUserData(nullptr));
    // The kit frees the channel once this returns; nothing may reach it through the wrapper.
    instance->m_FMODChannel = nullptr;
    // The destructor still has m_AudioSource to work with and removes the channel from that
    // source, so the source needs no separate call here.
    MIREL_DELETE(instance, kMemAudio);
    return kOk;
}
