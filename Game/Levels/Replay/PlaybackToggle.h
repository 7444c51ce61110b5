#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/LevelState/PlaybackFlow.h"

// The button that plays or pauses the game flow's playback: a click pauses a playing run;
// otherwise it plays, first taking the flow's clamped playback window when the clamp kept the
// window's start. The flow is injected by type after the button's own declaration. Main thread
// only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PlaybackToggle final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlaybackToggle, Tarnwell::CachedComponentBehaviour, "Game", "PlaybackToggle")
    PlaybackToggle() : Tarnwell::CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<IPlaybackFlow>, playback, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                        Inject<IPlaybackFlow>(Ref<InjectableBehaviour>(this), playback));
    }
    MIREL_METHOD(DeclareDependencies)

    void OnClick() override { Toggle(); }
    MIREL_METHOD(OnClick)

    void Toggle()
    {
        if (playback->get_IsPlaying())
        {
            playback->Pause();
            return;
        }
        const MirelEngine::Vector4 window = playback->get_PlaybackWindow();
        const MirelEngine::Vector4 clamped = playback->ClampPlaybackWindow(window);
        if (clamped.x == window.x)
            playback->set_PlaybackWindow(clamped);
        playback->Play();
    }
    MIREL_METHOD(Toggle)
};

} // namespace Game
