/*
 * These behaviours name the services they need in DeclareDependencies and act on the injected
 * fields later, in OnClick, GetText or OnDependenciesChanged. The way back to the menu spans two
 * scenes and is joined only by PendingLevelSelection: LevelMenuAction fills it before the load,
 * and PendingSelectionScreen reads it once in the menu.
 */
#include "Game/Levels/Views/LevelScreenParts.h"

#include <string>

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
    // The context is looked up on this same object at each registry change; an object without one
    // is left alone.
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

Ref<Tarnwell::DependencySet> UndoButtonAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<BuildingController>(self, buildingController));
}

void UndoButtonAction::OnClick()
{
    // Nothing to take back is no fault: the button is there before the first step.
    buildingController->Undo();
}

Ref<System::String> RunStarsText::GetText(Ref<ScoreEvaluator> scoring, Ref<LevelItemContext> context)
{
    // Tested first because the star count below is read through the context's level.
    if (!context->get_HasValue())
        return Ref<System::String>(System::String::New(kNoLevelText));
    // The counter is tested before GetRunStars is called, so a won run without a counter shows 0.
    // With two stars collected of three, a won run gives "2/3" and a failed one "0/3".
    const int32_t earned =
        scoring->get_Result() == RunResult::Won && !scoring->starCounter.IsNull() ? scoring->GetRunStars() : 0;
    const std::string text =
        std::to_string(earned) + kSeparator + std::to_string(context->get_Value()->get_StarCount());
    return Ref<System::String>(System::String::New(text.c_str()));
}

Ref<Tarnwell::DependencySet> LevelMenuAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine4(CachedComponentBehaviour::DeclareDependencies(), Inject<LevelLoader>(self, levelLoader),
                    Inject<LevelRegistry>(self, levelRegistry), Inject<PendingLevelSelection>(self, pendingSelection));
}

void LevelMenuAction::OnClick()
{
    // The special level belongs to no world: the menu then opens as it always does.
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    // The selection must be in place before LoadMenu, since the menu scene reads it when its own
    // dependencies arrive.
    if (!level.IsNull() && !level->get_World().IsNull())
        pendingSelection->TrySelect(level->get_World(), level);
    levelLoader->LoadMenu();
}

PendingSelectionScreen::PendingSelectionScreen() : InjectableBehaviour()
{
    key = System::String::New("");
    value = System::String::New("");
}

Ref<Tarnwell::DependencySet> PendingSelectionScreen::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<Tarnwell::KeyedValues>(self, screenValues),
                    Inject<PendingLevelSelection>(self, pendingSelection));
}

void PendingSelectionScreen::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Dependencies can arrive one at a time, so an early call returns here and leaves the work to
    // a later one.
    if (applied || !IsDependencyReady(screenValues) || !IsDependencyReady(pendingSelection))
        return;
    // Set even when no level is pending: a selection made later in this scene then cannot switch
    // the screen.
    applied = true;
    if (!pendingSelection->get_Level().IsNull())
        screenValues->SetValue(key, value);
}

} // namespace Game
