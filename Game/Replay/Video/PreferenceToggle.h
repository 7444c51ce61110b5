#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/ToggleSettingBehaviour.h"

// The options screen's switch of the recording back end and the choice it drives. The toggle of
// its own game object shows the player's saved preference once its collaborators are found; a
// change of the toggle (connected in the scene) saves the new state and makes the recording object
// choose again. The
// chooser on the recording object answers the default provider unless alternatives are enabled,
// and then the second alternative only when both can run and the player prefers it. Main thread.

namespace Game
{
class RecordingProvider;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RecordingWrapper;

class PreferenceToggle : public ToggleSettingBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PreferenceToggle, ToggleSettingBehaviour, "Game", "PreferenceToggle")
    PreferenceToggle() : ToggleSettingBehaviour() {}

    MIREL_FIELD_F(Ref<RecordingWrapper>, providerSwitch, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the base's settings and toggle with the recording object, then the toggle shows
    // the preference.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void ShowPreference();
    MIREL_METHOD(ShowPreference)

    // The toggle's change handler: the state is saved (which tells the preference's listeners)
    // before the recording object chooses, so the chooser reads the new state.
    void OnToggleChanged();
    MIREL_METHOD(OnToggleChanged)
};

class ProviderChooser : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProviderChooser, Tarnwell::InjectableBehaviour, "Game", "ProviderChooser")
    ProviderChooser() : InjectableBehaviour() {}

    static constexpr const char* kDefaultChosen =
        "ProviderChooser: alternatives are off; the default provider is used.";
    static constexpr const char* kSecondChosen = "ProviderChooser: the second alternative is used.";
    static constexpr const char* kFirstChosen = "ProviderChooser: the first alternative is used.";

    MIREL_FIELD(bool, chooseAlternatives) = false;
    MIREL_FIELD_F(Ref<Persistence::GameOptions>, settings, Mirel::ScriptRuntime::kFieldPrivate);

    // The provider component of this object to run on; null when the chosen kind is missing. A
    // missing alternative counts as one that cannot run.
    Ref<RecordingProvider> ChooseProvider();
    MIREL_METHOD(ChooseProvider)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Inject<Persistence::GameOptions>(Ref<InjectableBehaviour>(this), settings);
    }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
