#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The native analytics helper: the plain functions the scripts reach the analytics SDK and the
// platform through. The SDK is not on this platform, so each SDK call is one line of the service
// journal (ServiceJournal.h); the texts a report carries are cut to kMaxAnalyticsReportBytes and
// the home folder in them (a user's path) is replaced by "~" before they leave. A null text is the
// empty text. There is no advertising-identifier manager here: the identifier is "OLD". Main
// thread, except the uncaught-exception handler, which runs on the failing thread.
namespace Mirel::Services
{
constexpr const char* kAnalyticsErrorInfoName = "MirelErrorInfo";
constexpr const char* kAnalyticsNoIdentifierManager = "OLD";
constexpr size_t kMaxAnalyticsReportBytes = 4096;
} // namespace Mirel::Services

extern "C"
{
// Reports the process's uncaught exceptions ("Uncaught Exception", "Crashed on <model> <system>
// <version>") before the process ends; replaces an earlier handler.
void NativeAnalyticsInstallExceptionHandler();
void NativeAnalyticsUncaughtExceptionHandler();
void NativeAnalyticsSetCrashReporting(bool enabled);
// Crash reporting is off around the report, then back to the last setting (off when never set).
void NativeAnalyticsReportError(const char* errorId, const char* message, const char* info);
// Allocated with malloc; the caller frees it. Null when out of memory.
char* NativeAnalyticsGetAdvertisingId();
// The system-log line "MirelLog: <message>" (NativeLogLine.h), also on the standard error stream.
void NativeAnalyticsLog(const char* message);
}

namespace Mirel::Services
{
// The text as it may leave for analytics: the home folder replaced by "~", then cut at the bound
// (never inside a UTF-8 sequence).
std::string SanitizeAnalyticsText(std::string_view text);
bool GetAnalyticsCrashReporting();
} // namespace Mirel::Services
