#include "Game/Store/WorldUnlockPurchase.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Progress/WorldRecord.h"

namespace Game::Store
{

Ref<Tarnwell::DependencySet> WorldUnlockPurchase::DeclareDependencies()
{
    Ref<Tarnwell::InjectableBehaviour> self(this);
    return Combine6(CachedComponentBehaviour::DeclareDependencies(), Inject<WorldItemContext>(self, worldContext),
                    Inject<Persistence::PlayerProfile>(self, profile),
                    Inject<Persistence::ProfileSerializer>(self, serializer),
                    Inject<Persistence::ProfileStore>(self, store),
                    Inject<Online::AnalyticsEventReporter>(self, analytics));
}

void WorldUnlockPurchase::Purchase()
{
    Ref<WorldRecord> world = worldContext->get_HasValue() ? worldContext->get_World() : Ref<WorldRecord>();
    if (world.IsNull())
        return;
    const int32_t price = world->get_Definition()->budget;
    const int32_t balance = profile->get_Currency();
    if (balance < price)
        return;
    if (world->get_IsUnlocked())
        return;
    Ref<WorldRecord::LevelList> levels = world->get_Levels();
    if (!levels.IsNull() && levels->get_Count() > 0)
        analytics->ReportLevelProgress((*levels)[0]);
    world->Unlock();
    profile->set_Currency(balance - price);
    Ref<Persistence::ByteArray> bytes;
    if (profile->TrySerialize(serializer, bytes))
        store->Write(bytes);
}

} // namespace Game::Store
