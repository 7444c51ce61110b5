/*
 * Sends a failed assertion to a replaceable process-wide handler, or logs it and aborts when none
 * is installed. If the handler returns, execution continues after the failed check.
 */
#include "Runtime/Core/Diagnostics/Assert.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<AssertHandler> g_AssertHandler{nullptr};
}

AssertHandler SetAssertHandler(AssertHandler handler)
{
    return g_AssertHandler.exchange(handler);
}

void ReportAssertFailure(const char* condition, const char* file, int line)
{
    if (AssertHandler handler = g_AssertHandler.load())
    {
        handler(condition, file, line);
        return;
    }
    LogFormatted(kLogAssert, file, line, "Assertion failed: %s", condition);
    std::abort();
}
