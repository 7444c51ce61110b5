/*
 * Turns analytics calls into service-journal entries, log lines and a process-wide terminate
 * handler. Reports from scripts and from the terminate handler meet in one helper, which passes
 * their texts through SanitizeAnalyticsText before journaling them. The crash-reporting flag is
 * atomic: the setter stores it, and a script report reads it to journal the setting again
 * afterwards.
 */
#include "Platform/Services/NativeAnalytics.h"

#include "Platform/Services/NativeLogLine.h"
#include "Platform/Services/ServiceJournal.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace
{
constexpr const char* kServiceName = "NativeAnalytics";
std::atomic<bool> g_CrashReporting{false};

std::string_view Text(const char* text)
{
    return text == nullptr ? std::string_view() : std::string_view(text);
}

void JournalCrashReporting(bool enabled)
{
    Mirel::Services::JournalCall(kServiceName, "SetCrashReportingEnabled", {{"enabled", enabled ? "true" : "false"}});
}

void JournalError(std::string_view errorId, std::string_view message, std::string_view exceptionName,
                  std::string_view reason)
{
    const std::string id = Mirel::Services::SanitizeAnalyticsText(errorId);
    const std::string text = Mirel::Services::SanitizeAnalyticsText(message);
    const std::string why = Mirel::Services::SanitizeAnalyticsText(reason);
    Mirel::Services::JournalCall(kServiceName, "LogError",
                                 {{"error", id}, {"message", text}, {"exception", exceptionName}, {"reason", why}});
}
} // namespace

namespace Mirel::Services
{
std::string SanitizeAnalyticsText(std::string_view text)
{
    // HOME is read on each call and matched at every position: with HOME=/home/ann, "/home/ann/a
    // /home/ann/b" becomes "~/a ~/b". An unset HOME replaces nothing.
    const std::string_view home = Text(std::getenv("HOME"));
    std::string out;
    out.reserve(text.size() < kMaxAnalyticsReportBytes ? text.size() : kMaxAnalyticsReportBytes);
    // "/" alone is no user folder; replacing it would mangle every path.
    const bool replaceHome = home.size() > 1;
    for (size_t at = 0; at < text.size();)
    {
        if (replaceHome && text.compare(at, home.size(), home) == 0)
        {
            out.push_back('~');
            at += home.size();
        }
        else
            out.push_back(text[at++]);
    }
    if (out.size() > kMaxAnalyticsReportBytes)
    {
        size_t cut = kMaxAnalyticsReportBytes;
        // out[cut] is the first byte to drop; if it is a continuation byte (10xxxxxx), cutting
        // there would split a character. A three-byte character starting at 4095 moves the cut
        // from 4096 to 4095 and is dropped whole.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return out;
}

bool GetAnalyticsCrashReporting()
{
    return g_CrashReporting.load();
}
} // namespace Mirel::Services

extern "C"
{
void NativeAnalyticsUncaughtExceptionHandler()
{
    utsname system{};
    std::string message = "Crashed on ";
    if (uname(&system) == 0)
        message += std::string(system.machine) + " " + system.sysname + " " + system.release;
    JournalError("Uncaught Exception", message, "terminate", "");
    // A terminate handler must not return, so this ends the process once the report is journaled.
    std::abort();
}

void NativeAnalyticsInstallExceptionHandler()
{
    std::set_terminate(&NativeAnalyticsUncaughtExceptionHandler);
}

void NativeAnalyticsSetCrashReporting(bool enabled)
{
    g_CrashReporting.store(enabled);
    JournalCrashReporting(enabled);
}

void NativeAnalyticsReportError(const char* errorId, const char* message, const char* info)
{
    // Only the journal gets this false; g_CrashReporting keeps its value for the closing entry.
    // With the flag true, the entries are false, error, true.
    JournalCrashReporting(false);
    JournalError(Text(errorId), Text(message), Mirel::Services::kAnalyticsErrorInfoName, Text(info));
    JournalCrashReporting(g_CrashReporting.load());
}

char* NativeAnalyticsGetAdvertisingId()
{
    // Includes the terminator: "OLD" takes 4 bytes.
    const size_t size = std::strlen(Mirel::Services::kAnalyticsNoIdentifierManager) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, Mirel::Services::kAnalyticsNoIdentifierManager, size);
    return copy;
}

void NativeAnalyticsLog(const char* message)
{
    NativeLogLine(message);
}
}
