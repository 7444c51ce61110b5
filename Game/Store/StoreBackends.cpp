/*
 * Holds the back ends behind the store front, the journal they write to, and two queues that keep
 * calls until they are flushed. The simulated and web-page back ends answer a purchase from a
 * coroutine, the payment plug-in through a callback for pending payments. Whichever way a purchase
 * succeeds, one PurchaseResult goes to QueueDelivery first and then to QueueCompletion; the two
 * coroutine back ends report failure through RaisePurchaseFailed. The null back end sells nothing
 * and only logs.
 */
#include "Game/Store/StoreBackends.h"

#include "Game/Utilities/Logging/LogLines.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <string>

namespace Game::Store
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// Null becomes an empty string, so callers can join ids into log lines and texts without a check.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

Ref<System::String> ProductId(const Ref<StoreProduct>& product)
{
    return product.IsNull() ? nullptr : product->Id;
}

// Seconds, or a frame when there are none.
Ref<System::Object> Wait(float seconds)
{
    if (seconds > 0.0f)
        return Ref<System::Object>(SR::New<ME::WaitForSeconds>(seconds));
    return nullptr;
}
} // namespace

// Overwrites all eight defaults, so a flag passed as false is really off. The arguments are
// positional bools: a swapped pair still compiles.
Ref<StoreCapabilities> StoreCapabilities::Make(bool restores, bool prices, bool currencyCodes, bool texts,
                                               bool amounts, bool refresh, bool offline, bool storePage)
{
    Ref<StoreCapabilities> flags = SR::New<StoreCapabilities>();
    flags->RestoresAutomatically = restores;
    flags->ProvidesPrices = prices;
    flags->ProvidesCurrencyCodes = currencyCodes;
    flags->ProvidesTexts = texts;
    flags->ProvidesAmounts = amounts;
    flags->SupportsRefresh = refresh;
    flags->WorksOffline = offline;
    flags->HasStorePage = storePage;
    return flags;
}

void StoreJournal::Write(const char* backend, const char* operation, const Ref<System::String>& product)
{
    StoreJournalBindings::s_Journal(System::String::New(backend), System::String::New(operation), product.Get());
}

// Receipts and catalogue secrets go through this separate binding and never through Write, which
// carries only the operation and the product.
void StoreJournal::WriteSecret(const char* backend, const char* operation, const Ref<System::String>& product,
                               const Ref<System::String>& secret)
{
    StoreJournalBindings::s_JournalSecret(System::String::New(backend), System::String::New(operation), product.Get(),
                                          secret.Get());
}

// --- The simulated store ---------------------------------------------------------------------

namespace
{
// With no delay the routine does not yield at all and raises the event in its first step, unlike
// PurchaseRoutine, which gives up at least one frame.
Ref<System::Collections::IEnumerator> ProductDataRoutine(float delay)
{
    if (delay > 0.0f)
        co_yield Wait(delay);
    InAppStore::OnProductDataReceived.Raise();
}

// Even a delay of 0 yields once, so the outcome comes at least a frame after the purchase was
// started.
Ref<System::Collections::IEnumerator> PurchaseRoutine(Ref<SimulatedStoreBackend> backend, Ref<StoreProduct> product)
{
    co_yield Wait(backend->PurchaseDelay);
    backend->FinishPurchase(product);
}
} // namespace

// Gives every product an info, taken from ConfiguredInfos or made up, then announces the store. A
// simulated failure leaves before any product is touched. A null store or product list counts as
// empty and still initializes successfully.
void SimulatedStoreBackend::Initialize(Ref<InAppStore> store)
{
    StoreJournal::Write(kName, "Initialize", nullptr);
    Store = store;
    LastFailedProduct = nullptr;
    if (SimulatePurchaseFailure)
        LogWarning(kPurchasesWillFail);
    if (SimulateInitializationFailure)
    {
        InAppStore::OnInitializationFailed.Raise(Ref<System::String>(System::String::New(kInitializationFailure)));
        return;
    }
    Ref<InAppStore::ProductArray> products = store.IsNull() ? nullptr : store->Products;
    const int32_t count = products.IsNull() ? 0 : products->GetLength();
    const int32_t configured = ConfiguredInfos.IsNull() ? 0 : ConfiguredInfos->GetLength();
    // Without a configured record the defaults apply: prices and texts are provided, amounts are
    // not.
    const Ref<StoreCapabilities> flags = Capabilities.IsNull() ? SR::New<StoreCapabilities>() : Capabilities;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = products->Data()[i];
        if (product.IsNull())
            continue;
        product->set_IsPurchased(false);
        // Infos are matched by position, not by id, and null products still use up their position.
        // With products A, null, B and two infos, A gets the first, the second is unused, and B at
        // index 2 gets a made-up one.
        Ref<StoreProductInfo> info = i < configured ? ConfiguredInfos->Data()[i] : nullptr;
        const bool fresh = info.IsNull();
        if (fresh)
            info = SR::New<StoreProductInfo>();
        product->set_Info(info);
        const std::string id = Utf8(product->Id);
        // A store without prices overwrites configured values too, in the configured info object
        // itself. With prices, only made-up infos are filled in and configured ones stay as they
        // are. The texts below follow the same rule.
        if (!flags->ProvidesPrices)
        {
            info->Price = 0.0;
            info->CurrencySymbol = System::String::New(kUnpriced);
            info->CurrencyCode = System::String::New(kUnpriced);
            info->PriceText = System::String::New(kUnpriced);
        }
        else if (fresh)
        {
            info->Price = 1.0;
            info->CurrencySymbol = System::String::New(kCurrencySymbol);
            info->CurrencyCode = System::String::New(TaxTable::kCurrencyCodes[0]);
            info->PriceText = System::String::New(kPriceText);
        }
        if (!flags->ProvidesTexts)
        {
            info->Title = Text(kTextPrefix + id);
            info->Description = Text(kTextPrefix + id);
        }
        else if (fresh)
        {
            info->Title = Text(kTitlePrefix + id);
            info->Description = Text(kDescriptionPrefix + id);
        }
        // A configured amount is kept whatever the flag says; only a made-up info depends on it.
        if (fresh && flags->ProvidesAmounts)
            info->Amount = kSimulatedAmount;
        // Products owned from the start are reported as restores, before OnInitialized is raised.
        // Consumables are left out, since they are used up rather than owned.
        if (ReportNonConsumablesOwned && !product->IsConsumable)
        {
            product->set_IsPurchased(true);
            Ref<PurchaseResult> result = SR::New<PurchaseResult>();
            result->IsRestore = true;
            result->Message = Text(kRestoredPrefix + id);
            result->Tag = System::String::New(kTag);
            Report(product, result);
        }
    }
    StartCoroutine(ProductDataRoutine(InitializationDelay));
    InAppStore::OnInitialized.Raise();
}

void SimulatedStoreBackend::Purchase(Ref<StoreProduct> product)
{
    StoreJournal::Write(kName, "Purchase", ProductId(product));
    LogInfo(kPurchasePrefix + Utf8(ProductId(product)));
    // Forgetting the earlier failure keeps GetProduct from offering a product that a newer
    // purchase has replaced.
    LastFailedProduct = nullptr;
    // The consumable test is needed because FinishPurchase marks consumables purchased as well;
    // without it each could be bought only once.
    if (product.IsNull() || (product->get_IsPurchased() && !product->IsConsumable))
        return;
    StartCoroutine(PurchaseRoutine(Ref<SimulatedStoreBackend>(this), product));
}

// Runs after the delay and reads the failure switch only now, so a change made during the wait
// still decides the outcome. A failed product is remembered so that DeliverPendingProduct can
// deliver it later.
void SimulatedStoreBackend::FinishPurchase(Ref<StoreProduct> product)
{
    if (SimulatePurchaseFailure)
    {
        StoreJournal::Write(kName, "Fail", ProductId(product));
        LastFailedProduct = product;
        InAppStore::RaisePurchaseFailed(product, Ref<System::String>(System::String::New(kPurchaseMessage)));
        return;
    }
    product->set_IsPurchased(true);
    Ref<PurchaseResult> result = SR::New<PurchaseResult>();
    result->Message = System::String::New(kPurchaseMessage);
    result->Tag = System::String::New(kTag);
    Report(product, result);
}

// The counter is raised before use: at 4, the next receipt ends in 5 and the counter stays at 5.
Ref<System::String> SimulatedStoreBackend::NewReceipt()
{
    return Text("simulated-receipt-" + std::to_string(++receiptCount));
}

// The receipt is set before queueing, so whoever receives the delivery already finds it. Both
// queues get the same result object, because PurchaseHandler recognises a transaction by the
// object's identity; a copy would count as a second one.
void SimulatedStoreBackend::Report(Ref<StoreProduct> product, Ref<PurchaseResult> result)
{
    result->Receipt = NewReceipt();
    InAppStore::QueueDelivery(product, result);
    StoreJournal::WriteSecret(kName, "Finish", ProductId(product), result->Receipt);
    InAppStore::QueueCompletion(product, result);
}

void SimulatedStoreBackend::RefreshProducts()
{
    StoreJournal::Write(kName, "RefreshProducts", nullptr);
    if (!Capabilities.IsNull() && Capabilities->SupportsRefresh)
        InAppStore::OnProductDataRefreshed.Raise();
}

void SimulatedStoreBackend::OpenStorePage()
{
    StoreJournal::Write(kName, "OpenStorePage", nullptr);
    if (!Capabilities.IsNull() && Capabilities->HasStorePage)
        ME::Application::OpenURL(Ref<System::String>(System::String::New(kStorePage)));
}

// The last failed product wins over PendingProductId, but only while UseLastFailedProduct is on.
// Null when neither source applies.
Ref<StoreProduct> SimulatedStoreBackend::GetProduct()
{
    if (!LastFailedProduct.IsNull() && UseLastFailedProduct)
        return LastFailedProduct;
    if (!System::String::IsNullOrEmpty(PendingProductId))
        return InAppStore::FindProduct(PendingProductId);
    return nullptr;
}

// Delivers without a purchase, and only for the exact command. The remembered product is not
// cleared here, so repeating the command delivers it again with a new result and receipt.
Ref<StoreProduct> SimulatedStoreBackend::DeliverPendingProduct(Ref<System::String> command)
{
    if (!System::String::Equals(command, Ref<System::String>(System::String::New(kDeliverCommand))))
        return nullptr;
    Ref<StoreProduct> product = GetProduct();
    if (product.IsNull())
        return nullptr;
    Report(product, SR::New<PurchaseResult>());
    return product;
}

// --- The null back end -----------------------------------------------------------------------

void NullStoreBackend::Purchase(Ref<StoreProduct> product)
{
    StoreJournal::Write(kName, "Purchase", ProductId(product));
    LogWarning(kPurchaseWarning);
}

void NullStoreBackend::RestorePurchases()
{
    StoreJournal::Write(kName, "RestorePurchases", nullptr);
    LogWarning(kRestoreWarning);
}

// Only prices are on. As RestoresAutomatically is off, the restore control is offered once the
// store is ready, and a click ends in the warning above.
Ref<StoreCapabilities> NullStoreBackend::GetCapabilities()
{
    return StoreCapabilities::Make(false, true, false, false, false, false, false, false);
}

// --- The web-page back end -------------------------------------------------------------------

namespace
{
// A debug build that asked for it is granted the purchase after the simulation delay; everything
// else hears nothing from the page, and the purchase fails at the time-out so that the shop does
// not stay busy for good.
Ref<System::Collections::IEnumerator> UrlPurchaseRoutine(Ref<UrlStoreBackend> backend, Ref<StoreProduct> product,
                                                         bool grant)
{
    // Only one of the two delays is waited for, and the choice was fixed when the purchase
    // started.
    co_yield Wait(grant ? backend->SimulationDelay : backend->TimeoutSeconds);
    if (grant)
    {
        Ref<PurchaseResult> result = SR::New<PurchaseResult>();
        InAppStore::QueueDelivery(product, result);
        InAppStore::QueueCompletion(product, result);
        // Without this return a granted purchase would go on to be reported as timed out as well.
        co_return;
    }
    StoreJournal::Write(UrlStoreBackend::kName, "TimedOut", ProductId(product));
    InAppStore::RaisePurchaseFailed(product, Ref<System::String>(System::String::New(UrlStoreBackend::kTimedOut)));
}
} // namespace

// There is nothing to load, so the store is ready at once; the products keep the infos they have.
void UrlStoreBackend::Initialize(Ref<InAppStore>)
{
    StoreJournal::Write(kName, "Initialize", nullptr);
    InAppStore::OnInitialized.Raise();
}

void UrlStoreBackend::Purchase(Ref<StoreProduct> product)
{
    StoreJournal::Write(kName, "Purchase", ProductId(product));
    LogInfo(SimulatedStoreBackend::kPurchasePrefix + Utf8(ProductId(product)));
    ME::Application::OpenURL(Url);
    // All three conditions must hold. A SimulationDelay of 0 turns the grant off even in a debug
    // build, and the purchase then runs into TimeoutSeconds. The page is opened in either case.
    const bool grant = ME::Debug::get_isDebugBuild() && SimulateInDebugBuilds && SimulationDelay > 0.0f;
    StartCoroutine(UrlPurchaseRoutine(Ref<UrlStoreBackend>(this), product, grant));
}

// Only RestoresAutomatically is on, which hides the shop's restore control.
Ref<StoreCapabilities> UrlStoreBackend::GetCapabilities()
{
    return StoreCapabilities::Make(true, false, false, false, false, false, false, false);
}

// --- The payment-plugin back end -------------------------------------------------------------

void AndroidPaymentPluginBackend::Initialize(Ref<InAppStore> store)
{
    StoreJournal::Write(kName, "Initialize", nullptr);
    Store = store;
    IsInitialized = true;
    InAppStore::OnInitialized.Raise();
}

// Cuts the catalogue entry at its first space: "svc7 ab cd" gives the service id "svc7" and the
// secret "ab cd". An entry without a space raises an ArgumentException and leaves both outputs
// untouched.
void AndroidPaymentPluginBackend::SplitEntry(const Ref<StoreProduct>& product, Ref<System::String>& serviceId,
                                             Ref<System::String>& secret)
{
    const std::string entry = Utf8(product->GetPlatformId(PlatformKey()));
    const size_t space = entry.find(' ');
    if (space == std::string::npos)
        SR::Raise<System::ArgumentException>(kBadEntry);
    serviceId = Text(entry.substr(0, space));
    secret = Text(entry.substr(space + 1));
}

// Only starts the payment; the outcome is picked up later by CheckPendingPurchases and
// HandlePaymentResult. A malformed entry raises in SplitEntry, before the plug-in is called.
void AndroidPaymentPluginBackend::Purchase(Ref<StoreProduct> product)
{
    if (product.IsNull() || (product->get_IsPurchased() && !product->IsConsumable))
        return;
    Ref<System::String> serviceId;
    Ref<System::String> secret;
    SplitEntry(product, serviceId, secret);
    Ref<PaymentRequest> request = SR::New<PaymentRequest>();
    request->ProductName = product->Id;
    request->DisplayName = product->Id;
    request->ServiceId = serviceId;
    request->InAppSecret = secret;
    request->HasConsumableFlag = true;
    request->IsConsumable = product->IsConsumable;
    // The secret is the catalogue's: the log names only the product and its kind.
    LogInfo("Starting payment of '" + Utf8(product->Id) + "' (consumable: " + (product->IsConsumable ? "true" : "false") +
            ").");
    StoreJournal::WriteSecret(kName, "StartPayment", product->Id, secret);
    PaymentPlugin::StartPayment(request);
}

// Asks the plug-in about each non-consumable and only sets its purchased flag; no delivery is
// queued, so nothing is credited through this path. OnRestoreFinished is raised even when no
// products are listed.
void AndroidPaymentPluginBackend::RestorePurchases()
{
    StoreJournal::Write(kName, "RestorePurchases", nullptr);
    Ref<InAppStore::ProductArray> products = Store.IsNull() ? nullptr : Store->Products;
    const int32_t count = products.IsNull() ? 0 : products->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = products->Data()[i];
        if (product.IsNull() || product->IsConsumable)
            continue;
        Ref<System::String> serviceId;
        Ref<System::String> secret;
        SplitEntry(product, serviceId, secret);
        if (PaymentPlugin::GetPurchaseStatus(serviceId, secret, product->Id) == kPurchasedStatus)
            product->set_IsPurchased(true);
    }
    InAppStore::OnRestoreFinished.Raise();
}

void AndroidPaymentPluginBackend::RefreshProducts()
{
    StoreJournal::Write(kName, "RefreshProducts", nullptr);
    // Nothing is fetched: the products stay as they are and listeners are told at once.
    InAppStore::OnProductDataRefreshed.Raise();
}

Ref<StoreCapabilities> AndroidPaymentPluginBackend::GetCapabilities()
{
    return StoreCapabilities::Make(false, false, false, false, false, false, false, false);
}

void AndroidPaymentPluginBackend::CheckPendingPurchases()
{
    if (!IsInitialized)
        return;
    // The count is asked first, so the plug-in is given a fetch only when at least one payment is
    // waiting.
    const int32_t pending = PaymentPlugin::GetPendingPurchaseCount();
    if (pending <= 0)
        return;
    PaymentPlugin::FetchPendingPurchases(
        pending, PaymentPlugin::ResultCallback::Bind<&AndroidPaymentPluginBackend::HandlePaymentResult>(
                     Ref<AndroidPaymentPluginBackend>(this)));
}

// Finds the paid products by service id, the part of the catalogue entry before the space. The
// loop goes on after a match, so products that share a service id are each delivered, with a
// result of their own.
void AndroidPaymentPluginBackend::HandlePaymentResult(Ref<PaymentResult> result)
{
    if (result.IsNull() || result->Status != kPurchasedStatus)
        return;
    Ref<InAppStore::ProductArray> products = Store.IsNull() ? nullptr : Store->Products;
    const int32_t count = products.IsNull() ? 0 : products->GetLength();
    const std::string paid = Utf8(result->ServiceId);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = products->Data()[i];
        if (product.IsNull())
            continue;
        const std::string entry = Utf8(product->GetPlatformId(PlatformKey()));
        // Without a space, find returns npos and substr yields the whole entry, so such an entry
        // is compared in full instead of raising as in SplitEntry.
        if (entry.substr(0, entry.find(' ')) != paid)
            continue;
        product->set_IsPurchased(true);
        // Only lasting ownership is stored, as 1 under the product's own id, and written out at
        // once. It is done before the delivery is queued.
        if (!product->IsConsumable)
        {
            ME::PlayerPrefs::SetInt(product->Id, 1);
            ME::PlayerPrefs::Save();
        }
        Ref<PurchaseResult> purchase = SR::New<PurchaseResult>();
        InAppStore::QueueDelivery(product, purchase);
        InAppStore::QueueCompletion(product, purchase);
    }
}

// --- Main-thread queues ----------------------------------------------------------------------

void CallbackQueue::Enqueue(Ref<QueuedCallback> callback, Ref<System::Object> a, Ref<System::Object> b)
{
    Ref<QueuedCall> call = SR::New<QueuedCall>();
    call->callback = callback;
    call->first = a;
    call->second = b;
    calls->Add(call);
}

void CallbackQueue::EnqueueCounted(Ref<QueuedCountedCallback> callback, Ref<System::Object> a, Ref<System::Object> b,
                                   int32_t n)
{
    Ref<QueuedCall> call = SR::New<QueuedCall>();
    call->counted = callback;
    call->first = a;
    call->second = b;
    call->count = n;
    countedCalls->Add(call);
}

// Runs the plain calls first, then the counted ones, each list in the order queued. Count is read
// again on every pass, so with two calls waiting, a third queued by the first still runs in this
// flush.
void CallbackQueue::Flush()
{
    for (int32_t i = 0; i < calls->Count(); ++i)
    {
        Ref<QueuedCall> call = (*calls)[i];
        if (!call->callback.IsNull())
            call->callback->Invoke(call->first, call->second);
    }
    // Cleared before the counted calls start: a plain call that one of those queues is kept for
    // the next Flush rather than dropped.
    calls->Clear();
    for (int32_t i = 0; i < countedCalls->Count(); ++i)
    {
        Ref<QueuedCall> call = (*countedCalls)[i];
        if (!call->counted.IsNull())
            call->counted->Invoke(call->first, call->second, call->count);
    }
    countedCalls->Clear();
}

// Actions queued by a running action are reached by the same loop, and the list is emptied only
// after the last one, so none of them is lost.
void ActionQueue::Flush()
{
    for (int32_t i = 0; i < actions->Count(); ++i)
    {
        Ref<Action> action = (*actions)[i];
        if (!action.IsNull())
            action->Invoke();
    }
    actions->Clear();
}

} // namespace Game::Store
