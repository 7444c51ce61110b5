/*
 * Installs made-up argument lists and checks which options are recognised and which values belong
 * to them. An option needs exactly one leading dash and its whole name, compared without regard to
 * ASCII case. Installing a list can also change the stack-trace type, so the fixture saves the
 * type along with the arguments and restores both.
 */
#include "Runtime/Core/Initialization/CommandLine.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each case installs its own arguments and starts from the default stack-trace type; the process's
// own command line and type come back afterwards.
class CommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCount = GetCommandLineArgumentCount();
        m_SavedArguments = GetCommandLineArguments();
        m_SavedType = GetStackTraceLogType();
    }
    void TearDown() override
    {
        // The type is restored last, because installing the process's own arguments may set it
        // again.
        SetupCommandLine(m_SavedCount, m_SavedArguments);
        SetStackTraceLogType(m_SavedType);
    }

    // The vector must outlive the queries: the command line keeps the pointers.
    void SetArguments(std::vector<const char*> arguments)
    {
        // The member keeps the pointer array alive after this call; the strings themselves are
        // literals.
        m_Arguments = std::move(arguments);
        // Reset before the list is installed: a list without the option leaves the type alone, and
        // a reset afterwards would wipe out what the option had set.
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        SetupCommandLine(int(m_Arguments.size()), m_Arguments.data());
    }

private:
    std::vector<const char*> m_Arguments;
    int m_SavedCount = 0;
    const char* const* m_SavedArguments = nullptr;
    StackTraceLogType m_SavedType = kStackTraceLogScriptOnly;
};
} // namespace

TEST_F(CommandLine, EvaluatesTheStartUpOptions)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool interactive;
        bool nativeTests;
        StackTraceLogType stackTraceType;
    };
    // In the last row the dash of "-batchmode" ends the value list, so the type option has no
    // value and the default stays. "-batchmode" still takes effect, and "Full" no longer belongs
    // to the type option.
    const Case cases[] = {
        {{"player"}, true, false, kStackTraceLogScriptOnly},
        {{"player", "-BATCHMODE"}, false, false, kStackTraceLogScriptOnly},
        {{"player", "--batchmode"}, true, false, kStackTraceLogScriptOnly},
        {{"player", "batchmode"}, true, false, kStackTraceLogScriptOnly},
        {{"player", "-batchmodex"}, true, false, kStackTraceLogScriptOnly},
        {{"player", "-automated"}, false, false, kStackTraceLogScriptOnly},
        // The program path is an argument like any other.
        {{"-batchmode"}, false, false, kStackTraceLogScriptOnly},
        {{"player", "-runnativetests"}, true, true, kStackTraceLogScriptOnly},
        {{"player", "-stackTraceLogType", "Full"}, true, false, kStackTraceLogFull},
        {{"player", "-STACKTRACELOGTYPE", "None"}, true, false, kStackTraceLogNone},
        {{"player", "-stackTraceLogType", "ScriptOnly"}, true, false, kStackTraceLogScriptOnly},
        // The value is compared exactly.
        {{"player", "-stackTraceLogType", "full"}, true, false, kStackTraceLogScriptOnly},
        {{"player", "-stackTraceLogType"}, true, false, kStackTraceLogScriptOnly},
        {{"player", "-stackTraceLogType", "-batchmode", "Full"}, false, false, kStackTraceLogScriptOnly},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.arguments.back());
        SetArguments(c.arguments);
        EXPECT_EQ(IsInteractiveRun(), c.interactive);
        EXPECT_EQ(IsRunningNativeTests(), c.nativeTests);
        EXPECT_EQ(GetStackTraceLogType(), c.stackTraceType);
    }
}

TEST_F(CommandLine, ValuesFollowTheFirstOccurrenceUpToADash)
{
    struct Case
    {
        std::vector<const char*> arguments;
        const char* option;
        bool present;
        std::vector<std::string> values;
    };
    // In the first row "3" and "5" are collected, "-x" stops the list and "7" is left out. A
    // second "-a" adds nothing to the first.
    const Case cases[] = {
        {{"player", "-fmoddebuglevel", "3", "5", "-x", "7"}, "fmoddebuglevel", true, {"3", "5"}},
        {{"player", "-a", "1", "-a", "2"}, "a", true, {"1"}},
        {{"player", "-a", "1", "2"}, "A", true, {"1", "2"}},
        {{"player", "-a", "-b", "1"}, "a", true, {}},
        {{"player", "-a"}, "a", true, {}},
        {{"player", "a", "1"}, "a", false, {}},
        {{"player"}, "debugallocator", false, {}},
        // Only A-Z fold; "\xC3\x89" (E acute) is not "\xC3\xA9".
        {{"player", "-\xC3\x89"}, "\xC3\xA9", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.option);
        SetArguments(c.arguments);
        EXPECT_EQ(HasCommandLineArgument(c.option), c.present);
        EXPECT_EQ(GetCommandLineValues(c.option), c.values);
        // An option without values and a missing option both give an empty string here; only
        // HasCommandLineArgument tells them apart.
        EXPECT_EQ(GetFirstCommandLineValue(c.option), c.values.empty() ? std::string() : c.values.front());
    }
}
