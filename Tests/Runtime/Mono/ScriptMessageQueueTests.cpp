#include "Runtime/Mono/Messages/ScriptMessageQueue.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/Messages/ScriptMessageReceiver.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Mirel::ScriptRuntime;

// The object model and the script runtime as the player starts them, without player data.
class ScriptMessageEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        FillManagerClassIds();
        MessageRegistry::Initialize();
        GetMessageHandler()->BuildTables();
        RunClassInitCallbacks();
        ASSERT_TRUE(RuntimeApiInitialize("Test Root Domain"));
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ScriptMessageEnvironment);

// The managed argument as text: "int 5", "float 1.5", "string 'x'", "array [ ... ]", "null".
std::string Describe(ScriptingObjectPtr argument)
{
    if (argument == nullptr)
        return "null";
    auto* object = static_cast<System::Object*>(argument);
    const CoreClasses& classes = GetCoreClasses();
    RuntimeClass* klass = RuntimeApiObjectGetClass(object);
    if (klass == classes.int32)
        return "int " + std::to_string(*static_cast<int32_t*>(RuntimeApiObjectUnbox(object)));
    if (klass == classes.single)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "float %g", double(*static_cast<float*>(RuntimeApiObjectUnbox(object))));
        return text;
    }
    if (klass == classes.string)
        return "string '" + ToUTF8(static_cast<System::String*>(object)) + "'";
    if (klass == RuntimeApiClassGetArrayClass(classes.object, 1))
    {
        auto* array = static_cast<System::Array*>(object);
        auto** elements = static_cast<System::Object**>(array->GetData());
        std::string text = "array [";
        for (int32_t i = 0; i < array->GetLength(); ++i)
            text += " " + Describe(elements[i]);
        return text + " ]";
    }
    return std::string("object of ") + RuntimeApiClassGetName(klass);
}

// Stands in for the scripting bridge: the methods it knows, what each call did, and an optional
// action run inside a call. Like the bridge, it calls nothing on an inactive game object.
class FakeReceiver : public IScriptMessageReceiver
{
public:
    FakeReceiver() { SetScriptMessageReceiver(this); }
    ~FakeReceiver() override { SetScriptMessageReceiver(nullptr); }

    bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument) override
    {
        if (!gameObject.IsActiveInHierarchy() || methods.count(methodName) == 0)
            return false;
        calls.push_back(std::string(gameObject.GetName()) + "." + methodName + "(" + Describe(argument) + ")");
        if (auto action = actions.find(methodName); action != actions.end())
            action->second(gameObject);
        return true;
    }

    std::set<std::string> methods;
    std::map<std::string, std::function<void(GameObject&)>> actions;
    std::vector<std::string> calls;
};

class ScriptMessageQueueTest : public testing::Test
{
protected:
    ~ScriptMessageQueueTest() override
    {
        for (InstanceID id : m_Ids)
        {
            if (Object* gameObject = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(gameObject);
        }
        // Nothing may leak into the next test.
        LogCapture quiet;
        SendMessage(GetScriptMessageQueue());
    }

    GameObject& Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            gameObject.GetTransform().SetParent(&parent->GetTransform());
        m_Ids.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    static void Post(const char* object, const char* method, MessageValue value)
    {
        const ScriptMessage message(object, method, std::move(value));
        ASSERT_TRUE(PostScriptMessages(GetScriptMessageQueue(), 1, &message));
    }

    FakeReceiver m_Receiver;

private:
    std::vector<InstanceID> m_Ids;
};

// Every kind of value arrives as its managed form, in posting order, all in one delivery; the
// queue is empty afterwards and the next delivery has nothing to do.
TEST_F(ScriptMessageQueueTest, DeliversEveryValueInPostingOrderAndEmptiesTheQueue)
{
    Make("Ads");
    Make("Store");
    m_Receiver.methods = {"OnLoaded", "OnPrice", "OnText", "OnNothing"};

    const MessageValue pair[] = {MessageValue::Int(-3), MessageValue::Text("b")};
    EXPECT_TRUE(QueueScriptMessage("Ads", "OnLoaded", "banner 1"));
    Post("Store", "OnPrice", MessageValue::Float(0.99f));
    Post("Ads", "OnLoaded", MessageValue::Int(42));
    EXPECT_TRUE(QueueScriptMessage("Store", "OnText", ""));
    Post("Store", "OnText", MessageValue::Text(MessageText()));
    Post("Store", "OnText", MessageValue::Text(MessageText("a\0b", 3)));
    Post("Ads", "OnNothing", MessageValue::Make(7, 1, 1.0f, MessageText("ignored")));
    Post("Ads", "OnNothing", MessageValue::Array(pair, 2));
    Post("Ads", "OnNothing", MessageValue::Array(nullptr, 0));
    EXPECT_EQ(GetScriptMessageQueue().GetPendingCount(), 9u);

    {
        LogCapture capture;
        SendMessage(GetScriptMessageQueue());
        EXPECT_EQ(capture.Text(), "");
    }
    const std::vector<std::string> expected = {
        "Ads.OnLoaded(string 'banner 1')",
        "Store.OnPrice(float 0.99)",
        "Ads.OnLoaded(int 42)",
        "Store.OnText(string '')",
        "Store.OnText(string '')",
        std::string("Store.OnText(string 'a") + '\0' + "b')",
        "Ads.OnNothing(null)",
        "Ads.OnNothing(array [ int -3 string 'b' ])",
        "Ads.OnNothing(array [ ])",
    };
    EXPECT_EQ(m_Receiver.calls, expected);
    EXPECT_EQ(GetScriptMessageQueue().GetPendingCount(), 0u);

    m_Receiver.calls.clear();
    SendMessage(GetScriptMessageQueue());
    EXPECT_TRUE(m_Receiver.calls.empty());
}

// A missing game object or receiver prints its one line once and drops the message. The search
// is the engine's name-or-path search, which sees active game objects only: an inactive one is
// not found.
TEST_F(ScriptMessageQueueTest, MissingObjectsAndReceiversPrintOneLineAndAreDropped)
{
    GameObject& crane = Make("Crane");
    Make("Hook", &crane);
    Make("Sleeping").SetActive(false);
    m_Receiver.methods = {"Lift"};

    struct Case
    {
        const char* object;
        const char* method;
        std::string line;
    };
    const Case cases[] = {
        {"Crane/Hook", "Lift", ""},
        {"Hook", "Lift", ""},
        {"Nowhere", "Lift", "SendMessage: object Nowhere not found!\n"},
        {nullptr, "Lift", "SendMessage: object  not found!\n"},
        {"/Hook", "Lift", "SendMessage: object /Hook not found!\n"},
        {"Sleeping", "Lift", "SendMessage: object Sleeping not found!\n"},
        {"Crane", "Lower", "SendMessage: object Crane does not have receiver for function Lower!\n"},
        {"Crane", nullptr, "SendMessage: object Crane does not have receiver for function !\n"},
        {"Crane", "%s%n", "SendMessage: object Crane does not have receiver for function %s%n!\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object != nullptr ? c.object : "(null)");
        m_Receiver.calls.clear();
        LogCapture capture;
        ASSERT_TRUE(QueueScriptMessage(c.object, c.method, "x"));
        SendMessage(GetScriptMessageQueue());
        EXPECT_EQ(capture.Text(), c.line);
        EXPECT_EQ(m_Receiver.calls.size(), c.line.empty() ? 1u : 0u);
        capture.Clear();
        SendMessage(GetScriptMessageQueue());
        EXPECT_EQ(capture.Text(), "") << "a dropped message is gone in the next frame";
    }

    // Without a receiver installed no game object has one.
    SetScriptMessageReceiver(nullptr);
    LogCapture capture;
    QueueScriptMessage("Crane", "Lift", "x");
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(capture.Text(), "SendMessage: object Crane does not have receiver for function Lift!\n");
    SetScriptMessageReceiver(&m_Receiver);
}

// Each message looks its game object up when its turn comes: one destroyed or deactivated by an
// earlier receiver in the same batch is not found.
TEST_F(ScriptMessageQueueTest, EachMessageFindsItsObjectWhenItsTurnComes)
{
    GameObject& target = Make("Target");
    Make("Other");
    m_Receiver.methods = {"Hit", "Sleep"};
    m_Receiver.actions["Sleep"] = [&](GameObject&) { target.SetActive(false); };
    QueueScriptMessage("Target", "Hit", "1");
    QueueScriptMessage("Other", "Sleep", "");
    QueueScriptMessage("Target", "Hit", "2");
    LogCapture capture;
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Receiver.calls, (std::vector<std::string>{"Target.Hit(string '1')", "Other.Sleep(string '')"}));
    EXPECT_EQ(capture.Text(), "SendMessage: object Target not found!\n");
}

// The expected text of the value at nesting level `level` (1 the outermost) of a chain of
// `levels` arrays: each holds its number and the next array, the innermost is empty.
std::string ExpectedChain(int level, int levels)
{
    if (level > 10)
        return "null";
    if (level == levels)
        return "array [ ]";
    const std::string number = level + 1 > 10 ? "null" : "int " + std::to_string(levels - level);
    return "array [ " + number + " " + ExpectedChain(level + 1, levels) + " ]";
}

// Conversion stops at ten levels: an array nested eleven deep arrives with null at the eleventh.
TEST_F(ScriptMessageQueueTest, ValuesDeeperThanTenLevelsArriveAsNull)
{
    Make("Deep");
    m_Receiver.methods = {"Take"};
    for (int levels : {10, 11, 12})
    {
        SCOPED_TRACE(levels);
        MessageValue value = MessageValue::Array(nullptr, 0);
        for (int level = 1; level < levels; ++level)
        {
            const MessageValue inner[] = {MessageValue::Int(level), value};
            value = MessageValue::Array(inner, 2);
        }
        m_Receiver.calls.clear();
        Post("Deep", "Take", value);
        SendMessage(GetScriptMessageQueue());
        ASSERT_EQ(m_Receiver.calls.size(), 1u);
        EXPECT_EQ(m_Receiver.calls[0], "Deep.Take(" + ExpectedChain(1, levels) + ")");
    }
    EXPECT_NE(ExpectedChain(1, 11).find("array [ null null ]"), std::string::npos);
    // The counter is back at zero: the next top-level value converts again.
    m_Receiver.calls.clear();
    Post("Deep", "Take", MessageValue::Int(1));
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Receiver.calls, std::vector<std::string>{"Deep.Take(int 1)"});
}

// Counts and pointers from callers are checked before anything is copied or queued.
TEST_F(ScriptMessageQueueTest, RefusesBadCountsAndMissingTexts)
{
    const ScriptMessage one("Ads", "OnLoaded", MessageValue::Int(1));
    const MessageValue element = MessageValue::Int(1);
    LogCapture capture;
    EXPECT_FALSE(PostScriptMessages(GetScriptMessageQueue(), -1, &one));
    EXPECT_FALSE(PostScriptMessages(GetScriptMessageQueue(), 2, nullptr));
    EXPECT_FALSE(QueueScriptMessage("Ads", "OnLoaded", nullptr));
    EXPECT_EQ(MessageValue::Array(nullptr, 3).GetType(), kMessageValueNone);
    EXPECT_EQ(MessageValue::Array(&element, -1).GetType(), kMessageValueNone);
    EXPECT_EQ(capture.Prints().size(), 5u) << capture.Text();
    EXPECT_TRUE(PostScriptMessages(GetScriptMessageQueue(), 0, nullptr));
    EXPECT_EQ(GetScriptMessageQueue().GetPendingCount(), 0u);
}

// The queue keeps deep copies: what the caller posted may go away at once.
TEST_F(ScriptMessageQueueTest, KeepsItsOwnCopies)
{
    Make("Ads");
    m_Receiver.methods = {"OnLoaded"};
    {
        std::string name = "Ads";
        std::string text = "first";
        std::vector<MessageValue> values = {MessageValue::Text(text.c_str()), MessageValue::Float(2.5f)};
        ScriptMessage message(name.c_str(), "OnLoaded", MessageValue::Array(values.data(), 2));
        ScriptMessage copy = message;
        message = ScriptMessage();
        ASSERT_TRUE(PostScriptMessages(GetScriptMessageQueue(), 1, &copy));
        name.assign("Gone");
        text.assign("gone!");
    }
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Receiver.calls, std::vector<std::string>{"Ads.OnLoaded(array [ string 'first' float 2.5 ])"});
}

// A post made by a receiving script waits for the next delivery, so a receiver that posts to
// itself cannot keep one delivery going forever; a delivery started from inside a delivery does
// nothing.
TEST_F(ScriptMessageQueueTest, APostFromAReceiverIsDeliveredInTheNextFrame)
{
    Make("Echo");
    m_Receiver.methods = {"Ping", "Pong"};
    m_Receiver.actions["Ping"] = [](GameObject&) {
        QueueScriptMessage("Echo", "Pong", "back");
        SendMessage(GetScriptMessageQueue());
    };
    QueueScriptMessage("Echo", "Ping", "");
    QueueScriptMessage("Echo", "Ping", "");
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Receiver.calls, (std::vector<std::string>{"Echo.Ping(string '')", "Echo.Ping(string '')"}));
    EXPECT_EQ(GetScriptMessageQueue().GetPendingCount(), 2u);

    m_Receiver.calls.clear();
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Receiver.calls, (std::vector<std::string>{"Echo.Pong(string 'back')", "Echo.Pong(string 'back')"}));
    EXPECT_EQ(GetScriptMessageQueue().GetPendingCount(), 0u);
}

// A receiving script that waits for another thread's post must not deadlock: the delivery holds
// no lock while scripts run.
TEST_F(ScriptMessageQueueTest, AReceiverMayWaitForAnotherThreadsPost)
{
    Make("Recorder");
    m_Receiver.methods = {"Stop", "Saved"};
    bool postReturned = false;
    std::promise<void> posted;
    std::thread poster;
    m_Receiver.actions["Stop"] = [&](GameObject&) {
        poster = std::thread([&] {
            QueueScriptMessage("Recorder", "Saved", "clip.mp4");
            posted.set_value();
        });
        // Bounded, and joined only after the delivery: a delivery that held the lock would fail
        // here instead of hanging.
        postReturned = posted.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    QueueScriptMessage("Recorder", "Stop", "");
    SendMessage(GetScriptMessageQueue());
    poster.join();
    EXPECT_TRUE(postReturned) << "the posting thread waited for the delivery";
    EXPECT_EQ(m_Receiver.calls, std::vector<std::string>{"Recorder.Stop(string '')"});
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(m_Receiver.calls.back(), "Recorder.Saved(string 'clip.mp4')");
}

// Threads post while the main thread delivers frame after frame: every message arrives once, and
// each thread's messages in its own order.
TEST_F(ScriptMessageQueueTest, PostsFromManyThreadsArriveOnceAndInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPosts = 300;
    Make("Sink");
    m_Receiver.methods = {"Take"};
    std::vector<int> next(kThreads, 0);
    int wrong = 0;
    m_Receiver.actions["Take"] = [&](GameObject&) {
        const std::string& call = m_Receiver.calls.back();
        const size_t open = call.find('\'');
        const int thread = std::stoi(call.substr(open + 1));
        const int index = std::stoi(call.substr(call.find(' ', open) + 1));
        if (thread < 0 || thread >= kThreads || next[thread] != index)
            ++wrong;
        else
            ++next[thread];
    };
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &finished] {
            for (int i = 0; i < kPosts; ++i)
            {
                const std::string text = std::to_string(t) + " " + std::to_string(i);
                if (i % 2 == 0)
                {
                    QueueScriptMessage("Sink", "Take", text.c_str());
                }
                else
                {
                    const ScriptMessage message("Sink", "Take", MessageValue::Text(text.c_str()));
                    PostScriptMessages(GetScriptMessageQueue(), 1, &message);
                }
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < kThreads)
        SendMessage(GetScriptMessageQueue());
    for (std::thread& thread : threads)
        thread.join();
    SendMessage(GetScriptMessageQueue());
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(m_Receiver.calls.size(), size_t(kThreads * kPosts));
    EXPECT_EQ(next, std::vector<int>(kThreads, kPosts));
}
} // namespace
