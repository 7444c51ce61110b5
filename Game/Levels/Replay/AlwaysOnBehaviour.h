#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// Counts as on for every reader that asks, whatever its own active and enabled state; nothing to
// wait for. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AlwaysOnBehaviour final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AlwaysOnBehaviour, Tarnwell::InjectableBehaviour, "Game", "AlwaysOnBehaviour")
    AlwaysOnBehaviour() : InjectableBehaviour() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    bool IsOn() override { return true; }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(IsOn)
};

} // namespace Game
