#pragma once

#include "Game/Framework/Values/KeyedList.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The store's product records: a catalogue product, what a store reported about it, and the
// result a back end reports with a purchase. Main thread.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

enum class StoreState : int32_t
{
    NotStarted = 0,
    Initializing = 1,
    Ready = 2,
    Failed = 3,
};
MIREL_ENUM(StoreState, "Game.Store", "StoreState")
MIREL_ENUM_VALUES(StoreState, {"NotStarted", StoreState::NotStarted}, {"Initializing", StoreState::Initializing},
                  {"Ready", StoreState::Ready}, {"Failed", StoreState::Failed})

// What a back end reported about a product; null on the product until then.
class StoreProductInfo final : public System::Object
{
    MIREL_CLASS(StoreProductInfo, System::Object, "Game.Store", "StoreProductInfo")
    MIREL_FIELD(Ref<System::String>, Title);
    MIREL_FIELD(Ref<System::String>, Description);
    MIREL_FIELD(Ref<System::String>, PriceText);
    MIREL_FIELD(double, Price) = 0.0;
    // Reported to analytics with a completed purchase; 0 when the back end fills nothing.
    MIREL_FIELD(float, Revenue) = 0.0f;
    MIREL_FIELD(Ref<System::String>, CurrencySymbol);
    // The tax table's key.
    MIREL_FIELD(Ref<System::String>, CurrencyCode);
    MIREL_FIELD(int32_t, Amount) = 0;

    // Price and CurrencySymbol from PriceText (PriceTextParser).
    void ParsePriceText();
    MIREL_METHOD(ParsePriceText)
};

// A product of the catalogue, stored with the scene; IsPurchased and Info are run time.
class StoreProduct final : public System::Object
{
    MIREL_CLASS(StoreProduct, System::Object, "Game.Store", "StoreProduct")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, Id);
    // Currency packs can be bought again; one-time unlocks cannot.
    MIREL_FIELD(bool, IsConsumable) = false;
    // The product's id in each store, under the back end's platform key.
    MIREL_FIELD(Ref<Tarnwell::KeyedList>, PlatformIds) = Mirel::ScriptRuntime::New<Tarnwell::KeyedList>();
    MIREL_FIELD_F(bool, isPurchased, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<StoreProductInfo>, info, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_IsPurchased() { return isPurchased; }
    void set_IsPurchased(bool value) { isPurchased = value; }
    Ref<StoreProductInfo> get_Info() { return info; }
    void set_Info(Ref<StoreProductInfo> value) { info = value; }
    // The entry under the key as text; null (and the key recorded as missing) without one.
    Ref<System::String> GetPlatformId(Ref<System::String> key);
    MIREL_METHOD(get_IsPurchased)
    MIREL_METHOD(set_IsPurchased)
    MIREL_METHOD(get_Info)
    MIREL_METHOD(set_Info)
    MIREL_METHOD(GetPlatformId)
};

// What a back end reports with a delivery, completion or cancellation. Tag and Message are the
// back end's own texts; nothing here reads them. IsRestore: the result re-announces a product
// that was already owned.
class PurchaseResult final : public System::Object
{
    MIREL_CLASS(PurchaseResult, System::Object, "Game.Store", "PurchaseResult")
    MIREL_FIELD(Ref<System::String>, Tag);
    MIREL_FIELD(Ref<System::String>, Message);
    MIREL_FIELD(bool, IsRestore) = false;
    // The store's receipt or transaction token, when the back end has one: a secret, never logged.
    MIREL_FIELD(Ref<System::String>, Receipt);
};

// One entry of the pending lists.
class PendingPurchase final : public System::Object
{
    MIREL_CLASS(PendingPurchase, System::Object, "Game.Store", "PendingPurchase")
    MIREL_FIELD(Ref<StoreProduct>, Product);
    MIREL_FIELD(Ref<PurchaseResult>, Result);
};

} // namespace Game::Store
