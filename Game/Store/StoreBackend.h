#pragma once

#include "Game/Store/StoreProduct.h"

// What the store front knows of a concrete store: the back-end interface and the flags of what
// that store provides. A back end answers the front only through its static entry points
// (OnInitialized, QueueDelivery, QueueCompletion, RaisePurchaseFailed, ...). Main thread.
namespace Game::Store
{
class InAppStore;

// Flags of what a store provides; a new record holds the defaults.
class StoreCapabilities final : public System::Object
{
    MIREL_CLASS(StoreCapabilities, System::Object, "Game.Store", "StoreCapabilities")
    // The store restores owned products by itself (the shop hides its restore control).
    MIREL_FIELD(bool, RestoresAutomatically) = true;
    // Infos carry price, price text and currency symbol; non-positive prices are then refused.
    MIREL_FIELD(bool, ProvidesPrices) = true;
    MIREL_FIELD(bool, ProvidesCurrencyCodes) = false;
    MIREL_FIELD(bool, ProvidesTexts) = true;
    MIREL_FIELD(bool, ProvidesAmounts) = false;
    MIREL_FIELD(bool, SupportsRefresh) = false;
    // Purchases need no internet reachability.
    MIREL_FIELD(bool, WorksOffline) = false;
    MIREL_FIELD(bool, HasStorePage) = false;

    // A record with exactly the given flags set.
    static Ref<StoreCapabilities> Make(bool restores, bool prices, bool currencyCodes, bool texts, bool amounts,
                                       bool refresh, bool offline, bool storePage);
};

class StoreBackend
{
    MIREL_INTERFACE(StoreBackend, "Game.Store", "StoreBackend")
    // store may be null. On success the back end raises OnInitialized, on failure
    // OnInitializationFailed.
    virtual void Initialize(Ref<InAppStore> store) = 0;
    virtual void Shutdown() = 0;
    virtual void Purchase(Ref<StoreProduct> product) = 0;
    virtual void RestorePurchases() = 0;
    virtual void RefreshProducts() = 0;
    virtual void OpenStorePage() = 0;
    virtual Ref<StoreCapabilities> GetCapabilities() = 0;
    // The key under which each product's PlatformIds holds this store's product id.
    virtual Ref<System::String> PlatformKey() = 0;
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(PlatformKey)

protected:
    ~StoreBackend() = default;
};

} // namespace Game::Store
