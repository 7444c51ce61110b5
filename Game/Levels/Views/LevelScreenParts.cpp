#include "Game/Levels/Views/LevelScreenParts.h"

namespace Game
{
using Tarnwell::InjectableBehaviour;

Ref<Tarnwell::DependencySet> SelectedLevelContext::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Empty(), Inject<LevelRegistry>(self, levelRegistry));
}

void SelectedLevelContext::OnDependenciesChanged()
{
    if (!DidChange(levelRegistry))
        return;
    Ref<LevelItemContext> context = GetComponent<LevelItemContext>();
    if (context.IsNull())
        return;
    context->Set(levelRegistry->get_SelectedLevel());
}

Ref<Tarnwell::DependencySet> MaterialSelectButton::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(CachedComponentBehaviour::DeclareDependencies(), Inject<MaterialContext>(self, materialContext),
                    Inject<BuildingInput>(self, buildingInput));
}

void MaterialSelectButton::OnClick()
{
    buildingInput->SelectMaterial(materialContext->get_Material());
}

Ref<Tarnwell::DependencySet> LevelMenuAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(CachedComponentBehaviour::DeclareDependencies(), Inject<LevelLoader>(self, levelLoader));
}

void LevelMenuAction::OnClick()
{
    levelLoader->LoadMenu();
}

} // namespace Game
