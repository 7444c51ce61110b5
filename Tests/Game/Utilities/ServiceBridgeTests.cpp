// The platform service bridge on the framework's headless engine: the once-per-process
// initialisation under two threads, the five operations over the stub and a counting variant,
// the masked request log, listeners with their copy-walked dispatch, pending responses, the
// native boundary of the callback variant, and the singleton component.

#include "Game/Utilities/Logging/LevelLog.h"
#include "Game/Utilities/Logging/LogMask.h"
#include "Game/Utilities/Service/ServiceBridge.h"
#include "Game/Utilities/Service/ServiceBridgeVariants.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace service_bridge_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// What the counting bridge saw: init steps in order, and requests per transport.
struct Journal
{
    // Atomic because the two-thread test would raise it from both threads if the initialisation
    // ever ran twice. It counts entries to step 1, so a retry after a failure counts again.
    std::atomic<int> initCalls{0};
    // Goes up before the answer is chosen, so a transport that raises is counted as well.
    std::atomic<int> transportCalls{0};
    // One digit per step entered, in order. It has no lock of its own and relies on the bridge
    // letting one thread at a time run the steps.
    std::string steps;
    // The step that raises (0 none) and the answer every transport gives.
    int failingStep = 0;
    // Two values are commands rather than text: "raise" makes the transport raise, and "(null)"
    // makes it return a null string. Any other value is returned as it stands.
    std::string answer = "{\"head\":\"ok\"}";
    // Written by the transports, which two threads may run at once.
    std::mutex requestMutex;
    // Holds "(null)" if the transport was handed a null string. SetUp does not clear it, so a test
    // that compares it clears it first.
    std::string lastRequest;
};
// Shared by every CountingBridge, so a second bridge made inside a test adds to the same counts
// and steps.
Journal g_Journal;

// Replaces the four init steps and the five transports with entries in g_Journal. What remains of
// the base class, the order of steps, the JSON and the error handling, is what the tests exercise.
class CountingBridge final : public Game::ServiceBridge
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CountingBridge, Game::ServiceBridge, "ServiceBridgeTests", "CountingBridge")
    CountingBridge() : ServiceBridge() {}

    // Records the step before it may raise, so a run that fails in step 3 leaves "123" in the
    // journal, not "12".
    void Step(int step)
    {
        if (step == 1)
        {
            ++g_Journal.initCalls;
            // Long enough for a second thread to arrive while the first initialises.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // Works for one-digit steps only: step 3 gives the character '3'.
        g_Journal.steps += char('0' + step);
        if (g_Journal.failingStep == step)
            SR::Raise<System::InvalidOperationException>("step %d", step);
    }
    void InitStep1() override { Step(1); }
    void InitStep2() override { Step(2); }
    void InitStep3() override { Step(3); }
    void InitStep4() override { Step(4); }
    // The order matters: count, then record the request, then raise or answer. A test can
    // therefore still compare the request of a call whose transport failed.
    Ref<System::String> Answer(Ref<System::String> request)
    {
        ++g_Journal.transportCalls;
        {
            // The lock covers only the recording and is released before the answer is made or an
            // error raised. The answer is read without it, so tests set it before they start
            // threads.
            std::lock_guard<std::mutex> lock(g_Journal.requestMutex);
            g_Journal.lastRequest = request.IsNull() ? "(null)" : request->ToUTF8();
        }
        if (g_Journal.answer == "raise")
            SR::Raise<System::ArgumentException>("transport down");
        return g_Journal.answer == "(null)" ? Ref<System::String>() : System::String::New(g_Journal.answer.c_str());
    }
    // All five transports share one body, so the journal does not tell which of them ran. Tests
    // tell the operations apart by the request text.
    Ref<System::String> Transport0(Ref<System::String> r) override { return Answer(r); }
    Ref<System::String> Transport1(Ref<System::String> r) override { return Answer(r); }
    Ref<System::String> Transport2(Ref<System::String> r) override { return Answer(r); }
    Ref<System::String> Transport3(Ref<System::String> r) override { return Answer(r); }
    Ref<System::String> Transport4(Ref<System::String> r) override { return Answer(r); }
};

// Two singleton variants, for the one-type rule.
#define SINGLETON_TEST_BRIDGE(Name)                                                                                    \
    class Name final : public Game::SingletonServiceBridge                                                             \
    {                                                                                                                  \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Name, Game::SingletonServiceBridge, "ServiceBridgeTests", #Name)               \
        Name() : SingletonServiceBridge() {}                                                                           \
        void InitStep3() override {}                                                                                   \
        void InitStep4() override {}                                                                                   \
        Ref<System::String> Transport0(Ref<System::String> r) override { return r; }                                   \
        Ref<System::String> Transport1(Ref<System::String> r) override { return r; }                                   \
        Ref<System::String> Transport2(Ref<System::String> r) override { return r; }                                   \
        Ref<System::String> Transport3(Ref<System::String> r) override { return r; }                                   \
        Ref<System::String> Transport4(Ref<System::String> r) override { return r; }                                   \
    };
// Each variant echoes the request as its answer and empties steps 3 and 4. Steps 1 and 2 stay
// those of the base class.
SINGLETON_TEST_BRIDGE(FirstSingleton)
SINGLETON_TEST_BRIDGE(OtherSingleton)
#undef SINGLETON_TEST_BRIDGE

// A pending request's callback that writes what it is told.
class RecordingCallback final : public System::Object, public Game::ServiceCallback
{
    // The trace pointer is borrowed and no method checks it for null. It has to be set before the
    // callback can be called, and the string must outlive the pending request.
    MIREL_CLASS(RecordingCallback, System::Object, "ServiceBridgeTests", "RecordingCallback")
    MIREL_IMPLEMENTS(Game::ServiceCallback)
    std::string* trace = nullptr;
    // Each entry ends in a semicolon, so one comparison of the trace checks both the order and the
    // number of calls.
    void OnComplete() override { *trace += "complete;"; }
    // Turns the map back into JSON, so the answer {"head":"h"} is traced as data {"head":"h"}; and
    // an empty map as data {};
    void OnData(Ref<Game::DictionaryMapper::Map> data) override
    {
        *trace += "data " + Game::JsonText::Serialize(Ref<System::Object>(data.GetObject()))->ToUTF8() + ";";
    }
    void OnFailure(Ref<Game::ServiceError> error) override
    {
        *trace += "failure " + error->get_Message()->ToUTF8() + ";";
    }
};

// Handed to OpenAssemblies by SetUpTestSuite, so the runtime knows these classes by the time SetUp
// makes the first CountingBridge.
void RegisterClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<CountingBridge>(image);
    SR::RegisterClass<FirstSingleton>(image);
    SR::RegisterClass<OtherSingleton>(image);
    SR::RegisterClass<RecordingCallback>(image);
}
} // namespace service_bridge_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace service_bridge_test;
using Game::ServiceBridge;
using Game::ServiceDispatcher;
using SR::Ref;

Ref<System::String> S(const char* text)
{
    return System::String::New(text);
}

// "ok", or the raised error's class with, for service errors, the message, then each cause.
std::string Outcome(const std::function<void()>& call)
{
    // Only managed exceptions become text. Any other C++ exception passes through and fails the
    // calling test.
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        std::string out;
        // Goes from the outermost error to the innermost cause. A ServiceError "x" caused by a
        // KeyNotFoundException gives "ServiceError x <- KeyNotFoundException".
        for (System::Exception* e = raised.GetException(); e != nullptr; e = e->get_InnerException().Get())
        {
            out += out.empty() ? "" : " <- ";
            out += e->GetRuntimeClass()->name;
            // Only service errors show their message, so expectations do not depend on the wording
            // of the runtime's own exceptions. The class must match exactly; a subclass would show
            // its name alone.
            if (e->GetRuntimeClass() == Game::ServiceError::StaticClass())
                out += std::string(" ") + (e->get_Message().IsNull() ? "null" : e->get_Message()->ToUTF8());
        }
        return out;
    }
    return "ok";
}

// A new thread must be attached to the runtime before it touches managed objects, and detached by
// that same thread afterwards. The body must let no exception out: that would skip the detach and
// end the process through std::terminate.
template <class F>
std::thread AttachedThread(F body)
{
    return std::thread([body] {
        SR::RuntimeThread* attached = SR::RuntimeApiThreadAttach(SR::RuntimeApiGetDomain());
        body();
        SR::RuntimeApiThreadDetach(attached);
    });
}

class ServiceBridgeTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ServiceBridgeTests.dll", &service_bridge_test::RegisterClasses); }
    // The initialised flag, the listener and pending registries and the singleton are static and
    // outlive a test. Without these resets the outcome of a test would depend on which ran before
    // it.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        g_Journal.initCalls = 0;
        g_Journal.transportCalls = 0;
        g_Journal.steps.clear();
        g_Journal.failingStep = 0;
        g_Journal.answer = "{\"head\":\"ok\"}";
        // With the flag left set from an earlier test, no init step would run and the expected
        // step strings would stay empty.
        ServiceBridge::ResetInitialization();
        ServiceDispatcher::ClearRegistries();
        Game::SingletonServiceBridge::ResetForTests();
        m_Bridge = SR::New<CountingBridge>();
    }
    // Lets go of the bridge before the framework is torn down, and puts an empty native side in
    // place so that no later test calls into the lambdas of this one.
    void TearDown() override
    {
        m_Bridge = nullptr;
        Game::CallbackServiceBridge::SetNativeSide(Game::NativeServiceSide{});
        FrameworkTest::TearDown();
    }

    // Counts the prints whose level is neither 2 nor 3. It covers everything captured since the
    // log was last cleared, so a caller that wants the errors of one call clears the log first.
    int Errors()
    {
        int errors = 0;
        for (const LogCapture::Print& print : m_Log.Prints())
            errors += print.level != 2 && print.level != 3;
        return errors;
    }

    Ref<CountingBridge> m_Bridge;
};

// The TSan suite runs this one too: the flag is tested once without the lock.
TEST_F(ServiceBridgeTest, TwoThreadsOnAFreshProcessRunTheInitStepsOnce)
{
    // Start gate: each thread raises it and then spins until it reads 2, so neither enters
    // Operation0 before both are running.
    std::atomic<int> ready{0};
    // Sized before the threads start, and each thread writes only its own element, so the writes
    // need no lock.
    std::vector<std::string> heads(2);
    std::vector<std::thread> threads;
    Ref<CountingBridge> bridge = m_Bridge;
    for (int i = 0; i < 2; ++i)
    {
        // The index is captured by value because the loop changes it while the threads run. The
        // other locals are captured by reference and stay alive until both threads are joined.
        threads.push_back(AttachedThread([&, i] {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            heads[i] = bridge->Operation0()->head->ToUTF8();
        }));
    }
    for (std::thread& thread : threads)
        thread.join();
    // Both threads send their own request, but only one runs the steps. A second initialisation
    // would show as a count of 2 and eight digits in the steps.
    EXPECT_EQ(g_Journal.initCalls.load(), 1);
    EXPECT_EQ(g_Journal.steps, "1234");
    EXPECT_EQ(g_Journal.transportCalls.load(), 2);
    EXPECT_EQ(heads, (std::vector<std::string>{"ok", "ok"}));
    EXPECT_TRUE(ServiceBridge::get_IsInitialized());
}

TEST_F(ServiceBridgeTest, AFailingInitStepLeavesTheProcessUninitialised)
{
    g_Journal.failingStep = 3;
    EXPECT_EQ(Outcome([&] { m_Bridge->Operation0(); }), "InvalidOperationException");
    EXPECT_FALSE(ServiceBridge::get_IsInitialized());
    // The initialisation comes before the sending, so a failed step means that no request leaves
    // the bridge.
    EXPECT_EQ(g_Journal.transportCalls.load(), 0);
    g_Journal.failingStep = 0;
    m_Bridge->Operation0();
    // "123" comes from the failed run and "1234" from the next operation: a retry starts again at
    // step 1, not at the step that failed.
    EXPECT_EQ(g_Journal.steps, "1231234");
    // Initialised once, for every bridge of the process.
    SR::New<CountingBridge>()->Operation0();
    EXPECT_EQ(g_Journal.steps, "1231234");
}

TEST_F(ServiceBridgeTest, OperationsSendTheirRequestsAndReadTheAnswers)
{
    Ref<Game::StubServiceBridge> stub = ServiceDispatcher::get_Stub();
    ASSERT_FALSE(stub.IsNull());
    // Every call gives the same stub object.
    EXPECT_EQ(stub.Get(), ServiceDispatcher::get_Stub().Get());
    EXPECT_EQ(stub->Operation0()->head->ToUTF8(), "status");
    EXPECT_EQ(stub->Operation1(SR::New<Game::TextRequest>())->head->ToUTF8(), "status");
    EXPECT_FALSE(stub->Operation4(SR::New<Game::PairRequest>()));

    struct Case
    {
        // The answer goes into the journal before the call. The request is the JSON the transport
        // must have received, and the outcome is in the form that Outcome returns.
        const char* answer;
        std::function<void(CountingBridge*)> call;
        const char* request;
        const char* outcome;
    };
    auto op1 = [](CountingBridge* b) {
        Ref<Game::TextRequest> r = SR::New<Game::TextRequest>();
        r->text1 = S("t");
        b->Operation1(r);
    };
    // The member textList travels under the JSON key "texts", just as flag in the next request
    // travels as "enabled".
    auto op2 = [](CountingBridge* b) {
        Ref<Game::TextListRequest> r = SR::New<Game::TextListRequest>();
        r->textList = Game::DictionaryMapper::TextList::New();
        r->textList->Add(S("a"));
        b->Operation2(r);
    };
    auto op3 = [](CountingBridge* b) {
        Ref<Game::FlagRequest> r = SR::New<Game::FlagRequest>();
        r->flag = true;
        b->Operation3(r);
    };
    // The second member is left unset on purpose: it is sent as an explicit null, not left out of
    // the JSON.
    auto op4 = [](CountingBridge* b) {
        Ref<Game::PairRequest> r = SR::New<Game::PairRequest>();
        r->primary = S("p");
        // Reached only in the row whose answer is accepted. In the others Operation4 raises first
        // and the outcome alone decides.
        EXPECT_FALSE(b->Operation4(r));
    };
    // The same "busy" answer surfaces in two ways: operation 1 wraps it as the cause of a failed
    // record reading, operation 4 raises it directly. An answer that is valid JSON but no object,
    // such as [1], and a null answer both end in a NullReferenceException.
    const Case cases[] = {
        {"{\"head\":\"ok\"}", op1, "{\"text1\":\"t\"}", "ok"},
        {"{\"head\":\"ok\"}", op2, "{\"texts\":[\"a\"]}", "ok"},
        {"{\"head\":\"ok\"}", op3, "{\"enabled\":true}", "ok"},
        {"{\"head\":\"ok\"}", op4, "{\"primary\":\"p\",\"secondary\":null}", "ok"},
        {"{\"error\":\"busy\"}", op1, "{\"text1\":\"t\"}",
         "ServiceError Reading a service record from JSON failed. <- ServiceError busy"},
        {"{\"error\":\"busy\"}", op4, "{\"primary\":\"p\",\"secondary\":null}", "ServiceError busy"},
        {"[1]", op4, "{\"primary\":\"p\",\"secondary\":null}", "NullReferenceException"},
        {"(null)", op4, "{\"primary\":\"p\",\"secondary\":null}", "NullReferenceException"},
        {"raise", op3, "{\"enabled\":true}", "ArgumentException"},
    };
    for (const Case& c : cases)
    {
        g_Journal.answer = c.answer;
        // Several rows in a row expect the same request. Without the clearing, a call that sent
        // nothing would pass on the text left by the row before.
        g_Journal.lastRequest.clear();
        EXPECT_EQ(Outcome([&] { c.call(m_Bridge.Get()); }), c.outcome) << c.answer << " " << c.request;
        EXPECT_EQ(g_Journal.lastRequest, c.request);
    }

    // A null request fails before any transport, after the initialisation.
    const int sent = g_Journal.transportCalls.load();
    const std::function<void()> nullRequests[] = {[&] { m_Bridge->Operation1(nullptr); },
                                                  [&] { m_Bridge->Operation2(nullptr); },
                                                  [&] { m_Bridge->Operation3(nullptr); },
                                                  [&] { m_Bridge->Operation4(nullptr); }};
    for (const auto& call : nullRequests)
        EXPECT_EQ(Outcome(call), "NullReferenceException");
    EXPECT_EQ(g_Journal.transportCalls.load(), sent);
}

// Requests carry tokens: the elapsed-time line shows each text of a request by its last four
// characters only.
TEST_F(ServiceBridgeTest, TheRequestLogMasksEveryTextToItsLastFourCharacters)
{
    // Drops what was logged so far, so that the search below sees only the lines of this
    // operation.
    TakeLog();
    Ref<Game::TextListRequest> request = SR::New<Game::TextListRequest>();
    request->textList = Game::DictionaryMapper::TextList::New();
    request->textList->Add(S("push-token-0123456789abcdef"));
    request->textList->Add(S("abc"));
    m_Bridge->Operation2(request);
    const std::string log = TakeLog();
    EXPECT_EQ(log.find("push-token"), std::string::npos) << log;
    EXPECT_NE(log.find("[CountingBridge] Service operation 2 answered in "), std::string::npos) << log;
    // The long token keeps its last four characters, "cdef". The three characters of "abc" would
    // all be shown by that rule, so the text becomes stars alone.
    EXPECT_NE(log.find(" ms: {\"texts\":[\"****cdef\",\"****\"]}"), std::string::npos) << log;

    struct Case
    {
        const char* text;
        const char* token;
        const char* texts;
    };
    // Four characters or fewer are hidden entirely; from five on the last four show, so "abcde"
    // gives "****bcde". MaskToken treats its input as plain characters, quotes and brackets
    // included. MaskTexts masks inside JSON: strings at any depth change, while keys, numbers and
    // null stay. Input that is not JSON is masked as one token.
    const Case cases[] = {
        {"", "****", "****"},
        {"abcd", "****", "****"},
        {"abcde", "****bcde", "****bcde"},
        {"\"secret99\"", "****t99\"", "\"****et99\""},
        {"{\"a\":{\"b\":[\"123456\",5,null]}}", "****l]}}", "{\"a\":{\"b\":[\"****3456\",5,null]}}"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Game::LogMask::MaskToken(S(c.text))->ToUTF8(), c.token) << c.text;
        EXPECT_EQ(Game::BridgeLogger::MaskTexts(S(c.text))->ToUTF8(), c.texts) << c.text;
    }
    // Null stays null and is not turned into stars.
    EXPECT_TRUE(Game::LogMask::MaskToken(nullptr).IsNull());
}

TEST_F(ServiceBridgeTest, ListenersHearTheirEventsInOrder)
{
    std::string trace;
    // Each call makes a separate handler that writes its mark and the event's head, or "-" if the
    // event or its head is null.
    auto handler = [&trace](const char* mark) {
        return Ref<Game::DetailEventHandler>(Game::DetailEventHandler::FromLambda([&trace,
                                                                                   mark](Ref<Game::DetailEvent> event) {
            trace += std::string(mark) + (event.IsNull() || event->head.IsNull() ? "-" : event->head->ToUTF8()) + ";";
        }));
    };
    Ref<Game::DetailEventHandler> a = handler("a");
    Ref<Game::DetailEventHandler> b = handler("b");
    m_Bridge->AddDetailListener(a);
    m_Bridge->AddDetailListener(b);
    // A second registration of the same handler is kept, so it is called twice, each time at its
    // own place in the order.
    m_Bridge->AddDetailListener(a);
    ServiceDispatcher::HandleEvent(S("{\"event\":\"detail\",\"data\":{\"head\":\"h\"}}"));
    EXPECT_EQ(trace, "ah;bh;ah;");

    // Removing takes the first registration of an equal handler; an unknown one changes nothing.
    m_Bridge->RemoveDetailListener(a);
    // A new handler that was never added, and a null handler for an event without listeners: both
    // removals must pass without an error and leave the list b, a.
    m_Bridge->RemoveDetailListener(handler("c"));
    m_Bridge->RemoveItemListener(Ref<Game::ItemEventHandler>());
    trace.clear();
    ServiceDispatcher::HandleEvent(S("{\"event\":\"detail\",\"data\":{\"head\":\"h\"}}"));
    EXPECT_EQ(trace, "bh;ah;");

    struct Case
    {
        const char* envelope;
        const char* trace;
        const char* outcome;
    };
    // The last five rows fail before any listener is reached. The registered name is "item", so
    // "items" is unknown, and a missing event key gives the same KeyNotFoundException. A number as
    // the event name is read as null, hence the ArgumentNullException. An error inside the data is
    // not passed to detail listeners and raises nothing.
    const Case cases[] = {
        // Without data every listener completes, which the event adapters ignore.
        {"{\"event\":\"detail\"}", "", "ok"},
        {"{\"event\":\"detail\",\"data\":\"text\"}", "", "NullReferenceException"},
        {"{\"event\":\"detail\",\"data\":{\"error\":\"no\"}}", "", "ok"},
        {"{\"event\":\"items\",\"data\":{}}", "", "KeyNotFoundException"},
        {"{\"data\":{}}", "", "KeyNotFoundException"},
        {"{\"event\":5,\"data\":{}}", "", "ArgumentNullException"},
        {"[]", "", "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        trace.clear();
        TakeLog();
        // Goes in through the bridge this time, where an unknown event or a malformed envelope
        // raises to the caller.
        EXPECT_EQ(Outcome([&] { m_Bridge->OnEventMessage(S(c.envelope)); }), c.outcome) << c.envelope;
        EXPECT_EQ(trace, c.trace) << c.envelope;
    }
}

// The list is walked as a copy: a listener that removes itself or adds another changes the next
// dispatch, not the one under way.
TEST_F(ServiceBridgeTest, AListenerMayChangeTheListenersOfItsOwnEvent)
{
    std::string trace;
    Ref<CountingBridge> bridge = m_Bridge;
    Ref<Game::ItemEventHandler> late =
        Game::ItemEventHandler::FromLambda([&trace](Ref<Game::ItemEvent>) { trace += "late;"; });
    struct Holder
    {
        Ref<Game::ItemEventHandler> self;
    };
    // The handler must name itself to be removed, but its reference does not exist while the
    // lambda is being made. It is read from this static holder when the event arrives.
    static Holder once;
    once.self = Game::ItemEventHandler::FromLambda([&trace, bridge, late](Ref<Game::ItemEvent>) {
        trace += "once;";
        // The live list turns from once, steady into steady, late during this call. A walk by
        // index over that list would go on at index 1, find late and skip steady; the copy still
        // gives steady.
        bridge->RemoveItemListener(once.self);
        bridge->AddItemListener(late);
    });
    Ref<Game::ItemEventHandler> steady =
        Game::ItemEventHandler::FromLambda([&trace](Ref<Game::ItemEvent>) { trace += "steady;"; });
    bridge->AddItemListener(once.self);
    bridge->AddItemListener(steady);
    ServiceDispatcher::HandleEvent(S("{\"event\":\"item\",\"data\":{}}"));
    EXPECT_EQ(trace, "once;steady;");
    trace.clear();
    ServiceDispatcher::HandleEvent(S("{\"event\":\"item\",\"data\":{}}"));
    // The second dispatch sees the changed list: once is gone, and late was added at the end,
    // behind steady.
    EXPECT_EQ(trace, "steady;late;");
    // The holder outlives the test, while the handler refers to the local trace and holds the
    // bridge, so it is released here.
    once.self = nullptr;
}

TEST_F(ServiceBridgeTest, AListenersServiceErrorIsLoggedAndSkipsTheRest)
{
    std::string trace;
    m_Bridge->AddEntriesListener(Game::EntriesEventHandler::FromLambda([&trace](Ref<Game::EntriesEvent>) {
        trace += "first;";
        // Raised as a managed exception from inside the listener, the way script code would fail.
        SR::RuntimeApiRaiseException(SR::New<Game::ServiceError>(S("listener gave up")));
    }));
    m_Bridge->AddEntriesListener(
        Game::EntriesEventHandler::FromLambda([&trace](Ref<Game::EntriesEvent>) { trace += "second;"; }));
    TakeLog();
    // Called without Outcome, so an error that got out of the dispatcher would fail the test. One
    // failure ends the whole walk, which is why the second listener is not called.
    ServiceDispatcher::HandleEvent(S("{\"event\":\"entries\",\"data\":{\"names\":[\"x\"]}}"));
    EXPECT_EQ(trace, "first;");
    EXPECT_NE(TakeLog().find("Service event failed: Game.ServiceError: listener gave up"), std::string::npos);
}

TEST_F(ServiceBridgeTest, ResponsesCompleteTheirPendingRequests)
{
    std::string trace;
    // Registers a new recording callback under the id; all of them write to the one trace.
    auto pending = [&trace](const char* id) {
        Ref<RecordingCallback> callback = SR::New<RecordingCallback>();
        callback->trace = &trace;
        ServiceDispatcher::AddPendingRequest(S(id), Ref<Game::ServiceCallback>(callback.Get()));
    };
    pending("7");
    pending("8");
    pending("9");

    // No pending callback for the id: logged, raised, and the registry as it was.
    TakeLog();
    // The failed lookup is kept as the cause of the service error, so both appear in the outcome.
    EXPECT_EQ(Outcome([] { ServiceDispatcher::HandleResponse(S("{\"requestId\":\"1\",\"data\":{}}")); }),
              "ServiceError The service response names no pending request. <- KeyNotFoundException");
    EXPECT_NE(TakeLog().find("Service response without a pending request"), std::string::npos);
    EXPECT_EQ(ServiceDispatcher::PendingRequestCount(), 3);
    EXPECT_EQ(trace, "");

    // The count of pending requests carries over from row to row, so the rows depend on their
    // order.
    struct Case
    {
        const char* envelope;
        const char* trace;
        const char* outcome;
        int32_t pendingAfter;
    };
    // Requests 7 and 8 are answered once, one with data and one with an error, and the count falls
    // from 3 to 1. Request 9 then stays registered through five envelopes that cannot be delivered
    // and is completed by the last row. A missing data key ends like an unknown id, as both are
    // failed key lookups; a number as the id is read as null.
    const Case cases[] = {
        {"{\"requestId\":\"7\",\"data\":{\"head\":\"h\"}}", "data {\"head\":\"h\"};", "ok", 2},
        {"{\"requestId\":\"8\",\"data\":{\"error\":\"late\"}}", "failure late;", "ok", 1},
        {"{\"requestId\":\"9\"}", "",
         "ServiceError The service response names no pending request. <- KeyNotFoundException", 1},
        {"{\"data\":{}}", "", "ServiceError The service response names no pending request. <- KeyNotFoundException", 1},
        {"{\"requestId\":\"9\",\"data\":5}", "", "NullReferenceException", 1},
        {"{\"requestId\":9,\"data\":{}}", "", "ArgumentNullException", 1},
        {"\"no envelope\"", "", "NullReferenceException", 1},
        {"{\"requestId\":\"9\",\"data\":{}}", "data {};", "ok", 0},
    };
    for (const Case& c : cases)
    {
        trace.clear();
        EXPECT_EQ(Outcome([&] { ServiceDispatcher::HandleResponse(S(c.envelope)); }), c.outcome) << c.envelope;
        EXPECT_EQ(trace, c.trace) << c.envelope;
        EXPECT_EQ(ServiceDispatcher::PendingRequestCount(), c.pendingAfter) << c.envelope;
    }
}

// The native side's stand-in: what the callback variant gave it, and the answers it sends.
struct NativeStandIn
{
    // The calls in the order they arrive, each ended by a semicolon.
    std::string calls;
    // Null until the bridge's initialisation hands the callbacks over.
    Game::NativeTextCallback* response = nullptr;
    Game::NativeTextCallback* event = nullptr;
    std::string received;
};
// Global because the lambdas that play the native functions capture nothing and have no other way
// to reach the state.
NativeStandIn g_Native;

TEST_F(ServiceBridgeTest, TheCallbackVariantStopsManagedErrorsAtTheNativeBoundary)
{
    g_Native = NativeStandIn{};
    // The transport is left unset at first, so the first operation gets through the initialisation
    // and then has nothing to send with.
    Game::NativeServiceSide side;
    side.start = [] { g_Native.calls += "start;"; };
    side.setResponseCallback = [](Game::NativeTextCallback* c) {
        g_Native.calls += "response;", g_Native.response = c;
    };
    side.setEventCallback = [](Game::NativeTextCallback* c) { g_Native.calls += "event;", g_Native.event = c; };
    side.configure = [](const char* text) { g_Native.calls += std::string("configure ") + text + ";"; };
    Game::CallbackServiceBridge::SetNativeSide(side);
    Ref<Game::CallbackServiceBridge> bridge = SR::New<Game::CallbackServiceBridge>();
    EXPECT_EQ(Outcome([&] { bridge->Operation0(); }), "NotSupportedException");
    // Although the operation failed, the initialisation had run in full: start, then both
    // callbacks, then the configuration, so the native side can answer as soon as it is
    // configured.
    EXPECT_EQ(g_Native.calls, "start;response;event;configure {\"mode\":\"callbacks\"};");

    // Each managed failure of an incoming text ends at the boundary as one error line.
    std::string trace;
    bridge->AddDetailListener(
        Game::DetailEventHandler::FromLambda([&trace](Ref<Game::DetailEvent> e) { trace += e->head->ToUTF8(); }));
    struct Case
    {
        // The table copies the callback pointers out of g_Native, so it has to be built after
        // Operation0 has made the bridge hand them over.
        Game::NativeTextCallback* callback;
        const char* text;
        int errors;
    };
    // Unknown events, empty text, null text and unknown request ids each leave exactly one error
    // line; a valid event leaves none.
    const Case cases[] = {
        {g_Native.event, "{\"event\":\"detail\",\"data\":{\"head\":\"h\"}}", 0},
        {g_Native.event, "{\"event\":\"nobody\",\"data\":{}}", 1},
        {g_Native.event, "", 1},
        {g_Native.event, nullptr, 1},
        {g_Native.response, "{\"requestId\":\"none\",\"data\":{}}", 1},
    };
    for (const Case& c : cases)
    {
        // Errors counts all prints since the last clearing, so each row starts with an empty log.
        m_Log.Clear();
        // Plays the native caller, which could not handle a managed exception; the callback has to
        // turn it into a log line.
        EXPECT_NO_THROW(Game::NativeTextCallback::CallFromNative(c.callback, c.text));
        EXPECT_EQ(Errors(), c.errors) << (c.text ? c.text : "(null)");
        if (c.errors > 0)
        {
            EXPECT_NE(m_Log.Text().find(Game::NativeTextCallback::kNativeFailurePrefix), std::string::npos);
        }
    }
    // Checked after the whole table: only the first row reached the listener.
    EXPECT_EQ(trace, "h");

    // The answer is returned as a strdup copy to which the test keeps no pointer, so releasing it
    // is up to the receiver.
    side.transport = [](int32_t operation, const char* request) {
        g_Native.received = std::to_string(operation) + " " + request;
        return strdup("{\"head\":\"native\"}");
    };
    Game::CallbackServiceBridge::SetNativeSide(side);
    // The bridge that raised NotSupportedException above now answers, so a transport set later
    // reaches an existing bridge.
    EXPECT_EQ(bridge->Operation0()->head->ToUTF8(), "native");
    EXPECT_EQ(g_Native.received, std::string("0 ") + ServiceBridge::kFixedRequest);

    // Over a native function, the text goes out as a UTF-8 copy, a null text as null.
    Ref<Game::NativeTextCallback> outgoing = SR::New<Game::NativeTextCallback>(
        +[](const char* text) { g_Native.received = text == nullptr ? "(null)" : text; });
    // The text holds two-byte UTF-8 characters, so a conversion that cut or re-encoded them would
    // change the bytes compared below.
    outgoing->Invoke(S("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(g_Native.received, "\xC3\xA9t\xC3\xA9");
    outgoing->Invoke(nullptr);
    EXPECT_EQ(g_Native.received, "(null)");
}

TEST_F(ServiceBridgeTest, TheSingletonIsMadeOnceAndNotAfterTheQuit)
{
    // Static so that the hook lambdas can use it without capturing; it would keep its text if the
    // test were repeated, hence the clearing.
    static std::string hooks;
    hooks.clear();
    Game::SingletonServiceBridge::s_FirstHook = [] { hooks += "first;"; };
    Game::SingletonServiceBridge::s_SecondHook = [](const char* text) { hooks += std::string("second ") + text + ";"; };

    Ref<FirstSingleton> first = Game::SingletonServiceBridge::GetInstance<FirstSingleton>();
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(Game::SingletonServiceBridge::GetInstance<FirstSingleton>().Get(), first.Get());
    EXPECT_EQ(first->get_gameObject()->get_name()->ToUTF8(), "ServiceBridgeTests.FirstSingleton (service bridge)");
    // There is one singleton for all types. Asking for another type while it exists raises an
    // error instead of making a second one.
    EXPECT_EQ(Outcome([] { Game::SingletonServiceBridge::GetInstance<OtherSingleton>(); }),
              "ServiceError The service bridge singleton is of another type. <- InvalidOperationException");
    first->Operation0();
    // Both hooks ran exactly once by the end of the first operation, the second with the text
    // "singleton".
    EXPECT_EQ(hooks, "first;second singleton;");

    EXPECT_EQ(Outcome([] { Game::SingletonServiceBridge::Require(true, S("fine")); }), "ok");
    // Called directly in place of the engine. From then on GetInstance returns null although the
    // object still exists, and asking for the other type no longer raises.
    first->OnApplicationQuit();
    EXPECT_TRUE(Game::SingletonServiceBridge::GetInstance<FirstSingleton>().IsNull());
    EXPECT_TRUE(Game::SingletonServiceBridge::GetInstance<OtherSingleton>().IsNull());

    // The hooks are static, so they are taken off before another test can trigger them.
    Game::SingletonServiceBridge::s_FirstHook = nullptr;
    Game::SingletonServiceBridge::s_SecondHook = nullptr;
    // GetInstance no longer gives the singleton after the quit, so its game object is destroyed
    // through the reference kept from the start.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(first->get_gameObject().Get()), false);
}
} // namespace
