// The analytics roads on the framework's headless engine, seen through the service journal: the
// session component and the two sinks of the analytics service with their log forwarding, and the
// event reporter's launch, purchase, credit and level events with their context.
#include "Game/Framework/Utilities/Analytics/AnalyticsJournalSink.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"
#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/AnalyticsProviders.h"
#include "Platform/Services/ServiceJournal.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::AnalyticsEventReporter;
using Game::Online::AnalyticsWrapper;
using Game::Online::QueueAnalyticsProvider;
using Game::Online::SessionAnalyticsProvider;
using SR::Ref;
using Lines = std::vector<std::string>;

// The length goes in beside the pointer, so the end of the text is not left to a terminating zero.
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// The journal's analytics lines since the last call.
Lines AnalyticsLines()
{
    // Taking the journal empties it, so a call whose result is dropped acts as a reset. Lines of
    // other services are filtered out here and are gone as well. The match is on the start of a
    // line: a sink's name quoted inside an argument does not count.
    Lines kept;
    for (const std::string& line : Mirel::Services::TakeJournal())
        if (line.rfind("AnalyticsSink.", 0) == 0 || line.rfind("NativeAnalytics.", 0) == 0)
            kept.push_back(line);
    return kept;
}

// A plain substring search that gives false for an empty list. An EXPECT_FALSE on it therefore
// also passes when nothing was journaled, so the tests pair it with a count or a positive check
// where that matters.
bool AnyContains(const Lines& lines, const std::string& part)
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Shared ground for the analytics tests: it starts each one with an empty journal and puts the
// static sending flag back afterwards. ReporterTest builds on it and inherits both.
class AnalyticsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Entries left by an earlier test or by the base set-up are dropped, because the tests
        // compare exact line counts and positions.
        Mirel::Services::TakeJournal();
    }
    void TearDown() override
    {
        // The flag is static and outlives the test's objects. Without this line, a test that ends
        // with sending turned off would silence the tests that run after it in the same process.
        Tarnwell::AnalyticsDispatcher::Enabled = true;
        FrameworkTest::TearDown();
    }

    // Builds a provider with both keys set. Pass start as false when the test must see the
    // initialize line in the journal or change a credential first, since the journal is emptied
    // before the provider is returned.
    Ref<QueueAnalyticsProvider> MakeQueueProvider(int32_t logLevel, bool start = true)
    {
        Ref<ME::GameObject> object = MakeGameObject("Queue");
        // The object is inactive while the script is added and filled in, so the script's enable
        // code runs at SetActive(true), when the level and the keys are already in place.
        object->SetActive(false);
        Ref<QueueAnalyticsProvider> provider = AddScript<QueueAnalyticsProvider>(object);
        provider->LogLevel = logLevel;
        provider->PackageKeyA = Text("queue-key-a");
        provider->PackageKeyB = Text("queue-key-b-secret");
        object->SetActive(true);
        if (start)
            provider->Initialize(nullptr);
        // Whatever the start wrote is discarded, so a caller counts just the lines its own calls
        // cause.
        AnalyticsLines();
        return provider;
    }
};

// Which log types reach the package, and with which severity, at each LogLevel: a warning only at
// 2 or more, plain lines only at 3, asserts never, and nothing at all at 0.
TEST_F(AnalyticsTest, TheQueueProviderForwardsLogTypesByLevel)
{
    struct Case
    {
        // The expected parts are listed in the order the messages are sent, which is why the
        // exception closes every row that has one. Each part covers the severity and the start of
        // the message; the rest of the line is left open.
        int32_t level;
        Lines expected;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"severity=\"1\", message=\"an error", "severity=\"0\", message=\"an exception"}},
        {2, {"severity=\"1\", message=\"an error", "severity=\"2\", message=\"a warning",
             "severity=\"0\", message=\"an exception"}},
        {3, {"severity=\"1\", message=\"an error", "severity=\"2\", message=\"a warning",
             "severity=\"4\", message=\"a line", "severity=\"0\", message=\"an exception"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        Ref<QueueAnalyticsProvider> provider = MakeQueueProvider(c.level);
        Tarnwell::LogCallbackHook::OnLogMessage(Text("an error"), Text(""), ME::LogType::Error);
        Tarnwell::LogCallbackHook::OnLogMessage(Text("a warning"), Text(""), ME::LogType::Warning);
        Tarnwell::LogCallbackHook::OnLogMessage(Text("a line"), Text(""), ME::LogType::Log);
        Tarnwell::LogCallbackHook::OnLogMessage(Text("an assert"), Text(""), ME::LogType::Assert);
        Tarnwell::LogCallbackHook::OnLogMessage(Text("an exception"), Text(""), ME::LogType::Exception);
        const Lines lines = AnalyticsLines();
        // This has to be an ASSERT: the loop below uses the same index for both lists and would
        // run past the end of the shorter one.
        ASSERT_EQ(lines.size(), c.expected.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.expected[i]), std::string::npos) << lines[i];
        // The provider goes before the next level is tried, so that a single provider listens at a
        // time and the counts belong to one level.
        ME::Object::DestroyImmediate(Ref<ME::Object>(provider->get_gameObject().Get()), false);
    }
    TakeLog();
}

// The prefixes that keep lines back, the trace joined to the message, and the user's home folder
// replaced before a forwarded text leaves.
TEST_F(AnalyticsTest, TheQueueProviderFiltersPrefixesAndStripsUserPaths)
{
    // Level 3 lets plain lines through, so a line missing below was held back by its prefix and
    // not by its level.
    Ref<QueueAnalyticsProvider> provider = MakeQueueProvider(3);
    provider->PackageFlag = true;
    // This prefix holds back even an error, while [Verbose] holds back a plain line but lets a
    // warning pass.
    Tarnwell::LogCallbackHook::OnLogMessage(Text("[NoAnalytics] quiet"), Text(""), ME::LogType::Error);
    Tarnwell::LogCallbackHook::OnLogMessage(Text("[Verbose] chatter"), Text(""), ME::LogType::Log);
    Tarnwell::LogCallbackHook::OnLogMessage(Text("[Verbose] but a warning"), Text(""), ME::LogType::Warning);
    const char* home = std::getenv("HOME");
    const std::string path = std::string(home == nullptr ? "/home/player" : home) + "/game/Save.cs";
    Tarnwell::LogCallbackHook::OnLogMessage(Text("failed"), Text("at " + path), ME::LogType::Error);
    const Lines lines = AnalyticsLines();
    // Four messages went in and two come out: the prefixed warning and the failure with its trace.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[Verbose] but a warning"), std::string::npos);
    // A home of just "/" is skipped too, since a slash remains in the text after any replacement
    // and the search would find it.
    if (home != nullptr && std::string(home).size() > 1)
    {
        EXPECT_EQ(lines[1].find(home), std::string::npos) << lines[1];
        // The newline that joins message and trace appears in the journal as the four characters
        // \x0a. With a home of /home/player, "at /home/player/game/Save.cs" becomes "at
        // ~/game/Save.cs".
        EXPECT_NE(lines[1].find("failed\\x0aat ~/game/Save.cs"), std::string::npos) << lines[1];
    }
    // The switch takes effect on a running provider, with no new start.
    provider->KeepPrefixedLines = true;
    Tarnwell::LogCallbackHook::OnLogMessage(Text("[NoAnalytics] kept"), Text(""), ME::LogType::Error);
    EXPECT_EQ(AnalyticsLines().size(), 1u);
    TakeLog();
}

// The package's events: credentials never in the journal or the log, purchases in whole hundredths
// rounded down, item counts of 1 leaving the text alone, one design event per parameter; without
// credentials nothing starts and every later call is ignored.
TEST_F(AnalyticsTest, TheQueueProvidersEventsAndCredentials)
{
    Ref<QueueAnalyticsProvider> provider = MakeQueueProvider(1, false);
    provider->Initialize(nullptr);
    // A repeated start does nothing, whatever identifier it gets: the list below holds a single
    // initialize line.
    provider->Initialize(Text("second"));
    // 0.999 times 100 is 99.9, which is cut to 99 and not rounded to 100.
    provider->ReportProductPurchase(Text("removeads"), 0.999f, Text("eur"), Text("receipt-text"));
    // 0.29f is slightly less than 0.29. Multiplied by 100 in double it gives 28.999999, which
    // would be cut to 28; in float the product rounds to 29, the value expected here.
    provider->ReportAmountPurchase(500, Text("CurrencyPack"), 0.29f, Text("usd"), nullptr);
    provider->ReportItemPurchase(Text("hint"), 20, Text("coins"), true, 1);
    // A count of 3 adds "(x3)" to the item but leaves the amount at 20, not 60. The boolean also
    // differs between the two calls, and nothing of it shows in their lines.
    provider->ReportItemPurchase(Text("hint"), 20, Text("coins"), false, 3);
    Ref<Tarnwell::AnalyticsParameters> parameters = Tarnwell::AnalyticsParameters::New();
    parameters->Set(Text("a"), Text("1"));
    parameters->Set(Text("b"), Text("2"));
    provider->ReportEventWithParameters(Text("Level"), parameters);
    const Lines lines = AnalyticsLines();
    // Comparing the whole list fixes the order and rules out extra lines. Real currencies come out
    // in capitals, while a game currency gets the "Game:" prefix and keeps its case. The "(x3)"
    // entry needs the longer raw string delimiter because its text contains a closing parenthesis
    // followed by a quote, which would end a plain raw string.
    EXPECT_EQ(lines, (Lines{
                         R"(AnalyticsSink.PackageInitialize(keyA=[redacted], keyB=[redacted], build="unknown build"))",
                         R"(AnalyticsSink.PackagePurchaseEvent(item="Game:removeads", currency="EUR", amount="99", cart="0"))",
                         R"(AnalyticsSink.PackagePurchaseEvent(item="Game:500", currency="USD", amount="29", cart="0"))",
                         R"(AnalyticsSink.PackagePurchaseEvent(item="Game:hint", currency="Game:coins", amount="20", cart="0"))",
                         R"x(AnalyticsSink.PackagePurchaseEvent(item="Game:hint (x3)", currency="Game:coins", amount="20", cart="0"))x",
                         R"(AnalyticsSink.PackageDesignEvent(eventName="Level:a:1", value=""))",
                         R"(AnalyticsSink.PackageDesignEvent(eventName="Level:b:2", value=""))",
                     }));
    EXPECT_FALSE(AnyContains(lines, "receipt-text"));

    Ref<QueueAnalyticsProvider> keyless = MakeQueueProvider(1, false);
    // One missing key is enough to prevent the start: the first key is still set.
    keyless->PackageKeyB = nullptr;
    keyless->Initialize(nullptr);
    keyless->ReportEvent(Text("ignored"));
    EXPECT_TRUE(AnalyticsLines().empty());
    const std::string log = TakeLog();
    EXPECT_NE(log.find(QueueAnalyticsProvider::kNoCredentialsLine), std::string::npos);
    // Both keys begin with "queue-key", so one search covers the two of them.
    EXPECT_EQ(log.find("queue-key"), std::string::npos);
}

// The session provider: one back end and one session however often it is started, its key never
// shown; its events, revenue without the receipt, and only errors and exceptions forwarded from
// the log, as native error reports with the device details.
TEST_F(AnalyticsTest, TheSessionProviderStartsOnceAndForwardsOnlyErrors)
{
    Ref<ME::GameObject> object = MakeGameObject("Session");
    object->SetActive(false);
    Ref<SessionAnalyticsProvider> provider = AddScript<SessionAnalyticsProvider>(object);
    provider->Key = Text("session-key-secret");
    provider->ForwardLogErrors = true;
    provider->CrashReports = true;
    object->SetActive(true);
    // Activation alone attaches the log listener, before Initialize has been called.
    EXPECT_TRUE(provider->ListenerAttached);
    provider->Initialize(nullptr);
    // Holding this reference keeps the first back end alive, so a replacement could not reuse its
    // address and pass the pointer comparison below.
    Ref<Game::Online::AnalyticsSessionBackend> backend = provider->Backend;
    provider->Initialize(nullptr);
    EXPECT_EQ(provider->Backend.Get(), backend.Get());
    provider->ReportAmountPurchase(500, Text("CurrencyPack"), 2.5f, Text("EUR"), Text("receipt-text"));
    Tarnwell::LogCallbackHook::OnLogMessage(Text("a warning"), Text(""), ME::LogType::Warning);
    Tarnwell::LogCallbackHook::OnLogMessage(Text("an error"), Text("trace"), ME::LogType::Error);
    Lines lines = AnalyticsLines();
    // One line for the session, one for crash reporting, one for the revenue and three for the
    // error. The warning adds none.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "AnalyticsSink.StartSession(key=[redacted])");
    EXPECT_EQ(lines[1], R"(NativeAnalytics.SetCrashReportingEnabled(enabled="true"))");
    // The receipt is left out, and the "extra" value is sent empty.
    EXPECT_EQ(lines[2], R"(AnalyticsSink.LogEvent(eventName="Revenue", timed="false", key="quantity", value="500", )"
                        R"(key="label", value="CurrencyPack", key="price", value="2.5", key="currency", value="EUR", )"
                        R"(key="extra", value=""))");
    // Crash reporting is switched off before the native error is logged and on again after it, so
    // one forwarded error takes three lines in this order.
    EXPECT_NE(lines[3].find(R"(NativeAnalytics.SetCrashReportingEnabled(enabled="false"))"), std::string::npos);
    // The device details differ between machines, so the match ends at "Model: ".
    EXPECT_NE(lines[4].find(R"(NativeAnalytics.LogError(error="LogError", message="an error\x0atrace", )"
                            R"(exception="MirelErrorInfo", reason="Model: )"),
              std::string::npos)
        << lines[4];
    EXPECT_EQ(lines[5], R"(NativeAnalytics.SetCrashReportingEnabled(enabled="true"))");
    EXPECT_FALSE(AnyContains(lines, "secret"));
    EXPECT_FALSE(AnyContains(lines, "receipt-text"));

    // Deactivating the object detaches the listener, and the error sent next must leave no native
    // report.
    object->SetActive(false);
    EXPECT_FALSE(provider->ListenerAttached);
    Tarnwell::LogCallbackHook::OnLogMessage(Text("an error"), Text(""), ME::LogType::Error);
    lines = AnalyticsLines();
    EXPECT_FALSE(AnyContains(lines, "LogError"));
    EXPECT_EQ(TakeLog().find("session-key"), std::string::npos);
}

// The session component starts the phone's session with the phone's key, forwards log errors and
// never warnings, and its static entry points do nothing without it.
TEST_F(AnalyticsTest, TheSessionComponentStartsThePhonesSession)
{
    AnalyticsWrapper::LogEvent(Text("before"), nullptr, false);
    EXPECT_TRUE(AnalyticsLines().empty());

    Ref<ME::GameObject> object = MakeGameObject("Wrapper");
    object->SetActive(false);
    Ref<AnalyticsWrapper> wrapper = AddScript<AnalyticsWrapper>(object);
    // Both phones' keys are set, so the test does not depend on which one is picked. They share
    // the ending "key-secret", which the log check at the end searches for.
    wrapper->IosKey = Text("ios-key-secret");
    wrapper->AndroidKey = Text("android-key-secret");
    wrapper->Persistent = false;
    object->SetActive(true);
    EXPECT_TRUE(wrapper->SessionStarted);
    AnalyticsWrapper::LogEvent(Text("Opened"), nullptr, true);
    AnalyticsWrapper::EndTimedEvent(Text("Opened"));
    Tarnwell::LogCallbackHook::OnLogMessage(Text("a warning"), Text(""), ME::LogType::Warning);
    Tarnwell::LogCallbackHook::OnLogMessage(Text("thrown"), Text("trace"), ME::LogType::Exception);
    const Lines lines = AnalyticsLines();
    // The positions matter here: entries 1, 4 and 6 are counted but not compared. The warning must
    // add nothing, or the exception's report would move from position 5.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "AnalyticsSink.StartSession(key=[redacted])");
    EXPECT_EQ(lines[2], R"(AnalyticsSink.LogEvent(eventName="Opened", timed="true"))");
    EXPECT_EQ(lines[3], R"(AnalyticsSink.EndTimedEvent(eventName="Opened"))");
    EXPECT_NE(lines[5].find(R"(error="LogException", message="thrown\x0atrace")"), std::string::npos) << lines[5];
    EXPECT_FALSE(AnyContains(lines, "secret"));
    const std::string log = TakeLog();
    // An event is also written to the log by name, which is why the log is searched for the keys
    // as well as the journal.
    EXPECT_NE(log.find("Analytics event: Opened"), std::string::npos);
    EXPECT_EQ(log.find("key-secret"), std::string::npos);
}

class ReporterTest : public AnalyticsTest
{
protected:
    // A reporter with the journal sink beside it, started by the next frames.
    Ref<AnalyticsEventReporter> Launch()
    {
        // Each call acts as one launch of the game: a new object with new scripts, over the same
        // stored preferences.
        Ref<ME::GameObject> object = MakeGameObject("Analytics");
        object->SetActive(false);
        // The sink is added while the object is still inactive, so it is already there when the
        // reporter starts.
        AddScript<Tarnwell::AnalyticsJournalSink>(object);
        Ref<AnalyticsEventReporter> reporter = AddScript<AnalyticsEventReporter>(object);
        object->SetActive(true);
        Frames(2);
        return reporter;
    }
};

// The first launch sends the session and first-launch events and stores the install week; a second
// launch sends no first-launch event and keeps the week, which every context event carries.
TEST_F(ReporterTest, ASecondLaunchKeepsTheInstallWeek)
{
    Ref<AnalyticsEventReporter> first = Launch();
    ASSERT_FALSE(first->get_Service().IsNull());
    Lines lines = AnalyticsLines();
    // The week is read back from the preferences instead of worked out from the clock, so the test
    // holds on any date. The empty default makes a missing entry fail the next check.
    const std::string week = ME::PlayerPrefs::GetString(Text(AnalyticsEventReporter::kInstallWeekKey), Text(""))->ToUTF8();
    EXPECT_FALSE(week.empty());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"(AnalyticsSink.Initialize(identifier=""))");
    EXPECT_NE(lines[1].find(R"(eventName="SessionStart")"), std::string::npos);
    EXPECT_NE(lines[2].find(R"(eventName="FirstLaunch")"), std::string::npos);
    EXPECT_NE(lines[2].find(R"(key="installWeek", value=")" + week + "\""), std::string::npos) << lines[2];
    // The first reporter is destroyed so that its lines cannot mix with the second launch's; the
    // preferences stay.
    ME::Object::DestroyImmediate(Ref<ME::Object>(first->get_gameObject().Get()), false);

    // A past week is stored on purpose. With the current one, a second launch that wrongly wrote
    // the week again would store the same text and go unnoticed.
    ME::PlayerPrefs::SetString(Text(AnalyticsEventReporter::kInstallWeekKey), Text("2020-W05"));
    Ref<AnalyticsEventReporter> second = Launch();
    lines = AnalyticsLines();
    EXPECT_FALSE(AnyContains(lines, "FirstLaunch"));
    EXPECT_TRUE(AnyContains(lines, "SessionStart"));
    second->ReportLevelEvent(2, Text("W1L3"));
    // Kind 9 sends nothing: the two calls give the single LevelChosen line below.
    second->ReportLevelEvent(9, Text("W1L3"));
    EXPECT_EQ(AnalyticsLines(),
              (Lines{R"(AnalyticsSink.ReportEventWithParameters(eventName="LevelChosen", key="level", value="W1L3", )"
                     R"(key="levelsCompleted", value="0", key="stars", value="0", key="installWeek", value="2020-W05"))"}));
    TakeLog();
}

// A credit of 250 sends revenue of 2.5 and the amount's bucket of 1000 in 20; a pack at price 0
// sends only its event, a priced one its revenue first; nothing is sent once sending is off.
TEST_F(ReporterTest, CreditsAndPurchasesSendRevenueFirst)
{
    Ref<AnalyticsEventReporter> reporter = Launch();
    // Drops the launch's own lines, so the counts below start from zero.
    AnalyticsLines();
    reporter->ReportRewardEvent(250);
    Lines lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"(AnalyticsSink.ReportAmountPurchase(amount="250", kind="CurrencyPack", price="2.5", )"
                        R"(currency="Coins", receipt=[redacted]))");
    // The expected label comes from the dispatcher's own function, so this check pins the
    // arguments 250, 1000 and 20 and not the wording of the label.
    const std::string bucket = Tarnwell::AnalyticsDispatcher::LogBucketLabel(250, 1000, 20)->ToUTF8();
    EXPECT_NE(lines[1].find(R"(eventName="CurrencyCredit", key="amount", value=")" + bucket + "\""), std::string::npos)
        << lines[1];

    Ref<Game::CurrencyPackRecord> pack = SR::New<Game::CurrencyPackRecord>();
    pack->ProductId = Text("coins500");
    pack->Amount = 500;
    pack->CurrencyCode = Text("EUR");
    reporter->ReportCurrencyPackPurchase(pack, 0.0f);
    lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"(eventName="CurrencyPackPurchase", key="product", value="coins500")"), std::string::npos);
    // The price comes from the argument and the amount from the pack. The same pack that gave one
    // line at price 0 now gives two.
    reporter->ReportCurrencyPackPurchase(pack, 2.93f);
    lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(R"(ReportAmountPurchase(amount="500", kind="CurrencyPack", price="2.93")"),
              std::string::npos);

    // The call is static, yet it silences the reporter that is already running. TearDown turns
    // sending on again.
    AnalyticsEventReporter::DisableSending();
    reporter->ReportRewardEvent(250);
    EXPECT_TRUE(AnalyticsLines().empty());
    TakeLog();
}

} // namespace
