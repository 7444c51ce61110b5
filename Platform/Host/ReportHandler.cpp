/*
 * Formats each message into a string of its exact length and passes it to an atomically swappable
 * handler, or to standard error.
 */
#include "Platform/Host/ReportHandler.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace Mirel::Host
{

namespace
{
std::atomic<ReportHandler> s_Handler{nullptr};
} // namespace

ReportHandler SetReportHandler(ReportHandler handler)
{
    return s_Handler.exchange(handler, std::memory_order_acq_rel);
}

void Report(ReportSeverity severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up the list it reads, so it works on a copy and args stays fresh for the
    // second call.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);

    if (ReportHandler handler = s_Handler.load(std::memory_order_acquire))
        handler(severity, text.c_str());
    else
        std::fputs(text.c_str(), stderr);
}

} // namespace Mirel::Host
