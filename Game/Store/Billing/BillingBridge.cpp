/*
 * Purchase answers reach callers through slots on BillingHost: a coroutine empties a slot, yields
 * until something fills it, and then invokes the callback. BillingBridge is the entry point and
 * starts these waits just on the billing platform; elsewhere it answers at once with a null result
 * or an empty list. Purchases still pending are kept apart from the slots, as a comma-separated
 * list of ids in PlayerPrefs that is consumed from the front.
 */
#include "Game/Store/Billing/BillingBridge.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <string_view>

namespace Game::Store::Billing
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::String> FormatValues(const char* format, std::initializer_list<Ref<System::Object>> values)
{
    Ref<System::String::ObjectArray> arguments(System::String::ObjectArray::New(static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (const Ref<System::Object>& value : values)
        (*arguments)[i++] = value;
    return System::String::Format(Text(format), arguments);
}

Ref<System::Object> AsObject(const Ref<System::String>& text)
{
    return Ref<System::Object>(text.Get());
}

// Null, unparsable, zero and negative items all give false; id is meaningful only when the result
// is true.
bool ReadsAsPositiveId(const Ref<System::String>& item, int32_t& id)
{
    if (item.IsNull())
        return false;
    const std::u16string_view chars(item->GetChars(), static_cast<size_t>(item->get_Length()));
    return SR::ParseInt32Text(chars, System::Globalization::NumberStyles::Integer, id) == SR::NumberParseStatus::Ok &&
           id > 0;
}

Ref<System::Collections::IEnumerator> PurchaseWait(Ref<BillingHost> host, Ref<PurchaseAnswerCallback> callback)
{
    // Drops an answer left from an earlier purchase. With a null callback this is all the routine
    // does, which is how BillingBridge::Purchase uses it.
    host->purchaseAnswer = nullptr;
    if (callback.IsNull())
        co_return;
    while (host->purchaseAnswer.IsNull())
        co_yield Ref<System::Object>();
    Ref<System::Object> answer = host->purchaseAnswer;
    // Emptied before the callback runs, so an answer that arrives during the callback is not wiped
    // afterwards.
    host->purchaseAnswer = nullptr;
    callback->Invoke(answer);
}

Ref<System::Collections::IEnumerator> DetailWait(Ref<BillingHost> host, Ref<PurchaseResultCallback> callback)
{
    host->detailAnswer = nullptr;
    if (callback.IsNull())
        co_return;
    while (host->detailAnswer.IsNull())
        co_yield Ref<System::Object>();
    Ref<PurchaseResult> answer = host->detailAnswer;
    // Here the callback runs before the slot is emptied, because the callback made by ListWait
    // reads host->detailAnswer and not its argument. Clearing first would add null to the list.
    callback->Invoke(answer);
    host->detailAnswer = nullptr;
}

Ref<System::Collections::IEnumerator> ListWait(Ref<BillingHost> host, Ref<PurchaseListCallback> callback)
{
    Ref<System::String> listText = host->productListText;
    // An empty list still answers, with an empty result list and never null.
    if (listText.IsNull() || listText->get_Length() == 0)
    {
        if (!callback.IsNull())
            callback->Invoke(PurchaseResultList::New());
        co_return;
    }
    Ref<System::String::TextArray> items = listText->Split(u',');
    Ref<PurchaseResultList> results = PurchaseResultList::New();
    for (int32_t i = 0; i < items->GetLength(); ++i)
    {
        // Waits run one after another because they share the single detailAnswer slot. For "a,b"
        // the loop runs twice, and each pass yields on its DetailWait until that has appended one
        // result. The item text itself is not passed on.
        host->detailAnswer = nullptr;
        Ref<PurchaseResultCallback> append = PurchaseResultCallback::FromLambda(
            [host, results](Ref<PurchaseResult>) { results->Add(host->detailAnswer); });
        co_yield Ref<System::Object>(host->StartCoroutine(DetailWait(host, append)).Get());
    }
    if (!callback.IsNull())
        callback->Invoke(results);
}
} // namespace

Ref<System::String> PurchaseRequest::ToText()
{
    // The order must match the placeholders of kTextFormat: the nine values fill indexes 0 to 8.
    return FormatValues(kTextFormat, {consumable, orderNumber, AsObject(requestText), quantity, AsObject(payload),
                                      AsObject(category), AsObject(productId), AsObject(name), AsObject(description)});
}

int32_t PurchaseResult::get_Quantity()
{
    // Parsed from the text on each call; the number is not stored.
    return SR::ParseInt32(quantityText.Get(), System::Globalization::NumberStyles::Integer);
}

Ref<System::String> PurchaseResult::ToText()
{
    return FormatValues(kTextFormat, {SR::Box(status), AsObject(quantityText), AsObject(orderId), SR::Box(purchaseTime),
                                      AsObject(token), AsObject(signature), AsObject(packageName),
                                      AsObject(productId), AsObject(payload), AsObject(purchaseState)});
}

Ref<BillingHost> BillingHost::get_Instance()
{
    // The cached reference can outlive its engine object, so it is checked for life and not just
    // for null. Failing that, a host already in the scene is preferred over making a new one.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())))
        return instance;
    Ref<BillingHost> found = ME::Object::FindObjectOfType<BillingHost>();
    if (found.IsNull())
    {
        Ref<ME::GameObject> made = SR::New<ME::GameObject>(Text(kObjectName));
        found = made->AddComponent<BillingHost>();
    }
    instance = found;
    return instance;
}

void BillingHost::StartPurchaseWait(Ref<PurchaseAnswerCallback> callback)
{
    StartCoroutine(PurchaseWait(Ref<BillingHost>(this), callback));
}

void BillingHost::StartDetailWait(Ref<PurchaseResultCallback> callback)
{
    StartCoroutine(DetailWait(Ref<BillingHost>(this), callback));
}

void BillingHost::StartListWait(Ref<PurchaseListCallback> callback)
{
    StartCoroutine(ListWait(Ref<BillingHost>(this), callback));
}

// Takes the first valid id and stores what follows it. For "x,0,12,7", "x" does not parse and 0 is
// not positive, so 12 is returned at i = 2; rest has 4 - 2 - 1 = 1 element and "7" is stored. The
// skipped items before the id are dropped as well.
int32_t BillingHost::PendingPurchasesPop()
{
    Ref<System::String> stored = ME::PlayerPrefs::GetString(Text(kPendingKey), Text(""));
    if (stored.IsNull())
        return -1;
    Ref<System::String::TextArray> items = stored->Split(u',');
    for (int32_t i = 0; i < items->GetLength(); ++i)
    {
        int32_t id = 0;
        if (!ReadsAsPositiveId((*items)[i], id))
            continue;
        Ref<System::String::TextArray> rest(System::String::TextArray::New(items->GetLength() - i - 1));
        for (int32_t j = i + 1; j < items->GetLength(); ++j)
            (*rest)[j - i - 1] = (*items)[j];
        ME::PlayerPrefs::SetString(Text(kPendingKey), System::String::Join(Text(kPendingSeparator), rest));
        return id;
    }
    // No item was a valid id: the stored text is left as it was.
    return -1;
}

void BillingBridge::Initialize()
{
    platform = static_cast<int32_t>(ME::Application::get_platform());
}

bool BillingBridge::IsUnavailable()
{
    return !OnBillingPlatform();
}

void BillingBridge::Purchase(Ref<PurchaseRequest>)
{
    // The plug-in takes the request on its own road; the wait only clears the answer slot.
    if (OnBillingPlatform())
        BillingHost::get_Instance()->StartPurchaseWait(nullptr);
}

int32_t BillingBridge::GetState()
{
    return OnBillingPlatform() ? 0 : 2;
}

int32_t BillingBridge::NextPendingPurchase()
{
    return OnBillingPlatform() ? BillingHost::PendingPurchasesPop() : -1;
}

// On the billing platform the callback runs later, from the coroutine. Elsewhere it runs inside
// this call with null, so callbacks must accept a null result.
void BillingBridge::Deliver(int32_t, Ref<PurchaseResultCallback> callback)
{
    if (OnBillingPlatform())
        BillingHost::get_Instance()->StartDetailWait(callback);
    else if (!callback.IsNull())
        callback->Invoke(nullptr);
}

// Callers get a list in either case, though off the billing platform it is empty and arrives
// before this call returns.
void BillingBridge::RequestList(Ref<PurchaseListCallback> callback)
{
    if (OnBillingPlatform())
        BillingHost::get_Instance()->StartListWait(callback);
    else if (!callback.IsNull())
        callback->Invoke(PurchaseResultList::New());
}

} // namespace Game::Store::Billing
