#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"

// Shows the level's building aids (grid marks, anchor hints, build-area outlines: every object
// tagged "BuildOnly") while the player builds and hides them while the player drives. Each tagged
// object carries a renderer. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuildModeRenderers : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildModeRenderers, Tarnwell::InjectableBehaviour, "Game", "BuildModeRenderers")
    BuildModeRenderers();

    static constexpr const char* kBuildOnlyTag = "BuildOnly";
    // Hidden after the components of order 0 heard that driving starts.
    static constexpr int32_t kHidePriority = 5;

    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, showCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, hideCallback, Mirel::ScriptRuntime::kFieldPrivate);

    void ShowRenderers() { SetRenderersEnabled(true); }
    void HideRenderers() { SetRenderersEnabled(false); }
    // A tagged object without a renderer is reported and skipped.
    void SetRenderersEnabled(bool enabled);
    MIREL_METHOD(ShowRenderers)
    MIREL_METHOD(HideRenderers)
    MIREL_METHOD(SetRenderersEnabled)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnEnableEx() override;
    void OnDisableEx() override;
};

} // namespace Game
