/*
 * Small components that carry the player from one level to the next and react to changes of level
 * state or options. ContinueToNextLevel stores a choice in PendingLevelSelection and loads the
 * menu; PendingSelectionApplier later moves that choice into the level registry and clears it. The
 * choice thus waits in one shared object between the two. DriveButtonHold and
 * OptionConditionSwitch stand apart from this path and work from OnDependenciesChanged.
 */
#include "Game/Levels/Flow/LevelFlowActions.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Levels/Scene/SharedFlag.h"

namespace Game
{
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;

// --- PendingLevelSelection ---

Ref<DependencySet> PendingLevelSelection::DeclareDependencies()
{
    return Combine2(Empty(), Inject<LevelRegistry>(Ref<InjectableBehaviour>(this), levelRegistry));
}

bool PendingLevelSelection::TrySelect(Ref<WorldRecord> newWorld, Ref<LevelRecord> newLevel)
{
    // World and level are checked as a pair before either is stored, so a refused pair leaves the
    // former choice whole.
    if (!levelRegistry->ValidateSelection(newWorld, newLevel, Ref<System::String>(System::String::New(kSelectContext))))
        return false;
    world = newWorld;
    level = newLevel;
    return true;
}

void PendingLevelSelection::Clear()
{
    world = nullptr;
    level = nullptr;
}

// --- PendingSelectionApplier ---

Ref<System::Collections::IEnumerator> PendingSelectionApplier::Apply(Ref<PendingSelectionApplier> self)
{
    Ref<InjectableBehaviour> requester(self.Get());
    // The two fields may be used only after this yield, when the injections are done.
    co_yield InjectableBehaviour::Combine2(InjectableBehaviour::Inject<LevelRegistry>(requester, self->levelRegistry),
                                           InjectableBehaviour::Inject<PendingLevelSelection>(requester,
                                                                                              self->pendingSelection));
    Ref<PendingLevelSelection> pending = self->pendingSelection;
    // No level means nothing is waiting, and the registry keeps its selection. Testing the level
    // is enough, as TrySelect and Clear change both fields together.
    if (pending->get_Level().IsNull())
        co_return;
    self->levelRegistry->SetSelected(pending->get_World(), pending->get_Level());
    // Cleared once applied, so the same choice is not forced on the registry again the next time
    // an applier runs.
    pending->Clear();
}

Ref<DependencySet> PendingSelectionApplier::DeclareDependencies()
{
    // The routine itself is handed over as the dependency set, so applying the choice is part of
    // this component's declaration and needs no later call.
    Ref<System::Collections::IEnumerator> steps = Apply(Ref<PendingSelectionApplier>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

// --- ContinueToNextLevel ---

Ref<DependencySet> ContinueToNextLevel::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine6(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<Persistence::BridgeAutoSaver>(self, bridgeAutoSaver), Inject<LevelLoader>(self, levelLoader),
                    Inject<LevelRegistry>(self, levelRegistry), Inject<PendingLevelSelection>(self, pendingSelection),
                    Inject<LoadingScreenModel>(self, loadingScreen));
}

void ContinueToNextLevel::Continue()
{
    // Comes first, while the level and its bridge are still loaded; LoadMenu at the end leaves
    // them.
    bridgeAutoSaver->SaveCurrentBridge();
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    // With no level selected there is no next one either, so that case takes the branch for the
    // next world.
    Ref<LevelRecord> next = level.IsNull() ? Ref<LevelRecord>() : level->get_NextLevel();
    if (!next.IsNull())
    {
        // The world is taken from the next level itself, so the pair fits together. The result is
        // not used: the menu is loaded even when the choice is refused.
        pendingSelection->TrySelect(next->get_World(), next);
    }
    else
    {
        // Set before the next world is looked up, so the mode also applies when there is none.
        loadingScreen->SetMode(LoadingScreenModel::kNextWorldMode);
        Ref<WorldRecord> world = levelRegistry->get_SelectedWorld();
        Ref<WorldRecord> nextWorld = world.IsNull() ? Ref<WorldRecord>() : world->get_NextWorld();
        // A world without levels has no first level to open; the menu then keeps the old selection.
        if (!nextWorld.IsNull() && !nextWorld->get_Levels().IsNull() && nextWorld->get_Levels()->Count() > 0)
            pendingSelection->TrySelect(nextWorld, (*nextWorld->get_Levels())[0]);
    }
    Online::AdScheduler::ShowAd(kAdType);
    levelLoader->LoadMenu();
}

// --- DriveButtonHold ---

Ref<DependencySet> DriveButtonHold::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<DriveInputService>(self, driveInput),
                    Inject<LevelStateMachine>(self, levelStateMachine));
}

void DriveButtonHold::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Lets go of the button when the level leaves Driving, so a finger still down at the end of a
    // drive does not keep the input held. A change of the input service alone does not release it.
    if (DidChange(levelStateMachine) && levelStateMachine->GetState() != static_cast<int32_t>(LevelState::Driving))
        Release();
}

// --- OptionConditionSwitch ---

OptionConditionSwitch::OptionConditionSwitch() : InjectableBehaviour(), conditions(ConditionList::New())
{
}

Ref<DependencySet> OptionConditionSwitch::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<Tarnwell::KeyedValues>(self, options), Inject<SharedFlag>(self, target));
}

void OptionConditionSwitch::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!DidChange(options))
        return;
    // Stays false for an empty or null list, which below gives a target flag of true.
    bool any = false;
    if (!conditions.IsNull())
        for (const Ref<OptionCondition>& condition : *conditions)
            // Every condition is asked, so that each key the options do not hold is reported.
            if (!condition.IsNull() && options->Matches(condition->key, condition->value))
                any = true;
    // The flag is the opposite of the match: any condition met means false. With a match and the
    // flag at true, it is set to false; with a match and the flag already false, the two differ
    // and Set is not called.
    if (target->Get() == any)
        target->Set(!any);
}

} // namespace Game
