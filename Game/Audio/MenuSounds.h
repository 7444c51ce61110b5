#pragma once

#include "Game/Audio/AudioOptions.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The sounds of screens that have no level: a control's click, and music from the audio
// controller's playlists. Both go through the audio controller only while one exists (they never
// make one) and hold no audio of their own. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Plays its sound when the button beside it is clicked. The level's sound triggers play only while
// a level drives; a control's click plays on every screen.
class ControlClickSound final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ControlClickSound, Tarnwell::CachedComponentBehaviour, "Game", "ControlClickSound")
    ControlClickSound() = default;

    static constexpr const char* kDefaultSound = "UIClick";

    MIREL_FIELD(Ref<System::String>, soundId) = System::String::New(kDefaultSound);

    void OnClick() override;
    MIREL_METHOD(OnClick)
};

// Keeps a playlist of the audio controller playing once the player's music volume is above zero:
// it starts the playlist once the audio options are set up, when it is enabled again and each
// time the music volume is raised above 0, unless a playlist plays already; the controller then
// plays its tracks one after another.
class PlaylistStarter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlaylistStarter, Tarnwell::InjectableBehaviour, "Game", "PlaylistStarter")
    PlaylistStarter() : InjectableBehaviour() {}

    using VolumeHandler = Mirel::ScriptRuntime::Delegate<void(float)>;

    // The playlist's name; empty: the controller's active playlist.
    MIREL_FIELD(Ref<System::String>, playlistName) = System::String::New("");
    MIREL_FIELD_F(Ref<AudioOptions>, options, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PrefsFloat>, volumeSetting, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VolumeHandler>, onMusicVolumeChanged, Mirel::ScriptRuntime::kFieldPrivate);

    // Nothing without a controller or while a playlist plays.
    void StartPlaylist();
    void OnMusicVolumeChanged(float value);
    void SubscribeToMusicVolume();
    MIREL_METHOD(StartPlaylist)
    MIREL_METHOD(OnMusicVolumeChanged)
    MIREL_METHOD(SubscribeToMusicVolume)

    void OnEnableEx() override;
    void OnDestroyEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDestroyEx)
    // The options; then the subscription.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
