#include "Game/Utilities/Logging/DebugLog.h"
#include "Game/Utilities/Logging/LogStore.h"
#include "Platform/Services/NativeLogLine.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Mirel::ScriptRuntime::Ref;
using Game::LogEntry;
using Game::LogFiles;
using Game::LogStore;
using profile_test::FileText;
using profile_test::Text;

std::vector<std::string> g_SystemLog;

void KeepSystemLogLine(const char* line)
{
    g_SystemLog.emplace_back(line);
}

// What the engine does with a message once a script handler is defined (the headless test engine
// forwards none of its own lines).
void Say(const char* text, MirelEngine::LogType type = MirelEngine::LogType::Log, const char* trace = "")
{
    MirelEngine::Application::ApplicationCallLogCallback(System::String::New(text), System::String::New(trace), type,
                                                          true);
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// Each test is a fresh launch of the game: the files' run state cleared, the folder emptied, the
// system log seen through the test's sink.
class LogStoreTest : public profile_test::SaveFolderTest
{
protected:
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        g_SystemLog.clear();
        Mirel::Services::SetSystemLogSink(&KeepSystemLogLine);
        NewRun();
    }
    void TearDown() override
    {
        EndRun();
        Mirel::Services::SetSystemLogSink(nullptr);
        SaveFolderTest::TearDown();
    }

    // What the console's Awake does at a launch.
    void NewRun()
    {
        EndRun();
        LogFiles::currentStarted = false;
        LogFiles::busy = false;
        LogFiles::currentBytes = 0;
        LogFiles::fullReported = false;
        LogFiles::Init(Text(m_Root));
        LogFiles::PrepareAtStartup();
        m_Store = Mirel::ScriptRuntime::New<LogStore>(Text(m_Root));
    }
    void EndRun()
    {
        if (!m_Store.IsNull())
            m_Store->Unregister();
        m_Store = nullptr;
    }

    std::string Current() const { return FileText(m_Root + "/Logs/current.log"); }
    std::string Previous() const { return FileText(m_Root + "/Logs/previous.log"); }

    Ref<LogStore> m_Store;
};

TEST_F(LogStoreTest, ThreeLinesReachTheListTheFileWithItsMarkAndTheSystemLogAndBecomeTheNextRunsPrevious)
{
    Say("one");
    Say("two", MirelEngine::LogType::Warning, "at Two()");
    Say("three");
    ASSERT_EQ(m_Store->current->Count(), 3);
    EXPECT_EQ(Utf8((*m_Store->current)[1].message), "two");
    EXPECT_EQ(Utf8((*m_Store->current)[1].stackTrace), "at Two()");
    EXPECT_EQ((*m_Store->current)[1].type, 2);
    EXPECT_TRUE((*m_Store->current)[1].text.IsNull()) << "the list holds the entry as it came";
    EXPECT_EQ(Current(), "\xEF\xBB\xBF" "one\nWarning: two\nat Two()\nthree\n");
    EXPECT_EQ(Previous(), "");
    EXPECT_EQ(g_SystemLog, (std::vector<std::string>{"MirelLog: one", "MirelLog: Warning: two\nat Two()",
                                                     "MirelLog: three"}));

    NewRun();
    EXPECT_EQ(Previous(), "\xEF\xBB\xBF" "one\nWarning: two\nat Two()\nthree\n");
    EXPECT_EQ(Current(), Previous()) << "until this run logs, its file is the last run's";
    m_Store->LoadPrevious();
    ASSERT_EQ(m_Store->previous->Count(), 4) << "one entry per line of the file";
    EXPECT_EQ(Utf8((*m_Store->previous)[0].message), "one");
    EXPECT_EQ(Utf8((*m_Store->previous)[2].message), "at Two()");
    EXPECT_EQ((*m_Store->previous)[2].type, 3);
    Say("four");
    EXPECT_EQ(Current(), "\xEF\xBB\xBF" "four\n") << "the run's first line begins the file anew";

    // A run that logs nothing copies the same lines aside again.
    NewRun();
    NewRun();
    EXPECT_EQ(Previous(), "\xEF\xBB\xBF" "four\n");

    // Unregistered, the store hears nothing more.
    m_Store->Unregister();
    Say("after");
    EXPECT_EQ(m_Store->current->Count(), 0);
}

TEST_F(LogStoreTest, EachTypeHasItsDisplayText)
{
    struct Case
    {
        int32_t type;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Error: m\nt"}, {1, "Assert: m"}, {2, "Warning: m\nt"}, {3, "m"}, {4, "Exception: m\nt"}, {7, "<null>"},
    };
    for (const Case& c : cases)
    {
        LogEntry entry;
        entry.message = Text("m");
        entry.stackTrace = Text("t");
        entry.type = c.type;
        entry.Format();
        EXPECT_EQ(Utf8(entry.text), c.expected) << c.type;
    }
    // An unknown type reaches the file as an empty line.
    Say("x", static_cast<MirelEngine::LogType>(9));
    EXPECT_EQ(Current(), "\xEF\xBB\xBF\n");
}

TEST_F(LogStoreTest, TheListsKeepTheirNewestEntriesAndTheFileStopsAtItsCapWithOneWarning)
{
    for (int32_t i = 0; i < LogStore::kMaxEntries + 5; ++i)
        LogStore::AddCapped(m_Store->current, LogEntry{Text(std::to_string(i)), Text(""), 3});
    ASSERT_EQ(m_Store->current->Count(), LogStore::kMaxEntries);
    EXPECT_EQ(Utf8((*m_Store->current)[0].message), "5");
    m_Store->current->Clear();

    Say("first");
    const std::string line(10, 'x');
    LogFiles::currentBytes = LogFiles::kMaxFileBytes - 10; // as if nearly 8 MiB were written
    Say(line.c_str());                                       // one byte too many with its line feed
    Say(line.c_str());
    Say("short"); // fits again: the cap drops lines, it does not close the file
    EXPECT_EQ(Current(), "\xEF\xBB\xBF" "first\nshort\n");
    ASSERT_EQ(m_Store->current->Count(), 5) << "every line stays in the list, with one warning";
    EXPECT_EQ(Utf8((*m_Store->current)[2].message), LogFiles::kFullWarning);
    EXPECT_EQ((*m_Store->current)[2].type, 2);
    EXPECT_EQ(Utf8((*m_Store->current)[4].message), "short");
}

TEST_F(LogStoreTest, AFileThatCannotBeWrittenLosesOnlyThatLineAndWarnsInTheList)
{
    Say("first");
    std::filesystem::remove(m_Root + "/Logs/current.log");
    std::filesystem::create_directory(m_Root + "/Logs/current.log"); // appending now fails
    Say("lost");
    ASSERT_EQ(m_Store->current->Count(), 3);
    EXPECT_EQ(Utf8((*m_Store->current)[1].message), "lost");
    EXPECT_EQ(Utf8((*m_Store->current)[2].message).rfind(LogFiles::kFailureWarning, 0), 0u);
    EXPECT_FALSE(LogFiles::busy);
    std::filesystem::remove(m_Root + "/Logs/current.log");
    Say("later");
    EXPECT_EQ(Current(), "later\n") << "appended to a fresh file: no mark in the middle of a run";
}

} // namespace

namespace
{
// The messages of a stretch of the engine log, one a line, without the lines the log adds.
std::string MessagesOf(const std::string& log)
{
    std::string messages;
    size_t start = 0;
    while (start < log.size())
    {
        const size_t end = std::min(log.find('\n', start), log.size());
        const std::string line = log.substr(start, end - start);
        if (!line.empty() && line != " " && line.rfind("(Filename:", 0) != 0)
            messages += line + "\n";
        start = end + 1;
    }
    return messages;
}

// The wrappers write plain concatenations through the engine's logger, one message a call.
TEST_F(LogStoreTest, DebugLogWrappersJoinTheirLabelAndValuesWithNothingBetween)
{
    using Game::DebugLog;
    DebugLog::LogIntFlag1(-3, false);
    DebugLog::LogTextFlag(nullptr, true);
    DebugLog::LogObjectFloat(nullptr, 1.5f);
    DebugLog::LogIntFloat1(7, 0.25f);
    DebugLog::LogFloatPair(-1.0f, 2.5f);
    DebugLog::LogFlag3(true);
    DebugLog::LogFixed();
    DebugLog::LogFixed();
    EXPECT_EQ(MessagesOf(TakeLog()), "Level -3off\nSetting  is on\nObject  amount 1.5\nJoint 7: 0.25\nPair -1 / 2.5\n"
                         "Online on\nCheckpoint reached\nCheckpoint reached\n");
}
} // namespace
