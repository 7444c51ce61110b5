#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The game flow's gate: whether the flow is open for the screens that read it. An injectable
// service; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GameFlowGate : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameFlowGate, Tarnwell::InjectableBehaviour, "Game", "GameFlowGate")
    GameFlowGate() : InjectableBehaviour() {}

    MIREL_FIELD(bool, isActive) = false;

    bool get_IsActive() const { return isActive; }
    MIREL_METHOD(get_IsActive)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
