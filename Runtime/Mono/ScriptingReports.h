#pragma once

// The engine's handler of the script runtime's report hook (Platform/ScriptRuntime/ReportHandler.h):
// its messages become plain lines of the one log routine, at the print level of their severity, so
// that the log's print hook and the tests' log capture see them with everything else. The bridge
// installs it, as the one engine folder that reaches the runtime.
void InstallScriptRuntimeReportHandler();
