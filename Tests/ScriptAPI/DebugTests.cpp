/*
 * Checks how log calls travel from a logger or from Debug to an output, and what is filtered,
 * formatted or refused on the way. The fixture gives each test its own logger over a recording
 * output, while the entries themselves sit in one shared record that TakeWritten empties, so every
 * check reads only what was logged since the last take. The later tests use the engine's own
 * output and read the captured log text instead. Debug's default logger is shared by the tests, so
 * whichever test changes its output or its enabled flag puts it back.
 */
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Debug.h"
#include "Tests/ScriptAPI/LogTestScripts.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace debug_tests
{
namespace
{
using log_test::RecordingOutput;
using log_test::WrittenEntry;
using MirelEngine::Debug;
using MirelEngine::LogType;
using MirelEngine::ScriptLogger;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using script_api_test::Raised;

Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}

Ref<System::Exception> NewException(const char* message)
{
    return New<System::Exception>(Text(message));
}

// Builds the argument array of a formatted entry in list order, so "{0}" picks the first value
// given.
Ref<Mirel::ScriptRuntime::ObjectArray> Arguments(std::initializer_list<Ref<System::Object>> values)
{
    Ref<Mirel::ScriptRuntime::ObjectArray> array = Mirel::ScriptRuntime::ObjectArray::New(int32_t(values.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& value : values)
        (*array)[i++] = value;
    return array;
}

class ScriptLoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        log_test::OpenLogTestAssembly();
        m_Logger = New<ScriptLogger>(Ref<RecordingOutput>(New<RecordingOutput>()));
        // Drops entries an earlier test may have left, because the record outlives the fixture's
        // logger.
        RecordingOutput::TakeWritten();
    }

    // Which of the five levels reach the output, as Log and as LogException.
    std::vector<int32_t> PassingLevels()
    {
        // Sends one message per level and reads back which came through, in sending order. With
        // the filter at Warning the result is 0, 1, 2, 4: only level 3 is missing.
        for (int32_t level = 0; level <= 4; ++level)
            m_Logger->Log(LogType(level), Text("level"));
        std::vector<int32_t> levels;
        for (const WrittenEntry& entry : RecordingOutput::TakeWritten())
            levels.push_back(entry.level);
        return levels;
    }
    // LogException takes no level, so any entry at all counts as a pass. The take also leaves the
    // record empty for the next case.
    bool ExceptionPasses()
    {
        m_Logger->LogException(NewException("thrown"), nullptr);
        return !RecordingOutput::TakeWritten().empty();
    }

    Ref<ScriptLogger> m_Logger;
};

// The filter lets through its own level and those below it, and exceptions always; disabled, the
// logger lets through nothing, exceptions logged as such included.
TEST_F(ScriptLoggerTest, FiltersByLevelAndAlwaysPassesExceptionsWhileEnabled)
{
    EXPECT_TRUE(m_Logger->get_enabled());
    EXPECT_EQ(m_Logger->get_filterLevel(), LogType::Log);

    struct Case
    {
        bool enabled;
        LogType filter;
        std::vector<int32_t> passing;
        bool exceptionPasses;
    };
    // Lower numbers are more severe: a filter of Warning (2) passes 0, 1 and 2 and drops 3. Level
    // 4, the exception level, is the exception to that order and passes under each filter while
    // the logger is enabled, which is why the Error row holds 0 and 4.
    const Case cases[] = {
        {true, LogType::Log, {0, 1, 2, 3, 4}, true},
        {true, LogType::Warning, {0, 1, 2, 4}, true},
        {true, LogType::Error, {0, 4}, true},
        {false, LogType::Log, {}, false},
        {false, LogType::Error, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", filter " << int32_t(c.filter));
        m_Logger->set_enabled(c.enabled);
        m_Logger->set_filterLevel(c.filter);
        EXPECT_EQ(PassingLevels(), c.passing);
        EXPECT_EQ(ExceptionPasses(), c.exceptionPasses);
        // The query must agree with what Log really did for the same settings, level by level.
        for (int32_t level = 0; level <= 4; ++level)
            EXPECT_EQ(m_Logger->IsLevelAllowed(LogType(level)),
                      std::find(c.passing.begin(), c.passing.end(), level) != c.passing.end());
    }
}

// A message reaches the output as the fixed format and a one-element array holding its text; a
// null message as the null text, never an empty one.
TEST_F(ScriptLoggerTest, HandsTheMessageTextAsTheOneArgumentOfItsFormat)
{
    int32_t answer = 42;
    m_Logger->Log(LogType::Warning, Text("bridge down"));
    m_Logger->Log(LogType::Error, nullptr);
    // A boxed integer stands for messages that are not strings: the output receives its text,
    // "42".
    m_Logger->Log(LogType::Log, Mirel::ScriptRuntime::RuntimeApiObjectBox(Mirel::ScriptRuntime::GetCoreClasses().int32, &answer));
    m_Logger->LogFormatted(LogType::Log, nullptr, Text("{0} of {1}"), Arguments({Text("3"), Text("5")}));

    const std::vector<WrittenEntry> written = RecordingOutput::TakeWritten();
    // An assertion rather than an expectation, because the lines below index all four entries.
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].level, 2);
    EXPECT_EQ(written[0].format, ScriptLogger::kMessageFormat);
    EXPECT_EQ(written[0].arguments, (std::vector<std::string>{"bridge down"}));
    EXPECT_FALSE(written[0].hasContext);
    EXPECT_EQ(written[1].arguments, (std::vector<std::string>{"Null"}));
    EXPECT_EQ(written[2].arguments, (std::vector<std::string>{"42"}));
    // Formatted entries pass as they are.
    EXPECT_EQ(written[3].format, "{0} of {1}");
    EXPECT_EQ(written[3].arguments, (std::vector<std::string>{"3", "5"}));

    EXPECT_EQ(ScriptLogger::MessageText(nullptr)->ToUTF8(), "Null");
    // A logger can be built without an output, as the one built outside Raised below shows; the
    // exception comes from the Log call whose message passes the filter.
    EXPECT_EQ(Raised([&] { New<ScriptLogger>(nullptr)->Log(LogType::Log, Text("x")); }).first, "NullReferenceException");
    // A message the filter drops never reaches the missing output.
    Ref<ScriptLogger> filtered = New<ScriptLogger>(nullptr);
    filtered->set_filterLevel(LogType::Error);
    EXPECT_EQ(Raised([&] { filtered->Log(LogType::Log, Text("x")); }).first, "<nothing raised>");
}

// Debug reaches its logger through the logger's interface, so an output set on the default logger
// hears every Debug call with the level of the member.
TEST_F(ScriptLoggerTest, DebugWritesThroughTheDefaultLoggersOutput)
{
    Ref<MirelEngine::IScriptLogger> logger = Debug::DebugGetLogger();
    ASSERT_FALSE(logger.IsNull());
    // Both calls must give the same object, otherwise the output set below would belong to a
    // logger that Debug does not use.
    EXPECT_EQ(Debug::DebugGetLogger().GetObject(), logger.GetObject());
    Ref<MirelEngine::ILogOutput> original = logger->get_handler();
    EXPECT_NE(Mirel::ScriptRuntime::RefCast<MirelEngine::DebugLogHandler>(Ref<System::Object>(original.GetObject())).Get(),
              nullptr);

    logger->set_handler(Ref<RecordingOutput>(New<RecordingOutput>()));
    Debug::DebugLogMessage(Text("plain"));
    Debug::DebugLogWarningMessage(Text("warning"));
    Debug::DebugLogErrorMessage(Text("error"));
    Debug::DebugLogWithContext(Text("plain with context"), nullptr);
    Debug::DebugLogExceptionMessage(NewException("thrown"));
    MirelEngine::MonoBehaviour::MonoBehaviourPrint(Text("printed"));
    // Restored before the assertions, since a failing ASSERT_EQ leaves the test at once and would
    // keep later Debug calls going to the recording output.
    logger->set_handler(original);

    const std::vector<WrittenEntry> written = RecordingOutput::TakeWritten();
    ASSERT_EQ(written.size(), 6u);
    // The empty fifth pair only holds the place of the exception, which arrives through
    // WriteException and is checked on its own after the loop; the loop skips index 4 for that
    // reason.
    const std::pair<int32_t, std::string> expected[] = {
        {3, "plain"}, {2, "warning"}, {0, "error"}, {3, "plain with context"}, {}, {3, "printed"}};
    for (size_t i : {0, 1, 2, 3, 5})
    {
        EXPECT_EQ(written[i].call, "WriteFormatted");
        EXPECT_EQ(written[i].level, expected[i].first);
        EXPECT_EQ(written[i].arguments, (std::vector<std::string>{expected[i].second}));
    }
    EXPECT_EQ(written[4].call, "WriteException");
    EXPECT_EQ(written[4].exceptionMessage, "thrown");
}

// The engine's output formats before it logs: a format that does not fit its arguments raises
// FormatException and logs nothing.
TEST(DebugLogHandler, FormatsBeforeLoggingAndRefusesAFormatThatDoesNotFit)
{
    LogCapture capture;
    Ref<MirelEngine::DebugLogHandler> handler = New<MirelEngine::DebugLogHandler>();
    // The width 6 right-aligns "deck" with two spaces in front. Together with the space after "on"
    // that makes the three spaces looked for below.
    handler->WriteFormatted(LogType::Warning, nullptr, Text("{0} cars on {1,6}"), Arguments({Text("3"), Text("deck")}));
    EXPECT_NE(capture.Text().find("3 cars on   deck"), std::string::npos) << capture.Text();

    capture.Clear();
    // One argument makes 0 the only valid index, so "{1}" is out of range. The brace left open
    // further down fails as a malformed format instead, with a different message.
    EXPECT_EQ(Raised([&] { handler->WriteFormatted(LogType::Log, nullptr, Text("{1}"), Arguments({Text("3")})); }),
              std::make_pair(std::string("FormatException"),
                             std::string("Index (zero based) must be greater than or equal to zero and less than the "
                                         "size of the argument list.")));
    EXPECT_EQ(Raised([&] { handler->WriteFormatted(LogType::Log, nullptr, Text("{0"), Arguments({Text("3")})); }),
              std::make_pair(std::string("FormatException"), std::string("Input string was not in a correct format.")));
    // Covers both refused formats, as the capture was cleared before the first of them.
    EXPECT_EQ(capture.Text(), "");
}

// Each log type prints at its own level; a type outside the five prints as an assertion.
TEST(DebugLogHandler, InternalLogPrintsEachTypeAtItsLevel)
{
    struct Case
    {
        int32_t type;
        int level;
    };
    // Type 4 prints at level 0, the same as an error. 7 and -1 lie on either side of the five
    // types and both print at 1.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 1}, {-1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A new capture for each case, so that the first print belongs to this type and not to the
        // one before.
        LogCapture capture;
        MirelEngine::DebugLogHandler::Internal_Log(LogType(c.type), Text("typed line"), nullptr);
        const std::vector<LogCapture::Print> prints = capture.Prints();
        ASSERT_FALSE(prints.empty());
        EXPECT_EQ(prints[0].level, c.level);
        EXPECT_NE(prints[0].text.find("typed line"), std::string::npos);
    }
}

// Exceptions take the scripting bridge's road, with their message; a disabled logger drops them.
TEST(Debug, ExceptionsReachTheLogThroughTheScriptingBridge)
{
    LogCapture capture;
    Debug::DebugLogExceptionMessage(NewException("thrown away"));
    EXPECT_NE(capture.Text().find("thrown away"), std::string::npos) << capture.Text();

    capture.Clear();
    // The flag belongs to the shared default logger. Only non-fatal checks and plain calls follow,
    // so the line that enables it again is reached even when a check fails.
    Debug::DebugGetLogger()->set_enabled(false);
    Debug::DebugLogExceptionMessage(NewException("dropped"));
    Debug::DebugLogErrorMessage(Text("dropped too"));
    Debug::DebugGetLogger()->set_enabled(true);
    EXPECT_EQ(capture.Text(), "");
}

// Raised gives "<nothing raised>" when its lambda runs to the end, so one check covers the three
// overloads: an exception in an earlier one would keep the later ones from running and change the
// result.
TEST(Debug, DrawLineDoesNothingAndThePlayerIsNoDebugBuild)
{
    const MirelEngine::Vector3 start{0.0f, 0.0f, 0.0f};
    const MirelEngine::Vector3 end{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(Raised([&] {
                  Debug::DebugDrawLine(start, end);
                  Debug::DebugDrawLine(start, end, MirelEngine::ColorWhite());
                  Debug::DebugDrawLine(start, end, MirelEngine::ColorWhite(), 2.0f);
              }).first,
              "<nothing raised>");
    // No build settings are loaded in this process.
    EXPECT_FALSE(Debug::get_isDebugBuild());
}

} // namespace
} // namespace debug_tests
