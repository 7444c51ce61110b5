#pragma once

#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Store/PurchaseHandler.h"

#include <cstdint>

// The game's advertisement scheduler: when it is enabled (on awake) it registers the provider
// components on its object by the provider kind of each of its seven slots, and marks ads as
// removed for a player who bought the ad-free option (remembered in the player preferences until
// the next start). Provider kinds: 0 none;
// 1 NetworkAdProvider; 4 MediationAdProvider or AlternateMediationAdProvider, by the game
// settings' AdProviderSettings; 5 VideoAdProvider; 6 PromotionAdProvider with an application id;
// 2, 3 and any other kind are not supported. Main thread.
namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

class AdProviderSetup final : public Online::AdScheduler
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdProviderSetup, Online::AdScheduler, "Game.Levels", "AdProviderSetup")
    AdProviderSetup();

    // The player preference that holds 1 from a permanent suppression until the next start.
    static constexpr const char* kAdFreeKey = "adsRemoved";

    // Slots A, B and C serve types 4, 5, 0, 1, 2, 3 (tried in that order); D role 11 (more apps),
    // E role 10 (removal-exempt), F role 12 (banner), G role 13 (auxiliary).
    MIREL_FIELD(int32_t, slotA) = 1;
    MIREL_FIELD(int32_t, slotB) = 0;
    MIREL_FIELD(int32_t, slotC) = 0;
    MIREL_FIELD(int32_t, slotD) = 1;
    MIREL_FIELD(int32_t, slotE) = 1;
    MIREL_FIELD(int32_t, slotF) = 4;
    MIREL_FIELD(int32_t, slotG) = 6;
    MIREL_FIELD(bool, refreshEnabled) = true;
    MIREL_FIELD_F(Ref<Store::PurchaseHandler::Notification>, onAdFreeUnlocked, Mirel::ScriptRuntime::kFieldPrivate);

    // Unsubscribes from the store, then the scheduler's destroy step.
    void OnDestroy();
    MIREL_METHOD(OnDestroy)

    // Outside the editor: registers the slots' providers, subscribes to the store, and takes over
    // the ad-free state.
    void RegisterProviders() override;
    // The provider component of the kind on this object, or null.
    Provider ProviderFor(int32_t kind);
    void SuppressAdsOnce();
    // Suppressed now and at the next start, and advertisements switched off at the back end.
    void SuppressAdsPermanently();
    // The last step of enabling: RefreshProviders while refreshEnabled is set.
    void AfterEnable() override;
    // Refreshes D's provider and has it cache the more-apps page, then hands the suppression state
    // to E's provider and, while advertisements are not suppressed, to A, B and C's, each of which
    // then preloads its placements.
    void RefreshProviders();
    MIREL_METHOD(RegisterProviders)
    MIREL_METHOD(ProviderFor)
    MIREL_METHOD(SuppressAdsOnce)
    MIREL_METHOD(SuppressAdsPermanently)
    MIREL_METHOD(AfterEnable)
    MIREL_METHOD(RefreshProviders)

    bool get_AdsSuppressed() { return adsRemoved; }
    MIREL_METHOD(get_AdsSuppressed)

    // Starts the advertisement system; it needs no scheduler.
    static void StartAdvertising() { s_Start(); }
    MIREL_METHOD(StartAdvertising)

    MIREL_BOUND_MEMBER(s_Start, void(), "Mirel.Services.Advertising::Start()");
    MIREL_BOUND_MEMBER(s_SwitchOff, void(), "Mirel.Services.Advertising::SwitchOff()");

private:
    // The ad-free unlock suppresses advertisements for good.
    void OnAdFreeUnlocked();
};

} // namespace Game::Levels
