/*
 * Drives the receiver as a native plugin would: Post queues a message for the receiver's object
 * name and a method, delivers the queue and returns any exception that was logged. Handlers
 * subscribed by a test note what they were given, mostly in m_Seen, which is then compared with
 * the expected text. The handler lists are static and outlive the receiver object, so the fixture
 * empties the ones used here after each test.
 */
#include "Game/Online/NativePluginEventReceiver.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/ActivationTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::NativePluginEventReceiver;
using Game::Online::PluginCodedResult;
using Game::Online::PluginTripleResult;
using Receiver = NativePluginEventReceiver;
using SR::Ref;

class NativePluginEventReceiverTest : public activation_test::ActivationTest
{
protected:
    void SetUp() override
    {
        ActivationTest::SetUp();
        m_Receiver = AddScript<Receiver>(MakeGameObject("PluginHost"));
        Frame();
    }
    void TearDown() override
    {
        // The handlers hold plain pointers to m_Seen or to locals of a test. One left in a list
        // would write through a dead pointer when a later test posts the same event.
        Receiver::PluginEvent01.m_Handlers = nullptr;
        Receiver::PluginEvent02.m_Handlers = nullptr;
        Receiver::PluginEvent08.m_Handlers = nullptr;
        Receiver::PluginEvent09.m_Handlers = nullptr;
        Receiver::PluginEvent25.m_Handlers = nullptr;
        m_Receiver = nullptr;
        ActivationTest::TearDown();
    }

    // Posts as a native plugin does and lets the queue deliver; the failure it reported, if any.
    std::string Post(const char* method, const char* payload)
    {
        TakeLog();
        QueueScriptMessage(Receiver::kObjectName, method, payload);
        SendMessage(GetScriptMessageQueue());
        const std::string log = TakeLog();
        // An exception raised during delivery shows up in the log and doesn't reach the caller. An
        // empty result means that none was logged, not that a handler ran, so the tests look at
        // what the handler noted as well.
        return log.find("Exception") == std::string::npos ? "" : log;
    }

    Ref<Receiver> m_Receiver;
    std::string m_Seen;
};

TEST_F(NativePluginEventReceiverTest, CodedResultsDecodeTheirPayload)
{
    std::string* seen = &m_Seen;
    Receiver::add_PluginEvent02(Ref<Receiver::CodedHandler>(Receiver::CodedHandler::FromLambda(
        [seen](Ref<PluginCodedResult> result) { *seen = "(" + result->Text->ToUTF8() + "," + std::to_string(result->Code) + ")"; })));
    struct Case
    {
        const char* payload;
        const char* seen;
    };
    // A payload that isn't a map still reaches the handler, as a result with empty text and code
    // -1. Inside a map the values are converted: the text "7" becomes the code 7, and the number
    // 12 becomes the text 12.
    const Case cases[] = {
        {"", "(,-1)"},
        {"[1,2]", "(,-1)"},
        {"5", "(,-1)"},
        {"{\"code\":7,\"text\":\"abc\"}", "(abc,7)"},
        {"{\"code\":\"7\",\"text\":\"abc\"}", "(abc,7)"},
        {"{\"code\":-3,\"text\":12}", "(12,-3)"},
    };
    for (const Case& c : cases)
    {
        // No case expects this word, so it stays visible if the handler wasn't called.
        m_Seen = "none";
        EXPECT_EQ(Post("OnPluginEvent02", c.payload), "") << c.payload;
        EXPECT_EQ(m_Seen, c.seen) << c.payload;
    }
    // A fraction, a bool or a missing key is no result: the message raises nothing.
    for (const char* bad : {"{\"code\":1.5,\"text\":\"a\"}", "{\"code\":true,\"text\":\"a\"}", "{\"text\":\"a\"}",
                            "{\"code\":null,\"text\":\"a\"}"})
    {
        m_Seen = "none";
        EXPECT_NE(Post("OnPluginEvent02", bad), "") << bad;
        EXPECT_EQ(m_Seen, "none") << bad;
    }
}

TEST_F(NativePluginEventReceiverTest, TripleFlagAndDataMessages)
{
    std::string* seen = &m_Seen;
    Receiver::add_PluginEvent08(Ref<Receiver::TripleHandler>(Receiver::TripleHandler::FromLambda(
        [seen](Ref<PluginTripleResult> result) { *seen = result->ToString()->ToUTF8(); })));
    Receiver::add_PluginEvent09(Ref<Receiver::FlagHandler>(
        Receiver::FlagHandler::FromLambda([seen](bool flag) { *seen = flag ? "true" : "false"; })));
    Receiver::add_PluginEvent25(Ref<Receiver::DataHandler>(Receiver::DataHandler::FromLambda(
        [seen](Ref<Receiver::Map> map) { *seen = map.IsNull() ? "null" : "map of " + std::to_string(map->Count()); })));
    struct Case
    {
        const char* method;
        const char* payload;
        const char* seen;
    };
    // The triple's text form puts the detail first and the code last. For the flag, "True", "1"
    // and an empty payload count as false and are not failures.
    const Case cases[] = {
        {"OnPluginEvent08", "{\"code\":4,\"text\":\"one\",\"detail\":\"two\"}", "two|one|4"},
        {"OnPluginEvent09", "true", "true"},
        {"OnPluginEvent09", "True", "false"},
        {"OnPluginEvent09", "1", "false"},
        {"OnPluginEvent09", "", "false"},
        {"OnPluginEvent25", "[1,2]", "null"},
        {"OnPluginEvent25", "{}", "map of 0"},
        {"OnPluginEvent25", "{\"a\":1}", "map of 1"},
    };
    for (const Case& c : cases)
    {
        m_Seen = "none";
        EXPECT_EQ(Post(c.method, c.payload), "") << c.method << " " << c.payload;
        EXPECT_EQ(m_Seen, c.seen) << c.method << " " << c.payload;
    }
    m_Seen = "none";
    // Unlike the coded event, this one fails on an empty payload, and its handler isn't reached. A
    // null string passed directly does reach the handler, with a null map.
    EXPECT_NE(Post("OnPluginEvent25", ""), "");
    EXPECT_EQ(m_Seen, "none");
    m_Receiver->OnPluginEvent25(nullptr);
    EXPECT_EQ(m_Seen, "null");
}

// Without subscribers nothing is decoded, so a malformed payload costs no failure.
TEST_F(NativePluginEventReceiverTest, NoSubscribersNoDecoding)
{
    EXPECT_EQ(Post("OnPluginEvent02", "{\"code\":1.5"), "");
    EXPECT_EQ(Post("OnPluginEvent08", ""), "");
    // With a subscriber this same payload raises, as the test above shows, so the empty result
    // means that decoding was skipped.
    EXPECT_EQ(Post("OnPluginEvent25", ""), "");
}

TEST_F(NativePluginEventReceiverTest, GuardedAndRawSubscriptions)
{
    int runs = 0;
    int* counter = &runs;
    Ref<Receiver::PlainHandler> handler(Receiver::PlainHandler::FromLambda([counter] { ++*counter; }));
    Receiver::RemovePluginEvent01IfHeld(handler);
    Receiver::AddPluginEvent01Once(handler);
    // The second guarded add finds the handler already held and does nothing, so one message runs
    // it once.
    Receiver::AddPluginEvent01Once(handler);
    Post("OnPluginEvent01", "ignored");
    EXPECT_EQ(runs, 1);
    // The plain add doesn't look for the handler, so it is now held twice and the next message
    // takes the count from 1 to 3.
    Receiver::add_PluginEvent01(handler);
    Post("OnPluginEvent01", "");
    EXPECT_EQ(runs, 3);
    // Removes one of the two entries. The first guarded removal below takes the other and the
    // second finds none, so the last message leaves the count at 3.
    Receiver::remove_PluginEvent01(handler);
    Receiver::RemovePluginEvent01IfHeld(handler);
    Receiver::RemovePluginEvent01IfHeld(handler);
    Post("OnPluginEvent01", "");
    EXPECT_EQ(runs, 3);
}

TEST_F(NativePluginEventReceiverTest, KeepsItsNameAcrossScenes)
{
    EXPECT_EQ(m_Receiver->get_gameObject()->get_name()->ToUTF8(), Receiver::kObjectName);
    LoadNextScene();
    Frame();
    // One means both that the object outlived the scene change and that the new scene brought no
    // second one of that name.
    EXPECT_EQ(CountNamed(Receiver::kObjectName), 1);
    // Messages still find it by its name.
    bool flag = false;
    bool* seen = &flag;
    Receiver::add_PluginEvent09(
        Ref<Receiver::FlagHandler>(Receiver::FlagHandler::FromLambda([seen](bool value) { *seen = value; })));
    EXPECT_EQ(Post("OnPluginEvent09", "true"), "");
    EXPECT_TRUE(flag);
}
} // namespace
