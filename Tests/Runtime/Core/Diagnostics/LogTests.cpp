/*
 * Pins the exact bytes, print levels, callback arguments and hook behaviour of the log by sending
 * entries through it and comparing what a LogCapture, a registered callback or captured standard
 * output received. The stack-trace type, the hooks and the log-once set are process-wide state, so
 * the fixtures and cases put them back when done. The callback and hook lambdas capture nothing
 * and report through static or namespace-scope variables, which is why cases reset those variables
 * before using them.
 */
#include "Runtime/Core/Diagnostics/Log.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every case starts from the process defaults (stack-trace type "ScriptOnly", no hooks) and
// leaves them so.
class LogOutput : public testing::Test
{
protected:
    // Saved here and restored in TearDown, which gtest runs even after a failed ASSERT, so a case
    // may change the type freely.
    void SetUp() override { m_SavedType = GetStackTraceLogType(); }
    void TearDown() override
    {
        SetStackTraceLogType(m_SavedType);
        // The entry hook is cleared rather than restored; one left installed would run its own
        // expectations against the entries of later cases.
        SetLogEntryHook(nullptr);
    }

    StackTraceLogType m_SavedType = kStackTraceLogScriptOnly;
};

// What the log callbacks received, for the cases that watch them.
struct CallbackRecord
{
    // Both texts are copied, so a record does not depend on how long the callback's pointers stay
    // valid.
    std::string message;
    std::string stackTrace;
    LogType type;
    bool isMainThread;
};
// The fixture does not clear this, so a case that registers RecordLogCallback empties it first. It
// has no lock; a case that logs from a worker joins the thread before reading.
std::vector<CallbackRecord> g_Received;

// Building a std::string from null is undefined, so this relies on the log passing real strings.
// An entry without a trace is expected to arrive as "", not null.
void RecordLogCallback(const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    g_Received.push_back({message, stackTrace, type, isMainThread});
}

// Ties a registration to a scope, so a callback is unregistered even when an ASSERT leaves the
// case early.
class RegisteredLogCallback
{
public:
    explicit RegisteredLogCallback(LogCallback callback) : m_Callback(callback)
    {
        GetGlobalCallbacks().logMessage.Register(callback);
    }
    ~RegisteredLogCallback() { GetGlobalCallbacks().logMessage.Unregister(m_Callback); }
    // A copy would unregister the same callback a second time from its own destructor.
    RegisteredLogCallback(const RegisteredLogCallback&) = delete;
    RegisteredLogCallback& operator=(const RegisteredLogCallback&) = delete;

private:
    LogCallback m_Callback;
};
} // namespace

// With no entry hook there is no trace text, so ScriptOnly and Full print the same thing: the
// message, an empty trace line and the location.
TEST_F(LogOutput, LogMessageLineFormats)
{
    struct Case
    {
        const char* message;
        int errorNum;
        uint32_t mode;
        StackTraceLogType stackTraceType;
        const char* expected;
    };
    // The location line appears when traces are on, when the mode is a script warning or error, or
    // when the error number is not zero; otherwise only the message and a line break remain. The
    // last row checks that a percent sign in a message is printed as it stands and not read as a
    // format.
    const Case cases[] = {
        {"m", 0, kLogLog, kStackTraceLogNone, "m\n"},
        {"m", 0, kLogLog, kStackTraceLogScriptOnly, "m\n \n(Filename: F.cpp Line: 7)\n\n"},
        {"m", 0, kLogLog, kStackTraceLogFull, "m\n \n(Filename: F.cpp Line: 7)\n\n"},
        // Script warnings and errors carry file and line even without stack traces.
        {"m", 0, kLogScriptingWarning, kStackTraceLogNone, "m\n \n(Filename: F.cpp Line: 7)\n\n"},
        {"m", 0, kLogScriptingError, kStackTraceLogNone, "m\n \n(Filename: F.cpp Line: 7)\n\n"},
        // An error number wins over every stack-trace type.
        {"m", 5, kLogLog, kStackTraceLogNone, "m\n \n(Error: 5 Filename: F.cpp Line: 7)\n\n"},
        {"m", -3, kLogError, kStackTraceLogFull, "m\n \n(Error: -3 Filename: F.cpp Line: 7)\n\n"},
        {"a\nb", 0, kLogError, kStackTraceLogNone, "a\nb\n"},
        {"100%s", 0, kLogError, kStackTraceLogNone, "100%s\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.expected);
        SetStackTraceLogType(c.stackTraceType);
        LogCapture capture;
        LogMessage(c.message, c.errorNum, "F.cpp", 7, c.mode, 0, 0, 0);
        EXPECT_EQ(capture.Text(), c.expected);
        // One print call for each entry is what lets the many-threads case compare whole entries.
        EXPECT_EQ(capture.Prints().size(), 1u);
    }
}

TEST_F(LogOutput, FormatLogLineFormsWithAndWithoutStackTrace)
{
    struct Case
    {
        const char* message;
        const char* stackTrace;
        int errorNum;
        uint32_t mode;
        const char* expected;
    };
    // A null trace and an empty one differ. With null, a one-line message keeps its location on
    // the same line, while "a\nb" moves it to a line of its own and adds a blank line. Any
    // non-null trace, even "", selects the long form, so "m" with "" prints an empty trace line
    // before the location.
    const Case cases[] = {
        {"m", nullptr, 0, kLogLog, "m (Filename: F Line: 3)\n"},
        {"m", nullptr, 2, kLogLog, "m (Error: 2 Filename: F Line: 3)\n"},
        {"a\nb", nullptr, 0, kLogLog, "a\nb \n(Filename: F Line: 3)\n\n"},
        {"a\nb", nullptr, 2, kLogLog, "a\nb \n(Error: 2 Filename: F Line: 3)\n\n"},
        {"m", "at X()", 0, 0x20104, "m\nat X() \n(Filename: F Line: 3)\n\n"},
        {"m", "", 0, kLogLog, "m\n \n(Filename: F Line: 3)\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.expected);
        LogCapture capture;
        // The second argument is the trace meant for callbacks; the printed text takes its trace
        // from the third.
        FormatLogLine(c.message, nullptr, c.stackTrace, c.errorNum, "F", 3, c.mode, 0, 0, 0);
        EXPECT_EQ(capture.Text(), c.expected);
    }
}

TEST_F(LogOutput, LongTextsPrintTheSameBytesAsShortOnes)
{
    // The out-of-memory report is tens of kilobytes: longer than the printer joins on its stack.
    const std::string message(30000, 'm');
    const std::string trace(5000, 't');
    {
        LogCapture capture;
        FormatLogLine(message.c_str(), "", trace.c_str(), 0, "F", 1, kLogError, 0, 0, 0);
        // This is the same layout as the "at X()" row of the short case, so length must not change
        // the format or cut the text.
        EXPECT_EQ(capture.Text(), message + "\n" + trace + " \n(Filename: F Line: 1)\n\n");
    }
    {
        LogCapture capture;
        FormatLogLine(message.c_str(), "", trace.c_str(), 9, "F", 1, kLogError, 0, 0, 0);
        EXPECT_EQ(capture.Text(), message + "\n" + trace + " \n(Error: 9 Filename: F Line: 1)\n\n");
    }
    {
        LogCapture capture;
        LogMessage(message.c_str(), 0, "F", 1, kLogError, 0, 0, 0);
        EXPECT_EQ(capture.Text(), message + "\n \n(Filename: F Line: 1)\n\n");
    }
}

TEST(LogMode, TypeAndPrintLevel)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
        int level;
    };
    // The level does not follow from the type alone: kLogError prints at 0 while 0x804, also an
    // error, prints at 3, and the two exception rows differ in the same way. Both columns
    // therefore have to be checked for each mode.
    const Case cases[] = {
        {0, kLogTypeLog, 0},
        {kLogLog, kLogTypeLog, 3},
        {kLogScriptingLog, kLogTypeLog, 3},
        {kLogError, kLogTypeError, 0},
        {kLogError | kLogFatal, kLogTypeError, 0},
        {0x804, kLogTypeError, 3},
        {kLogScriptingError, kLogTypeError, 0},
        {kLogAssert, kLogTypeAssert, 1},
        {kLogScriptingAssertion, kLogTypeAssert, 1},
        {kLogScriptingWarning, kLogTypeWarning, 2},
        {kLogAssetImportWarning, kLogTypeWarning, 2},
        {kLogScriptCompileWarning, kLogTypeWarning, 0},
        {0x20001, kLogTypeException, 0},
        {0x20104, kLogTypeException, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        EXPECT_EQ(GetLogTypeForMode(c.mode), c.type);
        EXPECT_EQ(GetPrintLevelForMode(c.mode), c.level);
    }
}

TEST_F(LogOutput, PrinterGetsTheModesLevelAndLogPrintfLevelFive)
{
    LogCapture capture;
    LogMessage("w", 0, "F", 1, kLogScriptingWarning, 0, 0, 0);
    LogPrintf("%d apples\n", 3);
    const std::vector<LogCapture::Print> prints = capture.Prints();
    // ASSERT, because the lines below index both prints.
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].level, 2);
    // This is the format before expansion. The message travels as an argument for the first %s, so
    // its own percent signs are never interpreted.
    EXPECT_EQ(prints[0].format, "%s \n(Filename: %s Line: %i)\n\n");
    EXPECT_EQ(prints[1].level, 5);
    EXPECT_EQ(prints[1].text, "3 apples\n");
}

TEST_F(LogOutput, CallbacksReceiveMessageStrippedTraceTypeAndThread)
{
    g_Received.clear();
    // Static, so the captureless lambdas below can reach it; it therefore keeps its contents if
    // the case is run again and must be cleared.
    static std::vector<int> order;
    order.clear();
    RegisteredLogCallback record(&RecordLogCallback);
    RegisteredLogCallback first([](const char*, const char*, LogType, bool) { order.push_back(1); });
    RegisteredLogCallback second([](const char*, const char*, LogType, bool) { order.push_back(2); });

    LogCapture capture;
    // The two traces differ on purpose, so handing the callback the wrong one would show.
    FormatLogLine("boom", "stripped", "full trace", 0, "F", 1, 0x20001, 0, 0, 0);

    ASSERT_EQ(g_Received.size(), 1u);
    EXPECT_EQ(g_Received[0].message, "boom");
    EXPECT_EQ(g_Received[0].stackTrace, "stripped");
    EXPECT_EQ(g_Received[0].type, kLogTypeException);
    EXPECT_TRUE(g_Received[0].isMainThread);
    // Callbacks run in the order they were registered. This is checked before the worker logs,
    // since that entry appends another 1 and 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    std::thread worker([] { LogMessage("from worker", 0, "F", 1, kLogError, 0, 0, 0); });
    // The join orders the worker's write to g_Received before the reads below.
    worker.join();
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[1].type, kLogTypeError);
    EXPECT_FALSE(g_Received[1].isMainThread);
}

// Both the callback and the entry hook log again while "outer" is being handled. Without the drop
// the callback would re-enter itself without end; with it, calls stops at 1 and only "outer" is
// printed.
TEST_F(LogOutput, MessagesLoggedFromInsideTheLogAreDropped)
{
    static int calls = 0;
    calls = 0;
    RegisteredLogCallback relog([](const char*, const char*, LogType, bool) {
        ++calls;
        LogMessage("nested", 0, "", 0, kLogLog, 0, 0, 0);
    });
    SetLogEntryHook([](const char*, std::string&, std::string&, int, std::string&, int*, uint32_t, int) {
        LogMessage("nested in hook", 0, "", 0, kLogLog, 0, 0, 0);
    });

    // Without traces the entry prints as the bare message, so any nested text would stand out.
    SetStackTraceLogType(kStackTraceLogNone);
    LogCapture capture;
    LogMessage("outer", 0, "", 0, kLogLog, 0, 0, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.Text(), "outer\n");

    // The flag is cleared afterwards: the next entry goes through again.
    LogMessage("again", 0, "", 0, kLogLog, 0, 0, 0);
    // The callback is still registered, so the second entry raises the count from 1 to 2.
    EXPECT_EQ(calls, 2);
}

// The inside-the-log flag has to belong to a thread, not to the process. Joining the worker inside
// the callback also means the case would hang if the log held a lock across callbacks that the
// worker's entry needs.
TEST_F(LogOutput, InsideTheLogOnOneThreadDoesNotSilenceAnother)
{
    static std::atomic<bool> workerSeen{false};
    workerSeen = false;
    // While the main thread is inside a log callback, a worker's entry must still get through.
    RegisteredLogCallback callback([](const char* message, const char*, LogType, bool isMainThread) {
        // The worker's own entry reaches this same callback; returning here keeps it from starting
        // yet another thread.
        if (!isMainThread)
        {
            workerSeen = std::string(message) == "worker";
            return;
        }
        std::thread worker([] { LogMessage("worker", 0, "", 0, kLogLog, 0, 0, 0); });
        worker.join();
    });
    LogCapture capture;
    LogMessage("main", 0, "", 0, kLogLog, 0, 0, 0);
    EXPECT_TRUE(workerSeen);
}

TEST_F(LogOutput, EntryHookSuppliesTracesAndMayMoveTheFileAndLine)
{
    g_Received.clear();
    RegisteredLogCallback record(&RecordLogCallback);
    // The hook runs before the entry is printed and edits it through its references and the line
    // pointer. Two entries pass through it, one with error number 0 and one with 3, hence the
    // either-or check.
    SetLogEntryHook([](const char* message, std::string& stripped, std::string& trace, int errorNum,
                       std::string& file, int* line, uint32_t mode, int instanceID) {
        EXPECT_STREQ(message, "m");
        EXPECT_TRUE(errorNum == 0 || errorNum == 3);
        EXPECT_EQ(file, "Native.cpp");
        EXPECT_EQ(*line, 12);
        EXPECT_EQ(mode, uint32_t(kLogScriptingLog));
        EXPECT_EQ(instanceID, 42);
        stripped = "S1";
        trace = "S2";
        file = "Script.cs";
        *line = 99;
    });

    {
        LogCapture capture;
        LogMessage("m", 0, "Native.cpp", 12, kLogScriptingLog, 42, 0, 0);
        // S2, the full trace, is printed, while S1, the stripped one, goes to the callbacks.
        EXPECT_EQ(capture.Text(), "m\nS2 \n(Filename: Script.cs Line: 99)\n\n");
    }
    // Stack traces switched off: the hook's texts are dropped, its file and line are kept.
    SetStackTraceLogType(kStackTraceLogNone);
    {
        LogCapture capture;
        LogMessage("m", 3, "Native.cpp", 12, kLogScriptingLog, 42, 0, 0);
        // As in the format table, a non-zero error number brings out the location line even with
        // traces off, which makes the moved file and line visible.
        EXPECT_EQ(capture.Text(), "m\n \n(Error: 3 Filename: Script.cs Line: 99)\n\n");
    }
    ASSERT_EQ(g_Received.size(), 2u);
    EXPECT_EQ(g_Received[0].stackTrace, "S1");
    EXPECT_EQ(g_Received[1].stackTrace, "");
}

namespace
{
std::vector<std::string> g_Hooked;

// Formats into a fixed buffer, so text beyond 255 characters is cut. vsnprintf uses up args, so
// the list must not be read again afterwards.
int HookAndRecord(const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_Hooked.push_back(buffer);
    return 0;
}
// A result of 1 lets the text go on to standard output; 0 keeps it away.
int HookAndPass(int, const char* format, va_list args)
{
    HookAndRecord(format, args);
    return 1;
}
int HookAndSwallow(int, const char* format, va_list args)
{
    return HookAndRecord(format, args);
}
} // namespace

TEST_F(LogOutput, PrintHookDecidesWhetherStandardOutputGetsTheText)
{
    struct Case
    {
        LogPrintHook hook;
        const char* expectedStdout;
        size_t expectedHooked;
    };
    const Case cases[] = {
        {nullptr, "plain 1\n", 0},
        {&HookAndPass, "plain 1\n", 1},
        {&HookAndSwallow, "", 1},
    };
    for (const Case& c : cases)
    {
        g_Hooked.clear();
        const LogPrintHook previous = SetLogPrintHook(c.hook);
        // Standard output itself is captured instead of using a LogCapture, because whether the
        // text gets there is the point of the case.
        testing::internal::CaptureStdout();
        LogPrintf("plain %d\n", 1);
        const std::string written = testing::internal::GetCapturedStdout();
        // Restored before the checks, so a failing ASSERT cannot leave the test's hook installed.
        SetLogPrintHook(previous);
        EXPECT_EQ(written, c.expectedStdout);
        ASSERT_EQ(g_Hooked.size(), c.expectedHooked);
        if (c.expectedHooked != 0)
        {
            EXPECT_EQ(g_Hooked[0], "plain 1\n");
        }
    }
}

TEST_F(LogOutput, EntriesFromManyThreadsArriveWhole)
{
    // Atomic because the callback runs on whichever thread logs.
    static std::atomic<int> callbacks{0};
    callbacks = 0;
    RegisteredLogCallback count([](const char*, const char*, LogType, bool) { ++callbacks; });

    LogCapture capture;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread index doubles as the line number, so each entry names its thread twice:
        // thread 2, entry 7 must end in "Line: 2". Text mixed from two threads would not match.
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                LogFormatted(kLogLog, "F", t, "thread %d entry %d", t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(callbacks.load(), kThreads * kPerThread);
    std::vector<std::string> printed;
    for (const LogCapture::Print& print : capture.Prints())
        printed.push_back(print.text);
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
    {
        for (int i = 0; i < kPerThread; ++i)
            expected.push_back("thread " + std::to_string(t) + " entry " + std::to_string(i) +
                               "\n \n(Filename: F Line: " + std::to_string(t) + ")\n\n");
    }
    // The order between threads is not fixed, so both lists are sorted. The comparison still finds
    // a lost, repeated or torn entry among the 800.
    std::sort(printed.begin(), printed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(printed, expected);
}

namespace
{
class LogOnce : public LogOutput
{
protected:
    void SetUp() override
    {
        // Must come first: it saves the type that the next line overwrites and that the inherited
        // TearDown restores.
        LogOutput::SetUp();
        SetStackTraceLogType(kStackTraceLogNone);
        // The runtime start-up created the set; start from an empty one.
        ClearLogMessagesOnce();
    }
};
} // namespace

TEST_F(LogOnce, RepeatsOfTheSameTripleAreSuppressedUntilCleared)
{
    LogCapture capture;
    LogMessageOnce("warn", kLogScriptingWarning, 1);
    LogMessageOnce("warn", kLogScriptingWarning, 1);
    EXPECT_EQ(capture.Prints().size(), 1u);
    // Logged through LogMessage with an empty file and line 0.
    EXPECT_EQ(capture.Text(), "warn\n \n(Filename:  Line: 0)\n\n");

    // Empties only the captured prints. The log-once set still holds the first triple.
    capture.Clear();
    LogMessageOnce("warn", kLogScriptingWarning, 2);
    LogMessageOnce("warn", kLogScriptingError, 1);
    // "war" and "warnings" are a prefix and an extension of "warn", so the whole message has to be
    // compared.
    LogMessageOnce("war", kLogScriptingWarning, 1);
    LogMessageOnce("warnings", kLogScriptingWarning, 1);
    EXPECT_EQ(capture.Prints().size(), 4u);

    // Neither repeat follows directly on its first logging, so the set must remember every triple
    // and not just the latest.
    capture.Clear();
    LogMessageOnce("warn", kLogScriptingWarning, 2);
    LogMessageOnce("war", kLogScriptingWarning, 1);
    EXPECT_EQ(capture.Prints().size(), 0u);

    // A level load clears the set.
    ClearLogMessagesOnce();
    LogMessageOnce("warn", kLogScriptingWarning, 1);
    EXPECT_EQ(capture.Prints().size(), 1u);
}

TEST_F(LogOutput, LogOnceWithoutTheSetLogsEveryCall)
{
    // As before the runtime start-up or after its clean-up.
    CleanupLogMessagesOnce();
    SetStackTraceLogType(kStackTraceLogNone);
    LogCapture capture;
    LogMessageOnce("again", kLogLog, 0);
    LogMessageOnce("again", kLogLog, 0);
    // Clearing must also be harmless while the set does not exist.
    ClearLogMessagesOnce();
    EXPECT_EQ(capture.Text(), "again\nagain\n");
    // Other cases expect the set to exist. The check above is an EXPECT, so this line is reached
    // even when it fails.
    InitializeLogMessagesOnce();
}

TEST(PrintLongText, SplitsAtLineBreaksAndAtTheLimit)
{
    struct Case
    {
        std::string text;
        int limit;
        std::vector<std::string> lines;
    };
    const std::string wide(2500, 'x');
    // Runs of \r and \n count as one break and never produce an empty line. A limit of -1 selects
    // the default of 1023 characters, so 2500 splits into 1023, 1023 and 454. With limit 2,
    // "abcde\nf" gives "ab", "cd" and "e", and the break then starts "f" afresh.
    const Case cases[] = {
        {"\r\nab\r\n\ncd", -1, {"ab", "cd"}},
        {"abc", 1, {"a", "b", "c"}},
        {"", -1, {}},
        {"\n\r\n\r", -1, {}},
        {"ab\ncd\n", 2, {"ab", "cd"}},
        {"abcde\nf", 2, {"ab", "cd", "e", "f"}},
        {wide, -1, {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
        {wide, 2000, {std::string(2000, 'x'), std::string(500, 'x')}},
        {"a\n" + wide, 3000, {"a", wide}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " text " << c.text.substr(0, 12));
        LogCapture capture;
        PrintLongText(c.text.c_str(), c.limit);
        std::vector<std::string> lines;
        for (const LogCapture::Print& print : capture.Prints())
        {
            EXPECT_EQ(print.level, 5);
            EXPECT_EQ(print.format, "%s\n");
            // ASSERT, because back() on an empty string is undefined.
            ASSERT_FALSE(print.text.empty());
            EXPECT_EQ(print.text.back(), '\n');
            lines.push_back(print.text.substr(0, print.text.size() - 1));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(PrintLongText, ANonPositiveLimitIsAProgrammerErrorAndFallsBackToTheDefault)
{
    static int asserts = 0;
    asserts = 0;
    // Replaces the process's handler so that the expected assert is only counted.
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { ++asserts; });
    LogCapture capture;
    PrintLongText("ab\ncd", 0);
    SetAssertHandler(previous);
    EXPECT_EQ(asserts, 1);
    // After the assert the text is still printed, split only at its line break because it is far
    // below the default limit.
    EXPECT_EQ(capture.Text(), "ab\ncd\n");
}
