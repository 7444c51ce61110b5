/*
 * Fills the menu's level list from the selected world and drives the goal icons and goal marks of
 * a single level. WorldLevelList reacts to registry changes: it rebuilds its items when the world
 * differs, writes a level into each item's LevelItemContext, and then scrolls. LevelGoalIcons and
 * GoalReachedMark read their level back from such a context, so they do nothing until it has a
 * value. The icons depend on the level's definition alone, while the marks compare that definition
 * with the current run's score, stunts, vehicles and stars.
 */
#include "Game/Levels/Menu/WorldLevelList.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Run/CollectCounter.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/UI/Lists/ListScroller.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
using Helpers = Tarnwell::GameObjectHelpers;

// Position, rotation and scale are passed as empty optionals, so no caller sets a placement of its
// own. The edge elements pass a null name.
Ref<ME::GameObject> MakeChild(const Ref<ME::GameObject>& prefab, const Ref<ME::Transform>& parent,
                              const Ref<System::String>& name)
{
    return Helpers::Instantiate(prefab, parent, Helpers::OptionalVector3(), Helpers::OptionalQuaternion(),
                                Helpers::OptionalVector3(), name, Tarnwell::SpawnActivation::LikeTemplate);
}

// A target that is unassigned or destroyed is skipped, so a layout may leave out any of the icons.
void SetShown(const Ref<ME::GameObject>& target, bool shown)
{
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())))
        target->SetActive(shown);
}

// Gives null for a context without a value, which lets callers test for a missing level once. The
// context itself must not be null.
Ref<LevelRecord> LevelOf(const Ref<LevelItemContext>& context)
{
    return context->get_HasValue() ? context->get_Value() : Ref<LevelRecord>();
}
} // namespace

// --- WorldLevelList ---

Ref<Tarnwell::DependencySet> WorldLevelList::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<LevelRegistry>(self, levelRegistry), Inject<ListScroller>(self, scroller));
}

void WorldLevelList::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // Enabling only scrolls and never builds. While the registry is not ready, both steps wait for
    // OnDependenciesChanged.
    if (levelRegistry->get_IsReady())
        ScrollToSelectedLevel();
}

void WorldLevelList::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!levelRegistry->get_IsReady())
        return;
    // Worlds are compared by identity. Going from level 2 to level 5 of the shown world keeps
    // every item and only scrolls; choosing another world remakes them all first, so that the
    // scroll below finds the new items.
    if (!built || levelRegistry->get_SelectedWorld().Get() != shownWorld.Get())
        Rebuild();
    ScrollToSelectedLevel();
}

void WorldLevelList::Rebuild()
{
    shownWorld = levelRegistry->get_SelectedWorld();
    built = true;
    // Collected first: destroying a child while walking the container would shift the walk.
    auto children = System::Collections::Generic::List<Ref<ME::Transform>>::New();
    for (int32_t i = 0; i < container->get_childCount(); ++i)
        children->Add(container->GetChild(i));
    // Destroyed at once rather than at the end of the frame, so that the old children are out of
    // the container before new ones are added. Each is checked first, as it may be gone by its
    // turn.
    for (const Ref<ME::Transform>& child : *children)
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(child.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(child->get_gameObject().Get()), false);

    // Tested once for both ends, so the list has two edges or none: three levels give five
    // children with an edge prefab and three without.
    const bool hasEdges = ME::EngineObjectIsAlive(Ref<ME::Object>(edgePrefab.Get()));
    if (hasEdges)
        MakeChild(edgePrefab, container, nullptr);
    Ref<WorldRecord::LevelList> levels = shownWorld.IsNull() ? nullptr : shownWorld->get_Levels();
    if (!levels.IsNull())
    {
        // One batch: the items wake together once every level has its item.
        Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
        // The batch is closed on both the normal and the throwing path, so an exception from one
        // item does not leave the nesting count raised.
        try
        {
            for (int32_t i = 0; i < levels->Count(); ++i)
            {
                Ref<LevelRecord> level = (*levels)[i];
                Ref<ME::GameObject> item = MakeChild(itemPrefab, container, level->get_Id());
                Ref<LevelItemContext> context = item->GetComponent<LevelItemContext>();
                if (context.IsNull())
                {
                    // The item without a context stays in the container with no level written to
                    // it, and the loop goes on so that the remaining levels still get theirs.
                    ME::Debug::DebugLogWarningWithContext(
                        Ref<System::Object>(
                            System::String::Concat(System::String::New(kNoContextWarning), itemPrefab->get_name())),
                        Ref<ME::Object>(this));
                    continue;
                }
                // Written while the batch is still open, so the item already has its level when it
                // wakes.
                context->SetNow(level);
            }
        }
        catch (...)
        {
            scope.Dispose();
            throw;
        }
        scope.Dispose();
    }
    if (hasEdges)
        MakeChild(edgePrefab, container, nullptr);
}

void WorldLevelList::ScrollToSelectedLevel()
{
    Ref<LevelRecord> selected = levelRegistry->get_SelectedLevel();
    // Numbers count from 1 here, unlike the zero-based index used in Rebuild.
    scroller->ShowItem(selected.IsNull() ? 1 : selected->get_Number());
}

// --- LevelGoalIcons ---

Ref<Tarnwell::DependencySet> LevelGoalIcons::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Empty(), Inject<LevelItemContext>(self, context));
}

void LevelGoalIcons::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    Ref<LevelRecord> level = LevelOf(context);
    // Without a level the frame and icons keep the state they were last given.
    if (level.IsNull())
        return;
    Ref<LevelDefinition> definition = level->get_Definition();
    SetShown(frame, true);
    // A goal of zero means the level does not have it. With a score goal of 500 and the other
    // three at 0, only the frame and the score icon show.
    SetShown(frontFlipIcon, definition->stuntGoalC > 0);
    SetShown(scoreIcon, definition->scoreGoal > 0);
    SetShown(backFlipIcon, definition->stuntGoalA > 0);
    SetShown(starIcon, definition->starCount > 0);
}

// --- GoalReachedMark ---

Ref<Tarnwell::DependencySet> GoalReachedMark::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine4(UIView::DeclareDependencies(), Inject<ScoreEvaluator>(self, scoreEvaluator),
                    Inject<LevelItemContext>(self, context), Inject<StuntLedger>(self, stuntLedger));
}

void GoalReachedMark::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Both sources must be ready whatever goalKind is, even though each case reads only one of
    // them. Until then the mark keeps its visibility.
    if (!IsDependencyReady(Ref<InjectableBehaviour>(scoreEvaluator.Get())) ||
        !IsDependencyReady(Ref<InjectableBehaviour>(stuntLedger.Get())))
        return;
    Ref<LevelRecord> level = LevelOf(context);
    if (level.IsNull())
        return;
    Ref<LevelDefinition> definition = level->get_Definition();
    switch (goalKind)
    {
    // Meeting the goal exactly is enough: with a goal of 500, a score of 499 gives false and 500
    // gives true. A goal of 0 is reached from the start, since 0 >= 0. The flip cases compare in
    // the same way.
    case kScoreGoal:
        SetVisible(Tarnwell::OptionalBool::Of(scoreEvaluator->GetScore() >= definition->scoreGoal));
        break;
    case kFrontFlipGoal:
        SetVisible(Tarnwell::OptionalBool::Of(stuntLedger->GetCountC() >= definition->stuntGoalC));
        break;
    case kBackFlipGoal:
        SetVisible(Tarnwell::OptionalBool::Of(stuntLedger->GetCountA() >= definition->stuntGoalA));
        break;
    // The one case that takes no figure from the definition; the evaluator alone decides it.
    case kFinishGoal:
        SetVisible(Tarnwell::OptionalBool::Of(scoreEvaluator->get_AllVehiclesInZone()));
        break;
    case kStarGoal:
        // Stars count only in a won run, as the result's star figure shows: a star touched in a
        // failed run leaves this mark off, so the two never disagree.
        SetVisible(Tarnwell::OptionalBool::Of(scoreEvaluator->get_Result() == RunResult::Won &&
                                              !scoreEvaluator->starCounter.IsNull() &&
                                              scoreEvaluator->starCounter->get_Count() >= definition->starCount));
        break;
    default:
        break;
    }
}

} // namespace Game
