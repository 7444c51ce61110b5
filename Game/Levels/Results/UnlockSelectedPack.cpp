/*
 * Opens the world selected in the level registry and reports its first level to analytics; both
 * services are injected and checked for null before use.
 */
#include "Game/Levels/Results/UnlockSelectedPack.h"

namespace Game
{

Ref<Tarnwell::DependencySet> UnlockSelectedPack::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<LevelRegistry>(self, selection), Inject<Online::AnalyticsEventReporter>(self, analytics));
}

void UnlockSelectedPack::Unlock()
{
    Ref<WorldRecord> world = selection.IsNull() ? Ref<WorldRecord>() : selection->get_SelectedWorld();
    // The first world has no lock: it reads as unlocked.
    if (world.IsNull() || world->get_IsUnlocked())
        return;
    Ref<WorldRecord::LevelList> levels = world->get_Levels();
    // An empty level list or missing analytics skips the report alone; the world is still unlocked
    // below.
    if (!levels.IsNull() && levels->get_Count() > 0 && !analytics.IsNull())
        analytics->ReportLevelProgress((*levels)[0]);
    world->Unlock();
}

} // namespace Game
