#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The tutorial's state as the rest of the level reads it: switches that the tutorial sets while it
// runs: the one that lets the level-flag fader show the level's flag, and the one that says the
// tutorial has put its own bridge into the building area (so no saved bridge replaces it). A
// different value tells the change listeners. Main thread.
namespace Game
{

class TutorialFlow : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialFlow, Tarnwell::InjectableBehaviour, "Game", "TutorialFlow")
    TutorialFlow() : InjectableBehaviour() {}

    MIREL_FIELD(bool, levelFlagFadeEnabled) = false;

    bool get_LevelFlagFadeEnabled() const { return levelFlagFadeEnabled; }
    void set_LevelFlagFadeEnabled(bool value)
    {
        if (levelFlagFadeEnabled == value)
            return;
        levelFlagFadeEnabled = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_LevelFlagFadeEnabled)
    MIREL_METHOD(set_LevelFlagFadeEnabled)

    // False until the tutorial sets it.
    MIREL_FIELD(bool, bridgePreloaded) = false;
    bool get_BridgePreloaded() const { return bridgePreloaded; }
    void set_BridgePreloaded(bool value)
    {
        if (bridgePreloaded == value)
            return;
        bridgePreloaded = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_BridgePreloaded)
    MIREL_METHOD(set_BridgePreloaded)

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
