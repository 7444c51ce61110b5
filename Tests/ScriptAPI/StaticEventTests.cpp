#include "ScriptAPI/Core/Interop/StaticEvent.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace static_event_tests
{
namespace
{
using script_api_test::Raised;
using Mirel::ScriptRuntime::Ref;

using Notice = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using OtherNotice = Mirel::ScriptRuntime::Delegate<void(float)>;

// What the subscribers heard, as "<subscriber>:<argument>".
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

Ref<Notice> Subscriber(int32_t id)
{
    return Notice::FromLambda([id](int32_t argument) {
        Heard().push_back(std::to_string(id) + ":" + std::to_string(argument));
    });
}

class StaticEventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Heard().clear();
        s_EventField = nullptr;
    }
    void TearDown() override { s_EventField = nullptr; }

    std::vector<std::string> Send(int32_t argument)
    {
        Heard().clear();
        MirelEngine::StaticEventSend(s_EventField, argument);
        return Heard();
    }

    // Static, so that the collector sees the field as a root (a fixture lives on the C++ heap,
    // which it does not scan), as a script class's static event field is.
    static inline Ref<Notice> s_EventField;
};

// Subscribers run in the order they subscribed, each with the send's arguments; a delegate added
// twice runs twice and is removed from its last place; once all are removed the send does nothing.
TEST_F(StaticEventTest, SubscribersRunInSubscriptionOrderUntilRemoved)
{
    EXPECT_EQ(Send(1), (std::vector<std::string>{}));

    Ref<Notice> first = Subscriber(1);
    Ref<Notice> second = Subscriber(2);
    MirelEngine::StaticEventAdd(s_EventField, first);
    MirelEngine::StaticEventAdd(s_EventField, second);
    EXPECT_EQ(Send(7), (std::vector<std::string>{"1:7", "2:7"}));

    MirelEngine::StaticEventAdd(s_EventField, first);
    EXPECT_EQ(Send(8), (std::vector<std::string>{"1:8", "2:8", "1:8"}));
    MirelEngine::StaticEventRemove(s_EventField, first);
    EXPECT_EQ(Send(9), (std::vector<std::string>{"1:9", "2:9"}));

    // Neither null nor a delegate that is not subscribed changes anything.
    MirelEngine::StaticEventAdd(s_EventField, nullptr);
    MirelEngine::StaticEventRemove(s_EventField, nullptr);
    MirelEngine::StaticEventRemove(s_EventField, Subscriber(3));
    EXPECT_EQ(Send(10), (std::vector<std::string>{"1:10", "2:10"}));

    MirelEngine::StaticEventRemove(s_EventField, first);
    MirelEngine::StaticEventRemove(s_EventField, second);
    EXPECT_TRUE(s_EventField.IsNull());
    EXPECT_EQ(Send(11), (std::vector<std::string>{}));

    // An event without arguments, as a notice before rendering.
    Ref<Mirel::ScriptRuntime::Delegate<void()>> notice;
    MirelEngine::StaticEventAdd(notice, Mirel::ScriptRuntime::Delegate<void()>::FromLambda([] { Heard().push_back("told"); }));
    MirelEngine::StaticEventSend(notice);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"told"}));
}

// A delegate of another delegate class is refused, and the field keeps what it held: as a failed
// cast on an empty field, as the combination's refusal on a subscribed one.
TEST_F(StaticEventTest, RefusesADelegateOfAnotherClass)
{
    const Ref<System::Delegate> foreign = OtherNotice::FromLambda([](float) { Heard().push_back("foreign"); });
    const std::pair<std::string, std::string> invalidCast{"InvalidCastException", "Specified cast is not valid."};
    const std::pair<std::string, std::string> mismatch{"ArgumentException", MirelEngine::kDelegateTypeMismatchMessage};

    EXPECT_EQ(Raised([&] { MirelEngine::StaticEventAdd(s_EventField, foreign); }), invalidCast);
    EXPECT_TRUE(s_EventField.IsNull());
    // Removing from an empty field removes nothing, whatever the delegate.
    EXPECT_EQ(Raised([&] { MirelEngine::StaticEventRemove(s_EventField, foreign); }).first, "<nothing raised>");

    MirelEngine::StaticEventAdd(s_EventField, Subscriber(1));
    Notice* const subscribed = s_EventField.Get();
    EXPECT_EQ(Raised([&] { MirelEngine::StaticEventAdd(s_EventField, foreign); }), mismatch);
    EXPECT_EQ(Raised([&] { MirelEngine::StaticEventRemove(s_EventField, foreign); }), mismatch);
    EXPECT_EQ(s_EventField.Get(), subscribed);
    EXPECT_EQ(Send(2), (std::vector<std::string>{"1:2"}));
}

// The field is read once per send: a subscriber that unsubscribes the next one does not stop it
// from hearing this send. An exception of a subscriber ends the send and reaches the caller.
TEST_F(StaticEventTest, ReadsTheFieldOncePerSendAndLetsExceptionsThrough)
{
    static Ref<Notice>* s_Field = nullptr;
    static Ref<Notice> s_Second;
    s_Field = &s_EventField;
    s_Second = Subscriber(2);
    MirelEngine::StaticEventAdd(s_EventField, Notice::FromLambda([](int32_t argument) {
        Heard().push_back("1:" + std::to_string(argument));
        MirelEngine::StaticEventRemove(*s_Field, s_Second);
    }));
    MirelEngine::StaticEventAdd(s_EventField, s_Second);
    EXPECT_EQ(Send(5), (std::vector<std::string>{"1:5", "2:5"}));
    EXPECT_EQ(Send(6), (std::vector<std::string>{"1:6"}));

    s_EventField = nullptr;
    MirelEngine::StaticEventAdd(s_EventField, Notice::FromLambda([](int32_t) {
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("subscriber failed");
    }));
    MirelEngine::StaticEventAdd(s_EventField, Subscriber(3));
    Heard().clear();
    EXPECT_EQ(Raised([&] { MirelEngine::StaticEventSend(s_EventField, 1); }),
              std::make_pair(std::string("InvalidOperationException"), std::string("subscriber failed")));
    EXPECT_EQ(Heard(), (std::vector<std::string>{}));
    s_Second = nullptr;
}
} // namespace
} // namespace static_event_tests
