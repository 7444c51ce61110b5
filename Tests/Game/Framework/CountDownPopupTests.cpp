/*
 * Runs a level popup through simulated frames and checks which of its four texts show, what they
 * say and when they hide. The fixture builds the services, a loaded language and the popup under
 * one root, in that order. Tests then raise events on the progress or vehicle service, or call the
 * popup directly, and step frames to reach a point just before or after a delay ends. The last
 * test covers a separate view that follows the completeness of the current record.
 */
#include "Game/Framework/Localization/LanguageTable.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"
#include "Game/Levels/Results/DelayedActivation.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::DelayedActivation;

Ref<System::String> S(const char* text) { return System::String::New(text); }

class CountDownPopupTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Root = MakeGameObject("Level");
        m_Progress = AddScript<Game::ProgressService>(m_Root);
        m_Vehicles = AddScript<Game::VehicleRegistry>(m_Root);
        Ref<Tarnwell::LanguageTableLoader> texts = AddScript<Tarnwell::LanguageTableLoader>(m_Root);
        // The labels go in before the language is loaded and the popup is built, so that banner
        // texts can be looked up from the first event on.
        Ref<Game::LanguageTable> table = SR::New<Game::LanguageTable>(Ref<Game::LocalizationService>(texts.Get()), S("en"));
        table->AddEntry(S(DelayedActivation::kDistanceKey), S("Best by {0}"));
        table->AddEntry(S(DelayedActivation::kDistanceUnitKey), S("metres"));
        table->AddEntry(S(DelayedActivation::kTimeKey), S("Fastest"));
        table->AddEntry(S(DelayedActivation::kFinishKey), S("First finish"));
        texts->AddLanguage(table);
        texts->Load(S("en"));
        Tarnwell::DeferredCallQueue::Drain();

        Ref<ME::GameObject> holder = MakeGameObject("Popup", m_Root);
        // Inactive while its fields are filled, so that the popup's start-up finds the four texts
        // in place once the holder is activated.
        holder->SetActive(false);
        m_Popup = AddScript<DelayedActivation>(holder);
        m_Popup->totalText = MakeText("Total", holder);
        m_Popup->countText = MakeText("Count", holder);
        m_Popup->valueText = MakeText("Value", holder);
        m_Popup->bannerText = MakeText("Banner", holder);
        m_Popup->bannerText->get_gameObject()->AddComponent(SR::TypeOf<ME::Animation>());
        holder->SetActive(true);
        Tarnwell::DeferredCallQueue::Drain();
        Frame();
        TakeLog();
    }
    Ref<ME::UI::Text> MakeText(const char* name, const Ref<ME::GameObject>& parent)
    {
        // Each text gets a game object of its own, so one can be hidden without the others.
        Ref<ME::GameObject> object = MakeGameObject(name, parent);
        return SR::RefCast<ME::UI::Text>(object->AddComponent(SR::TypeOf<ME::UI::Text>()));
    }
    // Tests the object's own switch, which stays the same when a parent is deactivated.
    static bool Shown(const Ref<ME::UI::Text>& text) { return text->get_gameObject()->get_activeSelf(); }
    static std::string TextOf(const Ref<ME::UI::Text>& text) { return text->get_text()->ToUTF8(); }
    // The count's texts as they change, frame by frame, until the count hides (at most the limit).
    std::vector<std::string> CountSequence(int limit)
    {
        // The text on show before the first frame opens the list, and later ones are added when
        // they differ from the last, so frames without a step leave no trace. The limit ends the
        // loop for a count that never hides.
        std::vector<std::string> seen{TextOf(m_Popup->countText)};
        for (int i = 0; i < limit && Shown(m_Popup->countText); ++i)
        {
            Frame();
            if (TextOf(m_Popup->countText) != seen.back())
                seen.push_back(TextOf(m_Popup->countText));
        }
        return seen;
    }

    Ref<ME::GameObject> m_Root;
    Ref<Game::ProgressService> m_Progress;
    Ref<Game::VehicleRegistry> m_Vehicles;
    Ref<DelayedActivation> m_Popup;
};

TEST_F(CountDownPopupTest, TheDeclarationSubscribesAndStartsHidden)
{
    ASSERT_EQ(m_Popup->injectionState, int32_t(Tarnwell::OperationState::Completed));
    for (const Ref<ME::UI::Text>& text : {m_Popup->totalText, m_Popup->countText, m_Popup->valueText, m_Popup->bannerText})
        EXPECT_FALSE(Shown(text));
    EXPECT_EQ(TextOf(m_Popup->totalText), "");
}

TEST_F(CountDownPopupTest, ACountCountsDownToZeroInTenthsThenHides)
{
    struct Case
    {
        int32_t start;
        std::vector<std::string> shown;
    };
    // The step is a tenth of the start in whole numbers: 25 / 10 gives 2, so the count runs 25, 23
    // and so on to 1, and the last step stops at 0 instead of -1. 100 steps by 10.
    const Case cases[] = {
        {25, {"25", "23", "21", "19", "17", "15", "13", "11", "9", "7", "5", "3", "1", "0"}},
        {100, {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0"}},
        // Below ten the step would be 0; it counts by one instead, and still ends.
        {3, {"3", "2", "1", "0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        // Raised on the service and not on the popup, so the popup's subscription is tested along
        // with the count.
        m_Progress->RaiseCount(c.start);
        EXPECT_TRUE(Shown(m_Popup->countText));
        // Half a second before the first step.
        Frames(25);
        EXPECT_EQ(TextOf(m_Popup->countText), std::to_string(c.start));
        EXPECT_EQ(CountSequence(200), c.shown);
        EXPECT_FALSE(Shown(m_Popup->countText));
        EXPECT_EQ(m_Popup->countCurrent, 0);
    }
}

TEST_F(CountDownPopupTest, ANewCountRestartsTheCountDown)
{
    m_Popup->ShowCount(100);
    Frames(45);
    // The new count must replace the old value and also the old step: 10 / 10 gives 1, where 100
    // had 10. A count-down still running from the first call would disturb the sequence.
    m_Popup->ShowCount(10);
    EXPECT_EQ(CountSequence(200),
              (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
}

TEST_F(CountDownPopupTest, AValueShownTwiceHidesASecondAfterTheSecondCall)
{
    m_Progress->RaiseValue(7);
    EXPECT_TRUE(Shown(m_Popup->valueText));
    EXPECT_EQ(TextOf(m_Popup->valueText), "7");
    // A hide left over from the first value would fall about 30 frames into the next 50 and take
    // the "8" away too early. The hide of the second call comes between 50 and 65 frames after it.
    Frames(30);
    m_Progress->RaiseValue(8);
    Frames(50);
    EXPECT_TRUE(Shown(m_Popup->valueText));
    EXPECT_EQ(TextOf(m_Popup->valueText), "8");
    Frames(15);
    EXPECT_FALSE(Shown(m_Popup->valueText));
}

TEST_F(CountDownPopupTest, ARecordShowsTheTotalAndABannerByItsKind)
{
    // The total text is the sum of the entry counts, 3 + 4 = 7, whatever record is raised.
    m_Progress->entryCounts->Add(3);
    m_Progress->entryCounts->Add(4);
    struct Case
    {
        Ref<Game::ProgressRecord> record;
        const char* banner;
    };
    // The distance banner puts its second number and the unit into the pattern, "Best by 5
    // metres", and appends the first number, 12. The time and finish banners use the first number
    // alone, and a record of the base type falls back to "New record".
    const Case cases[] = {
        {SR::New<Game::DistanceRecord>(12, 5), "Best by 5 metres 12"},
        {SR::New<Game::TimeRecord>(30, 0), "Fastest 30"},
        {SR::New<Game::FinishRecord>(1, 0), "First finish 1"},
        {SR::New<Game::ProgressRecord>(9, 2), "New record 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.banner);
        m_Progress->RaiseRecord(c.record);
        EXPECT_TRUE(Shown(m_Popup->totalText));
        EXPECT_EQ(TextOf(m_Popup->totalText), "7");
        EXPECT_TRUE(Shown(m_Popup->bannerText));
        EXPECT_EQ(TextOf(m_Popup->bannerText), c.banner);
    }
    // No frame passes inside the loop, so the four records start their two seconds at the same
    // moment. The hide falls between 115 and 125 frames later.
    Frames(115);
    EXPECT_TRUE(Shown(m_Popup->bannerText));
    Frames(10);
    EXPECT_FALSE(Shown(m_Popup->bannerText));
}

TEST_F(CountDownPopupTest, HideAllCancelsThePendingHidesAndFollowsTheVehicles)
{
    m_Progress->RaiseRecord(SR::New<Game::TimeRecord>(30, 0));
    m_Popup->HideAll();
    EXPECT_FALSE(Shown(m_Popup->bannerText));
    EXPECT_FALSE(Shown(m_Popup->totalText));
    // A banner shown again after the cancelled hide keeps its own two seconds.
    Frames(60);
    // The cancelled hide was due about 120 frames after the first record, that is 60 frames into
    // the 80 that follow. Had it survived, the banner would be gone at the check.
    m_Progress->RaiseRecord(SR::New<Game::TimeRecord>(30, 0));
    Frames(80);
    EXPECT_TRUE(Shown(m_Popup->bannerText));

    m_Progress->RaiseValue(3);
    // Spawning vehicles has the effect of HideAll: the value just raised and the banner still on
    // show both disappear at once.
    m_Vehicles->VehiclesSpawned.Raise(m_Vehicles->vehicles);
    EXPECT_FALSE(Shown(m_Popup->valueText));
    EXPECT_FALSE(Shown(m_Popup->bannerText));
}

TEST_F(CountDownPopupTest, RecordCompleteViewShowsWhileTheCurrentRecordIsComplete)
{
    Ref<Game::RecordSource> source = AddScript<Game::RecordSource>(m_Root);
    Tarnwell::DeferredCallQueue::Drain();
    Ref<ME::GameObject> holder = MakeGameObject("Complete", m_Root);
    MakeGameObject("Content", holder);
    holder->SetActive(false);
    Ref<Tarnwell::RecordCompleteView> view = AddScript<Tarnwell::RecordCompleteView>(holder);
    holder->SetActive(true);
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_FALSE(view->get_IsShown());
    Ref<Game::ProgressRecord> record = SR::New<Game::FinishRecord>(1, 0);
    // Set before the record is handed to the source, so the view finds it complete when it reacts
    // to the change.
    record->complete = true;
    source->SetCurrentRecord(record);
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_TRUE(view->get_IsShown());
    source->SetCurrentRecord(SR::New<Game::FinishRecord>(1, 0));
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_FALSE(view->get_IsShown());
    // A refresh for another reason leaves the view as it is.
    view->SetVisible(Tarnwell::OptionalBool::Of(true));
    // The current record is still the incomplete one, so a refresh that judged it again would hide
    // the view. Only a change of record may do that here.
    view->NotifyChanged();
    Tarnwell::DeferredCallQueue::Drain();
    EXPECT_TRUE(view->get_IsShown());
}

} // namespace
