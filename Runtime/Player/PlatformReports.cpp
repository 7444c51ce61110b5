#include "Runtime/Player/PlatformReports.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include "Platform/ScriptRuntime/ReportHandler.h"

#include <cstdarg>

namespace
{
// The log mode of an entry of the same severity; it gives the line its print level.
template <class Severity>
uint32_t LogModeForSeverity(Severity severity)
{
    switch (severity)
    {
    case Severity::Error: return kLogError;
    case Severity::Warning: return kLogScriptingWarning;
    case Severity::Log: break;
    }
    return kLogLog;
}

void PrintAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

void PrintAtLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintToLog(level, format, args);
    va_end(args);
}

// A plain line at the severity's print level, not a log entry: an entry would gain the file and
// line fields, and these lines print as they always have. The text is an argument, never the
// format, so a '%' in a class name or path prints as it is.
template <class Severity>
void PrintReport(Severity severity, const char* text)
{
    PrintAtLevel(GetPrintLevelForMode(LogModeForSeverity(severity)), "%s", text);
}

void LogScriptRuntimeReport(Mirel::ScriptRuntime::ReportSeverity severity, const char* text)
{
    PrintReport(severity, text);
}
} // namespace

void LogHostReport(Mirel::Host::ReportSeverity severity, const char* text)
{
    PrintReport(severity, text);
}

void InstallPlatformReportHandlers()
{
    Mirel::ScriptRuntime::SetReportHandler(&LogScriptRuntimeReport);
    Mirel::Host::SetReportHandler(&LogHostReport);
}
