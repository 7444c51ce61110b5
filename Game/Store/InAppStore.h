#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The in-app store front. What stands here so far is its purchase event, static so that a
// component may subscribe before the store front exists (the advertisement set-up does, while it
// lives): a handler hears the product identifier of each completed purchase; and the live store
// front, when the store has started one, with its product record. Main thread.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

// A product of the store front as the game reads it: whether this player owns it.
class StoreProduct final : public System::Object
{
    MIREL_CLASS(StoreProduct, System::Object, "Game.Store", "StoreProduct")
    MIREL_FIELD(bool, owned) = false;
    bool IsOwned() { return owned; }
    MIREL_METHOD(IsOwned)
};

class InAppStore final : public System::Object
{
    MIREL_CLASS(InAppStore, System::Object, "Game.Store", "InAppStore")

    using PurchaseHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;

    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::String>)>, Purchased,
                         Mirel::ScriptRuntime::kFieldPrivate);

    static void add_Purchased(Ref<PurchaseHandler> handler) { Purchased += handler.Get(); }
    // A handler that is not subscribed is ignored.
    static void remove_Purchased(Ref<PurchaseHandler> handler) { Purchased -= handler.Get(); }
    // What the store's back end calls once a purchase of the product has completed.
    static void RaisePurchased(Ref<System::String> productId) { Purchased.Raise(productId); }
    MIREL_METHOD(add_Purchased)
    MIREL_METHOD(remove_Purchased)
    MIREL_METHOD(RaisePurchased)

    // The live store front; null while the store has started none.
    MIREL_STATIC_FIELD_F(Ref<InAppStore>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<StoreProduct>, product);
    static Ref<InAppStore> get_Instance() { return instance.Get(); }
    static void set_Instance(Ref<InAppStore> value) { instance = value; }
    // The product record; a store front without one raises NullReferenceException.
    Ref<StoreProduct> GetProduct()
    {
        if (product.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return product;
    }
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(set_Instance)
    MIREL_METHOD(GetProduct)
};

} // namespace Game::Store
