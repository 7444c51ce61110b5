/*
 * Works out one yes-or-no fact about the world or level a list item stands for and hands it to
 * SetVisible, or to Apply in the fader. Each DeclareDependencies joins the base class's own set
 * with injections for the fields that OnDependenciesChanged reads, so declaration has to come
 * first. A refresh runs the base refresh, then, except in IsAllStarsView, a DidChange gate and a
 * null check on the record, and only then decides. The world unlock members share their dependency
 * list and unlock tests through the helpers at the top, so an edit there reaches several classes.
 */
#include "Game/Levels/Menu/ItemStateViews.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/WorldRecord.h"
#include "Game/UI/MaterialContext.h"
#include "Game/Progress/LevelRecord.h"

namespace Game
{
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;
using Tarnwell::OptionalBool;

namespace
{
// The advertisement kind the world records compare with: 1 while advertisements are part of the
// build.
int32_t AdsKind(const Ref<Levels::GameStartup>& startup)
{
    return startup->adsEnabled ? 1 : 0;
}

// The four dependencies of the world unlock members, in field order.
template <class View>
Ref<DependencySet> DeclareWorldUnlock(View* view, Ref<DependencySet> own)
{
    // Any class passed as View must have the four fields below under exactly these names, or the
    // template does not compile.
    Ref<InjectableBehaviour> self(view);
    // The base class's set goes in as the fifth member; left out, whatever the base declared would
    // be missing from the result.
    return InjectableBehaviour::Combine5(own, InjectableBehaviour::Inject<LevelRegistry>(self, view->levelRegistry),
                                         InjectableBehaviour::Inject<WorldItemContext>(self, view->worldContext),
                                         InjectableBehaviour::Inject<Levels::GameStartup>(self, view->startup),
                                         InjectableBehaviour::Inject<Persistence::PlayerProfile>(self, view->profile));
}

// Asks the world record with the registry's totals, the advertisement kind and the profile's
// ad-free flag, all read afresh on each call, so no result can go stale here. All four references
// must be set, since each is dereferenced directly.
bool UnlockableByProgress(const Ref<WorldRecord>& world, const Ref<LevelRegistry>& registry,
                          const Ref<Levels::GameStartup>& startup, const Ref<Persistence::PlayerProfile>& profile)
{
    return world->PreviousWorldCompletedUnlessKindOne(registry->get_TotalEarnedStars(), registry->get_TotalBestScore(),
                                                      AdsKind(startup), profile->get_AdFree());
}

// The counterpart for the advertisement route takes no star or score totals and so needs no
// registry. Both tests get the same kind from AdsKind: with adsEnabled true each record call
// receives 1, otherwise 0.
bool UnlockableByAd(const Ref<WorldRecord>& world, const Ref<Levels::GameStartup>& startup,
                    const Ref<Persistence::PlayerProfile>& profile)
{
    return world->PreviousWorldCompletedIfKindOne(AdsKind(startup), profile->get_AdFree());
}

// Turns a Declare routine into the set that DeclareDependencies returns, by viewing the
// enumerator's object as a set. The locked, unlockable and unlocked world views go through here;
// the other classes return their combined set directly.
Ref<DependencySet> FromRoutine(Ref<System::Collections::IEnumerator> steps)
{
    return InjectableBehaviour::Combine1(InjectableBehaviour::Set::FromObject(steps.GetObject()));
}

// The item's context as a plain dependency, for the gates that ask only whether it holds a record
// and reported a change. A change inside the record it holds (a world bought, a level won) reaches
// the context's listeners without a new record, so the context's own HasChanged stays false.
template <class Context>
Ref<System::Object> Reported(const Ref<Context>& context)
{
    return Ref<System::Object>(context.GetObject());
}
} // namespace

// --- IsWorldRequirementMetView ---

Ref<DependencySet> IsWorldRequirementMetView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<WorldItemContext>(self, worldContext),
                    Inject<Persistence::PlayerProfile>(self, profile));
}

// The comparison includes equality: with a budget of 500, a currency of 500 shows the element and
// 499 hides it. The gate stands first in the condition, so the profile is asked whether it has
// loaded only after the gate has passed.
void IsWorldRequirementMetView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // The currency is the profile's to read only once it has loaded.
    if (!DidChange(worldContext, profile) || !profile->get_IsLoaded())
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    SetVisible(OptionalBool::Of(profile->get_Currency() >= world->get_Definition()->budget));
}

// --- IsWorldLockedView ---

Ref<System::Collections::IEnumerator> IsWorldLockedView::Declare(Ref<IsWorldLockedView> self)
{
    // The routine is static and takes self by value, so the coroutine frame holds its own
    // reference instead of a bare this pointer. The UIView:: qualifier matters: an unqualified
    // call would be virtual and land in this class's override, which calls Declare again.
    co_yield DeclareWorldUnlock(self.Get(), self->UIView::DeclareDependencies());
}

Ref<DependencySet> IsWorldLockedView::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsWorldLockedView>(this)));
}

void IsWorldLockedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Buying the world changes the record the context already holds, so a gate on worldContext
    // itself would leave the lock up after the purchase.
    if (!DidChange(Reported(worldContext)))
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    // A locked world that fails the progress test shows the lock. A locked world that passes it
    // hides the lock, and an unlocked world hides it without the progress test being run at all.
    SetVisible(
        OptionalBool::Of(!world->get_IsUnlocked() && !UnlockableByProgress(world, levelRegistry, startup, profile)));
}

// --- The advertisement route ---

Ref<DependencySet> IsWorldUnlockableByAdFader::DeclareDependencies()
{
    return DeclareWorldUnlock(this, CanvasGroupFader::DeclareDependencies());
}

void IsWorldUnlockableByAdFader::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    // The advertisement test does not take levelRegistry, but the gate names it, so the decision
    // waits for the registry too.
    if (!DidChange(levelRegistry, worldContext, startup))
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    // Apply takes the plain bool, while the views wrap theirs in an OptionalBool.
    Apply(UnlockableByAd(world, startup, profile));
}

Ref<DependencySet> IsWorldUnlockableByAdView::DeclareDependencies()
{
    return DeclareWorldUnlock(this, UIView::DeclareDependencies());
}

// Uses the same gate and the same test as the fader above, so both give the same answer for the
// same inputs. Change them together to keep that.
void IsWorldUnlockableByAdView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(levelRegistry, worldContext, startup))
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    SetVisible(OptionalBool::Of(UnlockableByAd(world, startup, profile)));
}

// --- IsWorldUnlockableView ---

Ref<System::Collections::IEnumerator> IsWorldUnlockableView::Declare(Ref<IsWorldUnlockableView> self)
{
    co_yield DeclareWorldUnlock(self.Get(), self->UIView::DeclareDependencies());
}

Ref<DependencySet> IsWorldUnlockableView::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsWorldUnlockableView>(this)));
}

void IsWorldUnlockableView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(levelRegistry, worldContext, startup))
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    // Only the sign of the progress test differs from IsWorldLockedView. For the same inputs at
    // most one of the two conditions is true, and neither is once the world is unlocked.
    SetVisible(
        OptionalBool::Of(!world->get_IsUnlocked() && UnlockableByProgress(world, levelRegistry, startup, profile)));
}

// --- IsWorldUnlockedView ---

Ref<System::Collections::IEnumerator> IsWorldUnlockedView::Declare(Ref<IsWorldUnlockedView> self)
{
    Ref<DependencySet> own = self->UIView::DeclareDependencies();
    // The context is the only addition to the base set, because the unlocked flag comes from the
    // record alone, without totals, startup or profile.
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<WorldItemContext>(Ref<InjectableBehaviour>(self.Get()), self->worldContext));
}

Ref<DependencySet> IsWorldUnlockedView::DeclareDependencies()
{
    return FromRoutine(Declare(Ref<IsWorldUnlockedView>(this)));
}

void IsWorldUnlockedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(Reported(worldContext)))
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    SetVisible(OptionalBool::Of(world->get_IsUnlocked()));
}

// --- IsPreviousWorldCompleteView ---

Ref<DependencySet> IsPreviousWorldCompleteView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<LevelRegistry>(self, levelRegistry),
                    Inject<WorldItemContext>(self, worldContext));
}

// The registry is only gated on here and never read; the answer comes from the item's own world
// record, although it concerns the world before it.
void IsPreviousWorldCompleteView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(levelRegistry, worldContext))
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    if (world.IsNull())
        return;
    SetVisible(OptionalBool::Of(world->get_PreviousWorldCompleted()));
}

// --- The level members ---

Ref<DependencySet> IsLevelCompletedView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<LevelItemContext>(Ref<InjectableBehaviour>(this), levelContext));
}

void IsLevelCompletedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // Winning the level alters the record in place, which is why the gate takes the Reported form.
    if (!DidChange(Reported(levelContext)))
        return;
    Ref<LevelRecord> level = levelContext->get_Level();
    if (level.IsNull())
        return;
    SetVisible(OptionalBool::Of(level->get_Completed()));
}

Ref<DependencySet> IsCurrentLevelView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<LevelRegistry>(self, levelRegistry),
                    Inject<LevelItemContext>(self, levelContext));
}

void IsCurrentLevelView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(levelRegistry, levelContext))
        return;
    Ref<LevelRecord> level = levelContext->get_Level();
    if (level.IsNull())
        return;
    // Compares object identity, not contents, so another record with equal data would not count as
    // current. Since level is not null here, having no selected level compares unequal and hides
    // the element.
    SetVisible(OptionalBool::Of(levelRegistry->get_SelectedLevel().Get() == level.Get()));
}

Ref<DependencySet> IsLevelUnlockedView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<LevelItemContext>(Ref<InjectableBehaviour>(this), levelContext));
}

void IsLevelUnlockedView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(Reported(levelContext)))
        return;
    Ref<LevelRecord> level = levelContext->get_Level();
    if (level.IsNull())
        return;
    SetVisible(OptionalBool::Of(level->get_IsUnlocked()));
}

Ref<DependencySet> IsMaterialEnabledView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(UIView::DeclareDependencies(), Inject<MaterialContext>(self, materialContext),
                    Inject<LevelItemContext>(self, levelContext));
}

void IsMaterialEnabledView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // There are two ways past this gate: a report from the level context, or a changed material
    // context that holds a value. A material context without a value does not cause an update by
    // itself.
    if (!DidChange(Reported(levelContext)) && !(DidChange(materialContext) && materialContext->get_HasValue()))
        return;
    Ref<LevelRecord> level = levelContext->get_Level();
    if (level.IsNull())
        return;
    Ref<LevelRecord::MaterialList> materials = level->get_EnabledMaterials();
    // Starting from false means that a null or empty list hides the element. One match is enough
    // and later entries cannot undo it: if the second of three materials matches, offered goes
    // false, true, true.
    bool offered = false;
    if (!materials.IsNull())
        for (PartMaterial material : *materials)
            offered = offered || material == materialContext->get_Material();
    SetVisible(OptionalBool::Of(offered));
}

Ref<DependencySet> IsAllStarsView::DeclareDependencies()
{
    return Combine2(UIView::DeclareDependencies(),
                    Inject<LevelItemContext>(Ref<InjectableBehaviour>(this), levelContext));
}

void IsAllStarsView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    Ref<LevelRecord> level = levelContext->get_Level();
    // The null check comes first, so get_HasAllStars is not called on a missing record. With no
    // early return above, every refresh sets the visibility, whereas the gated views keep their
    // last state when the record is null.
    SetVisible(OptionalBool::Of(!level.IsNull() && level->get_HasAllStars()));
}

} // namespace Game
