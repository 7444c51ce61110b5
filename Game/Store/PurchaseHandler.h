#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Store/InAppStore.h"

// The game's side of the in-app store: copies the store's prices into the shop catalogue, turns
// delivered purchases into currency in the profile or into the ad-free unlock, saves the profile,
// reports completed purchases to analytics, and keeps the busy flag and error text the shop screens
// show. Results that arrived while no handler listened wait in the store's pending lists and are
// replayed at every enable; each result is credited and reported once, however often it is
// replayed (the same result object stands for one transaction in both lists). Main thread.

namespace Game::Persistence
{
class PlayerProfile;
class ProfileSerializer;
class ProfileStore;
} // namespace Game::Persistence

namespace Game
{
class CurrencyPackRecord;
class GameSettings;
class PersistedSwitch;
class UnlockRecord;
} // namespace Game

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game::Store
{

class PurchaseHandler final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PurchaseHandler, Tarnwell::InjectableBehaviour, "Game.Store", "PurchaseHandler")
    using ResultList = System::Collections::Generic::List<Ref<PurchaseResult>>;
    using Notification = Mirel::ScriptRuntime::Delegate<void()>;
    using MessageHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;

    static constexpr const char* kAdFreeProductId = "removeads";
    // A number followed by the currency's name, as in "500 Coins".
    static constexpr const char* kAmountPattern = "([0-9]+)\\s*coins";
    static constexpr const char* kErrorText = "The purchase could not be completed.";
    static constexpr const char* kBusyError = "A purchase is already in progress.";
    static constexpr const char* kBlockedWarning = "Purchases are blocked until the store's products match the shop.";
    static constexpr const char* kNotHandedOn = "The store did not take the purchase request.";
    static constexpr const char* kNoProductsWarning = "The store lists no products.";
    static constexpr const char* kUnmatchedWarning = "Not every shop item has a store product: purchases stay blocked.";

    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, Analytics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::PersistedSwitch>, Switch, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::GameSettings>, Settings, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, Profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::ProfileSerializer>, Serializer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::ProfileStore>, Storage, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_FIELD(bool, PurchasesBlocked) = false;
    MIREL_FIELD(bool, SyncPending) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<StoreProduct>, Ref<PurchaseResult>)>, ProductDelivered,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, isBusy, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::String>, errorMessage, Mirel::ScriptRuntime::kFieldPrivate);

    // Raised once per delivered ad-free purchase; the ad scheduler and the banner counter listen.
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, AdFreeUnlocked, Mirel::ScriptRuntime::kFieldPrivate);
    // The results already credited (and counted), by identity: one per transaction.
    MIREL_STATIC_FIELD_F(Ref<ResultList>, creditedDeliveries, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ResultList>, countedCompletions, Mirel::ScriptRuntime::kFieldPrivate);

    static void add_AdFreeUnlocked(Ref<Notification> handler) { AdFreeUnlocked += handler.Get(); }
    static void remove_AdFreeUnlocked(Ref<Notification> handler) { AdFreeUnlocked -= handler.Get(); }
    void add_ProductDelivered(Ref<InAppStore::ResultHandler> handler) { ProductDelivered += handler.Get(); }
    void remove_ProductDelivered(Ref<InAppStore::ResultHandler> handler) { ProductDelivered -= handler.Get(); }
    bool get_IsBusy() { return isBusy; }
    void set_IsBusy(bool value) { isBusy = value; }
    Ref<System::String> get_ErrorMessage() { return errorMessage; }
    void set_ErrorMessage(Ref<System::String> value) { errorMessage = value; }
    MIREL_METHOD(add_AdFreeUnlocked)
    MIREL_METHOD(remove_AdFreeUnlocked)
    MIREL_METHOD(add_ProductDelivered)
    MIREL_METHOD(remove_ProductDelivered)
    MIREL_METHOD(get_IsBusy)
    MIREL_METHOD(set_IsBusy)
    MIREL_METHOD(get_ErrorMessage)
    MIREL_METHOD(set_ErrorMessage)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDependenciesChanged)

    void Buy(Ref<System::String> productId);
    void SyncProductInfos();
    void HandleDelivery(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    void HandleCompletion(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    void HandleCancelled(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    void HandleFailed(Ref<StoreProduct> product, Ref<System::String> message);
    void HandleStoreError(Ref<System::String> message);
    void ClearError();
    // The amount a product's title names ("6000 coins"), 0 without one, which is warned about
    // when `warnWithout` (the pack has no amount of its own).
    int32_t ParseAmountFromTitle(Ref<StoreProduct> product, bool warnWithout = true);
    static Ref<System::String> DisplayText(Ref<StoreProduct> product, Ref<System::String> text);
    MIREL_METHOD(Buy)
    MIREL_METHOD(SyncProductInfos)
    MIREL_METHOD(HandleDelivery)
    MIREL_METHOD(HandleCompletion)
    MIREL_METHOD(HandleCancelled)
    MIREL_METHOD(HandleFailed)
    MIREL_METHOD(HandleStoreError)
    MIREL_METHOD(ClearError)
    MIREL_METHOD(ParseAmountFromTitle)
    MIREL_METHOD(DisplayText)

    // The catalogue records of a product id; null without one.
    Ref<Game::CurrencyPackRecord> FindPack(Ref<System::String> productId);
    Ref<Game::UnlockRecord> FindUnlock(Ref<System::String> productId);

private:
    // The handlers as subscribed, so that disable removes the same ones.
    MIREL_FIELD_F(Ref<Notification>, onProductData, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MessageHandler>, onStoreError, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<InAppStore::ResultHandler>, onDelivered, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<InAppStore::ResultHandler>, onCompleted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<InAppStore::ResultHandler>, onCancelled, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<InAppStore::FailureHandler>, onFailed, Mirel::ScriptRuntime::kFieldPrivate);

    // Whether the result was credited (or counted) before; marks it when not.
    static bool AlreadyCredited(const Ref<PurchaseResult>& result);
    static bool AlreadyCounted(const Ref<PurchaseResult>& result);
    void SaveProfile();
};

} // namespace Game::Store
