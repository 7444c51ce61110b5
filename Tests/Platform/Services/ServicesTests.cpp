#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
using namespace Mirel::Services;

std::vector<std::string> s_Posted;

// Joined by appending: GCC 12 under the thread sanitizer misreads chains of operator+ on short
// strings as out-of-bounds copies.
template <class... T>
std::string Cat(const T&... parts)
{
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

bool RecordPost(const char* objectName, const char* methodName, const char* text)
{
    s_Posted.push_back(Cat(objectName, ".", methodName, "(", text, ")"));
    return true;
}

// Answers while the frame's answers are posted: it waits for the next frame.
bool PostAndAnswerAgain(const char* objectName, const char* methodName, const char* text)
{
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
    EXPECT_EQ(lines[5], "Shop.Restore()");
    EXPECT_EQ(lines[6], Cat("Shop.Pair(a=\"1\", token=", kRedactedText, ")"));
    EXPECT_TRUE(CopyJournal().empty());
}

TEST_F(Services, TheJournalKeepsItsNewestLinesFromEveryThread)
{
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
    EXPECT_EQ(GetDroppedJournalLineCount() - droppedBefore, kJournalCapacity + 1);
}

TEST_F(Services, AnswersWaitForTheNextFrame)
{
    AnswerNextFrame("A", "One", "1");
    AnswerNextFrame("B", "Two", "2");
    EXPECT_EQ(GetWaitingAnswerCount(), 2u);
    EXPECT_TRUE(s_Posted.empty());
    AdvanceServiceFrame(&PostAndAnswerAgain);
    EXPECT_EQ(s_Posted, (std::vector<std::string>{"A.One(1)", "B.Two(2)"}));
    EXPECT_EQ(GetWaitingAnswerCount(), 2u);
    s_Posted.clear();
    AdvanceServiceFrame(&RecordPost);
    EXPECT_EQ(s_Posted, (std::vector<std::string>{"Again.One(1)", "Again.Two(2)"}));
    AdvanceServiceFrame(&RecordPost);
    EXPECT_EQ(s_Posted.size(), 2u);
}

TEST_F(Services, TheRelaySenderReachesOnlyTheRelaysEntries)
{
    for (const char* entry : {"OnRunStarted", "OnRunEnded", "OnResult", "OnClosed", "OnNoticeA", "OnNoticeB"})
        EXPECT_TRUE(SendToPluginRelay(entry, "7")) << entry;
    for (const char* entry : {"", "Awake", "onresult", "OnResult ", "SendMessage", "OnResultX"})
        EXPECT_FALSE(SendToPluginRelay(entry, "7")) << entry;
    EXPECT_TRUE(s_Posted.empty());
    AdvanceServiceFrame(&RecordPost);
    ASSERT_EQ(s_Posted.size(), 6u);
    EXPECT_EQ(s_Posted[0], Cat(kPluginRelayObjectName, ".OnRunStarted(7)"));
    EXPECT_EQ(s_Posted[5], Cat(kPluginRelayObjectName, ".OnNoticeB(7)"));
    const std::vector<std::string> lines = TakeJournal();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], "PluginRelaySender.Send(entry=\"OnResult\", text=\"7\")");
    EXPECT_EQ(lines[7], "PluginRelaySender.Refused(entry=\"Awake\", text=\"7\")");
}
} // namespace
