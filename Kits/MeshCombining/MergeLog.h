#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>
#include <string>

// The combining kit's leveled log: a threshold test (Report) and one operation per level, each
// line stamped with the engine's frame number. A message is written as given: only the line
// pattern around it is formatted, so braces in object names are safe. Main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// A line of level L is written when L is at most the threshold.
enum class MergeLogLevel : int32_t
{
    None = 0,
    Error = 1,
    Warning = 2,
    Info = 3,
    Debug = 4,
    Trace = 5,
};
MIREL_ENUM(MergeLogLevel, "Kits.MeshCombining", "MergeLogLevel")
MIREL_ENUM_VALUES(MergeLogLevel, {"None", MergeLogLevel::None}, {"Error", MergeLogLevel::Error},
                  {"Warning", MergeLogLevel::Warning}, {"Info", MergeLogLevel::Info},
                  {"Debug", MergeLogLevel::Debug}, {"Trace", MergeLogLevel::Trace})

class MergeLog : public System::Object
{
    MIREL_CLASS(MergeLog, System::Object, "Kits.MeshCombining", "MergeLog")
    using Text = Ref<System::String>;
    using ObjectArray = System::String::ObjectArray;

    // Nothing when the threshold is below the level; an error is the message alone, the other
    // levels a line of the frame number and the message.
    static void Report(MergeLogLevel level, const Text& message, MergeLogLevel threshold);
    // The format composed with the arguments (a missing or empty argument array leaves the text as
    // it is), written in the level's frame pattern; the line is returned. No threshold test.
    static Text ReportError(const Text& format, const Ref<ObjectArray>& arguments);
    static Text ReportWarning(const Text& format, const Ref<ObjectArray>& arguments);
    static Text ReportInfo(const Text& format, const Ref<ObjectArray>& arguments);
    static Text ReportDebug(const Text& format, const Ref<ObjectArray>& arguments);
    static Text ReportTrace(const Text& format, const Ref<ObjectArray>& arguments);

    // The kit's own callers: a built message, written verbatim inside the frame pattern.
    static Text ReportError(const std::string& message) { return ReportError(New(message), nullptr); }
    static Text ReportWarning(const std::string& message) { return ReportWarning(New(message), nullptr); }
    static Text ReportInfo(const std::string& message) { return ReportInfo(New(message), nullptr); }
    static Text ReportDebug(const std::string& message) { return ReportDebug(New(message), nullptr); }
    static Text ReportTrace(const std::string& message) { return ReportTrace(New(message), nullptr); }
    // Plain engine lines without frame number, for the kit's unconditional errors and warnings.
    static void PlainError(const std::string& message);
    static void PlainWarning(const std::string& message);
    static void PlainLog(const std::string& message);

    static Text New(const std::string& text) { return System::String::New(text.c_str()); }
};

} // namespace Kits::MeshCombining
