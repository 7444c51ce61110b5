// The store back ends over hand-driven frames: the simulated store's start, purchases and
// restores, the null back end, the web-page back end's time-out, the payment plugin off its
// platform, and the main-thread queues. Each back-end call is one journal line, secrets redacted.
#include "Tests/Game/Store/StoreTestFixture.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

namespace
{
using namespace store_test;
using Game::Store::AndroidPaymentPluginBackend;
using Game::Store::SimulatedStoreBackend;
using Game::Store::StoreState;

using Lines = std::vector<std::string>;

class StoreBackendTest : public StoreTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// At delay 0 the product data arrives before OnInitialized; every one-time product is restored
// first, each with one delivery and one completion.
TEST_F(StoreBackendTest, SimulatedStartReportsOwnedProductsBeforeItIsReady)
{
    Ref<StoreProduct> pack = MakeProduct("coins500", true);
    Ref<StoreProduct> unlock = MakeProduct("removeads", false);
    Ref<StoreProduct> world = MakeProduct("world2", false);
    MakeStore({pack, unlock, world});
    m_Simulated->ReportNonConsumablesOwned = true;
    m_Events.Subscribe();
    InAppStore::StartInitialization();
    EXPECT_EQ(m_Events.Take(), (Lines{"delivered:removeads:restore", "completed:removeads:restore",
                                      "delivered:world2:restore", "completed:world2:restore", "data", "initialized"}));
    EXPECT_FALSE(pack->get_IsPurchased());
    EXPECT_TRUE(unlock->get_IsPurchased());
    EXPECT_TRUE(world->get_IsPurchased());
    // New infos: a price of 1 in the table's first currency and the titles made of the id.
    ASSERT_FALSE(pack->get_Info().IsNull());
    EXPECT_DOUBLE_EQ(pack->get_Info()->Price, 1.0);
    EXPECT_EQ(Utf8(pack->get_Info()->CurrencyCode), Game::Store::TaxTable::kCurrencyCodes[0]);
    EXPECT_EQ(Utf8(pack->get_Info()->Title), std::string(SimulatedStoreBackend::kTitlePrefix) + "coins500");
    EXPECT_EQ(pack->get_Info()->Amount, 0);
    TakeLog();
}

// Configured infos are kept, but overwritten where the store provides no prices or texts.
TEST_F(StoreBackendTest, SimulatedInfosFollowTheCapabilities)
{
    Ref<StoreProduct> configured = MakeProduct("coins500", true);
    Ref<StoreProduct> fresh = MakeProduct("coins1000", true);
    MakeStore({configured, fresh});
    Ref<Game::Store::StoreProductInfo> info = SR::New<Game::Store::StoreProductInfo>();
    info->Price = 4.99;
    info->Title = Text("500 Coins");
    m_Simulated->ConfiguredInfos = SimulatedStoreBackend::InfoArray::New(1);
    m_Simulated->ConfiguredInfos->Data()[0] = info;
    m_Simulated->Capabilities->ProvidesPrices = false;
    m_Simulated->Capabilities->ProvidesAmounts = true;
    InAppStore::StartInitialization();
    EXPECT_EQ(configured->get_Info().Get(), info.Get());
    EXPECT_DOUBLE_EQ(info->Price, 0.0);
    EXPECT_EQ(Utf8(info->PriceText), SimulatedStoreBackend::kUnpriced);
    EXPECT_EQ(Utf8(info->Title), "500 Coins");
    EXPECT_EQ(info->Amount, 0);
    EXPECT_EQ(fresh->get_Info()->Amount, SimulatedStoreBackend::kSimulatedAmount);
    TakeLog();
}

// A purchase answers a frame later with one delivery and one completion; the journal holds the
// start, the purchase and the finish with its receipt redacted. An owned one-time product is not
// bought again.
TEST_F(StoreBackendTest, SimulatedPurchaseAnswersAFrameLater)
{
    Ref<StoreProduct> pack = MakeProduct("coins500", true);
    Ref<StoreProduct> unlock = MakeProduct("removeads", false);
    MakeStore({pack, unlock});
    InAppStore::StartInitialization();
    m_Events.Subscribe();
    ASSERT_TRUE(InAppStore::Purchase(Text("coins500")));
    EXPECT_TRUE(m_Events.Take().empty());
    Frame();
    EXPECT_EQ(m_Events.Take(), (Lines{"delivered:coins500", "completed:coins500"}));
    EXPECT_TRUE(pack->get_IsPurchased());
    EXPECT_EQ(Mirel::Services::TakeJournal(),
              (Lines{"Store.Initialize(backend=\"Simulated\", product=\"\")",
                     "Store.Purchase(backend=\"Simulated\", product=\"coins500\")",
                     "Store.Finish(backend=\"Simulated\", product=\"coins500\", secret=[redacted])"}));

    unlock->set_IsPurchased(true);
    TakeLog();
    ASSERT_TRUE(InAppStore::Purchase(Text("removeads")));
    Frames(3);
    EXPECT_TRUE(m_Events.Take().empty());
    EXPECT_NE(TakeLog().find(std::string(SimulatedStoreBackend::kPurchasePrefix) + "removeads"), std::string::npos);
}

// A simulated failure arrives after the delay; the failed product is the one the debug command
// then delivers.
TEST_F(StoreBackendTest, SimulatedFailureAndTheDebugDelivery)
{
    Ref<StoreProduct> pack = MakeProduct("coins500", true);
    MakeStore({pack});
    m_Simulated->SimulatePurchaseFailure = true;
    m_Simulated->UseLastFailedProduct = true;
    InAppStore::StartInitialization();
    EXPECT_NE(TakeLog().find(SimulatedStoreBackend::kPurchasesWillFail), std::string::npos);
    m_Events.Subscribe();
    InAppStore::Purchase(Text("coins500"));
    Frame();
    EXPECT_EQ(m_Events.Take(), (Lines{std::string("failed:coins500:") + SimulatedStoreBackend::kPurchaseMessage}));
    EXPECT_EQ(m_Simulated->LastFailedProduct.Get(), pack.Get());
    EXPECT_FALSE(pack->get_IsPurchased());

    EXPECT_TRUE(m_Simulated->DeliverPendingProduct(Text("other")).IsNull());
    EXPECT_EQ(m_Simulated->DeliverPendingProduct(Text(SimulatedStoreBackend::kDeliverCommand)).Get(), pack.Get());
    EXPECT_EQ(m_Events.Take(), (Lines{"delivered:coins500", "completed:coins500"}));
    m_Simulated->UseLastFailedProduct = false;
    m_Simulated->PendingProductId = Text("coins500");
    EXPECT_EQ(m_Simulated->GetProduct().Get(), pack.Get());
    TakeLog();
}

// The null back end never starts: the store stays Initializing and refuses purchases.
TEST_F(StoreBackendTest, TheNullBackendNeverStarts)
{
    Ref<Game::Store::GameInAppStore> store = MakeStore({MakeProduct("coins500", true)}, false);
    store->UseNullBackend = true;
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetState(), StoreState::Initializing);
    EXPECT_FALSE(InAppStore::Purchase(Text("coins500")));
    Ref<Game::Store::StoreCapabilities> flags = InAppStore::GetCapabilities();
    ASSERT_FALSE(flags.IsNull());
    EXPECT_TRUE(flags->ProvidesPrices);
    EXPECT_FALSE(flags->RestoresAutomatically);
    // Its own calls only warn.
    store->Backend->Purchase(store->Products->Data()[0]);
    EXPECT_NE(TakeLog().find(Game::Store::NullStoreBackend::kPurchaseWarning), std::string::npos);
}

// Outside a debug build the page opens and nothing is granted: the purchase fails at the time-out
// instead of leaving the shop busy.
TEST_F(StoreBackendTest, TheWebPageBackendTimesOutAsFailed)
{
    Ref<StoreProduct> pack = MakeProduct("coins500", true);
    Ref<Game::Store::GameInAppStore> store = MakeStore({pack}, false);
    Ref<Game::Store::UrlStoreBackend> url = AddScript<Game::Store::UrlStoreBackend>(store->get_gameObject());
    url->Url = Text("https://shop.example.invalid/buy");
    url->SimulateInDebugBuilds = true;
    url->SimulationDelay = 0.01f;
    url->TimeoutSeconds = 0.05f;
    InAppStore::StartInitialization();
    ASSERT_EQ(InAppStore::GetState(), StoreState::Ready);
    m_Events.Subscribe();
    ASSERT_TRUE(InAppStore::Purchase(Text("coins500")));
    Frames(2);
    EXPECT_TRUE(m_Events.Take().empty());
    Frames(6);
    EXPECT_EQ(m_Events.Take(), (Lines{std::string("failed:coins500:") + Game::Store::UrlStoreBackend::kTimedOut}));
    EXPECT_EQ(Mirel::Services::TakeJournal(), (Lines{"Store.Initialize(backend=\"Url\", product=\"\")",
                                                     "Store.Purchase(backend=\"Url\", product=\"coins500\")",
                                                     "Store.TimedOut(backend=\"Url\", product=\"coins500\")"}));
    TakeLog();
}

// Off its platform the plugin starts nothing and owns nothing; the in-app secret of the catalogue
// reaches neither the log nor the journal, and an entry without its two tokens makes no request.
TEST_F(StoreBackendTest, ThePaymentPluginOffItsPlatform)
{
    Ref<StoreProduct> unlock = MakeProduct("removeads", false);
    const Ref<System::String> key = Text(AndroidPaymentPluginBackend::kPlatformKey);
    unlock->PlatformIds->Add(key, Ref<System::Object>(Text("svc-1 topsecret")));
    Ref<StoreProduct> broken = MakeProduct("world2", true);
    broken->PlatformIds->Add(key, Ref<System::Object>(Text("nospace")));
    Ref<Game::Store::GameInAppStore> store = MakeStore({unlock, broken}, false);
    Ref<AndroidPaymentPluginBackend> plugin = AddScript<AndroidPaymentPluginBackend>(store->get_gameObject());
    m_Events.Subscribe();
    InAppStore::StartInitialization();
    EXPECT_EQ(m_Events.Take(), (Lines{"initialized"}));

    ASSERT_TRUE(InAppStore::Purchase(Text("removeads")));
    EXPECT_THROW(InAppStore::Purchase(Text("world2")), SR::ManagedException);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("removeads"), std::string::npos);
    EXPECT_EQ(log.find("topsecret"), std::string::npos) << log;
    const Lines journal = Mirel::Services::TakeJournal();
    EXPECT_EQ(journal, (Lines{"Store.Initialize(backend=\"PaymentPlugin\", product=\"\")",
                              "Store.StartPayment(backend=\"PaymentPlugin\", product=\"removeads\", secret=[redacted])"}));

    broken->IsConsumable = false;
    unlock->PlatformIds->Set(key, Ref<System::Object>(Text("svc-1 topsecret")));
    broken->PlatformIds->Set(key, Ref<System::Object>(Text("svc-2 other")));
    InAppStore::RestorePurchases();
    EXPECT_FALSE(unlock->get_IsPurchased());
    plugin->CheckPendingPurchases();
    EXPECT_EQ(m_Events.Take(), (Lines{"restore finished"}));

    // A paid result (as the plugin delivers them on its platform) marks and reports the product.
    Ref<Game::Store::PaymentResult> paid = SR::New<Game::Store::PaymentResult>();
    paid->Status = AndroidPaymentPluginBackend::kPurchasedStatus;
    paid->ServiceId = Text("svc-1");
    plugin->HandlePaymentResult(nullptr);
    plugin->HandlePaymentResult(paid);
    EXPECT_EQ(m_Events.Take(), (Lines{"delivered:removeads", "completed:removeads"}));
    EXPECT_TRUE(unlock->get_IsPurchased());
    EXPECT_EQ(ME::PlayerPrefs::GetInt(Text("removeads"), 0), 1);
    TakeLog();
}

TEST_F(StoreBackendTest, QueuesRunTheirCallsOnceInOrder)
{
    Ref<ME::GameObject> object = MakeGameObject("Queues");
    Ref<Game::Store::CallbackQueue> callbacks = AddScript<Game::Store::CallbackQueue>(object);
    Ref<Game::Store::ActionQueue> actions = AddScript<Game::Store::ActionQueue>(object);
    std::string calls;
    auto name = [](const Ref<System::Object>& o) { return Utf8(SR::RefCast<System::String>(o)); };
    callbacks->EnqueueCounted(Game::Store::QueuedCountedCallback::FromLambda(
                                  [&](Ref<System::Object> a, Ref<System::Object>, int32_t n) {
                                      calls += name(a) + std::to_string(n) + " ";
                                  }),
                              Ref<System::Object>(Text("counted")), nullptr, 3);
    callbacks->Enqueue(
        Game::Store::QueuedCallback::FromLambda([&](Ref<System::Object> a, Ref<System::Object> b) {
            calls += name(a) + name(b) + " ";
        }),
        Ref<System::Object>(Text("a")), Ref<System::Object>(Text("b")));
    callbacks->Enqueue(nullptr, nullptr, nullptr);
    actions->Add(Game::Store::ActionQueue::Action::FromLambda([&] { calls += "action "; }));
    callbacks->Flush();
    actions->Flush();
    callbacks->Flush();
    actions->Flush();
    EXPECT_EQ(calls, "ab counted3 action ");
}

} // namespace
