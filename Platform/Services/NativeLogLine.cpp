/*
 * Builds each prefixed line once, hands it to a replaceable sink held in an atomic pointer, then
 * copies it to standard error.
 */
#include "Platform/Services/NativeLogLine.h"

#include <syslog.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
void SendToSyslog(const char* line)
{
    // "%s": the line is data, never a format.
    syslog(LOG_USER | LOG_NOTICE, "%s", line);
}

std::atomic<Mirel::Services::SystemLogSink> g_Sink{&SendToSyslog};
} // namespace

namespace Mirel::Services
{
void WriteSystemLogLine(std::string_view text)
{
    std::string line(kSystemLogPrefix);
    line.append(text);
    g_Sink.load()(line.c_str());
    // The newline is for stderr only and must follow the sink call; it may also reallocate the
    // buffer the sink was given.
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void SetSystemLogSink(SystemLogSink sink)
{
    g_Sink.store(sink == nullptr ? &SendToSyslog : sink);
}
} // namespace Mirel::Services

extern "C" void NativeLogLine(const char* text)
{
    Mirel::Services::WriteSystemLogLine(text == nullptr ? std::string_view() : std::string_view(text));
}
