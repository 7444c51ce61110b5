#include "Runtime/Player/PlatformReports.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/ScriptingReports.h"

namespace
{
uint32_t LogModeForSeverity(Mirel::Host::ReportSeverity severity)
{
    switch (severity)
    {
    case Mirel::Host::ReportSeverity::Error: return kLogError;
    case Mirel::Host::ReportSeverity::Warning: return kLogScriptingWarning;
    case Mirel::Host::ReportSeverity::Log: break;
    }
    return kLogLog;
}
} // namespace

// A plain line at the severity's print level, not a log entry: an entry would gain the file and
// line fields, and these lines print as they always have.
void LogHostReport(Mirel::Host::ReportSeverity severity, const char* text)
{
    PrintPlainLine(LogModeForSeverity(severity), text);
}

void InstallPlatformReportHandlers()
{
    InstallScriptRuntimeReportHandler();
    Mirel::Host::SetReportHandler(&LogHostReport);
}
