#include "Runtime/Mono/ScriptingReports.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include "Platform/ScriptRuntime/ReportHandler.h"

namespace
{
uint32_t LogModeForSeverity(Mirel::ScriptRuntime::ReportSeverity severity)
{
    switch (severity)
    {
    case Mirel::ScriptRuntime::ReportSeverity::Error: return kLogError;
    case Mirel::ScriptRuntime::ReportSeverity::Warning: return kLogScriptingWarning;
    case Mirel::ScriptRuntime::ReportSeverity::Log: break;
    }
    return kLogLog;
}

void LogScriptRuntimeReport(Mirel::ScriptRuntime::ReportSeverity severity, const char* text)
{
    PrintPlainLine(LogModeForSeverity(severity), text);
}
} // namespace

void InstallScriptRuntimeReportHandler()
{
    Mirel::ScriptRuntime::SetReportHandler(&LogScriptRuntimeReport);
}
