#pragma once

#include "Game/Online/AdProviderRegistry.h"
#include "Game/Store/InAppStore.h"

#include <cstdint>

// The start scene's advertisement set-up: on awake it tells the advertisement registry which of
// the provider components on its object serves which advertisement type, by the provider kind of
// each of its seven slots, and suppresses advertisements for a player who bought the ad-free
// option (remembered in the player preferences until the next start). Provider kinds: 0 none;
// 1 NetworkAdProvider; 4 MediationAdProvider or AlternateMediationAdProvider, by the game
// settings' AdProviderSettings; 5 VideoAdProvider; 6 PromotionAdProvider with an application id;
// 2, 3 and any other kind are not supported. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class AdProviderSetup final : public Online::AdProviderRegistry
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdProviderSetup, Online::AdProviderRegistry, "Game.Levels", "AdProviderSetup")
    AdProviderSetup();

    using Provider = Ref<Online::AdProvider>;

    // The player preference that holds 1 from a permanent suppression until the next start.
    static constexpr const char* kAdFreeKey = "adsRemoved";

    // Slots A, B and C serve types 4, 5, 0, 1, 2, 3 (the last present one wins); D type 11, E type
    // 10, F type 12, G type 13.
    MIREL_FIELD(int32_t, slotA) = 1;
    MIREL_FIELD(int32_t, slotB) = 0;
    MIREL_FIELD(int32_t, slotC) = 0;
    MIREL_FIELD(int32_t, slotD) = 1;
    MIREL_FIELD(int32_t, slotE) = 1;
    MIREL_FIELD(int32_t, slotF) = 4;
    MIREL_FIELD(int32_t, slotG) = 6;
    MIREL_FIELD(bool, refreshEnabled) = true;
    MIREL_FIELD_F(Ref<Store::InAppStore::ResultHandler>, onPurchased, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake() { RegisterProviders(); }
    // Unsubscribes from the store, then the registry's tear-down.
    void OnDestroy();
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnDestroy)

    void RegisterProviders();
    // The provider component of the kind on this object, or null.
    Provider ProviderFor(int32_t kind);
    void SuppressAdsOnce();
    // Suppressed now and at the next start, and advertisements switched off at the back end.
    void SuppressAdsPermanently();
    // Refreshes D's provider and hands the suppression state to the registered providers.
    void RefreshProviders();
    MIREL_METHOD(RegisterProviders)
    MIREL_METHOD(ProviderFor)
    MIREL_METHOD(SuppressAdsOnce)
    MIREL_METHOD(SuppressAdsPermanently)
    MIREL_METHOD(RefreshProviders)

private:
    // A purchase that leaves the profile ad-free suppresses advertisements for good.
    void OnPurchased(Ref<Store::StoreProduct> product, Ref<Store::PurchaseResult> result);
};

} // namespace Game::Levels
