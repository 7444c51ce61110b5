#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PrefsValue.h"

// The options holder of a screen: one saved switch of the player's preferences, set in the scene.
// Reading it stores and saves the switch's default when the preferences do not hold it yet.
// Main thread.
namespace Game::Persistence
{

class GameOptions : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameOptions, Tarnwell::InjectableBehaviour, "Game.Persistence", "GameOptions")
    GameOptions() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<PrefsBool>, option);

    // A holder without a switch reads as off.
    bool get_OptionEnabled() { return !option.IsNull() && option->Get(); }
    MIREL_METHOD(get_OptionEnabled)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Persistence
