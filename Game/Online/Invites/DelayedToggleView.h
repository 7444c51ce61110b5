#pragma once

#include "Game/Online/Invites/SocialNetworkWrapper.h"
#include "Game/UI/Views/ViewBase.h"

// A view that shows or hides itself a short while after it is asked to: one frame at the least,
// then delay + extraDelay seconds of real time while the game's time runs. Re-enabled with its
// service ready, a pending toggle starts its wait again. Main thread.
namespace Tarnwell
{
class RoutineRunner;

class DelayedToggleView final : public ViewBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DelayedToggleView, ViewBase, "Tarnwell", "DelayedToggleView")
    DelayedToggleView() : ViewBase() {}

    MIREL_FIELD(float, delay) = 0.2f;
    MIREL_FIELD(float, extraDelay) = 0.0f;
    MIREL_FIELD(Ref<SocialNetworkWrapper>, service);
    MIREL_FIELD_F(Ref<RoutineRunner>, routine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, pendingShow, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void ToggleAfterDelay(bool show);
    MIREL_METHOD(ToggleAfterDelay)
    // The routine's end: forgets it and shows or hides.
    void FinishToggle();
    MIREL_METHOD(FinishToggle)

    void OnEnableEx() override;
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
