#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Levels/Flow/LevelFlowActions.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/UI/MaterialContext.h"

// Parts of the level's building and result screens that the list views do not bring: the playing
// level as the screens' level context, the material buttons' action, the run's stars and the way
// back to the menu's level list, with the menu's side of that way. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Keeps the sibling LevelItemContext on the registry's selected level, so that the views written
// for a list item (offered materials, budget colour) read the level being played.
class SelectedLevelContext : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SelectedLevelContext, Tarnwell::InjectableBehaviour, "Game", "SelectedLevelContext")
    SelectedLevelContext() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Selects the material of the nearest MaterialContext for building when its button is clicked.
class MaterialSelectButton : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialSelectButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "MaterialSelectButton")
    MaterialSelectButton() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<MaterialContext>, materialContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingInput>, buildingInput, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// Takes back the last building step when its button is clicked. A button's stored listener cannot
// call the controller's Undo itself: that answers whether there was a step, and stored listeners
// call only methods that return nothing.
class UndoButtonAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UndoButtonAction, Tarnwell::CachedComponentBehaviour, "Game", "UndoButtonAction")
    UndoButtonAction() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<BuildingController>, buildingController, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// The stars the run earned out of the level's stars, "earned/count": the collected stars of a won
// run, none of a failed or undecided one (a failed run stores nothing). The fallback text without a
// level.
using RunStarsTextBase = Tarnwell::UITextBinding2<ScoreEvaluator, LevelItemContext>;
class RunStarsText : public RunStarsTextBase
{
    MIREL_CLASS(RunStarsText, RunStarsTextBase, "Game", "RunStarsText")
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kNoLevelText = "-/-";
    Ref<System::String> GetText(Ref<ScoreEvaluator> scoring, Ref<LevelItemContext> context) override;
    MIREL_METHOD(GetText)
};

// Leaves the level for the menu when its button is clicked, with the level being played left as the
// pending selection, so that the menu opens on its level list with that level selected; the loader
// starts no second load while one runs.
class LevelMenuAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelMenuAction, Tarnwell::CachedComponentBehaviour, "Game", "LevelMenuAction")
    LevelMenuAction() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PendingLevelSelection>, pendingSelection, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// The menu's side of coming back from a level: once per scene, when a level scene has left a
// pending selection, sets `key` to `value` in the screen's keyed values (the level list). It must
// be awake before the menu's PendingSelectionApplier, which clears the pending selection as soon
// as both are injected: on the same object, it comes before the applier.
class PendingSelectionScreen : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PendingSelectionScreen, Tarnwell::InjectableBehaviour, "Game",
                                    "PendingSelectionScreen")
    PendingSelectionScreen();

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, value);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, screenValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PendingLevelSelection>, pendingSelection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, applied, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // Once per scene: a later change of the keyed values is the player's and stays.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
