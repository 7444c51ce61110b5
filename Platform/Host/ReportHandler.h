#pragma once

// The host layer's one way out for its messages. The layer cannot include the engine's log, so
// whatever it prints goes through Report to the handler the engine installs at start-up; until
// then, and whenever no handler is installed, the text goes to standard error as it is. The shell
// reports through a hook of its own with the same severities and handler type (Classes/ShellReport.h).
// Any thread may report; the handler is called on the reporting thread.
namespace Mirel::Host
{

enum class ReportSeverity
{
    Error,
    Warning,
    Log,
};

// Receives the text exactly as it is printed, line end included.
using ReportHandler = void (*)(ReportSeverity severity, const char* text);

// Installs the handler (null restores standard error) and returns the previous one.
ReportHandler SetReportHandler(ReportHandler handler);

// Formats the message and hands it to the handler.
void Report(ReportSeverity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Mirel::Host
