#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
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

class InAppStore;

// A price per product key, as the store front shows them until its back end has answered.
class PriceTable final : public System::Object
{
    MIREL_CLASS(PriceTable, System::Object, "Game.Store", "PriceTable")
    using KeyList = System::Collections::Generic::List<Ref<System::String>>;
    using PriceList = System::Collections::Generic::List<float>;
    MIREL_FIELD(Ref<KeyList>, keys) = KeyList::New();
    MIREL_FIELD(Ref<PriceList>, prices) = PriceList::New();

    // Stores the price under the key, replacing one stored before.
    void Set(Ref<System::String> key, float price)
    {
        for (int32_t i = 0; i < keys->Count(); ++i)
            if (System::String::Equals((*keys)[i], key))
            {
                (*prices)[i] = price;
                return;
            }
        keys->Add(key);
        prices->Add(price);
    }
    // The price under the key; false without one.
    bool TryGet(Ref<System::String> key, float& price)
    {
        for (int32_t i = 0; i < keys->Count(); ++i)
            if (System::String::Equals((*keys)[i], key))
            {
                price = (*prices)[i];
                return true;
            }
        return false;
    }
    int32_t get_Count() { return keys->Count(); }
    MIREL_METHOD(Set)
    MIREL_METHOD(get_Count)
};

// A purchase provider of the store front: started once, with the front it serves or none.
class IStoreProvider
{
    MIREL_INTERFACE(IStoreProvider, "Game.Store", "IStoreProvider")
    virtual void StartProvider(Ref<InAppStore> store) = 0;
    MIREL_METHOD(StartProvider)

protected:
    ~IStoreProvider() = default;
};

// The store's own provider object, for builds without a provider component.
class BuiltInStoreProvider final : public System::Object, public IStoreProvider
{
    MIREL_CLASS(BuiltInStoreProvider, System::Object, "Game.Store", "BuiltInStoreProvider")
    MIREL_IMPLEMENTS(IStoreProvider)
    MIREL_FIELD(bool, started) = false;
    MIREL_FIELD(Ref<InAppStore>, store);
    void StartProvider(Ref<InAppStore> front) override
    {
        started = true;
        store = front;
    }
    MIREL_METHOD(StartProvider)
};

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

    // The default prices, kept until the back end answers with its own.
    MIREL_STATIC_FIELD_F(Ref<PriceTable>, defaultPrices, Mirel::ScriptRuntime::kFieldPrivate);
    // What the back end installs for the front's start, restore and refresh.
    MIREL_FIELD(Ref<BackendOperation>, startOperation);
    MIREL_FIELD(Ref<BackendOperation>, restoreOperation);
    MIREL_FIELD(Ref<BackendOperation>, refreshOperation);

    static Ref<PriceTable> get_DefaultPrices() { return defaultPrices; }
    static void SetDefaultPrices(Ref<PriceTable> table) { defaultPrices = table; }
    // Each asks the current front's back end, when there are both; nothing otherwise.
    static void StartStore() { Invoke(current.IsNull() ? nullptr : current->startOperation); }
    static void RestorePurchases() { Invoke(current.IsNull() ? nullptr : current->restoreOperation); }
    // Only a front in kReady refreshes.
    static void Refresh()
    {
        if (!current.IsNull() && current->state == kReady)
            Invoke(current->refreshOperation);
    }
    MIREL_METHOD(get_DefaultPrices)
    MIREL_METHOD(SetDefaultPrices)
    MIREL_METHOD(StartStore)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(Refresh)

    MIREL_FIELD(Ref<StoreProduct>, product);
    // The product record; a store front without one raises NullReferenceException.
    Ref<StoreProduct> GetProduct()
    {
        if (product.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return product;
    }
    MIREL_METHOD(GetProduct)

private:
    static void Invoke(const Ref<BackendOperation>& operation)
    {
        if (!operation.IsNull())
            operation->Invoke();
    }
};

} // namespace Game::Store
