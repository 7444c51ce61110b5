/*
 * Turns printf-style messages into one string and hands it to the installed handler or, without
 * one, to a standard stream. ShellReport and both assertion functions meet in Deliver, where the
 * stream passed matters only while no handler is set. The assertion without a format then ends the
 * process.
 */
#include "Classes/ShellReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

using Mirel::Host::ReportHandler;
using Mirel::Host::ReportSeverity;

namespace
{
std::atomic<ReportHandler> s_Handler{nullptr};

std::string FormatTextV(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    // Reading the arguments uses up a va_list, so the measuring pass takes the copy and leaves
    // args for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra byte is the string's own terminator: for "abc" the length is 3 and the limit 4. A
    // failed measurement gives an empty text.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

// Without a handler each message keeps the stream it has always had.
void Deliver(std::FILE* standardStream, ReportSeverity severity, const std::string& text)
{
    if (ReportHandler handler = s_Handler.load(std::memory_order_acquire))
        handler(severity, text.c_str());
    else
        std::fputs(text.c_str(), standardStream);
}
} // namespace

ReportHandler SetShellReportHandler(ReportHandler handler)
{
    return s_Handler.exchange(handler, std::memory_order_acq_rel);
}

void ShellReport(ReportSeverity severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    Deliver(stdout, severity, text);
}

void ShellAssertionFailed(const char* condition, const char* file, int line)
{
    Deliver(stderr, ReportSeverity::Error, FormatText("%s:%i: Assertion `%s' failed.\n", file, line, condition));
    std::abort();
}

void ShellAssertionFailed(const char*, const char*, int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    // The condition, file and line are dropped here; the newline is added because the caller's
    // format has none.
    Deliver(stderr, ReportSeverity::Error, text + '\n');
}
