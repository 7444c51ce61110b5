// The store front: net revenue, price texts, the tax table, its states, the pending lists and the
// owned-product marks in preferences.
#include "Tests/Game/Store/StoreTestFixture.h"

#include "Game/Store/PurchaseControls.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

namespace
{
using namespace store_test;
using Game::Store::NetRevenue;
using Game::Store::PriceTextParser;
using Game::Store::StoreState;
using Game::Store::TaxTable;

// Drives the store front's static calls against a store made by the shared fixture and reads back
// states, lists, events and the log. Tests of revenue, tax and price text need no store and run as
// tables of cases. The rest make a store first, set its back-end switches, and only then call
// StartInitialization, because the start is what moves the state on. Log and event checks read
// what has gathered since the last take, so many tests take and drop earlier entries before the
// step they judge.
class StoreFrontTest : public StoreTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

// Runs each case through both revenue rules, since they agree except where a tax rate is found. At
// 19 per cent, 1.99 / 1.19 * 0.7 = 1.1706, cut to 1.17; without a rate only the share comes off,
// 0.99 * 0.7 = 0.693, cut to 0.69.
TEST_F(StoreFrontTest, NetRevenueTruncatesToCentsAfterTaxAndShare)
{
    const Ref<TaxTable> table = TaxTable::Create(19.0f);
    struct Case
    {
        const char* what;
        bool withTable;
        const char* code;
        double gross;
        double taxRule;
        // Differs from taxRule only in the first case, so swapping the two rules in a caller shows
        // up there alone.
        double fixedRule;
    };
    const Case cases[] = {
        {"rate 19", true, "EUR", 1.99, 1.17, 1.22},
        {"no table", false, "EUR", 0.99, 0.69, 0.69},
        {"code not in the table", true, "XXX", 0.99, 0.69, 0.69},
        {"null code", true, nullptr, 4.99, 3.49, 3.49},
        {"zero", true, "EUR", 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Ref<TaxTable> used = c.withTable ? table : nullptr;
        const Ref<System::String> code = c.code == nullptr ? nullptr : Text(c.code);
        EXPECT_DOUBLE_EQ(NetRevenue::WithTaxTable(used, code, c.gross), c.taxRule);
        EXPECT_DOUBLE_EQ(NetRevenue::WithFixedDivisor(used, code, c.gross), c.fixedRule);
    }
    EXPECT_DOUBLE_EQ(NetRevenue::TruncateToCents(1.239), 1.23);
    // Truncation goes towards zero; rounding down would give -1.24.
    EXPECT_DOUBLE_EQ(NetRevenue::TruncateToCents(-1.239), -1.23);
    // Far past the integer range: truncated, not undefined.
    EXPECT_DOUBLE_EQ(NetRevenue::TruncateToCents(3000000000.259), 3000000000.25);
}

// The count and the loop work together: the loop shows that each listed code has the rate, the
// count that the table holds no further ones.
TEST_F(StoreFrontTest, TaxTableHasTwelveCodesAtTheRateAndZeroElsewhere)
{
    const Ref<TaxTable> table = TaxTable::Create(19.0f);
    EXPECT_EQ(table->get_Rates()->Count(), 12);
    for (const char* code : TaxTable::kCurrencyCodes)
        EXPECT_FLOAT_EQ(table->GetRate(Text(code)), 19.0f) << code;
    // A null, empty or unknown code yields a rate of zero rather than an exception, so callers can
    // ask without checking first.
    EXPECT_FLOAT_EQ(table->GetRate(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(table->GetRate(Text("")), 0.0f);
    EXPECT_FLOAT_EQ(table->GetRate(Text("XXX")), 0.0f);
}

// The same mark can be a decimal or a thousands separator, so the cases pin how it is told apart:
// in "1.234,56" the last mark has two digits behind it and is the decimal one, while in "1,000"
// three digits follow and the result is 1000. Spaces and apostrophes group digits too.
TEST_F(StoreFrontTest, PriceTextsParseWithTheirCurrency)
{
    struct Case
    {
        const char* text;
        double price;
        const char* currency;
        // Set for texts without a digit, which give price 0 and the default currency; a number
        // without a symbol gives an empty currency and no warning.
        bool warns;
    };
    const Case cases[] = {
        {"1.234,56 \xE2\x82\xAC", 1234.56, "\xE2\x82\xAC", false},
        {"1,000", 1000.0, "", false},
        {"$0.99", 0.99, "$", false},
        {"  \xE2\x82\xAC 1,99 ", 1.99, "\xE2\x82\xAC", false},
        {"CHF 1'000.50", 1000.5, "CHF", false},
        {"12 345 K\xC4\x8D", 12345.0, "K\xC4\x8D", false},
        {"1.000.000", 1000000.0, "", false},
        {"free", 0.0, PriceTextParser::kDefaultCurrency, true},
        {"", 0.0, PriceTextParser::kDefaultCurrency, true},
        {"   ", 0.0, PriceTextParser::kDefaultCurrency, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at a value no case expects, so a parse that leaves the output unwritten fails
        // even where the price should be 0.
        double price = -1.0;
        Ref<System::String> currency;
        const Ref<System::String> returned = PriceTextParser::Parse(Text(c.text), price, currency);
        EXPECT_DOUBLE_EQ(price, c.price);
        EXPECT_EQ(Utf8(currency), c.currency);
        EXPECT_EQ(Utf8(returned), c.currency);
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(PriceTextParser::kNoDigitsWarning) != std::string::npos, c.warns) << log;
    }
    // The info's own parse writes both outputs.
    Ref<Game::Store::StoreProductInfo> info = SR::New<Game::Store::StoreProductInfo>();
    info->PriceText = Text("0,99 \xE2\x82\xAC");
    info->ParsePriceText();
    EXPECT_DOUBLE_EQ(info->Price, 0.99);
    EXPECT_EQ(Utf8(info->CurrencySymbol), "\xE2\x82\xAC");
}

// The shop writes the store's price as the game's language does: German with a decimal comma,
// points between thousands and the currency behind; English, and a text without a number, as the
// store gave it.
TEST_F(StoreFrontTest, APriceIsWrittenForTheGamesLanguage)
{
    const struct
    {
        const char* text;
        const char* language;
        const char* shown;
    } cases[] = {
        {"1.00 \xE2\x82\xAC", "de", "1,00 \xE2\x82\xAC"},
        {"1.00 \xE2\x82\xAC", "de-AT", "1,00 \xE2\x82\xAC"},
        {"1,00 \xE2\x82\xAC", "de", "1,00 \xE2\x82\xAC"},
        {"1.234,5 \xE2\x82\xAC", "de", "1.234,50 \xE2\x82\xAC"},
        {"1,234,567.89 \xE2\x82\xAC", "de", "1.234.567,89 \xE2\x82\xAC"},
        {"$0.99", "de", "0,99 $"},
        {"1.00 \xE2\x82\xAC", "en", "1.00 \xE2\x82\xAC"},
        {"1.00 \xE2\x82\xAC", nullptr, "1.00 \xE2\x82\xAC"},
        {"kostenlos", "de", "kostenlos"},
    };
    for (const auto& c : cases)
    {
        // The null language is replaced by "-" because appending a null char pointer to a
        // std::string is undefined.
        SCOPED_TRACE(std::string(c.text) + " " + (c.language ? c.language : "-"));
        const Ref<System::String> shown = Game::Store::ShopItemPriceText::FormatForLanguage(
            Text(c.text), c.language == nullptr ? nullptr : Text(c.language));
        EXPECT_EQ(Utf8(shown), c.shown);
        // Holds for "kostenlos" as well: a text without digits is passed through without the
        // warning that Parse gives for "free".
        EXPECT_EQ(TakeLog().find(PriceTextParser::kNoDigitsWarning), std::string::npos);
    }
}

// Without a store nothing is made to answer; calls before Ready refuse without logging.
TEST_F(StoreFrontTest, WithoutAReadyStoreCallsRefuseQuietly)
{
    EXPECT_EQ(InAppStore::GetState(), StoreState::NotStarted);
    EXPECT_FALSE(InAppStore::IsProductDataAvailable());
    // Asked after the two queries above, so it also shows that neither of them created a store.
    EXPECT_TRUE(InAppStore::get_InstanceIfExists().IsNull());

    Ref<Game::Store::GameInAppStore> store = MakeStore({MakeProduct("coins500", true)}, false);
    // Must be set before the start; it holds the store in Initializing, the state in which the
    // requests below have to be refused.
    store->UseNullBackend = true;
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetState(), StoreState::Initializing);
    // Drops what the start logged, so the empty log expected at the end speaks for the refused
    // calls alone.
    TakeLog();
    EXPECT_FALSE(InAppStore::Purchase(Text("coins500")));
    EXPECT_FALSE(InAppStore::RestorePurchases());
    EXPECT_FALSE(InAppStore::RefreshProducts());
    EXPECT_FALSE(InAppStore::OpenStorePage());
    EXPECT_TRUE(InAppStore::GetBackend().IsNull());
    EXPECT_TRUE(InAppStore::GetStoreProductId(store->Products->Data()[0]).IsNull());
    EXPECT_EQ(TakeLog(), "");
}

// A second start changes nothing and keeps what was queued between; an unknown product logs and
// refuses; a shut-down store starts afresh with empty lists.
TEST_F(StoreFrontTest, StatesStartsAndPurchaseRequests)
{
    Ref<StoreProduct> pack = MakeProduct("coins500", true);
    // Gives the pack an id of its own for the simulated platform, so that the lookup below must
    // return "sim.coins" and not the product's general id "coins500".
    pack->PlatformIds->Add(Text(Game::Store::SimulatedStoreBackend::kPlatformKey), Ref<System::Object>(Text("sim.coins")));
    Ref<Game::Store::GameInAppStore> store = MakeStore({pack});
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetState(), StoreState::Ready);
    EXPECT_TRUE(InAppStore::IsProductDataAvailable());
    EXPECT_EQ(Utf8(InAppStore::GetStoreProductId(pack)), "sim.coins");

    Ref<PurchaseResult> result = SR::New<PurchaseResult>();
    // Serves as a marker: had the second start run the set-up again with fresh lists, the count
    // below would be 0 instead of 1.
    InAppStore::QueueDelivery(pack, result);
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetPendingDeliveries()->Count(), 1);
    EXPECT_EQ(InAppStore::GetState(), StoreState::Ready);

    TakeLog();
    EXPECT_FALSE(InAppStore::Purchase(Text("nothing")));
    EXPECT_NE(TakeLog().find(std::string(InAppStore::kUnknownProductPrefix) + "nothing"), std::string::npos);
    EXPECT_TRUE(InAppStore::Purchase(Text("coins500")));

    InAppStore::Shutdown();
    EXPECT_EQ(InAppStore::GetState(), StoreState::NotStarted);
    // The component itself outlives the shutdown and only lets go of its back end, which is why
    // the same store can be started again.
    EXPECT_TRUE(store->Backend.IsNull());
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetPendingDeliveries()->Count(), 0);
    EXPECT_EQ(InAppStore::GetPendingCompletions()->Count(), 0);
    TakeLog();
}

// Failed is final for later starts, unlike the state after a shutdown, from which a start runs
// anew.
TEST_F(StoreFrontTest, AFailedStartStaysFailed)
{
    MakeStore({MakeProduct("coins500", true)});
    m_Simulated->SimulateInitializationFailure = true;
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetState(), StoreState::Failed);
    EXPECT_NE(TakeLog().find(InAppStore::kInitializationFailedPrefix), std::string::npos);
    // Removes the cause first: a second start that really tried again would now reach Ready, so
    // Failed shows that it was ignored.
    m_Simulated->SimulateInitializationFailure = false;
    InAppStore::StartInitialization();
    EXPECT_EQ(InAppStore::GetState(), StoreState::Failed);
}

// Each result goes into its list and to the event's subscribers at once; the lists keep arrival
// order for a listener that comes later.
TEST_F(StoreFrontTest, ResultsAreListedAndRaisedInOrder)
{
    MakeStore({});
    InAppStore::StartInitialization();
    // Neither product is in the store's empty catalogue; queueing takes the product as given and
    // does not look it up.
    Ref<StoreProduct> a = MakeProduct("a", true);
    Ref<StoreProduct> b = MakeProduct("b", false);
    Ref<PurchaseResult> result = SR::New<PurchaseResult>();
    InAppStore::QueueDelivery(a, result);
    InAppStore::QueueCompletion(a, result);
    // Subscribes between the two products, so the events name only b while the lists hold both.
    m_Events.Subscribe();
    InAppStore::QueueDelivery(b, result);
    InAppStore::QueueCompletion(b, result);
    // Failures and cancellations reach subscribers only; the list counts below stay at 2. A
    // failure may come without a product.
    InAppStore::RaisePurchaseFailed(nullptr, Text("no product"));
    InAppStore::RaisePurchaseCancelled(a, result);
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"delivered:b", "completed:b", "failed:<none>:no product",
                                                         "cancelled:a"}));
    Ref<InAppStore::PendingList> deliveries = InAppStore::GetPendingDeliveries();
    ASSERT_EQ(deliveries->Count(), 2);
    EXPECT_EQ(Utf8((*deliveries)[0]->Product->Id), "a");
    EXPECT_EQ(Utf8((*deliveries)[1]->Product->Id), "b");
    EXPECT_EQ(InAppStore::GetPendingCompletions()->Count(), 2);
}

// Only one-time products come back from preferences, each as a restore delivery and completion.
TEST_F(StoreFrontTest, OwnedProductsComeBackFromPreferences)
{
    Ref<StoreProduct> unlock = MakeProduct("removeads", false);
    Ref<StoreProduct> pack = MakeProduct("coins500", true);
    Ref<StoreProduct> notOwned = MakeProduct("world2", false);
    Ref<Game::Store::GameInAppStore> store = MakeStore({unlock, pack, notOwned});
    Ref<Game::Store::OwnedProductsPrefs> prefs = AddScript<Game::Store::OwnedProductsPrefs>(store->get_gameObject());
    prefs->Store = store;
    prefs->KeyPrefix = Text("owned.");
    EXPECT_EQ(Utf8(prefs->GetKey(unlock)), "owned.removeads");
    prefs->SetOwned(unlock, true);
    // A null product is ignored.
    prefs->SetOwned(nullptr, true);
    // Writes the mark for the repeatable pack directly, so that the restore has to skip it by its
    // kind and not for want of a mark.
    ME::PlayerPrefs::SetInt(Text("owned.coins500"), 1);
    EXPECT_EQ(ME::PlayerPrefs::GetInt(Text("owned.removeads"), 0), 1);

    m_Events.Subscribe();
    prefs->RestoreFromPrefs();
    EXPECT_EQ(m_Events.Take(), (std::vector<std::string>{"delivered:removeads:restore", "completed:removeads:restore"}));
    // Switches off both directions: the mark for removeads is still stored, yet the restore raises
    // nothing, and the new mark for world2 is not written.
    prefs->Enabled = false;
    prefs->SetOwned(notOwned, true);
    prefs->RestoreFromPrefs();
    EXPECT_TRUE(m_Events.Take().empty());
    EXPECT_FALSE(ME::PlayerPrefs::HasKey(Text("owned.world2")));
    TakeLog();
}

} // namespace
