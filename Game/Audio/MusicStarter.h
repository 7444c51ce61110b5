#pragma once

#include "Game/Audio/AudioOptions.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// Keeps the level's music running once the player's music volume is above zero: the track is the
// one the level's playlist names as playing; it is started when the starter is enabled and each
// time the music volume is raised above 0, unless it plays already. It never makes an audio
// controller. Main thread.

namespace Game
{
class MusicPlaylist;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class MusicStarter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MusicStarter, Tarnwell::InjectableBehaviour, "Game", "MusicStarter")
    MusicStarter() : InjectableBehaviour() {}

    using VolumeHandler = Mirel::ScriptRuntime::Delegate<void(float)>;

    // Holds the music's audio id (its now-playing track).
    MIREL_FIELD_F(Ref<MusicPlaylist>, musicSource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AudioOptions>, options, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PrefsFloat>, volumeSetting, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VolumeHandler>, onMusicVolumeChanged, Mirel::ScriptRuntime::kFieldPrivate);

    // Plays the music from the start unless it plays already; later plays of its sub-item start at
    // a random place. Nothing without a controller or a music id.
    void StartMusic();
    void OnMusicVolumeChanged(float value);
    MIREL_METHOD(StartMusic)
    MIREL_METHOD(OnMusicVolumeChanged)
    // Subscribes to the options' music volume.
    void SubscribeToMusicVolume();
    MIREL_METHOD(SubscribeToMusicVolume)

    void OnEnableEx() override;
    void OnDestroyEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDestroyEx)
    // The music source and the options; then the subscription.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
