/*
 * Forwards script runtime reports to the log as plain lines, once installed, with each severity
 * mapped to a log mode.
 */
#include "Runtime/Mono/ScriptingReports.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include "Platform/ScriptRuntime/ReportHandler.h"

namespace
{
void LogScriptRuntimeReport(Mirel::ScriptRuntime::ReportSeverity severity, const char* text)
{
    PrintPlainLine(LogModeForReportSeverity(severity), text);
}
} // namespace

void InstallScriptRuntimeReportHandler()
{
    Mirel::ScriptRuntime::SetReportHandler(&LogScriptRuntimeReport);
}
