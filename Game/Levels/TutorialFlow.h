#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The tutorial's state as the rest of the level reads it: switches that the tutorial sets while it
// runs. Only the switch that lets the level-flag fader show the level's flag is kept so far; a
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

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
