#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/PlaybackFlow.h"

// Stops game time while the flow's playback is paused. The time scale is set just above 0, not 0,
// so that time still advances, very slowly, for what measures it. Every release of the
// dependencies (before each refresh and on disable) and the destruction put the scale back to
// 1, so a disabled or destroyed pause never leaves the game slowed. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TimeScalePause : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(TimeScalePause, Tarnwell::InjectableBehaviour, "Game", "TimeScalePause")

    static constexpr float kPausedTimeScale = 0.000001f;
    static constexpr float kRunningTimeScale = 1.0f;

    MIREL_FIELD_F(Ref<IPlaybackFlow>, pauseState, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Inject<IPlaybackFlow>(Ref<InjectableBehaviour>(this), pauseState);
    }
    void OnDependenciesChanged() override;
    void OnDependenciesReleasing() override;
    void OnDestroyEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnDependenciesReleasing)
    MIREL_METHOD(OnDestroyEx)
};

} // namespace Game
