#pragma once

#include <string_view>

// The one writer of the game's system-log lines: "MirelLog: <text>" through syslog, with a copy on
// the standard error stream for the headless runs, where no system log is read. The support log
// (NativeLogLine) and the analytics helper (NativeAnalyticsLog) both write through it. A null text
// is the empty text. Any thread; each line is one call of each sink.
extern "C"
{
void NativeLogLine(const char* text);
}

namespace Mirel::Services
{
constexpr const char* kSystemLogPrefix = "MirelLog: ";

void WriteSystemLogLine(std::string_view text);

// The platform's system-log call, replaceable so that tests can see what reaches the system log;
// null puts syslog back. It receives the whole line, prefix included.
using SystemLogSink = void (*)(const char* line);
void SetSystemLogSink(SystemLogSink sink);
} // namespace Mirel::Services
