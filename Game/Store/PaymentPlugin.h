#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The payment plugin's script layer as the plugin back end calls it. The plugin is active only on
// its own platform, which this player never is: a payment starts nothing, no product reports as
// owned (status 0, never 2), the pending count is -1, and a fetch calls nothing back.
// Main thread.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

class PaymentRequest final : public System::Object
{
    MIREL_CLASS(PaymentRequest, System::Object, "Game.Store", "PaymentRequest")
    MIREL_FIELD(Ref<System::String>, ProductName);
    MIREL_FIELD(Ref<System::String>, DisplayName);
    MIREL_FIELD(Ref<System::String>, ServiceId);
    // A secret: never logged.
    MIREL_FIELD(Ref<System::String>, InAppSecret);
    // The nullable consumable flag: unset unless HasConsumableFlag.
    MIREL_FIELD(bool, HasConsumableFlag) = false;
    MIREL_FIELD(bool, IsConsumable) = false;
};

class PaymentResult final : public System::Object
{
    MIREL_CLASS(PaymentResult, System::Object, "Game.Store", "PaymentResult")
    // 2: purchased.
    MIREL_FIELD(int32_t, Status) = 0;
    MIREL_FIELD(Ref<System::String>, ServiceId);
};

class PaymentPlugin final : public System::Object
{
    MIREL_CLASS(PaymentPlugin, System::Object, "Game.Store", "PaymentPlugin")
    using ResultCallback = Mirel::ScriptRuntime::Delegate<void(Ref<PaymentResult>)>;
    static constexpr int32_t kOwnedStatus = 2;
    static constexpr int32_t kInactiveStatus = 0;

    static void StartPayment(Ref<PaymentRequest>) {}
    static int32_t GetPurchaseStatus(Ref<System::String>, Ref<System::String>, Ref<System::String>)
    {
        return kInactiveStatus;
    }
    static int32_t GetPendingPurchaseCount() { return -1; }
    static void FetchPendingPurchases(int32_t, Ref<ResultCallback>) {}
    MIREL_METHOD(StartPayment)
    MIREL_METHOD(GetPurchaseStatus)
    MIREL_METHOD(GetPendingPurchaseCount)
    MIREL_METHOD(FetchPendingPurchases)
};

} // namespace Game::Store
