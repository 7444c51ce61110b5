#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Store/StoreBackend.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The in-app store front: the one place through which the game talks to an in-app store. A scene
// component reached as a singleton; it owns the catalogue, holds the active back end
// (StoreBackend.h), tracks the store's state and turns what the back end reports into static
// notifications and four static purchase events. Every delivery and completion is also kept in a
// static pending list until the next start, so that a listener that subscribes late replays what
// arrived before it. Also here: the tax table and the net-revenue rules, the localized price-text
// parser, and the component that keeps owned products in player preferences. Main thread only;
// the static lists and events are not locked.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

// Tax rates in percent by currency code.
class TaxTable final : public System::Object
{
    MIREL_CLASS(TaxTable, System::Object, "Game.Store", "TaxTable")
    using RateMap = System::Collections::Generic::Dictionary<Ref<System::String>, float>;
    // The twelve currency codes Create fills; the first is the simulated back end's default.
    static constexpr const char* kCurrencyCodes[12] = {"EUR", "USD", "GBP", "CHF", "SEK", "NOK",
                                                       "DKK", "PLN", "CZK", "HUF", "JPY", "AUD"};

    MIREL_FIELD_F(Ref<RateMap>, rates, Mirel::ScriptRuntime::kFieldPrivate) = RateMap::New();
    Ref<RateMap> get_Rates() { return rates; }
    void set_Rates(Ref<RateMap> value) { rates = value; }

    // Every one of the twelve codes at the rate.
    static Ref<TaxTable> Create(float rate);
    // 0 for a null or empty code and for one not in the table.
    float GetRate(Ref<System::String> code);
    MIREL_METHOD(get_Rates)
    MIREL_METHOD(set_Rates)
    MIREL_METHOD(Create)
    MIREL_METHOD(GetRate)
};

// Localized price texts such as "1.234,56 €" or "$0.99": the number, and the currency text split
// off it.
class PriceTextParser final : public System::Object
{
    MIREL_CLASS(PriceTextParser, System::Object, "Game.Store", "PriceTextParser")
    static constexpr const char* kDefaultCurrency = "?";
    // Group separators; a last group of exactly three digits is a thousands group.
    static constexpr const char kSeparators[4] = {'.', ',', '\'', ' '};
    static constexpr const char* kNoDigitsWarning = "Price text without digits: ";

    // Returns the currency (also written to currency); price 0 and a warning when the text holds
    // no number. A null text raises NullReferenceException.
    static Ref<System::String> Parse(Ref<System::String> text, double& price, Ref<System::String>& currency);
    MIREL_METHOD(Parse)
};

// Revenue after taxes and the store's share, truncated toward zero to whole cents.
struct NetRevenue
{
    // With the table: gross / (1 + rate / 100) (the divisor in single precision); without, gross.
    static double WithTaxTable(Ref<TaxTable> table, Ref<System::String> currencyCode, double grossPrice);
    // With a table and a positive rate for the code: gross / 1.135; otherwise gross.
    static double WithFixedDivisor(Ref<TaxTable> table, Ref<System::String> currencyCode, double grossPrice);
    static double TruncateToCents(double value);
};

class InAppStore : public Tarnwell::SingletonComponent<InAppStore>
{
    MIREL_CLASS(InAppStore, Tarnwell::SingletonComponent<InAppStore>, "Game.Store", "InAppStore")

    using Notification = Mirel::ScriptRuntime::Event<void()>;
    using MessageNotification = Mirel::ScriptRuntime::Event<void(Ref<System::String>)>;
    using ResultHandler = Mirel::ScriptRuntime::Delegate<void(Ref<StoreProduct>, Ref<PurchaseResult>)>;
    using FailureHandler = Mirel::ScriptRuntime::Delegate<void(Ref<StoreProduct>, Ref<System::String>)>;
    using PendingList = System::Collections::Generic::List<Ref<PendingPurchase>>;
    using ProductArray = Mirel::ScriptRuntime::ManagedArray<Ref<StoreProduct>>;

    static constexpr const char* kInitializationFailedPrefix = "In-app store initialization failed: ";
    static constexpr const char* kUnknownProductPrefix = "In-app store: no product with id '";
    static constexpr const char* kUnknownProductSuffix = "' in the catalogue.";
    static constexpr const char* kNoBackendError = "In-app store: no store or back end to ask for capabilities.";

    MIREL_FIELD(bool, UseNullBackend) = false;
    MIREL_FIELD(Ref<ProductArray>, Products) = ProductArray::New(0);
    MIREL_FIELD(bool, ProductDataAvailable) = false;
    MIREL_FIELD(int32_t, State) = 0;
    MIREL_FIELD(Ref<StoreBackend>, Backend);
    MIREL_FIELD(Ref<TaxTable>, Taxes);

    // Notifications the back ends raise and anyone may add to or remove from.
    MIREL_STATIC_FIELD(Notification, OnInitialized);
    MIREL_STATIC_FIELD(MessageNotification, OnInitializationFailed);
    MIREL_STATIC_FIELD(Notification, OnProductDataReceived);
    MIREL_STATIC_FIELD(Notification, OnProductDataRefreshed);
    MIREL_STATIC_FIELD(MessageNotification, OnStoreError);
    MIREL_STATIC_FIELD(Notification, OnRestoreFinished);

    // The purchase events, through their accessors.
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<StoreProduct>, Ref<PurchaseResult>)>, PurchaseDelivered,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<StoreProduct>, Ref<System::String>)>, PurchaseFailed,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<StoreProduct>, Ref<PurchaseResult>)>, PurchaseCompleted,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<StoreProduct>, Ref<PurchaseResult>)>, PurchaseCancelled,
                         Mirel::ScriptRuntime::kFieldPrivate);
    // Made at first use: static storage allocates nothing before the runtime is up.
    MIREL_STATIC_FIELD_F(Ref<PendingList>, PendingDeliveries, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<PendingList>, PendingCompletions, Mirel::ScriptRuntime::kFieldPrivate);

    static void add_PurchaseDelivered(Ref<ResultHandler> handler) { PurchaseDelivered += handler.Get(); }
    static void remove_PurchaseDelivered(Ref<ResultHandler> handler) { PurchaseDelivered -= handler.Get(); }
    static void add_PurchaseFailed(Ref<FailureHandler> handler) { PurchaseFailed += handler.Get(); }
    static void remove_PurchaseFailed(Ref<FailureHandler> handler) { PurchaseFailed -= handler.Get(); }
    static void add_PurchaseCompleted(Ref<ResultHandler> handler) { PurchaseCompleted += handler.Get(); }
    static void remove_PurchaseCompleted(Ref<ResultHandler> handler) { PurchaseCompleted -= handler.Get(); }
    static void add_PurchaseCancelled(Ref<ResultHandler> handler) { PurchaseCancelled += handler.Get(); }
    static void remove_PurchaseCancelled(Ref<ResultHandler> handler) { PurchaseCancelled -= handler.Get(); }
    MIREL_METHOD(add_PurchaseDelivered)
    MIREL_METHOD(remove_PurchaseDelivered)
    MIREL_METHOD(add_PurchaseFailed)
    MIREL_METHOD(remove_PurchaseFailed)
    MIREL_METHOD(add_PurchaseCompleted)
    MIREL_METHOD(remove_PurchaseCompleted)
    MIREL_METHOD(add_PurchaseCancelled)
    MIREL_METHOD(remove_PurchaseCancelled)

    // NotStarted (and false) when no live store exists; none is created to answer.
    static StoreState GetState();
    static bool IsProductDataAvailable();
    static void StartInitialization();
    static void Shutdown();
    // Whether the request reached the back end; the outcome arrives through the events.
    static bool Purchase(Ref<System::String> id);
    static bool RestorePurchases();
    static bool RefreshProducts();
    static bool OpenStorePage();
    static Ref<System::String> GetStoreProductId(Ref<StoreProduct> product);
    static Ref<StoreBackend> GetBackend();
    // Null and an error without a store or back end.
    static Ref<StoreCapabilities> GetCapabilities();
    static bool IsStoreReachable();
    static bool IsInternetReachable();
    static Ref<StoreProduct> FindProduct(Ref<System::String> id);
    static Ref<ProductArray> GetProducts();
    static void SetTaxTable(Ref<TaxTable> table);
    static Ref<TaxTable> GetTaxTable();
    static void QueueDelivery(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    static void QueueCompletion(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    // The product may be null.
    static void RaisePurchaseFailed(Ref<StoreProduct> product, Ref<System::String> message);
    static void RaisePurchaseCancelled(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    static Ref<PendingList> GetPendingDeliveries();
    static Ref<PendingList> GetPendingCompletions();
    // The tax-table rule over the store's table (none when there is no store).
    static double GetNetRevenue(Ref<System::String> currencyCode, double grossPrice);
    MIREL_METHOD(GetState)
    MIREL_METHOD(IsProductDataAvailable)
    MIREL_METHOD(StartInitialization)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetStoreProductId)
    MIREL_METHOD(GetBackend)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(IsStoreReachable)
    MIREL_METHOD(IsInternetReachable)
    MIREL_METHOD(FindProduct)
    MIREL_METHOD(GetProducts)
    MIREL_METHOD(SetTaxTable)
    MIREL_METHOD(GetTaxTable)
    MIREL_METHOD(QueueDelivery)
    MIREL_METHOD(QueueCompletion)
    MIREL_METHOD(RaisePurchaseFailed)
    MIREL_METHOD(RaisePurchaseCancelled)
    MIREL_METHOD(GetPendingDeliveries)
    MIREL_METHOD(GetPendingCompletions)
    MIREL_METHOD(GetNetRevenue)

    void Awake();
    void OnDestroy();
    // Chooses, stores and initializes the back end; the game's store component supplies it.
    virtual void CreateBackend() {}
    void HandleInitialized() { State = int32_t(StoreState::Ready); }
    void HandleProductDataReceived() { ProductDataAvailable = true; }
    void HandleInitializationFailed(Ref<System::String> message);
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnDestroy)
    MIREL_METHOD(CreateBackend)
    MIREL_METHOD(HandleInitialized)
    MIREL_METHOD(HandleProductDataReceived)
    MIREL_METHOD(HandleInitializationFailed)

    void StartInstance();
    void ShutdownInstance();
    bool PurchaseInstance(Ref<System::String> id);
    Ref<StoreProduct> FindInstanceProduct(Ref<System::String> id);
    MIREL_METHOD(StartInstance)
    MIREL_METHOD(ShutdownInstance)
    MIREL_METHOD(PurchaseInstance)
    MIREL_METHOD(FindInstanceProduct)

private:
    MIREL_FIELD_F(Ref<Mirel::ScriptRuntime::Delegate<void()>>, onInitialized, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Mirel::ScriptRuntime::Delegate<void()>>, onProductData, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>>, onInitializationFailed,
                  Mirel::ScriptRuntime::kFieldPrivate);
    // The store only in Ready, else null.
    static Ref<InAppStore> ReadyStore();
};

// Keeps owned one-time products in integer player preferences under KeyPrefix and the product id,
// and restores them from there as restore deliveries.
class OwnedProductsPrefs final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(OwnedProductsPrefs, MirelEngine::MonoBehaviour, "Game.Store", "OwnedProductsPrefs")
    static constexpr const char* kRestoredPrefix = "Restored owned product from preferences: ";

    MIREL_FIELD(bool, Enabled) = true;
    MIREL_FIELD(Ref<InAppStore>, Store);
    MIREL_FIELD(Ref<System::String>, KeyPrefix);

    void RestoreFromPrefs();
    Ref<System::String> GetKey(Ref<StoreProduct> product);
    void SetOwned(Ref<StoreProduct> product, bool value);
    MIREL_METHOD(RestoreFromPrefs)
    MIREL_METHOD(GetKey)
    MIREL_METHOD(SetOwned)
};

} // namespace Game::Store
