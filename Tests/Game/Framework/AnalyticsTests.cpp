/*
 * Checks the analytics path from service through dispatcher to sinks, and the dispatcher's bucket
 * arithmetic. RecordingSink turns each call it receives into text in one shared trace, so a test
 * compares the whole trace to see which sinks were reached, in what order and with what arguments.
 * The fixture empties the trace and the platform journal before a test and turns the dispatcher's
 * static switch back on afterwards. A service needs a frame or an explicit Initialize before its
 * reports go through. The last test uses the journal sink instead of the recorder and reads the
 * platform journal.
 */
#include "Game/Framework/Utilities/Analytics/AnalyticsDispatcher.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsJournalSink.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Platform/Services/ServiceJournal.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace analytics_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using Tarnwell::AnalyticsDispatcher;
using Tarnwell::AnalyticsParameters;
using Tarnwell::AnalyticsService;
using Tarnwell::AnalyticsSinkArray;
using Tarnwell::IAnalyticsSink;

// One string shared by all recording sinks, so calls to different sinks keep their relative order.
// It lives for the whole process, hence the clearing in SetUp.
std::string& Trace()
{
    static std::string trace;
    return trace;
}

// Null becomes the word null, which keeps it apart from an empty string in the trace.
std::string Show(const Ref<System::String>& text)
{
    return text.IsNull() ? "null" : text->ToUTF8();
}

// Writes "name.Operation(arguments);" for every call; raises from every report when failing.
class RecordingSink final : public MirelEngine::MonoBehaviour, public IAnalyticsSink
{
    MIREL_CLASS(RecordingSink, MirelEngine::MonoBehaviour, "AnalyticsTests", "RecordingSink")
    MIREL_IMPLEMENTS(IAnalyticsSink)
    MIREL_FIELD(Ref<System::String>, label);
    // Read after the call is recorded, so it can be switched on at any point before a report.
    MIREL_FIELD(bool, failing);

    Ref<System::Object> Settings() override { return nullptr; }
    void Initialize(Ref<System::String> identifier) override { Write("Initialize(" + Show(identifier) + ")"); }
    void ReportNote(Ref<System::String> text) override { Write("Note(" + Show(text) + ")"); }
    void ReportError(Ref<System::String> identifier, Ref<System::String> message) override
    {
        Write("Error(" + Show(identifier) + "," + Show(message) + ")");
    }
    void ReportEvent(Ref<System::String> eventName) override { Write("Event(" + Show(eventName) + ")"); }
    void ReportEventWithParameters(Ref<System::String> eventName, Ref<AnalyticsParameters> parameters) override
    {
        // A null dictionary shows as -1, while an empty one shows as 0.
        Write("EventWith(" + Show(eventName) + "," + std::to_string(parameters.IsNull() ? -1 : parameters->Count()) +
              ")");
    }
    void ReportAmountPurchase(int32_t amount, Ref<System::String> kind, float price, Ref<System::String> currency,
                              Ref<System::String> receipt) override
    {
        // std::to_string prints a float with six decimals, so a price of 0.5 appears as 0.500000
        // in the expected traces.
        Write("Amount(" + std::to_string(amount) + "," + Show(kind) + "," + std::to_string(price) + "," +
              Show(currency) + "," + Show(receipt) + ")");
    }
    void ReportProductPurchase(Ref<System::String> product, float price, Ref<System::String> currency,
                               Ref<System::String> receipt) override
    {
        Write("Product(" + Show(product) + "," + std::to_string(price) + "," + Show(currency) + "," + Show(receipt) +
              ")");
    }
    void ReportItemPurchase(Ref<System::String> item, int32_t value, Ref<System::String> currency, bool flag,
                            int32_t count) override
    {
        Write("Item(" + Show(item) + "," + std::to_string(value) + "," + Show(currency) + "," +
              (flag ? "true" : "false") + "," + std::to_string(count) + ")");
    }
    void ReportCount(int32_t number) override { Write("Count(" + std::to_string(number) + ")"); }

private:
    // Records first and raises second, so a failing sink still leaves its own call in the trace.
    // That is how a test tells a sink that failed from one that was not reached. Initialize also
    // comes through here and would raise too.
    void Write(const std::string& call)
    {
        Trace() += Show(label) + "." + call + ";";
        if (failing)
            SR::Raise<System::InvalidOperationException>("sink failed");
    }
};

void RegisterAnalyticsTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<RecordingSink>(image);
}

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

class AnalyticsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("AnalyticsTests.dll", &RegisterAnalyticsTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Must happen before the test adds sinks, since the trace may still hold the calls of an
        // earlier test.
        Trace().clear();
        // Taking the journal empties it; the result is dropped because only lines written by the
        // coming test matter.
        Mirel::Services::TakeJournal();
    }
    void TearDown() override
    {
        // Enabled is static and some tests turn it off. Restoring it here also covers a test that
        // ends early on a failed assertion.
        AnalyticsDispatcher::Enabled = true;
        FrameworkTest::TearDown();
    }

    // Several sinks may sit on one game object; the label tells them apart in the trace.
    Ref<RecordingSink> AddSink(const Ref<MirelEngine::GameObject>& gameObject, const char* label)
    {
        Ref<RecordingSink> sink = AddScript<RecordingSink>(gameObject);
        sink->label = Text(label);
        return sink;
    }

    // Builds a dispatcher over the sinks in the given order. A null entry is copied as null, which
    // lets a test place a gap between two sinks.
    static Ref<AnalyticsDispatcher> Dispatcher(Mirel::ScriptRuntime::TracedVector<Ref<IAnalyticsSink>> sinks)
    {
        Ref<AnalyticsSinkArray> array = AnalyticsSinkArray::New(int32_t(sinks.size()));
        for (size_t i = 0; i < sinks.size(); ++i)
            (*array)[int32_t(i)] = sinks[i];
        return SR::New<AnalyticsDispatcher>(array);
    }

    static Ref<AnalyticsParameters> Parameters(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        Ref<AnalyticsParameters> parameters = AnalyticsParameters::New();
        for (const auto& [key, value] : entries)
            parameters->Add(Text(key), Text(value));
        return parameters;
    }

    // Every report once, through the dispatcher's own operations.
    static void ReportEverything(const Ref<AnalyticsDispatcher>& dispatcher)
    {
        dispatcher->ReportNote(Text("n"));
        // The null message checks that a missing argument is passed on as null.
        dispatcher->ReportError(Text("id"), nullptr);
        dispatcher->ReportEvent(Text("e"));
        dispatcher->ReportEventWithParameters(Text("p"), Parameters({{"a", "1"}, {"b", "2"}}));
        dispatcher->ReportAmountPurchase(3, Text("coins"), 0.5f, Text("EUR"), Text("r1"));
        dispatcher->ReportProductPurchase(Text("pack"), 1.25f, Text("USD"), Text("r2"));
        dispatcher->ReportItemPurchase(Text("rope"), 7, Text("coins"), true, 2);
        dispatcher->ReportCount(-4);
    }
};

TEST_F(AnalyticsTest, BucketLabelsGiveRanges)
{
    struct LogCase
    {
        int32_t value, max, buckets;
        const char* label;
    };
    // In these rows a value below zero gives the label "<0" and a value at or above max gives
    // ">=max". In between, a bucket holding a single number is shown as that number alone, as for
    // 1, and a wider one as first-last with both ends included, so 20 falls in 19-22.
    const LogCase logCases[] = {
        {0, 50, 20, "0"},
        {1, 50, 20, "1"},
        {7, 50, 20, "6-7"},
        {20, 50, 20, "19-22"},
        {49, 50, 20, "42-49"},
        {50, 50, 20, ">=50"},
        {60, 50, 20, ">=50"},
        {-1, 50, 20, "<0"},
        {100, 1000, 20, "90-125"},
        // Degenerate ranges come out defined, whatever they mean.
        {5, 50, 0, "-2147483648-2147483647"},
        {0, 0, 20, ">=0"},
    };
    for (const LogCase& c : logCases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.max));
        EXPECT_EQ(AnalyticsDispatcher::LogBucketLabel(c.value, c.max, c.buckets)->ToUTF8(), c.label);
    }
    // The start is the lower end of the same bucket that the label names: 20 gives 19. A value
    // past max, such as 70, gives max itself.
    EXPECT_EQ(AnalyticsDispatcher::LogBucketStart(20, 50, 20), 19);
    EXPECT_EQ(AnalyticsDispatcher::LogBucketStart(70, 50, 20), 50);

    struct LinearCase
    {
        int32_t value, min, max, buckets;
        const char* label;
    };
    // With 0 to 100 in 10 buckets the width is 10, so 15 falls in the second bucket, 10-19. With 2
    // to 12 in 4 buckets, 3 is in the first one, which ends just before 2 + 2 = 4, giving 2-3. The
    // value 7 is in the third, which starts at 2 + 5 = 7 and ends just before 2 + 8 = 10, giving
    // 7-9.
    const LinearCase linearCases[] = {
        {0, 0, 100, 10, "0-9"},
        {15, 0, 100, 10, "10-19"},
        {99, 0, 100, 10, "90-99"},
        {100, 0, 100, 10, ">=100"},
        {-5, 0, 100, 10, "<0"},
        // Width 2.5: 2.5 rounds to 2, 7.5 to 8.
        {3, 2, 12, 4, "2-3"},
        {7, 2, 12, 4, "7-9"},
    };
    for (const LinearCase& c : linearCases)
    {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.min) + ".." + std::to_string(c.max));
        EXPECT_EQ(AnalyticsDispatcher::LinearBucketLabel(c.value, c.min, c.max, c.buckets)->ToUTF8(), c.label);
    }
    EXPECT_EQ(AnalyticsDispatcher::LinearBucketStart(7, 2, 12, 4), 7);
    // Values outside the range are held to its ends: 1 gives the minimum 2, and 13 gives the
    // maximum 12.
    EXPECT_EQ(AnalyticsDispatcher::LinearBucketStart(1, 2, 12, 4), 2);
    EXPECT_EQ(AnalyticsDispatcher::LinearBucketStart(13, 2, 12, 4), 12);
}

TEST_F(AnalyticsTest, ReportsReachEverySinkInOrderWhileEnabled)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Sinks");
    Ref<AnalyticsSinkArray> source = AnalyticsSinkArray::New(2);
    (*source)[0] = AddSink(host, "a");
    (*source)[1] = AddSink(host, "b");
    Ref<AnalyticsDispatcher> dispatcher = SR::New<AnalyticsDispatcher>(source);
    // The dispatcher keeps a copy.
    (*source)[1] = nullptr;

    ReportEverything(dispatcher);
    const std::string each[] = {"Note(n)",
                                "Error(id,null)",
                                "Event(e)",
                                "EventWith(p,2)",
                                "Amount(3,coins,0.500000,EUR,r1)",
                                "Product(pack,1.250000,USD,r2)",
                                "Item(rope,7,coins,true,2)",
                                "Count(-4)"};
    std::string expected;
    // One report goes to both sinks before the next report starts, so the trace alternates:
    // a.Note(n);b.Note(n);a.Error(id,null); and so on. Sink b still appears although its slot in
    // the source array was set to null.
    for (const std::string& call : each)
        expected += "a." + call + ";b." + call + ";";
    EXPECT_EQ(Trace(), expected);

    Trace().clear();
    AnalyticsDispatcher::Enabled = false;
    ReportEverything(dispatcher);
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(AnalyticsTest, AFailingOrMissingSinkStopsTheReportThere)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Sinks");
    Ref<RecordingSink> failing = AddSink(host, "bad");
    failing->failing = true;
    // The failing sink stands in the middle, so the trace shows both that the sink before it was
    // served and that the one after it was not.
    Ref<AnalyticsDispatcher> dispatcher = Dispatcher({AddSink(host, "a"), failing, AddSink(host, "c")});
    // RaisedClass gives the name of the exception class that the call raised, or an empty string
    // when it raised nothing.
    EXPECT_EQ(routine_test::RaisedClass([&] { dispatcher->ReportCount(1); }), "InvalidOperationException");
    EXPECT_EQ(Trace(), "a.Count(1);bad.Count(1);");

    Trace().clear();
    dispatcher = Dispatcher({AddSink(host, "a"), nullptr, AddSink(host, "c")});
    EXPECT_EQ(routine_test::RaisedClass([&] { dispatcher->ReportEvent(Text("e")); }), "NullReferenceException");
    EXPECT_EQ(Trace(), "a.Event(e);");
    // Off, even a missing sink is never reached.
    AnalyticsDispatcher::Enabled = false;
    EXPECT_EQ(routine_test::RaisedClass([&] { dispatcher->ReportEvent(Text("e")); }), "");
}

TEST_F(AnalyticsTest, TheServiceKeepsTheSinksEnabledAtInitialization)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Analytics");
    Ref<AnalyticsService> service = AddScript<AnalyticsService>(host);
    AddSink(host, "a");
    Ref<RecordingSink> off = AddSink(host, "off");
    off->set_enabled(false);
    AddSink(host, "c");
    // Another object's sink is not the service's.
    AddSink(MakeGameObject("Elsewhere"), "far");
    // No frame has run yet, so the service is not initialized and a report raises instead of being
    // dropped.
    EXPECT_EQ(routine_test::RaisedClass([&] { service->ReportCount(1); }), "NullReferenceException");

    // The first frame initializes the service, which collects the enabled sinks of its own object.
    // The sinks must therefore be added, and one of them disabled, before this line.
    Frame();
    EXPECT_EQ(Trace(), "a.Initialize(null);c.Initialize(null);");
    // Enabling a sink after initialization does not add it: the report below still reaches only a
    // and c.
    off->set_enabled(true);
    Trace().clear();
    service->ReportProductPurchase(Text("pack"), 0.99f, Text("EUR"), Text("receipt"));
    EXPECT_EQ(Trace(), "a.Product(pack,0.990000,EUR,receipt);c.Product(pack,0.990000,EUR,receipt);");
    EXPECT_EQ(AnalyticsService::get_Instance().Get(), service.Get());
    // Awake registered it already: initializing does not count it a second time.
    EXPECT_EQ(Tarnwell::Singleton<AnalyticsService>::registrations.Get(), 1);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(AnalyticsTest, AServiceLeftToItsOwnerWaitsForInitialize)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Analytics");
    // Inactive while it is being set up, so the service does not wake before
    // initializeAutomatically has been cleared.
    host->SetActive(false);
    Ref<AnalyticsService> service = AddScript<AnalyticsService>(host);
    service->initializeAutomatically = false;
    AddSink(host, "a");
    host->SetActive(true);
    Frame();
    // A frame has passed on the active object, yet the sink was not initialized and there is no
    // dispatcher.
    EXPECT_EQ(Trace(), "");
    EXPECT_TRUE(service->get_dispatcher().IsNull());
    service->Initialize();
    service->ReportNote(Text("n"));
    EXPECT_EQ(Trace(), "a.Initialize(null);a.Note(n);");
    EXPECT_EQ(Tarnwell::Singleton<AnalyticsService>::registrations.Get(), 1);
}

// The whole road: service, journal sink, internal calls, the platform's journal. The receipt
// reaches the sink but neither the journal nor the log.
TEST_F(AnalyticsTest, TheJournalSinkWritesOneLinePerReportWithReceiptsRedacted)
{
    Ref<MirelEngine::GameObject> host = MakeGameObject("Analytics");
    AddScript<Tarnwell::AnalyticsJournalSink>(host);
    Ref<AnalyticsService> service = AddScript<AnalyticsService>(host);
    // Initializes the service, which writes the Initialize line that heads the expected journal.
    Frame();
    // The journal writes a null text as an empty value, unlike the recorder's trace, which shows
    // it as null.
    service->ReportNote(nullptr);
    service->ReportError(Text("E1"), Text("broke"));
    service->ReportEvent(Text("Start"));
    // Parameters copies both texts into managed strings during the call, while the temporary
    // behind c_str() is still alive. The label for 20 out of 50 in 20 buckets is 19-22, as in the
    // bucket test.
    service->ReportEventWithParameters(
        Text("LevelDone"),
        Parameters({{"stars", "3"}, {"time", AnalyticsDispatcher::LogBucketLabel(20, 50, 20)->ToUTF8().c_str()}}));
    // With null parameters the line holds the event name alone, with no key or value.
    service->ReportEventWithParameters(Text("Bare"), nullptr);
    service->ReportAmountPurchase(500, Text("coins"), 4.99f, Text("EUR"), Text("SECRET-RECEIPT-1"));
    service->ReportProductPurchase(Text("bridge.pack"), 0.99f, Text("USD"), Text("SECRET-RECEIPT-2"));
    service->ReportItemPurchase(Text("rope"), 12, Text("coins"), false, 3);
    service->ReportCount(9);
    const std::vector<std::string> expected = {
        "AnalyticsSink.Initialize(identifier=\"\")",
        "AnalyticsSink.ReportNote(text=\"\")",
        "AnalyticsSink.ReportError(identifier=\"E1\", message=\"broke\")",
        "AnalyticsSink.ReportEvent(eventName=\"Start\")",
        "AnalyticsSink.ReportEventWithParameters(eventName=\"LevelDone\", key=\"stars\", value=\"3\", key=\"time\", "
        "value=\"19-22\")",
        "AnalyticsSink.ReportEventWithParameters(eventName=\"Bare\")",
        "AnalyticsSink.ReportAmountPurchase(amount=\"500\", kind=\"coins\", price=\"4.99\", currency=\"EUR\", "
        "receipt=[redacted])",
        "AnalyticsSink.ReportProductPurchase(product=\"bridge.pack\", price=\"0.99\", currency=\"USD\", "
        "receipt=[redacted])",
        "AnalyticsSink.ReportItemPurchase(item=\"rope\", value=\"12\", currency=\"coins\", flag=\"false\", "
        "count=\"3\")",
        "AnalyticsSink.ReportCount(number=\"9\")",
    };
    // Compares the whole list, so an extra line, a missing one or a changed order fails as well.
    EXPECT_EQ(Mirel::Services::TakeJournal(), expected);
    EXPECT_EQ(TakeLog(), "");
}
} // namespace analytics_test
