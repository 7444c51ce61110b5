#include "Game/Framework/Audio/AudioController.h"

#include "ScriptAPI/Core/Debug.h"

// The music and ambience channels in their least form: one current object each, started through
// the common play path, stopped, paused and resumed on request. Cross-fades, the on/off switches'
// effects and playlists are not here yet.
namespace Game
{
namespace ME = MirelEngine;
using System::String;

namespace
{
constexpr const char* kNoListenerText = "AudioController: no audio listener to play the music in front of";
} // namespace

Ref<AudioObject> AudioController::PlayMusic(Ref<String> audioId, float volume, float delay, float startTime)
{
    playlistPlaying = false;
    Ref<AudioController> singleton = PlayingController(audioId);
    if (singleton.IsNull() || !singleton->musicOn)
        return nullptr;
    Ref<ME::AudioListener> listener = GetCurrentListener();
    if (listener.IsNull())
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(String::New(kNoListenerText)));
        return nullptr;
    }
    Ref<ME::Transform> transform = listener->get_transform();
    const ME::Vector3 position = transform->get_position() + transform->TransformGetForward();
    Ref<AudioObject> music =
        singleton->PlayCore(audioId, nullptr, false, nullptr, true, volume, position, delay, startTime, 0.0, 1.0f);
    currentMusic = AudioObjectRef(music);
    return currentMusic.Get();
}

namespace
{
bool StopChannel(AudioController::AudioObjectRef& channel, float fadeOut)
{
    Ref<AudioObject> current = channel.Get();
    channel = AudioController::AudioObjectRef();
    if (current.IsNull())
        return false;
    current->Stop(fadeOut, 0.0f);
    return true;
}

bool PauseChannel(const AudioController::AudioObjectRef& channel, float fadeOut)
{
    Ref<AudioObject> current = channel.Get();
    if (current.IsNull())
        return false;
    current->Pause(fadeOut);
    return true;
}

bool UnpauseChannel(const AudioController::AudioObjectRef& channel, bool on, float fadeIn)
{
    Ref<AudioObject> current = channel.Get();
    if (!on || current.IsNull() || !current->IsPaused(true))
        return false;
    current->Unpause(fadeIn);
    return true;
}

bool ChannelOn(bool AudioController::*flag)
{
    Ref<AudioController> singleton = AudioController::get_InstanceIfExists();
    return singleton.IsNull() || (*singleton.Get()).*flag;
}
} // namespace

bool AudioController::StopMusic()
{
    return StopMusic(0.0f);
}

bool AudioController::StopMusic(float fadeOut)
{
    return StopChannel(currentMusic, fadeOut);
}

bool AudioController::PauseMusic(float fadeOut)
{
    return PauseChannel(currentMusic, fadeOut);
}

bool AudioController::UnpauseMusic(float fadeIn)
{
    return UnpauseChannel(currentMusic, ChannelOn(&AudioController::musicOn), fadeIn);
}

bool AudioController::StopAmbience()
{
    return StopAmbience(0.0f);
}

bool AudioController::StopAmbience(float fadeOut)
{
    return StopChannel(currentAmbience, fadeOut);
}

bool AudioController::PauseAmbience(float fadeOut)
{
    return PauseChannel(currentAmbience, fadeOut);
}

bool AudioController::UnpauseAmbience(float fadeIn)
{
    return UnpauseChannel(currentAmbience, ChannelOn(&AudioController::ambienceOn), fadeIn);
}

Ref<AudioObject> AudioController::CurrentMusic()
{
    return currentMusic.Get();
}

Ref<AudioObject> AudioController::CurrentAmbience()
{
    return currentAmbience.Get();
}

void AudioController::OnTrackEnded(Ref<AudioObject> object)
{
    if (!object.IsNull())
        object->set_isPlaylistTrack(false);
}

} // namespace Game
