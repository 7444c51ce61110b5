/*
 * Decides after injection whether to ask for the rating dialog, and asks by writing a keyed UI
 * state rather than by opening a view itself. DeclareDependencies returns a routine that first
 * yields the injected set and then runs Decide, which relies on the fields filled in between.
 * Decide leaves at the first condition that fails, and the write comes last.
 */
#include "Game/Levels/Startup/RatingDialogTrigger.h"

#include "Game/GameNames.h"
#include "Game/Online/StorePageLinks.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/LevelRecord.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> DeclareThenDecide(Ref<RatingDialogTrigger> trigger,
                                                        Ref<System::Object> dependencies)
{
    co_yield dependencies;
    trigger->Decide();
}
} // namespace

// The list starts empty, not null. Until ids are filled in, no level matches and the dialog is not
// requested.
RatingDialogTrigger::RatingDialogTrigger() : InjectableBehaviour(), levelIds(IdList::New())
{
}

Ref<Tarnwell::DependencySet> RatingDialogTrigger::DeclareDependencies()
{
    Ref<RatingDialogTrigger> self(this);
    Ref<Tarnwell::DependencySet> set =
        Combine4(Inject<Tarnwell::KeyedValues>(self, uiStates), Inject<LevelRegistry>(self, levelRegistry),
                 Inject<Persistence::PlayerProfile>(self, profile), Inject<LevelStateMachine>(self, levelStateMachine));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareThenDecide>(self, set).GetObject());
}

void RatingDialogTrigger::Decide()
{
    const int32_t state = levelStateMachine->GetState();
    if (state == static_cast<int32_t>(LevelState::StartReplay) || state == static_cast<int32_t>(LevelState::Paused))
        return;
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    if (level.IsNull() || levelIds.IsNull())
        return;
    Ref<System::String> id = level->get_Id();
    bool listed = false;
    // The loop visits the whole list, but once listed is true the remaining comparisons are
    // skipped. With the ids "a" and "b" and the selected level "b", the second pass sets it.
    for (const Ref<System::String>& candidate : *levelIds)
        listed = listed || System::String::Equals(candidate, id);
    if (!listed || profile->get_RatingDialogDone())
        return;
    Ref<Online::StorePageLinks> links = Online::StorePageLinks::get_InstanceIfExists();
    // A missing links object counts like a store without a page. The null test comes first because
    // the kind is read from that object.
    if (links.IsNull() || links->selectedStoreKind == GameNames::kNoStorePageKind)
        return;
    uiStates->SetValue(System::String::New(GameNames::kRatingDialogKey),
                       System::String::New(GameNames::kRatingDialogShownValue));
}

} // namespace Game
