#pragma once

// The engine's side of the report hooks of the layers that cannot include its log: the script
// runtime (Platform/ScriptRuntime/ReportHandler.h), the host layer (Platform/Host/ReportHandler.h)
// and the shell (Classes/ShellReport.h, through HostReport). Their messages become lines of the
// one log routine, so that the log's print hook and the tests' log capture see them with
// everything else.
#include "Platform/Host/ReportHandler.h"

// Installs the engine's handlers into the script runtime and the host layer. Called where the
// runtime starts: HostInitialize in the player, and the test main. Main thread.
void InstallPlatformReportHandlers();

// The engine's handler of the host layer's and the shell's reports. Any thread.
void LogHostReport(Mirel::Host::ReportSeverity severity, const char* text);
