#pragma once

// The store suites' fixture: a store object with its catalogue on the framework's headless engine,
// and a recorder of every notification and purchase event the store front raises, in order.
#include "Game/Store/GameInAppStore.h"
#include "Game/Store/StoreBackends.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Platform/Services/ServiceJournal.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace store_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Store::InAppStore;
using Game::Store::PurchaseResult;
using Game::Store::StoreProduct;
using SR::Ref;

inline Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

inline std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

inline Ref<StoreProduct> MakeProduct(const char* id, bool consumable)
{
    Ref<StoreProduct> product = SR::New<StoreProduct>();
    product->Id = Text(id);
    product->IsConsumable = consumable;
    return product;
}

// Every notification and purchase event, one word each: "initialized", "data",
// "delivered:coins500:restore", ...
class EventRecorder
{
public:
    void Subscribe()
    {
        using Notice = SR::Delegate<void()>;
        using Message = SR::Delegate<void(Ref<System::String>)>;
        // Each subscribed as soon as it is made: until then only this object, which the collector
        // does not scan, holds it.
        m_Initialized = Notice::FromLambda([this] { lines.push_back("initialized"); });
        InAppStore::OnInitialized += m_Initialized.Get();
        m_Data = Notice::FromLambda([this] { lines.push_back("data"); });
        InAppStore::OnProductDataReceived += m_Data.Get();
        m_Refreshed = Notice::FromLambda([this] { lines.push_back("refreshed"); });
        InAppStore::OnProductDataRefreshed += m_Refreshed.Get();
        m_Restored = Notice::FromLambda([this] { lines.push_back("restore finished"); });
        InAppStore::OnRestoreFinished += m_Restored.Get();
        m_Failed = Message::FromLambda([this](Ref<System::String> m) { lines.push_back("init failed:" + Utf8(m)); });
        InAppStore::OnInitializationFailed += m_Failed.Get();
        m_Delivered = InAppStore::ResultHandler::FromLambda(
            [this](Ref<StoreProduct> p, Ref<PurchaseResult> r) { lines.push_back(Line("delivered", p, r)); });
        InAppStore::add_PurchaseDelivered(m_Delivered);
        m_Completed = InAppStore::ResultHandler::FromLambda(
            [this](Ref<StoreProduct> p, Ref<PurchaseResult> r) { lines.push_back(Line("completed", p, r)); });
        InAppStore::add_PurchaseCompleted(m_Completed);
        m_Cancelled = InAppStore::ResultHandler::FromLambda(
            [this](Ref<StoreProduct> p, Ref<PurchaseResult> r) { lines.push_back(Line("cancelled", p, r)); });
        InAppStore::add_PurchaseCancelled(m_Cancelled);
        m_PurchaseFailed = InAppStore::FailureHandler::FromLambda([this](Ref<StoreProduct> p, Ref<System::String> m) {
            lines.push_back("failed:" + (p.IsNull() ? std::string("<none>") : Utf8(p->Id)) + ":" + Utf8(m));
        });
        InAppStore::add_PurchaseFailed(m_PurchaseFailed);
    }

    void Unsubscribe()
    {
        if (m_Initialized.IsNull())
            return;
        InAppStore::OnInitialized -= m_Initialized.Get();
        InAppStore::OnProductDataReceived -= m_Data.Get();
        InAppStore::OnProductDataRefreshed -= m_Refreshed.Get();
        InAppStore::OnRestoreFinished -= m_Restored.Get();
        InAppStore::OnInitializationFailed -= m_Failed.Get();
        InAppStore::remove_PurchaseDelivered(m_Delivered);
        InAppStore::remove_PurchaseCompleted(m_Completed);
        InAppStore::remove_PurchaseCancelled(m_Cancelled);
        InAppStore::remove_PurchaseFailed(m_PurchaseFailed);
        m_Initialized = nullptr;
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;

private:
    static std::string Line(const char* what, const Ref<StoreProduct>& p, const Ref<PurchaseResult>& r)
    {
        return std::string(what) + ":" + (p.IsNull() ? std::string("<none>") : Utf8(p->Id)) +
               (!r.IsNull() && r->IsRestore ? ":restore" : "");
    }

    // The static events hold them too while subscribed.
    Ref<SR::Delegate<void()>> m_Initialized, m_Data, m_Refreshed, m_Restored;
    Ref<SR::Delegate<void(Ref<System::String>)>> m_Failed;
    Ref<InAppStore::ResultHandler> m_Delivered, m_Completed, m_Cancelled;
    Ref<InAppStore::FailureHandler> m_PurchaseFailed;
};

// Over the framework's test base or one derived from it (the save-folder suites').
template <class Base>
class StoreTestOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        Mirel::Services::TakeJournal();
    }

    void TearDown() override
    {
        m_Events.Unsubscribe();
        Base::TearDown();
    }

    // A store object with the catalogue, the simulated back end beside it (answering a frame
    // later) unless told otherwise.
    Ref<Game::Store::GameInAppStore> MakeStore(Mirel::ScriptRuntime::TracedVector<Ref<StoreProduct>> products, bool simulated = true)
    {
        Ref<ME::GameObject> object = this->MakeGameObject("Store");
        if (simulated)
        {
            m_Simulated = this->template AddScript<Game::Store::SimulatedStoreBackend>(object);
            m_Simulated->PurchaseDelay = 0.0f;
            m_Simulated->InitializationDelay = 0.0f;
        }
        Ref<Game::Store::GameInAppStore> store = this->template AddScript<Game::Store::GameInAppStore>(object);
        store->Products = InAppStore::ProductArray::New(int32_t(products.size()));
        for (size_t i = 0; i < products.size(); ++i)
            store->Products->Data()[i] = products[i];
        return store;
    }

    EventRecorder m_Events;
    Ref<Game::Store::SimulatedStoreBackend> m_Simulated;
};

using StoreTest = StoreTestOn<framework_test::FrameworkTest>;

} // namespace store_test
