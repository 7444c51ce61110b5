/*
 * Runs the store front: static calls reach one component, which holds the state, the products and
 * the back end. StartInitialization leads to StartInstance, which clears old results and has
 * CreateBackend set up the back end. Purchases, restores and refreshes pass through ReadyStore, so
 * they reach the back end only in the Ready state. Results are announced by the Queue and Raise
 * calls, and the queued ones are also kept in pending lists. Price parsing, tax and net revenue
 * stand beside this, and OwnedProductsPrefs feeds stored ownership into the same queues.
 */
#include "Game/Store/InAppStore.h"

#include "Game/Store/StoreBackend.h"
#include "Game/Utilities/Logging/LogLines.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <charconv>
#include <cmath>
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

// Null reads as empty, so log lines and preference keys can be built without a check.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// ASCII digits only. The bytes of a multi-byte sign such as the euro never match, so the parser
// can scan UTF-8 byte by byte.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII white space and the no-break space that stores put between number and currency.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    for (;;)
    {
        // The range from tab to carriage return also covers line feed, vertical tab and form feed.
        if (begin < end && (text[begin] == ' ' || (text[begin] >= '\t' && text[begin] <= '\r')))
            ++begin;
        else if (end - begin >= 2 && text.compare(begin, 2, "\xC2\xA0") == 0)
            begin += 2;
        else
            break;
    }
    for (;;)
    {
        if (end > begin && (text[end - 1] == ' ' || (text[end - 1] >= '\t' && text[end - 1] <= '\r')))
            --end;
        else if (end - begin >= 2 && text.compare(end - 2, 2, "\xC2\xA0") == 0)
            end -= 2;
        else
            break;
    }
    return text.substr(begin, end - begin);
}

bool IsSeparator(char c)
{
    for (char s : PriceTextParser::kSeparators)
        if (c == s)
            return true;
    return false;
}

// int(value * 100) / 100, without the undefined cast for values past the integer range.
double Cents(double value)
{
    // Cuts towards zero and never rounds up: 6.999 becomes 699.9, then 699, then 6.99.
    return std::trunc(value * 100.0) / 100.0;
}
} // namespace

// --- Records ---------------------------------------------------------------------------------

void StoreProductInfo::ParsePriceText()
{
    // Parsed into locals, so a null PriceText raises its error before either field changes.
    double price = 0.0;
    Ref<System::String> currency;
    PriceTextParser::Parse(PriceText, price, currency);
    Price = price;
    CurrencySymbol = currency;
}

// The product's id in the store that the key names; null when the product has no id table.
Ref<System::String> StoreProduct::GetPlatformId(Ref<System::String> key)
{
    if (PlatformIds.IsNull())
        return nullptr;
    return SR::RefCast<System::String>(PlatformIds->GetOrRecordMissing(key));
}

// Gives every listed currency the same rate, in per cent.
Ref<TaxTable> TaxTable::Create(float rate)
{
    Ref<TaxTable> table = SR::New<TaxTable>();
    for (const char* code : kCurrencyCodes)
        table->rates->Set(Ref<System::String>(System::String::New(code)), rate);
    return table;
}

// An empty or unlisted code, or a missing table, gives 0, which WithTaxTable turns into a divisor
// of 1, so no tax is taken off.
float TaxTable::GetRate(Ref<System::String> code)
{
    float rate = 0.0f;
    if (System::String::IsNullOrEmpty(code) || rates.IsNull() || !rates->TryGetValue(code, rate))
        return 0.0f;
    return rate;
}

// --- Price texts -----------------------------------------------------------------------------

Ref<System::String> PriceTextParser::Parse(Ref<System::String> text, double& price, Ref<System::String>& currency)
{
    // Both outputs are set first, so the early returns below leave price 0 and the default
    // currency.
    price = 0.0;
    currency = Ref<System::String>(System::String::New(kDefaultCurrency));
    if (text.IsNull())
        SR::ThrowNullReference();
    const std::string input = Utf8(text);
    const std::string trimmed = Trim(input);
    if (trimmed.empty())
    {
        LogWarning(kNoDigitsWarning + input);
        return currency;
    }
    // The first character alone decides the side: "$4.99" has its currency in front, "4,99 €"
    // behind.
    const bool currencyInFront = !IsDigit(trimmed.front());
    std::string number;
    std::string rest;
    if (currencyInFront)
    {
        size_t i = 0;
        while (i < trimmed.size() && !IsDigit(trimmed[i]))
            ++i;
        if (i == trimmed.size())
        {
            LogWarning(kNoDigitsWarning + input);
            return currency;
        }
        // The number runs to the end of the text and may carry other characters, which the filter
        // below drops: "Fr. 5.-" gives "5.-", then "5.", and so price 5 with currency "Fr.".
        number = trimmed.substr(i);
        rest = trimmed.substr(0, i);
    }
    else
    {
        size_t i = trimmed.size();
        while (i > 0 && !IsDigit(trimmed[i - 1]))
            --i;
        // The first character is a digit, so the scan always finds one.
        number = trimmed.substr(0, i);
        rest = trimmed.substr(i);
    }

    // Starts with one empty group, so back() is valid from the first character on.
    std::vector<std::string> groups(1);
    for (char c : number)
    {
        if (IsSeparator(c))
            groups.emplace_back();
        else
            groups.back() += c;
    }
    std::string joined = number;
    if (groups.size() >= 2)
    {
        // The last group decides what the separators mean: three characters make it a thousands
        // group, any other length the decimals. With dot and comma both separators, "1.234,56"
        // splits into 1, 234 and 56 and joins to "1234.56", while "1,234" joins to "1234". A price
        // with three decimals is therefore read as a whole number.
        joined = groups.back().size() == 3 ? groups.back() : "." + groups.back();
        // The test comes before the decrement, so the unsigned index stops at 0 without wrapping;
        // with three groups it takes 1, then 0.
        for (size_t g = groups.size() - 1; g-- > 0;)
            joined = groups[g] + joined;
    }
    std::string filtered;
    for (char c : joined)
        if (IsDigit(c) || c == '.')
            filtered += c;

    double value = 0.0;
    const char* first = filtered.data();
    const char* last = first + filtered.size();
    // from_chars ignores the locale, so the dot is the decimal point on every device. The whole
    // text must be consumed; a second dot, for example, gives the warning and price 0.
    const std::from_chars_result parsed = std::from_chars(first, last, value, std::chars_format::fixed);
    if (filtered.empty() || parsed.ec != std::errc() || parsed.ptr != last || !std::isfinite(value))
    {
        LogWarning("Price '" + filtered + "' of the price text '" + input + "' is not a number.");
        value = 0.0;
    }
    price = value;
    // Set even when the number failed. A text with digits but no currency gives an empty currency,
    // not the default one.
    currency = Text(Trim(rest));
    return currency;
}

// --- Net revenue -----------------------------------------------------------------------------

double NetRevenue::WithTaxTable(Ref<TaxTable> table, Ref<System::String> currencyCode, double grossPrice)
{
    double net = grossPrice;
    if (!table.IsNull())
    {
        // A rate of 19 gives 1.19: a gross price of 10.00 is 8.403 net of tax, 70 per cent of that
        // is 5.882, and the result is 5.88.
        const float divisor = table->GetRate(currencyCode) / 100.0f + 1.0f;
        net = grossPrice / double(divisor);
    }
    return Cents(net * 0.7);
}

double NetRevenue::WithFixedDivisor(Ref<TaxTable> table, Ref<System::String> currencyCode, double grossPrice)
{
    double net = grossPrice;
    // The table only answers whether the currency is taxed; any rate above 0 uses the same
    // divisor, so 10.00 gives 6.16 when taxed and 7.00 when not.
    if (!table.IsNull() && table->GetRate(currencyCode) > 0.0f)
        net = grossPrice / 1.135;
    return Cents(net * 0.7);
}

double NetRevenue::TruncateToCents(double value)
{
    return Cents(value);
}

// --- The store front -------------------------------------------------------------------------

void InAppStore::Awake()
{
    SingletonComponent<InAppStore>::Awake();
    const Ref<InAppStore> self(this);
    // The delegates are kept in fields because OnDestroy must remove the same ones that are added
    // here.
    onInitializationFailed =
        Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>::Bind<&InAppStore::HandleInitializationFailed>(self);
    onInitialized = Mirel::ScriptRuntime::Delegate<void()>::Bind<&InAppStore::HandleInitialized>(self);
    onProductData = Mirel::ScriptRuntime::Delegate<void()>::Bind<&InAppStore::HandleProductDataReceived>(self);
    OnInitializationFailed += onInitializationFailed.Get();
    OnInitialized += onInitialized.Get();
    OnProductDataReceived += onProductData.Get();
}

void InAppStore::OnDestroy()
{
    // Comes first, so the back end is shut down while the handlers are still attached.
    ShutdownInstance();
    SingletonComponent<InAppStore>::OnDestroy();
    OnInitializationFailed -= onInitializationFailed.Get();
    OnInitialized -= onInitialized.Get();
    OnProductDataReceived -= onProductData.Get();
}

void InAppStore::HandleInitializationFailed(Ref<System::String> message)
{
    LogWarning(kInitializationFailedPrefix + Utf8(message));
    State = int32_t(StoreState::Failed);
}

void InAppStore::StartInstance()
{
    // Starts only from NotStarted; a call while starting, ready or failed does nothing.
    if (State != int32_t(StoreState::NotStarted))
        return;
    // Emptied before CreateBackend, so purchases that a back end queues during its start are not
    // wiped.
    GetPendingDeliveries()->Clear();
    GetPendingCompletions()->Clear();
    // Set before CreateBackend, so a second start call made from within it returns at the check
    // above.
    State = int32_t(StoreState::Initializing);
    const int32_t count = Products.IsNull() ? 0 : Products->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = Products->Data()[i];
        // Ownership starts from nothing on each start and has to be reported again.
        if (!product.IsNull())
            product->set_IsPurchased(false);
    }
    CreateBackend();
}

void InAppStore::ShutdownInstance()
{
    // Acts only on a ready store, so a repeated call does nothing. The back end is shut down
    // before its reference is dropped, and NotStarted allows a new start.
    if (State != int32_t(StoreState::Ready))
        return;
    if (!Backend.IsNull())
        Backend->Shutdown();
    Backend = nullptr;
    State = int32_t(StoreState::NotStarted);
}

// True means that the request went to the back end, not that the product was bought; the outcome
// is announced through the purchase events.
bool InAppStore::PurchaseInstance(Ref<System::String> id)
{
    if (Backend.IsNull())
        return false;
    Ref<StoreProduct> product = FindInstanceProduct(id);
    if (product.IsNull())
    {
        LogError(kUnknownProductPrefix + Utf8(id) + kUnknownProductSuffix);
        return false;
    }
    Backend->Purchase(product);
    return true;
}

Ref<StoreProduct> InAppStore::FindInstanceProduct(Ref<System::String> id)
{
    const int32_t count = Products.IsNull() ? 0 : Products->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = Products->Data()[i];
        // Skips null entries; with duplicate ids the first product wins.
        if (!product.IsNull() && System::String::Equals(product->Id, id))
            return product;
    }
    return nullptr;
}

// The gate for calls that need a running store: null unless a store exists and is Ready, which
// each caller must check.
Ref<InAppStore> InAppStore::ReadyStore()
{
    Ref<InAppStore> store = get_InstanceIfExists();
    if (store.IsNull() || store->State != int32_t(StoreState::Ready))
        return nullptr;
    return store;
}

StoreState InAppStore::GetState()
{
    Ref<InAppStore> store = get_InstanceIfExists();
    return store.IsNull() ? StoreState::NotStarted : StoreState(store->State);
}

bool InAppStore::IsProductDataAvailable()
{
    Ref<InAppStore> store = get_InstanceIfExists();
    return !store.IsNull() && store->ProductDataAvailable;
}

void InAppStore::StartInitialization()
{
    Ref<InAppStore> store = get_Instance();
    if (!store.IsNull())
        store->StartInstance();
}

void InAppStore::Shutdown()
{
    Ref<InAppStore> store = get_InstanceIfExists();
    if (!store.IsNull())
        store->ShutdownInstance();
}

bool InAppStore::Purchase(Ref<System::String> id)
{
    Ref<InAppStore> store = ReadyStore();
    return !store.IsNull() && store->PurchaseInstance(id);
}

// True says that the store was ready, even if it has no back end to ask. RefreshProducts and
// OpenStorePage answer the same way.
bool InAppStore::RestorePurchases()
{
    Ref<InAppStore> store = ReadyStore();
    if (store.IsNull())
        return false;
    if (!store->Backend.IsNull())
        store->Backend->RestorePurchases();
    return true;
}

bool InAppStore::RefreshProducts()
{
    Ref<InAppStore> store = ReadyStore();
    if (store.IsNull())
        return false;
    if (!store->Backend.IsNull())
        store->Backend->RefreshProducts();
    return true;
}

bool InAppStore::OpenStorePage()
{
    Ref<InAppStore> store = ReadyStore();
    if (store.IsNull())
        return false;
    if (!store->Backend.IsNull())
        store->Backend->OpenStorePage();
    return true;
}

Ref<System::String> InAppStore::GetStoreProductId(Ref<StoreProduct> product)
{
    Ref<InAppStore> store = ReadyStore();
    if (store.IsNull() || store->Backend.IsNull() || product.IsNull())
        return nullptr;
    return product->GetPlatformId(store->Backend->PlatformKey());
}

Ref<StoreBackend> InAppStore::GetBackend()
{
    Ref<InAppStore> store = ReadyStore();
    return store.IsNull() ? nullptr : store->Backend;
}

Ref<StoreCapabilities> InAppStore::GetCapabilities()
{
    // Does not ask for the Ready state, so capabilities can be read during the start, as soon as
    // Backend is set.
    Ref<InAppStore> store = get_InstanceIfExists();
    if (store.IsNull() || store->Backend.IsNull())
    {
        LogError(kNoBackendError);
        return nullptr;
    }
    return store->Backend->GetCapabilities();
}

bool InAppStore::IsStoreReachable()
{
    Ref<StoreCapabilities> capabilities = GetCapabilities();
    // A back end that works offline counts as reachable without a network; without capabilities
    // the network alone decides.
    return (!capabilities.IsNull() && capabilities->WorksOffline) || IsInternetReachable();
}

bool InAppStore::IsInternetReachable()
{
    return ME::Application::get_internetReachability() != ME::NetworkReachability::NotReachable;
}

Ref<StoreProduct> InAppStore::FindProduct(Ref<System::String> id)
{
    Ref<InAppStore> store = get_InstanceIfExists();
    return store.IsNull() ? nullptr : store->FindInstanceProduct(id);
}

Ref<InAppStore::ProductArray> InAppStore::GetProducts()
{
    Ref<InAppStore> store = get_InstanceIfExists();
    return store.IsNull() ? nullptr : store->Products;
}

void InAppStore::SetTaxTable(Ref<TaxTable> table)
{
    // Uses get_Instance, as StartInitialization does, so the table can be set before the store is
    // started.
    Ref<InAppStore> store = get_Instance();
    if (!store.IsNull())
        store->Taxes = table;
}

Ref<TaxTable> InAppStore::GetTaxTable()
{
    Ref<InAppStore> store = get_InstanceIfExists();
    return store.IsNull() ? nullptr : store->Taxes;
}

double InAppStore::GetNetRevenue(Ref<System::String> currencyCode, double grossPrice)
{
    // Without a store or a table no tax is taken off, but the 70 per cent share still applies.
    return NetRevenue::WithTaxTable(GetTaxTable(), currencyCode, grossPrice);
}

namespace
{
Ref<PendingPurchase> Pair(const Ref<StoreProduct>& product, const Ref<PurchaseResult>& result)
{
    Ref<PendingPurchase> pair = SR::New<PendingPurchase>();
    pair->Product = product;
    pair->Result = result;
    return pair;
}
} // namespace

Ref<InAppStore::PendingList> InAppStore::GetPendingDeliveries()
{
    // Made on first use, so callers never get null.
    if (PendingDeliveries.IsNull())
        PendingDeliveries = PendingList::New();
    return PendingDeliveries;
}

Ref<InAppStore::PendingList> InAppStore::GetPendingCompletions()
{
    if (PendingCompletions.IsNull())
        PendingCompletions = PendingList::New();
    return PendingCompletions;
}

void InAppStore::QueueDelivery(Ref<StoreProduct> product, Ref<PurchaseResult> result)
{
    // Added before the event is raised, so a listener that looks at the pending list finds this
    // purchase in it. QueueCompletion keeps the same order.
    GetPendingDeliveries()->Add(Pair(product, result));
    PurchaseDelivered.Raise(product, result);
}

void InAppStore::QueueCompletion(Ref<StoreProduct> product, Ref<PurchaseResult> result)
{
    GetPendingCompletions()->Add(Pair(product, result));
    PurchaseCompleted.Raise(product, result);
}

void InAppStore::RaisePurchaseFailed(Ref<StoreProduct> product, Ref<System::String> message)
{
    PurchaseFailed.Raise(product, message);
}

void InAppStore::RaisePurchaseCancelled(Ref<StoreProduct> product, Ref<PurchaseResult> result)
{
    PurchaseCancelled.Raise(product, result);
}

// --- Owned products in preferences -----------------------------------------------------------

Ref<System::String> OwnedProductsPrefs::GetKey(Ref<StoreProduct> product)
{
    // Prefix and product id form the key; changing either one makes stored ownership unreadable.
    return Text(Utf8(KeyPrefix) + Utf8(product->Id));
}

void OwnedProductsPrefs::SetOwned(Ref<StoreProduct> product, bool value)
{
    if (product.IsNull() || !Enabled)
        return;
    ME::PlayerPrefs::SetInt(GetKey(product), value ? 1 : 0);
}

void OwnedProductsPrefs::RestoreFromPrefs()
{
    if (!Enabled || Store.IsNull())
        return;
    Ref<InAppStore::ProductArray> products = Store->Products;
    const int32_t count = products.IsNull() ? 0 : products->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = products->Data()[i];
        // Consumables are used up, so they are never restored as owned.
        if (product.IsNull() || product->IsConsumable)
            continue;
        // An unset key reads as 0 and SetOwned stores 0 for a product not owned, so both are
        // skipped.
        if (ME::PlayerPrefs::GetInt(GetKey(product), 0) <= 0)
            continue;
        LogInfo(kRestoredPrefix + Utf8(product->Id));
        Ref<PurchaseResult> result = SR::New<PurchaseResult>();
        // Marks the result as a restore, so listeners can tell it from a new purchase. Delivery
        // and completion share this one object, and delivery is announced first.
        result->IsRestore = true;
        InAppStore::QueueDelivery(product, result);
        InAppStore::QueueCompletion(product, result);
    }
}

} // namespace Game::Store
