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

void WorldUnlockPurchase::OnDisableEx()
{
    CachedComponentBehaviour::OnDisableEx();
    ShowNotice(false);
}

void WorldUnlockPurchase::OnDependenciesChanged()
{
    CachedComponentBehaviour::OnDependenciesChanged();
    // A notice shown stays true only while the world is locked and the currency short of its price.
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(tooFewCoinsNotice.Get())) ||
        !tooFewCoinsNotice->get_activeSelf() || !IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(profile.Get())))
        return;
    Ref<WorldRecord> world = World();
    if (world.IsNull() || world->get_IsUnlocked() || profile->get_Currency() >= world->get_Definition()->budget)
        ShowNotice(false);
}

Ref<WorldRecord> WorldUnlockPurchase::World()
{
    return worldContext->get_HasValue() ? worldContext->get_World() : Ref<WorldRecord>();
}

void WorldUnlockPurchase::ShowNotice(bool shown)
{
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(tooFewCoinsNotice.Get())))
        tooFewCoinsNotice->SetActive(shown);
}

void WorldUnlockPurchase::Purchase()
{
    Ref<WorldRecord> world = World();
    if (world.IsNull())
        return;
    const int32_t price = world->get_Definition()->budget;
    const int32_t balance = profile->get_Currency();
    const bool tooFewCoins = !world->get_IsUnlocked() && balance < price;
    ShowNotice(tooFewCoins);
    if (world->get_IsUnlocked() || tooFewCoins)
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
