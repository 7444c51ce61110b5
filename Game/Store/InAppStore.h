#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The in-app store front. What stands here so far is its purchase event, static so that a
// component may subscribe before the store front exists (the advertisement set-up does, while it
// lives): a handler hears the product identifier of each completed purchase. Main thread.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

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
};

} // namespace Game::Store
