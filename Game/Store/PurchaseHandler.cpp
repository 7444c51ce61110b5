/*
 * Carries a purchase from the buy request to its effects on the player's profile, and keeps the
 * shop's records in line with the store's product data. Buy raises the busy flag and hands the id
 * to InAppStore, whose events come back to the Handle methods; these credit the profile, report
 * analytics, set the error message or lower the flag, and call NotifyChanged. SyncProductInfos has
 * to match the whole catalogue before it lifts PurchasesBlocked, which stops both new requests and
 * deliveries. Results can arrive again from the pending lists, so two lists of seen results keep
 * credit and analytics from being repeated.
 */
#include "Game/Store/PurchaseHandler.h"

#include "Game/Store/StoreBackend.h"
#include "Game/Utilities/Logging/LogLines.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/GameSettings.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Utilities/PersistedSwitch.h"

#include <charconv>
#include <regex>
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

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// Compares by identity, not content: two separate results with equal fields count as different,
// and the same object replayed is recognised.
bool Contains(const Ref<PurchaseHandler::ResultList>& list, const Ref<PurchaseResult>& result)
{
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].Get() == result.Get())
            return true;
    return false;
}
} // namespace

// Product data may be in before the settings are injected. SyncPending remembers that, and
// OnDependenciesChanged does the matching once the settings are ready.
Ref<Tarnwell::DependencySet> PurchaseHandler::DeclareDependencies()
{
    if (InAppStore::IsProductDataAvailable())
        SyncPending = true;
    Ref<Tarnwell::InjectableBehaviour> self(this);
    return Combine6(Inject<Online::AnalyticsEventReporter>(self, Analytics),
                    Inject<Game::PersistedSwitch>(self, Switch), Inject<Game::GameSettings>(self, Settings),
                    Inject<Persistence::PlayerProfile>(self, Profile),
                    Inject<Persistence::ProfileSerializer>(self, Serializer),
                    Inject<Persistence::ProfileStore>(self, Storage));
}

// Subscribes first and then catches up on what came earlier. The product sync must run before the
// replay, because HandleDelivery drops everything while PurchasesBlocked is set. Enabling again
// may replay a result already handled; AlreadyCredited and AlreadyCounted catch it.
void PurchaseHandler::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    const Ref<PurchaseHandler> self(this);
    // The handlers are bound once and reused, so OnDisableEx can remove exactly the objects added
    // here.
    if (onProductData.IsNull())
    {
        onProductData = Notification::Bind<&PurchaseHandler::SyncProductInfos>(self);
        onStoreError = MessageHandler::Bind<&PurchaseHandler::HandleStoreError>(self);
        onDelivered = InAppStore::ResultHandler::Bind<&PurchaseHandler::HandleDelivery>(self);
        onCompleted = InAppStore::ResultHandler::Bind<&PurchaseHandler::HandleCompletion>(self);
        onCancelled = InAppStore::ResultHandler::Bind<&PurchaseHandler::HandleCancelled>(self);
        onFailed = InAppStore::FailureHandler::Bind<&PurchaseHandler::HandleFailed>(self);
    }
    InAppStore::OnProductDataReceived += onProductData.Get();
    InAppStore::OnProductDataRefreshed += onProductData.Get();
    InAppStore::OnStoreError += onStoreError.Get();
    InAppStore::add_PurchaseDelivered(onDelivered);
    InAppStore::add_PurchaseCompleted(onCompleted);
    InAppStore::add_PurchaseCancelled(onCancelled);
    InAppStore::add_PurchaseFailed(onFailed);
    if (InAppStore::IsProductDataAvailable())
        SyncProductInfos();
    // Copies: a handler may queue further results while the lists are walked.
    Ref<InAppStore::PendingList> deliveries = InAppStore::GetPendingDeliveries();
    // The count is taken before the loop, so results appended meanwhile are not visited; the
    // second bound covers a list that shrinks.
    const int32_t deliveryCount = deliveries->Count();
    for (int32_t i = 0; i < deliveryCount && i < deliveries->Count(); ++i)
        HandleDelivery((*deliveries)[i]->Product, (*deliveries)[i]->Result);
    Ref<InAppStore::PendingList> completions = InAppStore::GetPendingCompletions();
    const int32_t completionCount = completions->Count();
    for (int32_t i = 0; i < completionCount && i < completions->Count(); ++i)
        HandleCompletion((*completions)[i]->Product, (*completions)[i]->Result);
}

void PurchaseHandler::OnDisableEx()
{
    InjectableBehaviour::OnDisableEx();
    // Null means OnEnableEx never bound the handlers, so there is nothing to remove.
    if (onProductData.IsNull())
        return;
    InAppStore::OnProductDataReceived -= onProductData.Get();
    InAppStore::OnProductDataRefreshed -= onProductData.Get();
    InAppStore::OnStoreError -= onStoreError.Get();
    InAppStore::remove_PurchaseDelivered(onDelivered);
    InAppStore::remove_PurchaseCompleted(onCompleted);
    InAppStore::remove_PurchaseCancelled(onCancelled);
    InAppStore::remove_PurchaseFailed(onFailed);
}

void PurchaseHandler::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(Settings.Get())) && SyncPending)
    {
        SyncProductInfos();
        SyncPending = false;
    }
}

// One purchase at a time: a second request while busy is logged and dropped. Both early returns
// leave the state as it was, so they skip NotifyChanged.
void PurchaseHandler::Buy(Ref<System::String> productId)
{
    if (isBusy)
    {
        LogError(kBusyError);
        return;
    }
    if (PurchasesBlocked)
    {
        LogWarning(kBlockedWarning);
        return;
    }
    // Raised before the call, since an answer arriving inside Purchase lowers the flag; raising it
    // afterwards would leave the shop busy.
    isBusy = true;
    // A request the store refuses (not ready, unknown product) never answers: the shop must not
    // stay busy for it.
    if (!InAppStore::Purchase(productId))
    {
        LogWarning(std::string(kNotHandedOn) + " (" + Utf8(productId) + ")");
        isBusy = false;
    }
    NotifyChanged();
}

Ref<Game::CurrencyPackRecord> PurchaseHandler::FindPack(Ref<System::String> productId)
{
    Ref<Game::GameSettings::PackList> packs = Settings.IsNull() ? nullptr : Settings->CurrencyPacks;
    const int32_t count = packs.IsNull() ? 0 : packs->Count();
    for (int32_t i = 0; i < count; ++i)
        if (!(*packs)[i].IsNull() && System::String::Equals((*packs)[i]->ProductId, productId))
            return (*packs)[i];
    return nullptr;
}

Ref<Game::UnlockRecord> PurchaseHandler::FindUnlock(Ref<System::String> productId)
{
    Ref<Game::GameSettings::UnlockList> unlocks = Settings.IsNull() ? nullptr : Settings->Unlocks;
    const int32_t count = unlocks.IsNull() ? 0 : unlocks->Count();
    for (int32_t i = 0; i < count; ++i)
        if (!(*unlocks)[i].IsNull() && System::String::Equals((*unlocks)[i]->ProductId, productId))
            return (*unlocks)[i];
    return nullptr;
}

// Blocks first and unblocks at the end, so each early return leaves purchases blocked. Records
// updated before an unusable price is met keep their new values.
void PurchaseHandler::SyncProductInfos()
{
    PurchasesBlocked = true;
    Ref<InAppStore::ProductArray> products = InAppStore::GetProducts();
    Ref<StoreCapabilities> flags = InAppStore::GetCapabilities();
    if (flags.IsNull())
        flags = SR::New<StoreCapabilities>();
    const int32_t count = products.IsNull() ? 0 : products->GetLength();
    if (count == 0)
    {
        LogWarning(kNoProductsWarning);
        return;
    }
    LogInfo("Matching " + std::to_string(count) + " store products with the shop.");
    int32_t matched = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<StoreProduct> product = products->Data()[i];
        if (product.IsNull())
            continue;
        Ref<StoreProductInfo> info = product->get_Info();
        const std::string id = Utf8(product->Id);
        if (info.IsNull())
        {
            LogWarning("The store has no information on '" + id + "'.");
            continue;
        }
        // Tests just what the store claims to provide. Writing !(Price > 0.0) rejects zero,
        // negative prices and also NaN, which a test for <= 0.0 would let through.
        if ((flags->ProvidesPrices && !(info->Price > 0.0)) ||
            (flags->ProvidesCurrencyCodes && System::String::IsNullOrEmpty(info->CurrencyCode)))
        {
            LogWarning("The store's price of '" + id + "' is unusable: purchases stay blocked.");
            return;
        }
        if (Ref<Game::CurrencyPackRecord> pack = FindPack(product->Id); !pack.IsNull())
        {
            if (flags->ProvidesPrices)
            {
                pack->CurrencyCode = info->CurrencyCode;
                pack->PriceText = info->PriceText;
                pack->Price = info->Price;
            }
            // The store's own amount comes first, then a number in the title, then the configured
            // amount, which stays when neither gives a positive value. A missing title amount is
            // warned about just when the pack has none configured.
            if (flags->ProvidesAmounts && info->Amount > 0)
                pack->Amount = info->Amount;
            else if (const int32_t amount = ParseAmountFromTitle(product, pack->Amount <= 0); amount > 0)
                pack->Amount = amount;
            ++matched;
        }
        // Not an else: an id listed as both pack and unlock updates both records and counts twice,
        // as it does in the total below.
        if (Ref<Game::UnlockRecord> unlock = FindUnlock(product->Id); !unlock.IsNull())
        {
            if (flags->ProvidesPrices)
            {
                unlock->CurrencyCode = info->CurrencyCode;
                unlock->PriceText = info->PriceText;
                unlock->Price = info->Price;
            }
            ++matched;
        }
    }
    // With three packs and two unlocks, five matches are needed; one record the store does not
    // return makes it four and purchases stay blocked. Store products without a record do not
    // count.
    const int32_t records = (Settings.IsNull() ? 0 : Settings->CurrencyPacks->Count() + Settings->Unlocks->Count());
    if (matched == records)
        PurchasesBlocked = false;
    else
        LogWarning(kUnmatchedWarning);
}

// Returns 0 for "no usable amount", which the caller takes as a reason to leave the pack alone.
// The static pattern is compiled on the first call only.
int32_t PurchaseHandler::ParseAmountFromTitle(Ref<StoreProduct> product, bool warnWithout)
{
    Ref<StoreProductInfo> info = product->get_Info();
    const std::string title = info.IsNull() ? std::string() : Utf8(info->Title);
    static const std::regex pattern(kAmountPattern, std::regex::icase | std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(title, match, pattern))
    {
        // A pack with a configured amount keeps it: a title without one is no fault then.
        if (warnWithout)
            LogWarning("No amount in the title of '" + Utf8(product->Id) + "': '" + title + "'.");
        return 0;
    }
    const std::string digits = match[1].str();
    int32_t amount = 0;
    const std::from_chars_result parsed = std::from_chars(digits.data(), digits.data() + digits.size(), amount);
    // The whole group has to be a number that fits: from_chars reports an error above 2147483647,
    // and for text like "1,200" it would stop at the comma, short of the end.
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size())
        return 0;
    LogInfo("Amount " + std::to_string(amount) + " from the title of '" + Utf8(product->Id) + "'.");
    return amount;
}

Ref<System::String> PurchaseHandler::DisplayText(Ref<StoreProduct> product, Ref<System::String> text)
{
    return System::String::IsNullOrEmpty(text) ? product->Id : text;
}

// Tests and marks in one step, so call it just when the credit follows at once; a result marked
// without being credited would be skipped on replay.
bool PurchaseHandler::AlreadyCredited(const Ref<PurchaseResult>& result)
{
    if (creditedDeliveries.IsNull())
        creditedDeliveries = ResultList::New();
    if (Contains(creditedDeliveries, result))
        return true;
    creditedDeliveries->Add(result);
    return false;
}

// Keeps its own list because the same result can pass through delivery and completion; with a
// shared list, the delivery would suppress the analytics report.
bool PurchaseHandler::AlreadyCounted(const Ref<PurchaseResult>& result)
{
    if (countedCompletions.IsNull())
        countedCompletions = ResultList::New();
    if (Contains(countedCompletions, result))
        return true;
    countedCompletions->Add(result);
    return false;
}

// Writes only after serialization succeeds, so a failure leaves the stored profile untouched.
void PurchaseHandler::SaveProfile()
{
    Ref<Persistence::ByteArray> bytes;
    if (Profile->TrySerialize(Serializer, bytes))
        Storage->Write(bytes);
}

// A delivery that arrives while blocked is dropped here without being marked, so a later replay
// can still credit it.
void PurchaseHandler::HandleDelivery(Ref<StoreProduct> product, Ref<PurchaseResult> result)
{
    if (PurchasesBlocked || product.IsNull())
        return;
    LogInfo("Delivered: " + Utf8(product->Id));
    // Without the profile nothing is credited yet; the next replay credits it.
    if (!Profile.IsNull() && !AlreadyCredited(result))
    {
        if (Ref<Game::CurrencyPackRecord> pack = FindPack(product->Id); !pack.IsNull())
        {
            // With 500 held and a pack of 100, Currency becomes 600, while PurchasedCurrency grows
            // by 100 and PurchaseCount by 1.
            Profile->set_Currency(Profile->get_Currency() + pack->Amount);
            Profile->set_PurchasedCurrency(Profile->get_PurchasedCurrency() + pack->Amount);
            Profile->set_PurchaseCount(Profile->get_PurchaseCount() + 1);
            SaveProfile();
        }
        Ref<Game::UnlockRecord> unlock = FindUnlock(product->Id);
        if (!unlock.IsNull() && System::String::Equals(unlock->ProductId, Text(kAdFreeProductId)))
        {
            LogInfo("The ad-free unlock is delivered.");
            Profile->set_AdFree(true);
            AdFreeUnlocked.Raise();
        }
    }
    // Restored purchases are credited above but not announced, so PurchaseDeliveredState does not
    // switch the shop for them. A null result counts as an ordinary purchase.
    if (result.IsNull() || !result->IsRestore)
        ProductDelivered.Raise(product, result);
    NotifyChanged();
}

void PurchaseHandler::HandleCompletion(Ref<StoreProduct> product, Ref<PurchaseResult> result)
{
    LogInfo("Completed: '" + Utf8(product.IsNull() ? nullptr : product->Id) + "'");
    // AlreadyCounted stands last because it marks the result: without Analytics, or for a restore,
    // it is not reached.
    if (!product.IsNull() && (result.IsNull() || !result->IsRestore) && !Analytics.IsNull() && !AlreadyCounted(result))
    {
        Ref<StoreProductInfo> info = product->get_Info();
        const float revenue = info.IsNull() ? 0.0f : info->Revenue;
        if (Ref<Game::CurrencyPackRecord> pack = FindPack(product->Id); !pack.IsNull())
            Analytics->ReportCurrencyPackPurchase(pack, revenue);
        if (Ref<Game::UnlockRecord> unlock = FindUnlock(product->Id); !unlock.IsNull())
            Analytics->ReportUnlockPurchase(unlock, revenue);
    }
    if (!Switch.IsNull())
        Switch->Set(false);
    // Lowered even for a null product or a repeated result, so that no completion leaves the shop
    // busy.
    isBusy = false;
    NotifyChanged();
}

// Sets no error message: a cancelled purchase gives PurchaseErrorState nothing to show.
void PurchaseHandler::HandleCancelled(Ref<StoreProduct> product, Ref<PurchaseResult>)
{
    LogWarning("Cancelled: '" + Utf8(product.IsNull() ? nullptr : product->Id) + "'");
    if (!Switch.IsNull())
        Switch->Set(true);
    isBusy = false;
    NotifyChanged();
}

// The store's message goes to the log, while the shop shows the fixed kErrorText. Message and flag
// are both set before NotifyChanged, so whoever reacts reads the finished state.
void PurchaseHandler::HandleFailed(Ref<StoreProduct> product, Ref<System::String> message)
{
    LogWarning("Purchase of '" + Utf8(product.IsNull() ? nullptr : product->Id) + "' failed: " + Utf8(message));
    errorMessage = Text(kErrorText);
    isBusy = false;
    NotifyChanged();
}

// Blocks further requests and deliveries until a later SyncProductInfos matches the whole
// catalogue again.
void PurchaseHandler::HandleStoreError(Ref<System::String> message)
{
    LogWarning("Store error: " + Utf8(message));
    PurchasesBlocked = true;
}

// Clears the message alone; PurchasesBlocked and the busy flag stay as they are.
void PurchaseHandler::ClearError()
{
    if (!errorMessage.IsNull())
        errorMessage = nullptr;
    NotifyChanged();
}

} // namespace Game::Store
