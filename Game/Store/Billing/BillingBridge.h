#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The script side of the billing plug-in of the billing platform (engine platform code 11), as the
// store's back end for that platform calls it. Everywhere else, this player included, every
// operation answers at once with a neutral value and starts nothing. On the billing platform the
// requests wait, one frame at a time, on a host object whose answer slots the native plug-in
// fills. Main thread.
namespace Game::Store::Billing
{
using Mirel::ScriptRuntime::Ref;

// A buy request. The optional values are boxed; none means absent.
class PurchaseRequest final : public System::Object
{
    MIREL_CLASS(PurchaseRequest, System::Object, "Game.Store.Billing", "PurchaseRequest")
    MIREL_FIELD(Ref<System::Object>, consumable);
    MIREL_FIELD(Ref<System::Object>, orderNumber);
    MIREL_FIELD(Ref<System::String>, requestText);
    MIREL_FIELD(Ref<System::Object>, quantity);
    MIREL_FIELD(Ref<System::String>, payload);
    MIREL_FIELD(Ref<System::String>, category);
    MIREL_FIELD(Ref<System::String>, productId);
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<System::String>, description);

    static constexpr const char* kTextFormat = "PurchaseRequest(consumable: {0}, order: {1}, request: {2}, "
                                               "quantity: {3}, payload: {4}, category: {5}, product: {6}, "
                                               "name: {7}, description: {8})";
    // An absent optional value leaves its place empty.
    Ref<System::String> ToText();
    MIREL_METHOD(ToText)
};

// What the plug-in reports of a purchase.
class PurchaseResult final : public System::Object
{
    MIREL_CLASS(PurchaseResult, System::Object, "Game.Store.Billing", "PurchaseResult")
    static constexpr int32_t kCompleted = 2;
    static constexpr const char* kTextFormat = "PurchaseResult(status: {0}, quantity: {1}, order: {2}, time: {3}, "
                                               "token: {4}, signature: {5}, package: {6}, product: {7}, "
                                               "payload: {8}, state: {9})";

    MIREL_FIELD(int32_t, status) = 0;
    MIREL_FIELD(Ref<System::String>, quantityText);
    MIREL_FIELD(Ref<System::String>, orderId);
    MIREL_FIELD(int64_t, purchaseTime) = 0;
    MIREL_FIELD(Ref<System::String>, token);
    MIREL_FIELD(Ref<System::String>, signature);
    MIREL_FIELD(Ref<System::String>, packageName);
    MIREL_FIELD(Ref<System::String>, productId);
    MIREL_FIELD(Ref<System::String>, payload);
    MIREL_FIELD(Ref<System::String>, purchaseState);

    // quantityText as an int32; a text that is no number raises the parser's error.
    int32_t get_Quantity();
    Ref<System::String> ToText();
    MIREL_METHOD(get_Quantity)
    MIREL_METHOD(ToText)
};

using PurchaseAnswerCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>)>;
using PurchaseResultCallback = Mirel::ScriptRuntime::Delegate<void(Ref<PurchaseResult>)>;
using PurchaseResultList = System::Collections::Generic::List<Ref<PurchaseResult>>;
using PurchaseListCallback = Mirel::ScriptRuntime::Delegate<void(Ref<PurchaseResultList>)>;

// The object the plug-in answers through: it fills the slots, and the waits poll them once a frame.
class BillingHost final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BillingHost, MirelEngine::MonoBehaviour, "Game.Store.Billing", "BillingHost")
    static constexpr const char* kObjectName = "BillingHost";
    // The pending purchase ids, comma-separated, under this preference key.
    static constexpr const char* kPendingKey = "BillingPendingPurchases";
    static constexpr const char* kPendingSeparator = ",";

    MIREL_FIELD(Ref<System::Object>, purchaseAnswer);
    MIREL_FIELD(Ref<PurchaseResult>, detailAnswer);
    // The product ids the plug-in lists, comma-separated; none counts as empty.
    MIREL_FIELD(Ref<System::String>, productListText);
    MIREL_STATIC_FIELD_F(Ref<BillingHost>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    // The cached host while it lives, else the first loaded one, else a new object carrying one.
    static Ref<BillingHost> get_Instance();
    MIREL_METHOD(get_Instance)

    // The waits, each a coroutine on this host.
    void StartPurchaseWait(Ref<PurchaseAnswerCallback> callback);
    void StartDetailWait(Ref<PurchaseResultCallback> callback);
    void StartListWait(Ref<PurchaseListCallback> callback);
    MIREL_METHOD(StartPurchaseWait)
    MIREL_METHOD(StartDetailWait)
    MIREL_METHOD(StartListWait)

    // The first pending id that reads as an int32 above 0, dropped from the list with every item
    // before it; -1 (and the list untouched) when there is none.
    static int32_t PendingPurchasesPop();
    MIREL_METHOD(PendingPurchasesPop)
};

class BillingBridge final : public System::Object
{
    MIREL_CLASS(BillingBridge, System::Object, "Game.Store.Billing", "BillingBridge")
    static constexpr int32_t kBillingPlatform = 11;
    // Until Initialize it reads as this player's platform.
    MIREL_STATIC_FIELD(int32_t, platform) = 8;

    static void Initialize();
    static bool IsUnavailable();
    static void Purchase(Ref<PurchaseRequest> request);
    static int32_t GetState();
    static int32_t NextPendingPurchase();
    static void Deliver(int32_t purchaseId, Ref<PurchaseResultCallback> callback);
    static void RequestList(Ref<PurchaseListCallback> callback);
    MIREL_METHOD(Initialize)
    MIREL_METHOD(IsUnavailable)
    MIREL_METHOD(Purchase)
    MIREL_METHOD(GetState)
    MIREL_METHOD(NextPendingPurchase)
    MIREL_METHOD(Deliver)
    MIREL_METHOD(RequestList)

private:
    static bool OnBillingPlatform() { return platform == kBillingPlatform; }
};

} // namespace Game::Store::Billing
