/*
 * Keeps the process arguments and answers option queries by scanning them from the start, so the
 * first match wins. SetupCommandLine stores the caller's array without copying it, which means the
 * array must outlive later queries. It also caches the run flags and applies the stack-trace
 * setting. The state is plain globals without a lock, so setup must not overlap with queries from
 * other threads.
 */
#include "Runtime/Core/Initialization/CommandLine.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <cstring>
#include <utility>

namespace
{
int g_ArgumentCount = 0;
const char* const* g_Arguments = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
bool g_RunNativeTests = false;

char FoldAsciiUpper(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool MatchesOption(const char* argument, const char* option)
{
    if (argument == nullptr || argument[0] != '-')
        return false;
    const char* a = argument + 1;
    const char* o = option;
    // Both strings must end together: "-BatchMode" matches "batchmode", but "-batch" and
    // "--batchmode" do not.
    while (*a != '\0' && *o != '\0' && FoldAsciiUpper(*a) == FoldAsciiUpper(*o))
    {
        ++a;
        ++o;
    }
    return *a == '\0' && *o == '\0';
}

// Index of the first matching argument, or -1.
int FindOption(const char* option)
{
    if (option == nullptr)
        return -1;
    for (int i = 0; i < g_ArgumentCount; ++i)
    {
        if (MatchesOption(g_Arguments[i], option))
            return i;
    }
    return -1;
}
} // namespace

void SetupCommandLine(int argc, const char* const* argv)
{
    // The arguments must be stored before the flags below, which are looked up through them. A
    // null array counts as empty.
    g_ArgumentCount = argv != nullptr && argc > 0 ? argc : 0;
    g_Arguments = argv;

    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
    g_RunNativeTests = HasCommandLineArgument("runNativeTests");

    if (HasCommandLineArgument("stackTraceLogType"))
    {
        const std::string value = GetFirstCommandLineValue("stackTraceLogType");
        // Unlike option names, values are compared case-sensitively. "none" or a missing value
        // leaves the setting unchanged.
        if (value == "None")
            SetStackTraceLogType(kStackTraceLogNone);
        else if (value == "ScriptOnly")
            SetStackTraceLogType(kStackTraceLogScriptOnly);
        else if (value == "Full")
            SetStackTraceLogType(kStackTraceLogFull);
    }
}

int GetCommandLineArgumentCount()
{
    return g_ArgumentCount;
}

const char* const* GetCommandLineArguments()
{
    return g_Arguments;
}

bool HasCommandLineArgument(const char* option)
{
    return FindOption(option) >= 0;
}

bool HasCommandLineOption(const char* option)
{
    return HasCommandLineArgument(option);
}

std::vector<std::string> GetCommandLineValues(const char* option)
{
    std::vector<std::string> values;
    const int found = FindOption(option);
    if (found < 0)
        return values;
    for (int i = found + 1; i < g_ArgumentCount; ++i)
    {
        const char* argument = g_Arguments[i];
        // The next dash ends the list, so "-opt a b -x c" gives "a" and "b" for "opt". A negative
        // number such as "-1" also ends it.
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstCommandLineValue(const char* option)
{
    std::vector<std::string> values = GetCommandLineValues(option);
    return values.empty() ? std::string() : std::move(values.front());
}

bool IsInteractiveRun()
{
    return !g_BatchMode && !g_Automated;
}

bool IsRunningNativeTests()
{
    return g_RunNativeTests;
}
