#include "Platform/Services/AdSdkStandIn.h"
#include "Platform/Services/AdvertStandIn.h"
#include "Platform/Services/AnalyticsSinkJournal.h"
#include "Platform/Services/CloudStoreStandIn.h"
#include "Platform/Services/GameCenterStandIn.h"
#include "Platform/Services/GameKitStandIn.h"
#include "Platform/Services/NativeAnalytics.h"
#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/PushStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"
#include "Platform/Services/VideoCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
using namespace Mirel::Services;

// Filled by RecordPost, which is a plain function and so has no test object to write to. The
// Services fixture clears it before each of its tests; within a test it grows over frames until
// cleared by hand.
std::vector<std::string> s_Posted;

// Joined by appending: GCC 12 under the thread sanitizer misreads chains of operator+ on short
// strings as out-of-bounds copies.
template <class... T>
std::string Cat(const T&... parts)
{
    // The fold over the comma operator appends the parts from left to right. A part must convert
    // to a string_view, so numbers go through std::to_string first, and a null pointer is not
    // allowed.
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

// Writes an answer as object, method and text in one string: "A", "One" and "1" become "A.One(1)".
bool RecordPost(const char* objectName, const char* methodName, const char* text)
{
    s_Posted.push_back(Cat(objectName, ".", methodName, "(", text, ")"));
    return true;
}

// Answers while the frame's answers are posted: it waits for the next frame.
bool PostAndAnswerAgain(const char* objectName, const char* methodName, const char* text)
{
    // The same method and text go back into the queue under another object name, so "A.One(1)" is
    // followed a frame later by "Again.One(1)", which tells the two rounds apart.
    RecordPost(objectName, methodName, text);
    AnswerNextFrame("Again", methodName, text);
    return true;
}

class Services : public testing::Test
{
protected:
    void SetUp() override
    {
        TakeJournal();
        DiscardWaitingAnswers();
        s_Posted.clear();
    }
};

TEST_F(Services, JournalLinesAreEscapedCutAndRedacted)
{
    struct Case
    {
        std::string value;
        bool secret;
        std::string expected;
    };
    // Quotes and backslashes get a backslash, control bytes and DEL become \x with two hex digits.
    // The third value passes its length of 13 because it holds a nul byte, where a plain C string
    // would end. The last value is five bytes over the limit: the text is cut to the limit, and
    // the full byte count follows outside the quotes.
    const Case cases[] = {
        {"plain", false, "Shop.Buy(value=\"plain\")"},
        {"a\"b\\c", false, "Shop.Buy(value=\"a\\\"b\\\\c\")"},
        {std::string("line\nnul\0end\x7f", 13), false, "Shop.Buy(value=\"line\\x0anul\\x00end\\x7f\")"},
        {"hunter2", true, Cat("Shop.Buy(value=", kRedactedText, ")")},
        {std::string(kMaxJournalValueBytes + 5, 'x'), false,
         Cat("Shop.Buy(value=\"", std::string(kMaxJournalValueBytes, 'x'), "\"...(",
             std::to_string(kMaxJournalValueBytes + 5), " bytes))")},
    };
    for (const Case& c : cases)
        JournalCall("Shop", "Buy", {{"value", c.value, c.secret}});
    JournalCall("Shop", "Restore", {});
    JournalCall("Shop", "Pair", {{"a", "1"}, {"token", "t0ps3cret", true}});
    const std::vector<std::string> lines = TakeJournal();
    ASSERT_EQ(lines.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i], cases[i].expected);
    // The five cases take indexes 0 to 4, so these two calls are at 5 and 6. Another case in the
    // table moves both.
    EXPECT_EQ(lines[5], "Shop.Restore()");
    EXPECT_EQ(lines[6], Cat("Shop.Pair(a=\"1\", token=", kRedactedText, ")"));
    // TakeJournal has emptied the journal, so a copy made afterwards has nothing in it.
    EXPECT_TRUE(CopyJournal().empty());
}

TEST_F(Services, TheJournalKeepsItsNewestLinesFromEveryThread)
{
    // The count of dropped lines is not reset with the journal, so the test compares the
    // difference.
    const uint64_t droppedBefore = GetDroppedJournalLineCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t] {
            for (size_t i = 0; i < kJournalCapacity / 2; ++i)
                JournalCall("Thread", std::to_string(t), {});
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    JournalCall("Main", "Last", {});
    const std::vector<std::string> lines = CopyJournal();
    ASSERT_EQ(lines.size(), kJournalCapacity);
    EXPECT_EQ(lines.back(), "Main.Last()");
    // Four threads write half the capacity each, which is twice the capacity, and the main thread
    // adds one line. With one capacity's worth kept, capacity + 1 lines have been dropped.
    EXPECT_EQ(GetDroppedJournalLineCount() - droppedBefore, kJournalCapacity + 1);
}

TEST_F(Services, AnswersWaitForTheNextFrame)
{
    AnswerNextFrame("A", "One", "1");
    AnswerNextFrame("B", "Two", "2");
    EXPECT_EQ(GetWaitingAnswerCount(), 2u);
    EXPECT_TRUE(s_Posted.empty());
    // Both posts queue a new answer while this call is still running. Those two must stay behind
    // for the next frame, or a handler that always answers again would keep one frame from ending.
    AdvanceServiceFrame(&PostAndAnswerAgain);
    EXPECT_EQ(s_Posted, (std::vector<std::string>{"A.One(1)", "B.Two(2)"}));
    EXPECT_EQ(GetWaitingAnswerCount(), 2u);
    s_Posted.clear();
    AdvanceServiceFrame(&RecordPost);
    EXPECT_EQ(s_Posted, (std::vector<std::string>{"Again.One(1)", "Again.Two(2)"}));
    // RecordPost queues nothing, so this third frame has nothing to post and the list keeps its
    // two entries.
    AdvanceServiceFrame(&RecordPost);
    EXPECT_EQ(s_Posted.size(), 2u);
}

// Later answers keep their frame while earlier ones leave, each group in the order given.
TEST_F(Services, DelayedAnswersLeaveOnTheirFrame)
{
    // The answers are queued out of order on purpose, so that leaving by frame can be told from
    // leaving in the order of the calls.
    AnswerAfterFrames(3, "A", "Late", "3");
    AnswerAfterFrames(0, "B", "Soon", "1");
    AnswerAfterFrames(2, "C", "Middle", "2");
    AnswerNextFrame("D", "Soon", "1");
    std::vector<std::vector<std::string>> frames;
    for (int i = 0; i < 4; ++i)
    {
        AdvanceServiceFrame(&RecordPost);
        frames.push_back(s_Posted);
        s_Posted.clear();
    }
    // A delay of 0 means the next frame, the same as AnswerNextFrame, so B and D leave together in
    // call order. Delays of 2 and 3 leave on the second and third frame, and the fourth has
    // nothing.
    EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{
                          {"B.Soon(1)", "D.Soon(1)"}, {"C.Middle(2)"}, {"A.Late(3)"}, {}}));
}

// The binding's native half: its journal hides the player, loads answer as scripted, reports raise
// the kept states and fail while signed out, and every answer reaches the binding's object.
TEST_F(Services, TheAchievementsStandInAnswersAsScripted)
{
    GameCenterScript script;
    script.playerId = "G:secret";
    script.achievements = {{"a", false, 10.0f}};
    // The first load answers with an empty list and the second with the scripted achievements.
    // With a delay of two frames, nothing arrives on the first.
    script.emptyLoads = 1;
    script.delayFrames = 2;
    SetGameCenterScript(script);
    // Comes before signing in, so it is answered with reportScoreFailed even though nothing in the
    // script asks for a failure.
    GameCenterReportScore(-5, 0, "board");
    GameCenterAuthenticate(true);
    EXPECT_TRUE(GameCenterIsAuthenticated());
    GameCenterLoadAchievements();
    GameCenterLoadAchievements();
    // 250 is above the full percentage: the kept state is clamped to 100 and marked completed,
    // while the journal shows the 250 that was passed.
    GameCenterReportAchievement("a", 250.0f);
    GameCenterReportAchievement("b\tc", 40.0f);
    AdvanceServiceFrame(&RecordPost);
    EXPECT_TRUE(s_Posted.empty()) << "two frames on";
    AdvanceServiceFrame(&RecordPost);
    // The second load shows "a" at 10 percent although a later report had raised it before this
    // frame. The text of an answer is therefore fixed when the call is made, not when it is
    // posted.
    EXPECT_EQ(s_Posted, (std::vector<std::string>{
                            "GameCenterManager.reportScoreFailed(board)", "GameCenterManager.playerAuthenticated()",
                            "GameCenterManager.achievementsLoaded()", "GameCenterManager.achievementsLoaded(a\t0\t10\n)",
                            "GameCenterManager.reportAchievementFinished(a)",
                            "GameCenterManager.reportAchievementFinished(b\tc)"}));
    // Tabs separate the fields of this format, so the tab in the id "b\tc" is written as a space.
    // The finished answer above carries a single id and keeps the tab.
    EXPECT_EQ(FormatGameCenterAchievements(GetGameCenterAchievements()), "a\t1\t100\nb c\t0\t40\n");
    const std::vector<std::string> journal = TakeJournal();
    // One line for each of the six calls made after the script was set; posting the answers adds
    // none.
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[0], "GameCenter.ReportScore(leaderboard=\"board\", score=\"-5\", context=\"0\")");
    EXPECT_EQ(journal[1], "GameCenter.Authenticate(showLoginScreen=\"true\", player=[redacted])");
    EXPECT_EQ(journal[4], "GameCenter.ReportAchievement(achievement=\"a\", percent=\"250\")");
    ResetGameCenterStandIn();
    EXPECT_FALSE(GameCenterIsAuthenticated());
}

// The platform's own achievements follow the binding's reports: its page lists the described
// achievements (a hidden one once it has progress) and then the others, and a report that completes
// one hands out its completion banner once, with its title; a report that does not complete it, or
// completes it again, hands out none.
TEST_F(Services, ThePlatformsPageAndBannersFollowTheBindingsReports)
{
    GameKitScript platform;
    platform.descriptions = {{"described"}, {"secret"}};
    platform.descriptions[0].title = "A described one";
    platform.descriptions[1].hidden = true;
    SetGameKitScript(platform);
    SetGameCenterScript(GameCenterScript{});
    GameCenterAuthenticate(true);
    EXPECT_EQ(GameKitPresentedView(), -1);
    // At 40 percent this starts an achievement without completing it. Its later report of 100 is
    // the one that earns the banner.
    GameCenterReportAchievement("plain", 40.0f);
    GameCenterReportAchievement("described", 100.0f);
    GameCenterReportAchievement("described", 100.0f);
    GameCenterReportAchievement("plain", 100.0f);
    // Banners come in the order of completion, and the repeated report of "described" adds none.
    // "plain" has no description, so its title is made from its id.
    EXPECT_EQ(TakeGameKitCompletionBanners(), (std::vector<std::string>{"A described one", "Plain"}));
    EXPECT_TRUE(TakeGameKitCompletionBanners().empty());
    std::string page;
    for (const GameKitViewRow& row : GameKitAchievementsPage())
        page += row.title + " " + std::to_string(int(row.percent)) + (row.completed ? " done\n" : "\n");
    // The described achievement is listed first although "plain" was reported before it. "secret"
    // is hidden and has no progress, so it is missing.
    EXPECT_EQ(page, "A described one 100 done\nPlain 100 done\n");
    // A report the platform refuses reaches none of it.
    GameCenterScript refusing;
    refusing.reportsFail = true;
    SetGameCenterScript(refusing);
    // A full report would complete "secret" and hand out a banner if it got through, so an empty
    // banner list shows that the refusal stopped it.
    GameCenterReportAchievement("secret", 100.0f);
    EXPECT_TRUE(TakeGameKitCompletionBanners().empty());
    // The view's page while it is up.
    GameKitPresentGameCenterView(1);
    // The presented view is the number passed when it was opened, and -1 stands for no view at
    // all.
    EXPECT_EQ(GameKitPresentedView(), 1);
    GameKitDismissGameCenterView();
    EXPECT_EQ(GameKitPresentedView(), -1);
    TakeJournal();
    ResetGameCenterStandIn();
    ResetGameKitStandIn();
}

// An achievement without a described title is shown, on the page and in its banner, under its id
// made readable, never the raw id; a described title that is empty counts as none.
TEST_F(Services, AnAchievementWithoutATitleIsShownUnderItsIdMadeReadable)
{
    struct Case
    {
        const char* id;
        const char* shown;
    };
    // Only the part after the last dot is kept, runs of underscores and hyphens become one space,
    // and the ends are trimmed before the first letter is raised: "__odd--id__" gives "Odd id". If
    // nothing is left, as with "___", the id itself is shown.
    const Case cases[] = {
        {"result_value_seven", "Result value seven"},
        {"destruction_1000000", "Destruction 1000000"},
        {"com.studio.air_time_hour", "Air time hour"},
        {"__odd--id__", "Odd id"},
        {"Already Fine", "Already Fine"},
        {"empty_title", "Empty title"},
        {"___", "___"},
    };
    GameKitScript platform;
    platform.descriptions = {{"empty_title"}};
    platform.descriptions[0].title = "";
    SetGameKitScript(platform);
    SetGameCenterScript(GameCenterScript{});
    GameCenterAuthenticate(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        GameCenterReportAchievement(c.id, 100.0f);
        EXPECT_EQ(TakeGameKitCompletionBanners(), std::vector<std::string>{c.shown});
        bool listed = false;
        // The page still lists the achievements of the earlier cases, so the title is looked for
        // among all rows instead of at a fixed place.
        for (const GameKitViewRow& row : GameKitAchievementsPage())
            listed = listed || row.title == c.shown;
        EXPECT_TRUE(listed) << "the page does not list the title";
    }
    TakeJournal();
    ResetGameCenterStandIn();
    ResetGameKitStandIn();
}

TEST_F(Services, TheRelaySenderReachesOnlyTheRelaysEntries)
{
    for (const char* entry : {"OnRunStarted", "OnRunEnded", "OnResult", "OnClosed", "OnNoticeA", "OnNoticeB"})
        EXPECT_TRUE(SendToPluginRelay(entry, "7")) << entry;
    // Names must match exactly: another case, a trailing space or an extra letter is enough to be
    // refused, and so is a method name that is not one of the relay's entries.
    for (const char* entry : {"", "Awake", "onresult", "OnResult ", "SendMessage", "OnResultX"})
        EXPECT_FALSE(SendToPluginRelay(entry, "7")) << entry;
    EXPECT_TRUE(s_Posted.empty());
    AdvanceServiceFrame(&RecordPost);
    // Twelve calls were made, and only the six accepted ones became answers.
    ASSERT_EQ(s_Posted.size(), 6u);
    EXPECT_EQ(s_Posted[0], Cat(kPluginRelayObjectName, ".OnRunStarted(7)"));
    EXPECT_EQ(s_Posted[5], Cat(kPluginRelayObjectName, ".OnNoticeB(7)"));
    const std::vector<std::string> lines = TakeJournal();
    // Refused calls are journalled too. Indexes 0 to 5 are the accepted entries and 6 to 11 the
    // refused ones, so "Awake", the second refused name, is at 7.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], "PluginRelaySender.Send(entry=\"OnResult\", text=\"7\")");
    EXPECT_EQ(lines[7], "PluginRelaySender.Refused(entry=\"Awake\", text=\"7\")");
}

TEST_F(Services, AnalyticsReportsAreJournalledWithReceiptsRedacted)
{
    // Uses the edges of each type: the smallest and largest 32-bit integers, a price that is not a
    // number, a negative value and an empty currency. They must all reach the journal as text,
    // none of them dropped or replaced.
    JournalAnalyticsAmountPurchase(INT32_MIN, "coins", 4.99f, "EUR", "RECEIPT-amount");
    JournalAnalyticsProductPurchase("pack", std::numeric_limits<float>::quiet_NaN(), "USD", "RECEIPT-product");
    JournalAnalyticsItemPurchase("rope", -1, "", true, 0);
    JournalAnalyticsCount(INT32_MAX);
    const std::vector<std::string> lines = TakeJournal();
    const std::vector<std::string> expected = {
        Cat("AnalyticsSink.ReportAmountPurchase(amount=\"-2147483648\", kind=\"coins\", price=\"4.99\", "
            "currency=\"EUR\", receipt=", kRedactedText, ")"),
        Cat("AnalyticsSink.ReportProductPurchase(product=\"pack\", price=\"nan\", currency=\"USD\", receipt=",
            kRedactedText, ")"),
        "AnalyticsSink.ReportItemPurchase(item=\"rope\", value=\"-1\", currency=\"\", flag=\"true\", count=\"0\")",
        "AnalyticsSink.ReportCount(number=\"2147483647\")",
    };
    EXPECT_EQ(lines, expected);
    // A second check that does not depend on the exact format: both receipts begin with this word,
    // so finding it in a line means that a receipt got through.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("RECEIPT"), std::string::npos) << line;
}

TEST_F(Services, AnAnalyticsEventJournalsABoundedNumberOfParameters)
{
    std::vector<std::string> texts;
    // Three more than the limit, with each parameter's position as its key and value, so the
    // journal line shows which ones were kept.
    for (size_t i = 0; i < kMaxJournalledAnalyticsParameters + 3; ++i)
        texts.push_back(std::to_string(i));
    std::vector<AnalyticsParameter> parameters;
    for (const std::string& text : texts)
        parameters.push_back({text, text});
    JournalAnalyticsEventWithParameters("Few", std::span(parameters).first(2));
    JournalAnalyticsEventWithParameters("Many", parameters);
    const std::vector<std::string> lines = TakeJournal();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "AnalyticsSink.ReportEventWithParameters(eventName=\"Few\", key=\"0\", value=\"0\", key=\"1\", "
                        "value=\"1\")");
    // Positions start at 0, so the last one kept is the limit minus one. The searched text
    // includes the closing bracket, which proves that the omitted count ends the line and no
    // further parameter follows.
    const std::string last = std::to_string(kMaxJournalledAnalyticsParameters - 1);
    EXPECT_NE(lines[1].find(Cat("key=\"", last, "\", value=\"", last, "\", omitted=\"3\")")), std::string::npos)
        << lines[1];
}

TEST_F(Services, TheVideoCaptureAnswersTheRelayAFrameLater)
{
    // Neither call passes through a recorder: both go out by the relay sender, so a capture line
    // and a send line are journalled for each.
    StartVideoCapture();
    StopVideoCapture();
    EXPECT_TRUE(s_Posted.empty());
    AdvanceServiceFrame(&RecordPost);
    EXPECT_EQ(s_Posted, (std::vector<std::string>{Cat(kPluginRelayObjectName, ".OnRunStarted()"),
                                                  Cat(kPluginRelayObjectName, ".OnRunEnded()")}));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"VideoCapture.StartCapture()",
                                                       "PluginRelaySender.Send(entry=\"OnRunStarted\", text=\"\")",
                                                       "VideoCapture.StopCapture()",
                                                       "PluginRelaySender.Send(entry=\"OnRunEnded\", text=\"\")"}));
}
// The push stand-in answers a frame later through the sinks, and journals every call with the
// token redacted.
TEST(PushStandIn, AnswersAFrameLaterThroughTheSinks)
{
    ResetPushStandIn();
    TakeJournal();
    std::vector<std::string> delivered;
    PushSinks sinks;
    // The sinks hold a reference to the local list, so they must be gone before the test returns.
    // The second reset below removes them.
    sinks.remotePayload = [&](const std::string& json) { delivered.push_back(Cat("remote ", json)); };
    sinks.deviceToken = [&](const std::vector<uint8_t>& token) { delivered.push_back(Cat("token ", std::to_string(token.size()))); };
    SetPushSinks(sinks);

    PresentLocalNotification("Come back", [&] { delivered.push_back("local"); });
    DeliverRemotePayload(R"({"aps":{"badge":3}})");
    RegisterForRemoteNotifications();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(GetWaitingPushDeliveryCount(), 3u);
    AdvanceServiceFrame(&RecordPost);
    // All three leave on the same frame in the order they were asked for. The device token is
    // reduced to its length here, 32 bytes.
    EXPECT_EQ(delivered, (std::vector<std::string>{"local", R"(remote {"aps":{"badge":3}})", "token 32"}));
    EXPECT_EQ(GetWaitingPushDeliveryCount(), 0u);

    const std::vector<std::string> journal = TakeJournal();
    // Three calls give four lines, because registering also journals the token's arrival. For the
    // payload only the size is written: {"aps":{"badge":3}} is 19 bytes.
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0], R"(Push.PresentLocalNotification(alertBody="Come back"))");
    EXPECT_EQ(journal[1], R"(Push.ReceiveRemoteNotification(bytes="19"))");
    EXPECT_EQ(journal[2], "Push.RegisterForRemoteNotifications()");
    EXPECT_EQ(journal[3], "Push.DidRegisterForRemoteNotifications(token=[redacted])");

    // Without sinks the answers are dropped.
    ResetPushStandIn();
    DeliverRemotePayload("{}");
    AdvanceServiceFrame(&RecordPost);
    // Still the three deliveries from before the reset.
    EXPECT_EQ(delivered.size(), 3u);
    TakeJournal();
}

// Fire dates count seconds from the first instant of 2001 (UTC) and are journalled as the system
// clock's UTC time, whole seconds rounded down; what no date text can show is said so.
TEST(PushStandIn, FireDatesAreJournalledAsUtcTime)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // Rounding goes down, not towards zero, so -0.5 is the last second of 2000. For the leap day,
    // three years of 365 days plus 31 and 28 make 1154 days, which ends at the start of 29
    // February 2004. Years 1 to 9999 can be shown, and one second beyond either end is out of
    // range. Huge, infinite and NaN values have to be caught before a conversion to an integer,
    // which C++ leaves undefined for them.
    const Case cases[] = {
        {0.0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
        {-978307200.0, "1970-01-01T00:00:00Z"},
        // 2004 is a leap year.
        {86400.0 * (365 * 3 + 31 + 28), "2004-02-29T00:00:00Z"},
        {-63113904000.0, "0001-01-01T00:00:00Z"},
        {-63113904001.0, "out of range"},
        {252423993599.0, "9999-12-31T23:59:59Z"},
        {252423993600.0, "out of range"},
        {1e300, "out of range"},
        {std::numeric_limits<double>::quiet_NaN(), "out of range"},
        {-std::numeric_limits<double>::infinity(), "out of range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFireDate(c.seconds), c.text) << c.seconds;

    TakeJournal();
    // 60 seconds after the reference instant is 00:01:00 on the first day. A notification without
    // a fire date leaves the field out altogether.
    PresentLocalNotification("Later", 60.0, nullptr);
    PresentLocalNotification("Now", std::nullopt, nullptr);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{
                                 R"(Push.PresentLocalNotification(alertBody="Later", fireDate="2001-01-01T00:01:00Z"))",
                                 R"(Push.PresentLocalNotification(alertBody="Now"))",
                             }));
    // Both notifications were given a null callback, so there is nobody to deliver to and nothing
    // is queued.
    EXPECT_EQ(GetWaitingPushDeliveryCount(), 0u);
}

std::string AdvertAnswerLine(AdvertKind kind, uint64_t id, AdvertAnswer answer)
{
    // Indexed by the enumerator's value, so the order must follow AdvertAnswer, and a new answer
    // needs an entry here or the lookup reads past the array.
    static const char* const kAnswers[] = {"loaded", "failed", "tap", "done"};
    return Cat(kind == AdvertKind::Banner ? "banner " : "interstitial ", std::to_string(id), " ",
               kAnswers[static_cast<int>(answer)]);
}

TEST(AdvertStandIn, LoadsAFrameLaterFailsAsToldAndJournalsEveryCall)
{
    ResetAdvertStandIn();
    TakeJournal();
    std::vector<std::string> answers;
    // The sink refers to a local list, so no frame may be advanced with it after the test has
    // returned.
    SetAdvertSink([&](AdvertKind kind, uint64_t id, AdvertAnswer answer) { answers.push_back(AdvertAnswerLine(kind, id, answer)); });

    RequestAdvert(AdvertKind::Banner, 1);
    // The failure is set for one kind, so banner 1 still loads while interstitial 2 fails.
    SetAdvertLoadsFail(AdvertKind::Interstitial, true);
    RequestAdvert(AdvertKind::Interstitial, 2);
    EXPECT_TRUE(answers.empty());
    AdvanceAdvertFrame();
    EXPECT_EQ(answers, (std::vector<std::string>{"banner 1 loaded", "interstitial 2 failed"}));

    // A script line reaches every live advert of its kind; a released one hears nothing, even
    // when its answer was already waiting.
    answers.clear();
    RequestAdvert(AdvertKind::Banner, 3);
    // Banners 1 and 3 are both live when the tap is scripted. Releasing 1 afterwards withdraws its
    // tap, which leaves only banner 3 to answer.
    ScriptAdvertAnswer(AdvertKind::Banner, AdvertAnswer::Tap);
    ReleaseAdvert(AdvertKind::Banner, 1);
    PresentAdvert(2);
    // Adverts 2 and 3. A failed load does not end an advert's life: 2 counts until it is released.
    EXPECT_EQ(GetLiveAdvertCount(), 2u);
    AdvanceAdvertFrame();
    // The load was asked for before the tap and is answered first. Presenting advert 2 is
    // journalled but brings no answer of its own.
    EXPECT_EQ(answers, (std::vector<std::string>{"banner 3 loaded", "banner 3 tap"}));

    const std::vector<std::string> journal = TakeJournal();
    EXPECT_EQ(journal, (std::vector<std::string>{
                           R"(Adverts.Load(kind="banner", id="1"))",
                           R"(Adverts.Load(kind="interstitial", id="2"))",
                           R"(Adverts.Load(kind="banner", id="3"))",
                           R"(Adverts.Script(kind="banner", answer="tap"))",
                           R"(Adverts.Release(kind="banner", id="1"))",
                           R"(Adverts.Present(kind="interstitial", id="2"))",
                       }));
    ResetAdvertStandIn();
}

TEST(AdvertStandIn, AnAnswerThatReleasesAnotherAdvertSilencesItInTheSameFrame)
{
    ResetAdvertStandIn();
    std::vector<std::string> answers;
    SetAdvertSink([&](AdvertKind kind, uint64_t id, AdvertAnswer answer) {
        answers.push_back(AdvertAnswerLine(kind, id, answer));
        if (id == 1)
        {
            ReleaseAdvert(AdvertKind::Banner, 2);
            // Asked from inside the answer: it waits for the next frame.
            RequestAdvert(AdvertKind::Banner, 4);
        }
    });
    RequestAdvert(AdvertKind::Banner, 1);
    RequestAdvert(AdvertKind::Banner, 2);
    AdvanceAdvertFrame();
    EXPECT_EQ(answers, (std::vector<std::string>{"banner 1 loaded"}));
    // This is banner 4's load. Banner 2's answer is not kept back for later; it is gone.
    EXPECT_EQ(GetWaitingAdvertAnswerCount(), 1u);
    AdvanceAdvertFrame();
    EXPECT_EQ(answers, (std::vector<std::string>{"banner 1 loaded", "banner 4 loaded"}));
    ResetAdvertStandIn();
    TakeJournal();
}

// A report turns crash reporting off around it and back to the last setting (off when never set);
// null texts are empty ones, and the exception is named "MirelErrorInfo".
TEST(NativeAnalytics, ReportsErrorsBetweenTheCrashReportingSwitch)
{
    TakeJournal();
    // Nothing has turned crash reporting on yet, so the switch is written as false both before and
    // after the error. These are the first three expected lines.
    NativeAnalyticsReportError(nullptr, nullptr, nullptr);
    NativeAnalyticsSetCrashReporting(true);
    // With the setting now on, the switch goes to false, the error is logged and the switch
    // returns to true. The reported setting is still on afterwards.
    NativeAnalyticsReportError("E1", "boom", "details");
    EXPECT_TRUE(GetAnalyticsCrashReporting());
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{
                  R"(NativeAnalytics.SetCrashReportingEnabled(enabled="false"))",
                  R"(NativeAnalytics.LogError(error="", message="", exception="MirelErrorInfo", reason=""))",
                  R"(NativeAnalytics.SetCrashReportingEnabled(enabled="false"))",
                  R"(NativeAnalytics.SetCrashReportingEnabled(enabled="true"))",
                  R"(NativeAnalytics.SetCrashReportingEnabled(enabled="false"))",
                  R"(NativeAnalytics.LogError(error="E1", message="boom", exception="MirelErrorInfo", reason="details"))",
                  R"(NativeAnalytics.SetCrashReportingEnabled(enabled="true"))",
              }));
    // The setting outlives the test, and a later report would otherwise restore it to on.
    NativeAnalyticsSetCrashReporting(false);
    TakeJournal();
}

// Texts leave without the user's home folder and cut to the bound, never inside a character.
// The SDK binding's and the package's lines: keys and credentials redacted, an error event's text
// without the home folder.
TEST_F(Services, SessionAndPackageKeysAreRedacted)
{
    JournalAnalyticsSessionStart("SESSION-KEY");
    const AnalyticsParameter parameters[] = {{"product", "coins500"}};
    // The parameters are written as key and value fields after the event's own, and the last
    // argument becomes the timed flag.
    JournalAnalyticsSessionEvent("Purchase", parameters, true);
    JournalAnalyticsEndTimedEvent("Purchase");
    JournalAnalyticsPackageInitialize("KEY-A", "KEY-B", "1.0");
    const char* home = std::getenv("HOME");
    // HOME may be unset, or a single character such as "/", which is no folder worth replacing.
    // The text then stays "at /x.cs"; with a real home folder the same spot reads "at ~/x.cs".
    const std::string folder = home != nullptr && std::string(home).size() > 1 ? home : "";
    JournalAnalyticsPackageErrorEvent(1, "at " + folder + "/x.cs");
    const std::vector<std::string> lines = TakeJournal();
    const std::vector<std::string> expected = {
        Cat("AnalyticsSink.StartSession(key=", kRedactedText, ")"),
        "AnalyticsSink.LogEvent(eventName=\"Purchase\", timed=\"true\", key=\"product\", value=\"coins500\")",
        "AnalyticsSink.EndTimedEvent(eventName=\"Purchase\")",
        Cat("AnalyticsSink.PackageInitialize(keyA=", kRedactedText, ", keyB=", kRedactedText, ", build=\"1.0\")"),
        Cat("AnalyticsSink.PackageErrorEvent(severity=\"1\", message=\"at ", folder.empty() ? "" : "~", "/x.cs\")"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(NativeAnalytics, ReportTextsLoseUserPathsAndAreBounded)
{
    const char* home = std::getenv("HOME");
    // Without a usable home folder there is nothing to replace, so this part is skipped.
    if (home != nullptr && std::string(home).size() > 1)
    {
        EXPECT_EQ(SanitizeAnalyticsText(std::string("at ") + home + "/game/Save.cpp:12"), "at ~/game/Save.cpp:12");
    }
    // The two-byte character begins at the last byte the limit allows. Cutting exactly at the
    // limit would keep C3 and lose A9, so the cut moves back one byte and the result is one
    // shorter than the limit.
    std::string longText(kMaxAnalyticsReportBytes - 1, 'a');
    longText.append("\xC3\xA9tail");
    const std::string cut = SanitizeAnalyticsText(longText);
    EXPECT_EQ(cut, std::string(kMaxAnalyticsReportBytes - 1, 'a'));
    EXPECT_EQ(SanitizeAnalyticsText(""), "");
}

TEST(NativeAnalytics, TheIdentifierIsOldWithoutAnIdentifierManager)
{
    // Without an identifier manager the answer is a fixed text, not null. The caller owns the
    // returned string and must release it with std::free, not delete.
    char* identifier = NativeAnalyticsGetAdvertisingId();
    ASSERT_NE(identifier, nullptr);
    EXPECT_STREQ(identifier, kAnalyticsNoIdentifierManager);
    std::free(identifier);
}

// The advertising SDK stand-in: ids redacted, answers a frame later by location and kind, loads
// that succeed or fail, shows of loaded ads that close with either detail, rewards.
TEST_F(Services, TheAdvertisingSdkAnswersByLocationAFrameLater)
{
    ResetAdSdkStandIn();
    AdSdkInit("app", "secret", "app2", "secret2", true);
    AdSdkCache(AdSdkKind::Interstitial, "Level");
    // Set before the load it concerns, and by location: "Level" is not affected.
    SetAdSdkLoadsFail("Bad", true);
    AdSdkCache(AdSdkKind::RewardedVideo, "Bad");
    EXPECT_TRUE(s_Posted.empty());
    // The ad counts as loaded as soon as it is cached, before the answer goes out. A loaded ad is
    // known by its kind and location together, so a rewarded video at the same location is still
    // missing.
    EXPECT_TRUE(AdSdkHas(AdSdkKind::Interstitial, "Level"));
    EXPECT_FALSE(AdSdkHas(AdSdkKind::RewardedVideo, "Level"));
    // The first show uses up the loaded ad and posts nothing by itself. The second finds none and
    // is answered with "No ad loaded".
    AdSdkShow(AdSdkKind::Interstitial, "Level");
    AdSdkShow(AdSdkKind::Interstitial, "Level");
    // Nothing was cached here beforehand, yet showing this kind is answered with a cached event
    // instead of a failure.
    AdSdkShow(AdSdkKind::MoreApps, "MoreApps");
    // A scripted answer names only the location, and the kind comes from what was shown there.
    // Shown finishes with the detail "completed", Closed with "closed".
    ScriptAdSdkAnswer("Level", AdSdkAnswer::Shown);
    ScriptAdSdkAnswer("MoreApps", AdSdkAnswer::Closed);
    // The amount is set apart from the answer. The reward event carries the 4 and not the
    // location.
    SetAdSdkReward("Level", 4);
    ScriptAdSdkAnswer("Level", AdSdkAnswer::Reward);
    AdvanceServiceFrame(&RecordPost);
    EXPECT_EQ(s_Posted, (std::vector<std::string>{
                            "AdSdkEvents.OnInterstitialCached(Level)",
                            "AdSdkEvents.OnRewardedVideoFailed(Bad\tNo ad available)",
                            "AdSdkEvents.OnInterstitialFailed(Level\tNo ad loaded)",
                            "AdSdkEvents.OnMoreAppsCached(MoreApps)",
                            "AdSdkEvents.OnInterstitialFinished(Level\tcompleted)",
                            "AdSdkEvents.OnMoreAppsFinished(MoreApps\tclosed)",
                            "AdSdkEvents.OnRewardedVideoCompleted(4)",
                        }));
    const std::vector<std::string> journal = TakeJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0], "AdSdk.Init(firstAppId=[redacted], firstSignature=[redacted], secondAppId=[redacted], "
                          "secondSignature=[redacted], firstSessionInterstitials=\"true\")");
    // Both signatures contain this word, so one search covers them in every line.
    for (const std::string& line : journal)
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(journal.size(), 11u);
    // Starts at a value other than the expected one, so the check shows that parsing has written
    // it. Answer names are matched with their case.
    AdSdkAnswer answer = AdSdkAnswer::Loaded;
    EXPECT_TRUE(ParseAdSdkAnswer("reward", answer));
    EXPECT_EQ(answer, AdSdkAnswer::Reward);
    EXPECT_FALSE(ParseAdSdkAnswer("Reward", answer));
    ResetAdSdkStandIn();
    EXPECT_EQ(GetAdSdkLoadedCount(), 0u);
}

// The document plugin's face of the cloud store: flat names only, inside the folder; a document
// from elsewhere is a placeholder in the list until the ask after the one that started it, and
// without a folder every call answers nothing.
TEST(CloudDocuments, FlatNamesStayInTheFolderAndArrivingDocumentsComeOnALaterAsk)
{
    // mkdtemp writes the final name into this array, so it cannot be a string literal. The store
    // gets a subfolder, which lets "../escape" land inside the test's own temporary folder, where
    // it can be looked for.
    char pattern[] = "/tmp/mirel-documents-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/container";
    std::filesystem::create_directory(folder);
    SetCloudStoreFolder(folder);
    EXPECT_EQ(CloudDocumentsContainer(), folder);
    const std::vector<uint8_t> bytes{'x'};
    // Writing reports nothing, so a refusal is seen from the outside: the name neither exists nor
    // reads, nothing appears beside the container, and the list stays empty.
    for (const char* hostile : {"..", ".", "", "a/b", "../escape", "a\\b", "tab\tname"})
    {
        CloudDocumentWrite(hostile, bytes);
        EXPECT_FALSE(CloudDocumentExists(hostile)) << hostile;
        EXPECT_FALSE(CloudDocumentRead(hostile).has_value()) << hostile;
    }
    EXPECT_FALSE(std::filesystem::exists(std::string(pattern) + "/escape"));
    EXPECT_TRUE(CloudDocumentList().empty());

    CloudDocumentWrite("Replays$a.dat", bytes);
    CloudDocumentArrive("profile.dat", {'p'}, 7, 1);
    EXPECT_EQ(CloudDocumentList(), (std::vector<std::string>{folder + "/.profile.dat.pending", folder + "/Replays$a.dat"}));
    // A document that is still to come already exists by its real name, although the list shows
    // the placeholder and reading gives nothing.
    EXPECT_TRUE(CloudDocumentExists("profile.dat"));
    EXPECT_FALSE(CloudDocumentRead("profile.dat").has_value());
    // Asking has an effect, so the two identical calls are both needed. The first answers no and
    // starts the download, the second finds it done, and only then does the read return the bytes.
    EXPECT_FALSE(CloudDocumentIsDownloaded("profile.dat"));
    EXPECT_TRUE(CloudDocumentIsDownloaded("profile.dat"));
    EXPECT_EQ(CloudDocumentRead("profile.dat"), (std::vector<uint8_t>{'p'}));
    // The notice describes the document as it was on arrival: it says not downloaded even though
    // the download has finished since. Taking it removes it, so a second take finds none.
    const auto notified = CloudDocumentsTakeNotification();
    ASSERT_TRUE(notified.has_value());
    ASSERT_EQ(notified->size(), 1u);
    EXPECT_EQ((*notified)[0].name, "profile.dat");
    EXPECT_FALSE((*notified)[0].downloaded);
    EXPECT_EQ((*notified)[0].modifiedTicks, 7);
    EXPECT_FALSE(CloudDocumentsTakeNotification().has_value());

    // Turns the store off before the folder is deleted. The document written earlier is still on
    // disk at this point, but without a folder the store no longer finds it.
    SetCloudStoreFolder("");
    EXPECT_FALSE(CloudDocumentsAvailable());
    EXPECT_EQ(CloudDocumentsContainer(), "");
    EXPECT_FALSE(CloudDocumentExists("Replays$a.dat"));
    EXPECT_TRUE(CloudDocumentList().empty());
    std::filesystem::remove_all(pattern);
    TakeJournal();
}

} // namespace
