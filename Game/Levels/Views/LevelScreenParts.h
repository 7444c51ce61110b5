#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Records/LevelRegistry.h"
#include "Game/Levels/Views/ItemContexts.h"
#include "Game/UI/MaterialContext.h"

// Parts of the level's building and result screens that the list views do not bring: the playing
// level as the screens' level context, the material buttons' action and the way back to the menu.
// Main thread only.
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

// Leaves the level for the menu when its button is clicked; the loader starts no second load while
// one runs.
class LevelMenuAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelMenuAction, Tarnwell::CachedComponentBehaviour, "Game", "LevelMenuAction")
    LevelMenuAction() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

} // namespace Game
