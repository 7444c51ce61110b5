#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"

// The game's configuration singleton; what stands here so far is its variant flag, which the
// service-bound setters read. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GameConfiguration final : public Tarnwell::SingletonBehaviour<GameConfiguration>
{
    MIREL_CLASS(GameConfiguration, Tarnwell::SingletonBehaviour<GameConfiguration>, "Game", "GameConfiguration")

    MIREL_FIELD(bool, variantFlag) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
