#pragma once

// The shell's one way out for its messages: the lifecycle lines, the player's own lines, OpenGL ES
// errors and failed checks (SHELL_ASSERT) all go through one handler. The shell cannot include the
// engine's log; once it has started the runtime it installs the engine's HostReport here, and its
// messages become lines of the engine's log. Until then, and whenever no handler is installed, a
// message goes out as it is: to standard output, a failed check to standard error. Main thread.
#include "Platform/Host/ReportHandler.h"

// Installs the handler (null restores the standard streams) and returns the previous one.
Mirel::Host::ReportHandler SetShellReportHandler(Mirel::Host::ReportHandler handler);

// Formats the message (the text as printed, line end included) and hands it to the handler.
void ShellReport(Mirel::Host::ReportSeverity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The shell's check of its own state; a failure is reported as an error through the handler.
//   SHELL_ASSERT(condition)               reports "<file>:<line>: Assertion `<condition>' failed."
//                                         and aborts: the code after it relies on the condition.
//   SHELL_ASSERT(condition, format, ...)  reports the described message (no line end) alone, and
//                                         the caller carries on: the code after it copes with the
//                                         wrong state.
#define SHELL_ASSERT(condition, ...)                                                                   \
    ((condition) ? (void)0 : ShellAssertionFailed(#condition, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__))

[[noreturn]] void ShellAssertionFailed(const char* condition, const char* file, int line);
void ShellAssertionFailed(const char* condition, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
