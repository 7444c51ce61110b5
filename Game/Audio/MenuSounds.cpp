/*
 * Plays click sounds and keeps a playlist going through the audio controller. The starter's set-up
 * routine injects the options, then subscribes to the music volume and starts the playlist.
 * Set-up, re-enabling and volume changes all end in StartPlaylist, which checks for itself whether
 * there is anything to do, so repeated calls are harmless.
 */
#include "Game/Audio/MenuSounds.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Persistence/PrefsValue.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool ControllerExists()
{
    return !AudioController::get_InstanceIfExists().IsNull();
}

Ref<System::Collections::IEnumerator> PlaylistStarterSetUp(Ref<PlaylistStarter> starter)
{
    Ref<Tarnwell::InjectableBehaviour> self(starter.Get());
    // The yielded step fills options; the subscription below reads it and returns early while it
    // is null.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(
        Tarnwell::InjectableBehaviour::Inject<AudioOptions>(self, starter->options));
    starter->SubscribeToMusicVolume();
    starter->StartPlaylist();
}
} // namespace

// --- ControlClickSound ---

void ControlClickSound::OnClick()
{
    if (ControllerExists() && !soundId.IsNull())
        AudioController::Play(soundId);
}

// --- PlaylistStarter ---

Ref<Tarnwell::DependencySet> PlaylistStarter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&PlaylistStarterSetUp>(Ref<PlaylistStarter>(this)).GetObject());
}

void PlaylistStarter::SubscribeToMusicVolume()
{
    // A filled volumeSetting marks the subscription as made, so a second call cannot add the
    // handler twice.
    if (options.IsNull() || !volumeSetting.IsNull())
        return;
    volumeSetting = options->musicVolume;
    if (volumeSetting.IsNull())
        return;
    // The delegate is kept in a field because OnDestroyEx has to hand the same one to
    // remove_Changed.
    onMusicVolumeChanged = VolumeHandler::Bind<&PlaylistStarter::OnMusicVolumeChanged>(Ref<PlaylistStarter>(this));
    volumeSetting->add_Changed(onMusicVolumeChanged);
}

void PlaylistStarter::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // Before its options are set up the music categories do not have the player's volume yet: the
    // set-up starts the playlist then.
    if (!volumeSetting.IsNull())
        StartPlaylist();
}

void PlaylistStarter::OnDestroyEx()
{
    if (!volumeSetting.IsNull() && !onMusicVolumeChanged.IsNull())
        volumeSetting->remove_Changed(onMusicVolumeChanged);
    InjectableBehaviour::OnDestroyEx();
}

void PlaylistStarter::OnMusicVolumeChanged(float value)
{
    // A change from 0.2 to 0.5 also gets here, but StartPlaylist then finds the playlist playing
    // and leaves it alone.
    if (value > 0.0f)
        StartPlaylist();
}

void PlaylistStarter::StartPlaylist()
{
    if (!ControllerExists() || AudioController::IsPlaylistPlaying())
        return;
    AudioController::PlayPlaylist(playlistName.IsNull() ? System::String::New("") : playlistName);
}

} // namespace Game
