#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "ScriptAPI/Core/GameObject.h"

// The world item's buy button: a press unlocks the item's locked world for its unlock price (the
// third figure of the world's row) out of the profile's currency, reports progress to the world's
// first level, and saves the profile. A press without a world or on an unlocked world does nothing,
// so a second press spends nothing; one with too little currency spends nothing and shows the
// notice that says so (with its way to the shop), until the currency suffices, the world is
// unlocked or the button is disabled. Main thread.

namespace Game
{
class WorldItemContext;
class WorldRecord;
} // namespace Game

namespace Game::Persistence
{
class PlayerProfile;
class ProfileSerializer;
class ProfileStore;
} // namespace Game::Persistence

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

class WorldUnlockPurchase : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldUnlockPurchase, Tarnwell::CachedComponentBehaviour, "Game.Store",
                                    "WorldUnlockPurchase")
    WorldUnlockPurchase() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::ProfileSerializer>, serializer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::ProfileStore>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, analytics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, tooFewCoinsNotice);

    // The button and the five services.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override { Purchase(); }
    void OnDisableEx() override;
    void OnDependenciesChanged() override;
    // A world without levels is still unlocked; it only has no level to report progress to.
    void Purchase();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Purchase)

private:
    void ShowNotice(bool shown);
    // The item's world, or null.
    Ref<WorldRecord> World();
};

} // namespace Game::Store
