#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Store/WorldUnlockPurchase.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Levels/Views/MenuTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::WorldItemContext;
using Game::WorldRecord;
using Game::Store::WorldUnlockPurchase;
using SR::Ref;

// A world item's buy button over the menu suites' three worlds (W2 costs 250 and holds level C; W3
// costs 900 and holds no level), with the loaded profile, its store and serializer, and the
// analytics reporter beside the registry.
class WorldUnlockPurchaseTest : public menu_test::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        StartRegistry();
        TakeLog();
        m_Analytics = AddScript<Game::Online::AnalyticsEventReporter>(m_LevelsHost);
        Ref<ME::GameObject> item = MakeGameObject("WorldItem", m_LevelsHost);
        item->SetActive(false);
        m_Context = AddScript<WorldItemContext>(item);
        m_Button = AddScript<ME::UI::Button>(item);
        m_Purchase = AddScript<WorldUnlockPurchase>(item);
        m_Notice = MakeGameObject("TooFewCoins", item);
        m_Notice->SetActive(false);
        m_Purchase->tooFewCoinsNotice = m_Notice;
        item->SetActive(true);
        Frames(2);
        // The reporter's one line of its start, nothing else.
        const std::string log = TakeLog();
        EXPECT_TRUE(log.empty() || (log.rfind("Install week: ", 0) == 0 && log.find("Install week: ", 1) == std::string::npos &&
                                    log.find("Exception") == std::string::npos))
            << log;
    }

    void Press(const Ref<WorldRecord>& world, int32_t balance)
    {
        m_Context->SetNow(world);
        // The context's new record is read once its pass is committed.
        Tarnwell::DeferredCallQueue::Drain();
        m_Profile->set_Currency(balance);
        m_SavedProfile = ProfileFile();
        m_Button->get_onClick()->Invoke();
    }
    static std::string ProfileFile()
    {
        return profile_test::FileText(SR::ToUTF8(Game::Persistence::ProfileStore::GetProfilePath().Get()));
    }
    // The live profile's bytes, as a save would write them.
    std::string LiveProfile()
    {
        Ref<Game::Persistence::ByteArray> bytes;
        EXPECT_TRUE(m_Profile->TrySerialize(SR::New<Game::Persistence::ProfileSerializer>(), bytes));
        return std::string(reinterpret_cast<const char*>(bytes->GetData()), size_t(bytes->GetLength()));
    }

    Ref<Game::Online::AnalyticsEventReporter> m_Analytics;
    Ref<WorldItemContext> m_Context;
    Ref<ME::UI::Button> m_Button;
    Ref<WorldUnlockPurchase> m_Purchase;
    Ref<ME::GameObject> m_Notice;
    std::string m_SavedProfile;
};

// Exactly the price unlocks the world, spends everything, reports the world's first level and
// saves; pressing again on the unlocked world changes nothing and spends nothing.
TEST_F(WorldUnlockPurchaseTest, TheExactPriceUnlocksTheWorldSavesAndReportsItsFirstLevelOnce)
{
    Ref<WorldRecord> world = WorldAt(1);
    ASSERT_FALSE(world->get_IsUnlocked());
    Press(world, 250);
    EXPECT_TRUE(world->get_IsUnlocked());
    EXPECT_TRUE(world->get_Progress()->flag);
    EXPECT_EQ(m_Profile->get_Currency(), 0);
    EXPECT_EQ(m_Analytics->get_ProgressReportCount(), 1);
    EXPECT_EQ(m_Analytics->get_LastProgressLevel().Get(), (*world->get_Levels())[0].Get());
    EXPECT_NE(ProfileFile(), m_SavedProfile);
    EXPECT_EQ(ProfileFile(), LiveProfile()) << "the profile is saved as it now stands";

    Press(world, 400);
    EXPECT_EQ(m_Profile->get_Currency(), 400);
    EXPECT_EQ(m_Analytics->get_ProgressReportCount(), 1);
    EXPECT_EQ(ProfileFile(), m_SavedProfile) << "nothing saved";
    EXPECT_EQ(TakeLog(), "");
}

// No world, too little currency, or the first world (always unlocked, price 0): nothing bought,
// nothing saved. Too little currency for a locked world shows the notice that says so; a purchase
// or a press on an unlocked world hides it. A world without levels is still bought, with no level
// to report.
TEST_F(WorldUnlockPurchaseTest, AButtonWithoutAWorldOrWithTooLittleCurrencyDoesNothing)
{
    struct Case
    {
        const char* name;
        int32_t world; // -1: none
        int32_t balance;
        bool unlocks;
        bool tooFew;
    };
    const Case cases[] = {
        {"no world", -1, 1000, false, false},
        {"one short", 1, 249, false, true},
        {"the first world with no currency", 0, 0, false, false},
        {"nothing to pay with", 2, 0, false, true},
        {"the first world", 0, 1000, false, false},
        {"one short again", 1, 249, false, true},
        {"a world without levels", 2, 900, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<WorldRecord> world = c.world < 0 ? Ref<WorldRecord>() : WorldAt(c.world);
        Press(world, c.balance);
        if (!world.IsNull())
        {
            EXPECT_EQ(world->get_IsUnlocked(), c.unlocks || c.world == 0);
        }
        EXPECT_EQ(m_Profile->get_Currency(), c.unlocks ? 0 : c.balance);
        EXPECT_EQ(ProfileFile() != m_SavedProfile, c.unlocks);
        EXPECT_EQ(m_Analytics->get_ProgressReportCount(), 0);
        EXPECT_EQ(m_Notice->get_activeSelf(), c.tooFew);
    }
    EXPECT_FALSE(WorldAt(1)->get_IsUnlocked());
    // Coins enough for the price (bought in the shop) take the notice away; fewer keep it.
    Press(WorldAt(1), 0);
    ASSERT_TRUE(m_Notice->get_activeSelf());
    m_Profile->set_Currency(249);
    Frames(1);
    EXPECT_TRUE(m_Notice->get_activeSelf());
    m_Profile->set_Currency(250);
    Frames(1);
    EXPECT_FALSE(m_Notice->get_activeSelf());
    EXPECT_FALSE(WorldAt(1)->get_IsUnlocked()) << "nothing bought without a press";
    // Leaving the screen takes the notice with it.
    Press(WorldAt(1), 0);
    ASSERT_TRUE(m_Notice->get_activeSelf());
    m_Purchase->get_gameObject()->SetActive(false);
    m_Purchase->get_gameObject()->SetActive(true);
    EXPECT_FALSE(m_Notice->get_activeSelf());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
