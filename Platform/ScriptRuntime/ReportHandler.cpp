/*
 * Formats each message into one finished string, then passes it to the handler held in a shared
 * atomic pointer, or to stderr while that is null.
 */
#include "Platform/ScriptRuntime/ReportHandler.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace Mirel::ScriptRuntime
{

namespace
{
std::atomic<ReportHandler> s_Handler{nullptr};

void Deliver(ReportSeverity severity, const char* text)
{
    // Loaded once, so a concurrent swap to null cannot fall between the test and the call.
    if (ReportHandler handler = s_Handler.load(std::memory_order_acquire))
        handler(severity, text);
    else
        std::fputs(text, stderr);
}
} // namespace

ReportHandler SetReportHandler(ReportHandler handler)
{
    return s_Handler.exchange(handler, std::memory_order_acq_rel);
}

void Report(ReportSeverity severity, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    va_list measure;
    // The first pass consumes this copy, leaving args unread for the second.
    va_copy(measure, args);
    const int length = std::vsnprintf(text, sizeof(text), format, measure);
    va_end(measure);
    // The length excludes the terminator: 1023 fits, 1024 would lose its last character.
    if (length >= 0 && static_cast<size_t>(length) >= sizeof(text))
    {
        // Longer than the stack buffer: only names from script metadata get here, never the
        // out-of-memory report, so the heap is fine.
        std::string longText(static_cast<size_t>(length), '\0');
        std::vsnprintf(longText.data(), longText.size() + 1, format, args);
        va_end(args);
        Deliver(severity, longText.c_str());
        return;
    }
    va_end(args);
    // After a formatting error the handler still runs, with empty text.
    Deliver(severity, length >= 0 ? text : "");
}

} // namespace Mirel::ScriptRuntime
