/*
 * Starts the track that the injected MusicPlaylist names as now playing. The set-up routine
 * injects the playlist and the options and then subscribes to the music volume; enabling and
 * volume changes above zero both lead to StartMusic. That method rechecks its source, the
 * controller and the track on each call, so it may be called at any time.
 */
#include "Game/Audio/MusicStarter.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Game/Persistence/PrefsValue.h"
#include "Game/UI/MusicPlaylist.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> MusicStarterSetUp(Ref<MusicStarter> starter)
{
    Ref<Tarnwell::InjectableBehaviour> self(starter.Get());
    // Both injections are combined into one step, so the subscription comes after the options have
    // been requested.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Combine2(
        Tarnwell::InjectableBehaviour::Inject<MusicPlaylist>(self, starter->musicSource),
        Tarnwell::InjectableBehaviour::Inject<AudioOptions>(self, starter->options)));
    starter->SubscribeToMusicVolume();
}

bool ControllerExists()
{
    return !AudioController::get_InstanceIfExists().IsNull();
}
} // namespace

Ref<Tarnwell::DependencySet> MusicStarter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&MusicStarterSetUp>(Ref<MusicStarter>(this)).GetObject());
}

void MusicStarter::SubscribeToMusicVolume()
{
    // Returns as well when volumeSetting is already filled, which keeps the handler from being
    // added twice.
    if (options.IsNull() || !volumeSetting.IsNull())
        return;
    volumeSetting = options->musicVolume;
    if (volumeSetting.IsNull())
        return;
    onMusicVolumeChanged = VolumeHandler::Bind<&MusicStarter::OnMusicVolumeChanged>(Ref<MusicStarter>(this));
    volumeSetting->add_Changed(onMusicVolumeChanged);
}

void MusicStarter::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (ControllerExists())
        StartMusic();
}

void MusicStarter::OnDestroyEx()
{
    // Both fields are null when the subscription was never made, and then there is nothing to
    // remove.
    if (!volumeSetting.IsNull() && !onMusicVolumeChanged.IsNull())
        volumeSetting->remove_Changed(onMusicVolumeChanged);
    InjectableBehaviour::OnDestroyEx();
}

void MusicStarter::OnMusicVolumeChanged(float value)
{
    if (value > 0.0f)
        StartMusic();
}

void MusicStarter::StartMusic()
{
    // While musicSource is still unset, as on an enable before injection, the call ends here.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(musicSource.Get())) || !ControllerExists())
        return;
    Ref<System::String> id = musicSource->get_NowPlaying();
    // Only this id is checked, so a different track that is playing does not prevent the start.
    if (id.IsNull() || AudioController::IsPlaying(id))
        return;
    Ref<AudioObject> music = AudioController::PlayMusic(id, 1.0f, 0.0f, 0.0f);
    // The sub-item is reached through the audio object that PlayMusic returns, so the flag can be
    // set only after the start; without a live object or a sub-item it is skipped.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(music.Get())) && !music->get_subItem().IsNull())
        music->get_subItem()->randomStart = true;
}

} // namespace Game
