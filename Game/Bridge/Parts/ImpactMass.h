#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The mass a body on the impact layer hits bridge links with, set in the scene. Nothing else.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ImpactMass : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ImpactMass, Tarnwell::InjectableBehaviour, "Game", "ImpactMass")
    ImpactMass() : InjectableBehaviour() {}

    MIREL_FIELD(float, impactMass) = 0.0f;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
