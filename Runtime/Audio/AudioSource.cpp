#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioManager.h"

void AudioSource::Update()
{
}

void AudioSource::FixedUpdate()
{
}

void AudioSource::UpdateChannels()
{
}

void AudioSource::UpdatePauseState()
{
    SoundChannelInstance* channel = m_Channel.Get();
    if (channel == nullptr)
        return;
    const AudioManager* manager = GetAudioManagerPtr();
    const bool globallyPaused = manager != nullptr && manager->IsPaused(false);
    channel->m_Paused = globallyPaused || m_Paused;
    channel->UpdatePauseState();
}
