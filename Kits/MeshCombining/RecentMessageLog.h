#pragma once

#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The combining kit's last N log texts in a ring, to show or save together: each operation
// writes through the merge log and records its text (a suppressed report still records its
// message). Plain script object; main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class RecentMessageLog : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecentMessageLog, System::Object, "Kits.MeshCombining", "RecentMessageLog")
    using Text = Ref<System::String>;
    using TextArray = System::TypeArrayOf<System::String>;
    using ObjectArray = MergeLog::ObjectArray;

    RecentMessageLog() : RecentMessageLog(0) {}
    explicit RecentMessageLog(int32_t capacity);

    MIREL_FIELD(int32_t, nextSlot) = 0;
    MIREL_FIELD(Ref<TextArray>, slots);

    void Record(const Text& text);
    void Report(MergeLogLevel level, const Text& message, MergeLogLevel threshold);
    void ReportError(const Text& format, const Ref<ObjectArray>& arguments);
    void ReportWarning(const Text& format, const Ref<ObjectArray>& arguments);
    void ReportInfo(const Text& format, const Ref<ObjectArray>& arguments);
    void ReportDebug(const Text& format, const Ref<ObjectArray>& arguments);
    void ReportTrace(const Text& format, const Ref<ObjectArray>& arguments);
    // Oldest to newest, one per line.
    Text Dump();
};

} // namespace Kits::MeshCombining
