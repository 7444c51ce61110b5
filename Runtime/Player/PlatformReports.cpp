#include "Runtime/Player/PlatformReports.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/ScriptingReports.h"

// A plain line at the severity's print level, not a log entry: an entry would gain the file and
// line fields, and these lines print as they always have.
void LogHostReport(Mirel::Host::ReportSeverity severity, const char* text)
{
    PrintPlainLine(LogModeForReportSeverity(severity), text);
}

void InstallPlatformReportHandlers()
{
    InstallScriptRuntimeReportHandler();
    Mirel::Host::SetReportHandler(&LogHostReport);
}
