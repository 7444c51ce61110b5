// The purchase handler and the shop's controls against the simulated store over hand-driven
// frames, with the loaded profile on a save folder of its own and the analytics service over the
// journal sink: crediting once per transaction, restores, the ad-free unlock, blocked catalogues,
// and the busy and error states.
#include "Tests/Game/Store/StoreTestFixture.h"

#include "Game/Framework/Utilities/Analytics/AnalyticsJournalSink.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Store/PurchaseControls.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/GameSettings.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"
#include "Game/Utilities/PersistedSwitch.h"

#include <algorithm>

namespace
{
using namespace store_test;
using Game::Store::PurchaseHandler;
using Game::Store::ShopStates;
using Lines = std::vector<std::string>;

class PurchaseHandlerTest : public StoreTestOn<profile_test::SaveFolderTest>
{
protected:
    void SetUp() override
    {
        StoreTestOn::SetUp();
        // The services, woken once their fields are set.
        Ref<ME::GameObject> game = MakeGameObject("Game");
        game->SetActive(false);
        AddScript<Game::Levels::GameStartup>(game);
        AddScript<Game::Persistence::ProfileStore>(game);
        AddScript<Game::Persistence::ProfileSerializer>(game);
        m_Profile = AddScript<Game::Persistence::PlayerProfile>(game);
        m_Settings = AddScript<Game::GameSettings>(game);
        m_Switch = AddScript<Game::PersistedSwitch>(game);
        m_Switch->Key = Text("ShopHint");
        AddScript<Game::Online::AnalyticsEventReporter>(game);
        AddScript<Tarnwell::AnalyticsJournalSink>(game);
        AddScript<Tarnwell::AnalyticsService>(game);
        m_States = AddScript<Tarnwell::KeyedValues>(game);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(ShopStates::kKey);
        entry->value = Text("");
        entry->initialValue = Text("");
        m_States->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        m_States->entries->Data()[0] = entry;

        // Made on the stack: the fixture's own members are not seen by the collector, so they
        // only ever hold what the scene keeps alive.
        Ref<Game::CurrencyPackRecord> pack = SR::New<Game::CurrencyPackRecord>();
        pack->ProductId = Text("coins500");
        pack->Amount = 500;
        m_Settings->CurrencyPacks->Add(pack);
        m_Pack = pack;
        Ref<Game::UnlockRecord> adFree = SR::New<Game::UnlockRecord>();
        adFree->ProductId = Text(PurchaseHandler::kAdFreeProductId);
        m_Settings->Unlocks->Add(adFree);
        game->SetActive(true);
        for (int i = 0; i < 10 && !m_Profile->get_IsLoaded(); ++i)
            Frame();
        ASSERT_TRUE(m_Profile->get_IsLoaded());
        m_Game = game;
    }

    // The catalogue of the pack and the ad-free unlock; the pack priced (and with its revenue) as
    // the store would report it.
    void StartStore(bool ownedReported = false)
    {
        MakeStore({MakeProduct("coins500", true), MakeProduct(PurchaseHandler::kAdFreeProductId, false)});
        Ref<Game::Store::StoreProductInfo> info = SR::New<Game::Store::StoreProductInfo>();
        info->Price = 4.99;
        info->PriceText = Text("4,99 \xE2\x82\xAC");
        info->CurrencyCode = Text("EUR");
        info->Title = Text("500 Coins");
        info->Revenue =
            float(Game::Store::NetRevenue::WithTaxTable(Game::Store::TaxTable::Create(19.0f), Text("EUR"), 4.99));
        m_Simulated->ConfiguredInfos = Game::Store::SimulatedStoreBackend::InfoArray::New(1);
        m_Simulated->ConfiguredInfos->Data()[0] = info;
        m_Simulated->ReportNonConsumablesOwned = ownedReported;
        m_Events.Subscribe();
        InAppStore::StartInitialization();
    }

    Ref<PurchaseHandler> MakeHandler()
    {
        Ref<ME::GameObject> object = MakeGameObject("Shop", m_Game);
        Ref<PurchaseHandler> handler = AddScript<PurchaseHandler>(object);
        Frames(2);
        m_Delivered = 0;
        handler->add_ProductDelivered(
            InAppStore::ResultHandler::FromLambda([this](Ref<StoreProduct>, Ref<PurchaseResult>) { ++m_Delivered; }));
        return handler;
    }

    void Reenable(const Ref<PurchaseHandler>& handler, int times)
    {
        for (int i = 0; i < times; ++i)
        {
            handler->set_enabled(false);
            Frame();
            handler->set_enabled(true);
            Frames(2);
        }
    }

    static Lines StoreAndPurchaseLines(const Lines& journal)
    {
        Lines kept;
        for (const std::string& line : journal)
            if (line.rfind("Store.", 0) == 0 || line.find("Purchase(") != std::string::npos)
                kept.push_back(line);
        return kept;
    }

    Ref<ME::GameObject> m_Game;
    Ref<Game::Persistence::PlayerProfile> m_Profile;
    Ref<Game::GameSettings> m_Settings;
    Ref<Game::PersistedSwitch> m_Switch;
    Ref<Tarnwell::KeyedValues> m_States;
    Ref<Game::CurrencyPackRecord> m_Pack;
    int m_Delivered = 0;
};

// A 500-coin pack bought against the simulated store: product data before the store is ready,
// one delivery and one completion a frame later, the coins credited once however often the handler
// is enabled again; the journal holds, in order, the back end's start, purchase and finish, then the
// revenue with the receipt redacted.
TEST_F(PurchaseHandlerTest, APackIsCreditedOnceOverEveryReplay)
{
    Mirel::Services::TakeJournal();
    StartStore();
    EXPECT_EQ(m_Events.Take(), (Lines{"data", "initialized"}));
    Ref<PurchaseHandler> handler = MakeHandler();
    EXPECT_FALSE(handler->PurchasesBlocked);
    EXPECT_EQ(m_Pack->PriceText->ToUTF8(), "4,99 \xE2\x82\xAC");
    EXPECT_DOUBLE_EQ(m_Pack->Price, 4.99);
    const int32_t coins = m_Profile->get_Currency();
    const int32_t purchases = m_Profile->get_PurchaseCount();

    handler->Buy(Text("coins500"));
    EXPECT_TRUE(handler->get_IsBusy());
    EXPECT_TRUE(m_Events.Take().empty());
    Frame();
    EXPECT_EQ(m_Events.Take(), (Lines{"delivered:coins500", "completed:coins500"}));
    EXPECT_FALSE(handler->get_IsBusy());
    EXPECT_EQ(m_Profile->get_Currency(), coins + 500);
    EXPECT_EQ(m_Delivered, 1);

    Reenable(handler, 2);
    EXPECT_EQ(m_Profile->get_Currency(), coins + 500);
    EXPECT_EQ(m_Profile->get_PurchaseCount(), purchases + 1);
    EXPECT_EQ(m_Profile->get_PurchasedCurrency(), 500);
    // The replays raise the handler's event again, nothing more.
    EXPECT_EQ(m_Delivered, 3);
    EXPECT_EQ(StoreAndPurchaseLines(Mirel::Services::TakeJournal()),
              (Lines{"Store.Initialize(backend=\"Simulated\", product=\"\")",
                     "Store.Purchase(backend=\"Simulated\", product=\"coins500\")",
                     "Store.Finish(backend=\"Simulated\", product=\"coins500\", secret=[redacted])",
                     "AnalyticsSink.ReportAmountPurchase(amount=\"500\", kind=\"CurrencyPack\", price=\"2.93\", "
                     "currency=\"EUR\", receipt=[redacted])"}));
    TakeLog();
}

// The store's start line precedes everything the handler causes.
TEST_F(PurchaseHandlerTest, TheJournalStartsWithTheBackendsStart)
{
    Mirel::Services::TakeJournal();
    StartStore();
    const Lines journal = StoreAndPurchaseLines(Mirel::Services::TakeJournal());
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "Store.Initialize(backend=\"Simulated\", product=\"\")");
    TakeLog();
}

// Owned one-time products restored at the start (before the handler exists) are credited: the
// ad-free flag is set and AdFreeUnlocked raised once, but no delivered event and no analytics.
TEST_F(PurchaseHandlerTest, ARestoreCreditsQuietlyAndUnlocksAdFreeOnce)
{
    int unlocked = 0;
    Ref<PurchaseHandler::Notification> onUnlocked = PurchaseHandler::Notification::FromLambda([&] { ++unlocked; });
    PurchaseHandler::add_AdFreeUnlocked(onUnlocked);
    StartStore(true);
    EXPECT_EQ(m_Events.Take(),
              (Lines{"delivered:removeads:restore", "completed:removeads:restore", "data", "initialized"}));
    Mirel::Services::TakeJournal();
    Ref<PurchaseHandler> handler = MakeHandler();
    Reenable(handler, 2);
    EXPECT_TRUE(m_Profile->get_AdFree());
    EXPECT_EQ(unlocked, 1);
    EXPECT_EQ(m_Delivered, 0);
    EXPECT_TRUE(StoreAndPurchaseLines(Mirel::Services::TakeJournal()).empty());
    PurchaseHandler::remove_AdFreeUnlocked(onUnlocked);
    TakeLog();
}

// A catalogue record without a store product keeps purchases blocked: a purchase is only logged.
TEST_F(PurchaseHandlerTest, AnUnmatchedRecordKeepsPurchasesBlocked)
{
    Ref<Game::CurrencyPackRecord> orphan = SR::New<Game::CurrencyPackRecord>();
    orphan->ProductId = Text("coins9000");
    m_Settings->CurrencyPacks->Add(orphan);
    StartStore();
    Ref<PurchaseHandler> handler = MakeHandler();
    EXPECT_TRUE(handler->PurchasesBlocked);
    EXPECT_NE(TakeLog().find(PurchaseHandler::kUnmatchedWarning), std::string::npos);
    Mirel::Services::TakeJournal();
    handler->Buy(Text("coins500"));
    Frames(2);
    EXPECT_FALSE(handler->get_IsBusy());
    EXPECT_NE(TakeLog().find(PurchaseHandler::kBlockedWarning), std::string::npos);
    EXPECT_TRUE(StoreAndPurchaseLines(Mirel::Services::TakeJournal()).empty());
}

// A request the store refuses does not leave the shop busy; a busy shop refuses a second one.
TEST_F(PurchaseHandlerTest, RefusedAndSecondRequests)
{
    StartStore();
    m_Events.Take();
    Ref<PurchaseHandler> handler = MakeHandler();
    handler->Buy(Text("nothing"));
    EXPECT_FALSE(handler->get_IsBusy());
    EXPECT_NE(TakeLog().find(PurchaseHandler::kNotHandedOn), std::string::npos);
    handler->Buy(Text("coins500"));
    handler->Buy(Text("coins500"));
    EXPECT_NE(TakeLog().find(PurchaseHandler::kBusyError), std::string::npos);
    Frame();
    EXPECT_EQ(m_Events.Take(), (Lines{"delivered:coins500", "completed:coins500"}));
    TakeLog();
}

// The error and busy states write the one key only when it is empty or holds their own value, so
// neither overwrites the other; a failure sets the error text, the dismiss button clears it.
TEST_F(PurchaseHandlerTest, BusyAndErrorStatesNeverOverwriteEachOther)
{
    StartStore();
    m_Simulated->SimulatePurchaseFailure = true;
    m_Simulated->PurchaseDelay = 0.1f;
    Ref<PurchaseHandler> handler = MakeHandler();
    Ref<ME::GameObject> shop = handler->get_gameObject();
    AddScript<Game::Store::PurchaseBusyState>(shop);
    AddScript<Game::Store::PurchaseErrorState>(shop);
    Frames(2);
    const Ref<System::String> key = Text(ShopStates::kKey);
    auto state = [&](const char* value) { return m_States->Matches(key, Text(value)); };

    handler->Buy(Text("coins500"));
    Frames(2);
    EXPECT_TRUE(state(ShopStates::kBusy));
    Frames(10);
    // The failure clears busy and sets the error in one change: busy gives the key back, and the
    // error takes it at the next change.
    EXPECT_FALSE(handler->get_IsBusy());
    EXPECT_EQ(handler->get_ErrorMessage()->ToUTF8(), PurchaseHandler::kErrorText);
    handler->NotifyChanged();
    Frames(2);
    EXPECT_TRUE(state(ShopStates::kError));
    // Busy while the error shows: the error keeps the key.
    handler->set_IsBusy(true);
    handler->NotifyChanged();
    Frames(2);
    EXPECT_TRUE(state(ShopStates::kError));
    handler->set_IsBusy(false);
    handler->ClearError();
    Frames(2);
    EXPECT_TRUE(state(""));
    TakeLog();
}

} // namespace
