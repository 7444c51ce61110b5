#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The in-app store front. What stands here so far is its purchase event, static so that a
// component may subscribe before the store front exists (the advertisement set-up does, while it
// lives): a handler hears the product identifier of each completed purchase; and the least of the
// front itself: the current front (null while the store has started none), its state (kReady once
// its back end has answered), its product record and the one further back-end operation that the
// interface may ask for, which the back end installs. Main thread.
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
    using BackendOperation = Mirel::ScriptRuntime::Delegate<void()>;

    static constexpr int32_t kReady = 2;

    MIREL_STATIC_FIELD_F(Ref<InAppStore>, current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, state) = 0;
    MIREL_FIELD(Ref<BackendOperation>, backendOperation);

    static Ref<InAppStore> get_Current() { return current; }
    static void set_Current(Ref<InAppStore> front) { current = front; }
    int32_t get_State() { return state; }
    // With a current front in kReady, asks its back end for the further operation (when one is
    // installed) and answers true; else false.
    static bool RequestBackendOperation()
    {
        if (current.IsNull() || current->state != kReady)
            return false;
        if (!current->backendOperation.IsNull())
            current->backendOperation->Invoke();
        return true;
    }
    MIREL_METHOD(get_Current)
    MIREL_METHOD(set_Current)
    MIREL_METHOD(get_State)
    MIREL_METHOD(RequestBackendOperation)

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

    MIREL_FIELD(Ref<StoreProduct>, product);
    // The product record; a store front without one raises NullReferenceException.
    Ref<StoreProduct> GetProduct()
    {
        if (product.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return product;
    }
    MIREL_METHOD(GetProduct)
};

} // namespace Game::Store
