/*
 * Turns a message into one engine log line, by three routes that all end in Write. Report tests a
 * threshold and stamps the text with one set of patterns. The operations named after a level
 * compose format and arguments, stamp the result with the other set, write it and return it. The
 * plain operations hand their text to Write as it is. The frame number is read at the moment a
 * line is stamped.
 */
#include "Kits/MeshCombining/MergeLog.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Patterns of the operations named after a level. In both sets {0} is the frame number and {1} the
// text, the order in which Stamped passes them.
constexpr const char* kErrorPattern = "[merge {0}] error: {1}";
constexpr const char* kWarningPattern = "[merge {0}] warning: {1}";
constexpr const char* kInfoPattern = "[merge {0}] {1}";
constexpr const char* kDebugPattern = "[merge {0}] debug: {1}";
constexpr const char* kTracePattern = "[merge {0}] trace: {1}";
// Patterns of Report. There is none for errors, since Report writes those unstamped.
constexpr const char* kReportWarningPattern = "Merge warning (frame {0}): {1}";
constexpr const char* kReportInfoPattern = "Merge (frame {0}): {1}";
constexpr const char* kReportDebugPattern = "Merge debug (frame {0}): {1}";
constexpr const char* kReportTracePattern = "Merge trace (frame {0}): {1}";

// The engine has three kinds of log call, fewer than the kit has levels, so info, debug and trace
// share Plain.
enum class Channel
{
    Error,
    Warning,
    Plain
};

void Write(Channel channel, const Ref<System::String>& line)
{
    const Ref<System::Object> message(line.Get());
    switch (channel)
    {
    case Channel::Error:
        ME::Debug::DebugLogErrorMessage(message);
        break;
    case Channel::Warning:
        ME::Debug::DebugLogWarningMessage(message);
        break;
    case Channel::Plain:
        ME::Debug::DebugLogMessage(message);
        break;
    }
}

// Only a real argument list composes the text; a message alone is never read as a format.
Ref<System::String> Compose(const Ref<System::String>& format, const Ref<MergeLog::ObjectArray>& arguments)
{
    // With no arguments, a text such as "Door {2}" comes back untouched; formatting it would take
    // {2} for a placeholder.
    if (arguments.IsNull() || arguments->GetLength() == 0)
        return format;
    return System::String::Format(format, arguments);
}

Ref<System::String> Stamped(const char* pattern, const Ref<System::String>& text)
{
    // The text goes in as an argument and not as part of the pattern, so braces in it are not
    // expanded a second time. In frame 120 the text "no uvs" with the warning pattern becomes
    // "[merge 120] warning: no uvs".
    return System::String::Format(System::String::New(pattern), SR::Box(ME::Time::get_frameCount()),
                                  Ref<System::Object>(text.Get()));
}

Ref<System::String> Level(Channel channel, const char* pattern, const Ref<System::String>& format,
                          const Ref<MergeLog::ObjectArray>& arguments)
{
    // Composing comes before stamping, so the caller's arguments meet only the caller's format and
    // cannot shift the pattern's own placeholders.
    const Ref<System::String> line = Stamped(pattern, Compose(format, arguments));
    Write(channel, line);
    return line;
}
} // namespace

void MergeLog::Report(MergeLogLevel level, const Text& message, MergeLogLevel threshold)
{
    // Lower numbers are more severe: a threshold of Warning (2) lets Error (1) and Warning through
    // and stops Info (3). A level of None (0) passes this test too, but then reaches the default
    // case and writes nothing.
    if (int32_t(threshold) < int32_t(level))
        return;
    switch (level)
    {
    case MergeLogLevel::Error:
        Write(Channel::Error, message);
        break;
    case MergeLogLevel::Warning:
        Write(Channel::Warning, Stamped(kReportWarningPattern, message));
        break;
    case MergeLogLevel::Info:
        Write(Channel::Plain, Stamped(kReportInfoPattern, message));
        break;
    case MergeLogLevel::Debug:
        Write(Channel::Plain, Stamped(kReportDebugPattern, message));
        break;
    case MergeLogLevel::Trace:
        Write(Channel::Plain, Stamped(kReportTracePattern, message));
        break;
    default:
        break;
    }
}

MergeLog::Text MergeLog::ReportError(const Text& format, const Ref<ObjectArray>& arguments)
{
    return Level(Channel::Error, kErrorPattern, format, arguments);
}
MergeLog::Text MergeLog::ReportWarning(const Text& format, const Ref<ObjectArray>& arguments)
{
    return Level(Channel::Warning, kWarningPattern, format, arguments);
}
MergeLog::Text MergeLog::ReportInfo(const Text& format, const Ref<ObjectArray>& arguments)
{
    // Info, debug and trace lines reach the engine through the same call, so only the word in the
    // pattern tells them apart; info lines carry none.
    return Level(Channel::Plain, kInfoPattern, format, arguments);
}
MergeLog::Text MergeLog::ReportDebug(const Text& format, const Ref<ObjectArray>& arguments)
{
    return Level(Channel::Plain, kDebugPattern, format, arguments);
}
MergeLog::Text MergeLog::ReportTrace(const Text& format, const Ref<ObjectArray>& arguments)
{
    return Level(Channel::Plain, kTracePattern, format, arguments);
}

// New passes the message on as a C string, so a text with an embedded null character ends there.
void MergeLog::PlainError(const std::string& message) { Write(Channel::Error, New(message)); }
void MergeLog::PlainWarning(const std::string& message) { Write(Channel::Warning, New(message)); }
void MergeLog::PlainLog(const std::string& message) { Write(Channel::Plain, New(message)); }

} // namespace Kits::MeshCombining
