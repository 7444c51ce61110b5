#pragma once

#include "Game/Store/InAppStore.h"
#include "Game/Store/PaymentPlugin.h"
#include "Game/Store/StoreBackend.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"

// The store back ends: the simulated store (the desktop's and the tests' stand-in of a phone
// store, answering a frame or a configured delay later), the null back end that never starts,
// the URL back end that sends the player to a web page, and the payment-plugin back end over the
// plugin's script layer (PaymentPlugin.h), which answers nothing off its own platform. Each
// back-end call writes one line of the service journal; in-app secrets and receipts only ever as
// "[redacted]". Also the two main-thread call queues. Main thread.
namespace Game::Store
{

// The back ends' journal lines (Platform/Services).
struct StoreJournal
{
    static void Write(const char* backend, const char* operation, const Ref<System::String>& product);
    static void WriteSecret(const char* backend, const char* operation, const Ref<System::String>& product,
                            const Ref<System::String>& secret);
};

class StoreJournalBindings final : public System::Object
{
    MIREL_CLASS(StoreJournalBindings, System::Object, "Game.Store", "StoreJournalBindings")
    MIREL_BOUND_MEMBER(s_Journal, void(System::String*, System::String*, System::String*),
                       "Mirel.Services.Store::Journal(System.String,System.String,System.String)");
    MIREL_BOUND_MEMBER(s_JournalSecret, void(System::String*, System::String*, System::String*, System::String*),
                       "Mirel.Services.Store::JournalSecret(System.String,System.String,System.String,System.String)");
};

// A source of the product a debug command delivers.
class PendingProductSource
{
    MIREL_INTERFACE(PendingProductSource, "Game.Store", "PendingProductSource")
    virtual Ref<StoreProduct> GetProduct() = 0;
    MIREL_METHOD(GetProduct)

protected:
    ~PendingProductSource() = default;
};

class SimulatedStoreBackend final : public MirelEngine::MonoBehaviour, public StoreBackend, public PendingProductSource
{
    MIREL_CLASS(SimulatedStoreBackend, MirelEngine::MonoBehaviour, "Game.Store", "SimulatedStoreBackend")
    MIREL_IMPLEMENTS(StoreBackend)
    MIREL_IMPLEMENTS(PendingProductSource)
    using InfoArray = Mirel::ScriptRuntime::ManagedArray<Ref<StoreProductInfo>>;

    static constexpr const char* kName = "Simulated";
    static constexpr const char* kPlatformKey = "simulated";
    static constexpr const char* kPurchasePrefix = "Purchasing ";
    static constexpr const char* kPurchasesWillFail = "Simulated store: every purchase will fail.";
    static constexpr const char* kInitializationFailure = "Simulated store initialization failure.";
    static constexpr const char* kPurchaseMessage = "Simulated purchase";
    static constexpr const char* kRestoredPrefix = "Simulated restore of ";
    static constexpr const char* kTag = "simulated";
    static constexpr const char* kUnpriced = "-";
    static constexpr const char* kCurrencySymbol = "\xE2\x82\xAC";
    static constexpr const char* kPriceText = "1.00 \xE2\x82\xAC";
    static constexpr const char* kTextPrefix = "Simulated ";
    static constexpr const char* kTitlePrefix = "Title of ";
    static constexpr const char* kDescriptionPrefix = "Description of ";
    static constexpr const char* kStorePage = "https://store.example.invalid/mirel";
    static constexpr const char* kDeliverCommand = "deliver";
    static constexpr int32_t kSimulatedAmount = 99;

    MIREL_FIELD(Ref<InAppStore>, Store);
    MIREL_FIELD(Ref<InfoArray>, ConfiguredInfos) = InfoArray::New(0);
    MIREL_FIELD(Ref<StoreCapabilities>, Capabilities) = Mirel::ScriptRuntime::New<StoreCapabilities>();
    MIREL_FIELD(bool, SimulateInitializationFailure) = false;
    MIREL_FIELD(bool, SimulatePurchaseFailure) = false;
    MIREL_FIELD(Ref<System::String>, PendingProductId);
    MIREL_FIELD(bool, UseLastFailedProduct) = false;
    MIREL_FIELD(bool, ReportNonConsumablesOwned) = false;
    MIREL_FIELD(Ref<StoreProduct>, LastFailedProduct);
    // Seconds; 0 answers a frame later.
    MIREL_FIELD(float, PurchaseDelay) = 1.0f;
    MIREL_FIELD(float, InitializationDelay) = 1.0f;
    // Numbers the simulated receipts.
    MIREL_FIELD_F(int32_t, receiptCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    void Initialize(Ref<InAppStore> store) override;
    void Shutdown() override {}
    void Purchase(Ref<StoreProduct> product) override;
    void RestorePurchases() override {}
    void RefreshProducts() override;
    void OpenStorePage() override;
    Ref<StoreCapabilities> GetCapabilities() override { return Capabilities; }
    Ref<System::String> PlatformKey() override { return System::String::New(kPlatformKey); }
    Ref<StoreProduct> GetProduct() override;
    Ref<StoreProduct> DeliverPendingProduct(Ref<System::String> command);
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(GetProduct)
    MIREL_METHOD(DeliverPendingProduct)

    // The end of the purchase routine: a failure, or the delivery and completion.
    void FinishPurchase(Ref<StoreProduct> product);
    MIREL_METHOD(FinishPurchase)
    // A delivery then a completion of the pair, the completion journalled with its receipt.
    void Report(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    Ref<System::String> NewReceipt();
};

// The back end of a store that is switched off: it never initializes, so the store stays
// Initializing and every purchase is refused there.
class NullStoreBackend final : public System::Object, public StoreBackend
{
    MIREL_CLASS(NullStoreBackend, System::Object, "Game.Store", "NullStoreBackend")
    MIREL_IMPLEMENTS(StoreBackend)
    static constexpr const char* kName = "Null";
    static constexpr const char* kPurchaseWarning = "The in-app store is switched off: no purchase.";
    static constexpr const char* kRestoreWarning = "The in-app store is switched off: nothing to restore.";

    void Initialize(Ref<InAppStore>) override {}
    void Shutdown() override {}
    void Purchase(Ref<StoreProduct> product) override;
    void RestorePurchases() override;
    void RefreshProducts() override {}
    void OpenStorePage() override {}
    Ref<StoreCapabilities> GetCapabilities() override;
    Ref<System::String> PlatformKey() override { return System::String::New("null"); }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(PlatformKey)
};

// Sends the player to a web page to buy. The page reports nothing back, so a purchase ends as
// failed after TimeoutSeconds; only a debug build, when asked, grants it after SimulationDelay.
class UrlStoreBackend final : public MirelEngine::MonoBehaviour, public StoreBackend
{
    MIREL_CLASS(UrlStoreBackend, MirelEngine::MonoBehaviour, "Game.Store", "UrlStoreBackend")
    MIREL_IMPLEMENTS(StoreBackend)
    static constexpr const char* kName = "Url";
    static constexpr const char* kTimedOut = "The store page did not confirm the purchase.";

    MIREL_FIELD(Ref<System::String>, Url) = System::String::New("");
    // Only when Debug-Build to prevent mistakes!
    MIREL_FIELD(bool, SimulateInDebugBuilds) = false;
    MIREL_FIELD(float, SimulationDelay) = 10.0f;
    MIREL_FIELD(float, TimeoutSeconds) = 120.0f;

    void Initialize(Ref<InAppStore> store) override;
    void Shutdown() override {}
    void Purchase(Ref<StoreProduct> product) override;
    void RestorePurchases() override {}
    void RefreshProducts() override {}
    void OpenStorePage() override {}
    Ref<StoreCapabilities> GetCapabilities() override;
    Ref<System::String> PlatformKey() override { return System::String::New("url"); }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(PlatformKey)
};

// Over the payment plugin's script layer. Each product's entry under the platform key holds the
// plugin's service id and the product's in-app secret, separated by the first space.
class AndroidPaymentPluginBackend final : public MirelEngine::MonoBehaviour, public StoreBackend
{
    MIREL_CLASS(AndroidPaymentPluginBackend, MirelEngine::MonoBehaviour, "Game.Store", "AndroidPaymentPluginBackend")
    MIREL_IMPLEMENTS(StoreBackend)
    static constexpr const char* kName = "PaymentPlugin";
    static constexpr const char* kPlatformKey = "paymentplugin";
    static constexpr const char* kBadEntry = "The product's payment entry holds no service id and secret.";
    static constexpr int32_t kPurchasedStatus = 2;

    MIREL_FIELD(Ref<InAppStore>, Store);
    MIREL_FIELD(bool, IsInitialized) = false;

    void Initialize(Ref<InAppStore> store) override;
    void Shutdown() override { IsInitialized = false; }
    void Purchase(Ref<StoreProduct> product) override;
    void RestorePurchases() override;
    void RefreshProducts() override;
    void OpenStorePage() override {}
    Ref<StoreCapabilities> GetCapabilities() override;
    Ref<System::String> PlatformKey() override { return System::String::New(kPlatformKey); }
    void CheckPendingPurchases();
    void HandlePaymentResult(Ref<PaymentResult> result);
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(RefreshProducts)
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(GetCapabilities)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(CheckPendingPurchases)
    MIREL_METHOD(HandlePaymentResult)

    // Splits the product's entry at the first space; an entry without one raises ArgumentException.
    void SplitEntry(const Ref<StoreProduct>& product, Ref<System::String>& serviceId, Ref<System::String>& secret);
};

using QueuedCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>, Ref<System::Object>)>;
using QueuedCountedCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>, Ref<System::Object>, int32_t)>;

// One call waiting in a CallbackQueue.
class QueuedCall final : public System::Object
{
    MIREL_CLASS(QueuedCall, System::Object, "Game.Store", "QueuedCall")
    MIREL_FIELD(Ref<QueuedCallback>, callback);
    MIREL_FIELD(Ref<QueuedCountedCallback>, counted);
    MIREL_FIELD(Ref<System::Object>, first);
    MIREL_FIELD(Ref<System::Object>, second);
    MIREL_FIELD(int32_t, count) = 0;
};

// Calls collected to run later on the main thread, in order, when flushed.
class CallbackQueue : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CallbackQueue, MirelEngine::MonoBehaviour, "Game.Store", "CallbackQueue")
    using CallList = System::Collections::Generic::List<Ref<QueuedCall>>;

    MIREL_FIELD_F(Ref<CallList>, calls, Mirel::ScriptRuntime::kFieldPrivate) = CallList::New();
    MIREL_FIELD_F(Ref<CallList>, countedCalls, Mirel::ScriptRuntime::kFieldPrivate) = CallList::New();

    void Enqueue(Ref<QueuedCallback> callback, Ref<System::Object> a, Ref<System::Object> b);
    void EnqueueCounted(Ref<QueuedCountedCallback> callback, Ref<System::Object> a, Ref<System::Object> b, int32_t n);
    // Every call of the first list, then of the second; null callbacks are skipped.
    void Flush();
    MIREL_METHOD(Enqueue)
    MIREL_METHOD(EnqueueCounted)
    MIREL_METHOD(Flush)
};

class ActionQueue : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ActionQueue, MirelEngine::MonoBehaviour, "Game.Store", "ActionQueue")
    using Action = Mirel::ScriptRuntime::Delegate<void()>;
    using ActionList = System::Collections::Generic::List<Ref<Action>>;

    MIREL_FIELD_F(Ref<ActionList>, actions, Mirel::ScriptRuntime::kFieldPrivate) = ActionList::New();
    MIREL_FIELD(bool, active) = true;

    void Add(Ref<Action> action) { actions->Add(action); }
    void Flush();
    MIREL_METHOD(Add)
    MIREL_METHOD(Flush)
};

} // namespace Game::Store
