#pragma once

// The script runtime's one way out for its messages. The runtime cannot include the engine's log,
// so every message it prints goes through Report to the handler the engine installs at start-up;
// until then, and whenever no handler is installed, the text goes to standard error as it is.
// Any thread may report; the handler is called on the reporting thread.
//
//     Report(ReportSeverity::Error, "Script class '%s' not registered: %s\n", name, why);
namespace Mirel::ScriptRuntime
{

enum class ReportSeverity
{
    Error,
    Warning,
    Log,
};

// Receives the text exactly as it is printed, line end included. It must not allocate on the
// managed heap: the out-of-memory report comes through it.
using ReportHandler = void (*)(ReportSeverity severity, const char* text);

// Installs the handler (null restores standard error) and returns the previous one.
ReportHandler SetReportHandler(ReportHandler handler);

// Formats the message (on the stack when it is short, so the out-of-memory path never allocates)
// and hands it to the handler.
void Report(ReportSeverity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Mirel::ScriptRuntime
