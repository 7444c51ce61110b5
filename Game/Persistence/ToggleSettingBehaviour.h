#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/GameOptions.h"
#include "ScriptAPI/UI/Controls/Toggle.h"

// The base of option controls that stand for one UI toggle on their own game object and one
// stored switch of the game's options holder: the holder is injected, then the toggle of this
// game object is found and kept. Subclasses combine their own requests with this declaration,
// show their stored switch in the toggle in their own second step and store the toggle's state
// from their change handler. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ToggleSettingBehaviour : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToggleSettingBehaviour, Tarnwell::InjectableBehaviour, "Game",
                                    "ToggleSettingBehaviour")
    ToggleSettingBehaviour() : InjectableBehaviour() {}

    // Null until the declaration's second step; null there on an object without a toggle.
    MIREL_FIELD(Ref<MirelEngine::UI::Toggle>, toggle);
    MIREL_FIELD_F(Ref<Persistence::GameOptions>, settings, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the options holder, then the toggle of this game object.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
