#pragma once

#include "Game/Framework/Values/SettableValues.h"
#include "Game/Progress/LevelRegistry.h"
#include "ScriptAPI/UI/Text.h"

// What the level screens show of the level selection: the four selection values as values the
// screens' bindings follow, the two labels of the selected level's number and name, and the
// screens' two fixed texts. Each value and label waits for the level registry and follows every
// change of it. Main thread only.

namespace Game
{
class LevelNameCatalogue;
class LocalizationService;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The selected world.
class SelectedGroupProvider final : public Tarnwell::ServiceValue<LevelRegistry, Ref<WorldRecord>>
{
    using ProviderBase = Tarnwell::ServiceValue<LevelRegistry, Ref<WorldRecord>>;
    MIREL_CLASS(SelectedGroupProvider, ProviderBase, "Game", "SelectedGroupProvider")
    Ref<WorldRecord> Convert(Ref<LevelRegistry> registry) override { return registry->get_SelectedWorld(); }
    MIREL_METHOD(Convert)
};

// The selected level.
class SelectedLevelProvider final : public Tarnwell::ServiceValue<LevelRegistry, Ref<LevelRecord>>
{
    using ProviderBase = Tarnwell::ServiceValue<LevelRegistry, Ref<LevelRecord>>;
    MIREL_CLASS(SelectedLevelProvider, ProviderBase, "Game", "SelectedLevelProvider")
    Ref<LevelRecord> Convert(Ref<LevelRegistry> registry) override { return registry->get_SelectedLevel(); }
    MIREL_METHOD(Convert)
};

// The saved bridge chosen in the bridge list, which the building side's bridge store sets.
class SelectionValue3Provider final : public Tarnwell::ServiceValue<LevelRegistry, Ref<BridgeEntry>>
{
    using ProviderBase = Tarnwell::ServiceValue<LevelRegistry, Ref<BridgeEntry>>;
    MIREL_CLASS(SelectionValue3Provider, ProviderBase, "Game", "SelectionValue3Provider")
    Ref<BridgeEntry> Convert(Ref<LevelRegistry> registry) override { return registry->get_SelectedBridgeEntry(); }
    MIREL_METHOD(Convert)
};

// The replay chosen in the replay list, which the level flow's replay screens set.
class SelectionValue4Provider final : public Tarnwell::ServiceValue<LevelRegistry, Ref<ReplayEntry>>
{
    using ProviderBase = Tarnwell::ServiceValue<LevelRegistry, Ref<ReplayEntry>>;
    MIREL_CLASS(SelectionValue4Provider, ProviderBase, "Game", "SelectionValue4Provider")
    Ref<ReplayEntry> Convert(Ref<LevelRegistry> registry) override { return registry->get_SelectedReplayEntry(); }
    MIREL_METHOD(Convert)
};

// "<label> <number>" on the text beside it: the localized label, the separator and the selected
// level's number within its world, or kNoLevelText while nothing is selected. Refreshed on every
// change of the registry or the language; a missing text leaves nothing shown.
class LevelNumberLabel : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelNumberLabel, Tarnwell::InjectableBehaviour, "Game", "LevelNumberLabel")
    LevelNumberLabel() : InjectableBehaviour() {}

    static constexpr const char* kLabelKey = "Level";
    static constexpr const char* kSeparator = " ";
    static constexpr const char* kNoLevelText = "-";

    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    // The text the label shows now; null until both services are there.
    Ref<System::String> Compose();
    MIREL_METHOD(Compose)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// "<label> <name>": the localized label, the separator and the localized name that the catalogue
// gives the selected level (found by the level's identifier), or kNoLevelText while nothing is
// selected. A level the catalogue does not list shows its identifier, with a warning naming it.
class LevelNameLabel : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelNameLabel, Tarnwell::InjectableBehaviour, "Game", "LevelNameLabel")
    LevelNameLabel() : InjectableBehaviour() {}

    static constexpr const char* kLabelKey = "LevelName";
    static constexpr const char* kSeparator = LevelNumberLabel::kSeparator;
    static constexpr const char* kNoLevelText = LevelNumberLabel::kNoLevelText;
    static constexpr const char* kNotCatalogued = "LevelNameLabel: the level name catalogue has no record for ";

    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelNameCatalogue>, catalogue, Mirel::ScriptRuntime::kFieldPrivate);

    // The text the label shows now; null until the three services are there.
    Ref<System::String> Compose();
    MIREL_METHOD(Compose)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// The level screens' two fixed texts, for the screens to read; no behaviour of its own.
class LevelScreenTexts : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelScreenTexts, Tarnwell::InjectableBehaviour, "Game", "LevelScreenTexts")
    LevelScreenTexts();

    static constexpr const char* kTitleKey = "LevelSelection";
    static constexpr const char* kStartHintKey = "TapAgainToPlay";

    MIREL_FIELD(Ref<System::String>, titleKey);
    MIREL_FIELD(Ref<System::String>, startHintKey);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
