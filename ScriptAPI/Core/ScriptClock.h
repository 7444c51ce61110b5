#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

// MirelEngine.ScriptClock: the wall clock as the script API's own classes read it (the text
// editor's caret, the records' times). Any thread.
namespace MirelEngine
{

class ScriptClock : public System::Object
{
    MIREL_CLASS(ScriptClock, System::Object, "MirelEngine", "ScriptClock")

    // The ticks of 1970-01-01 00:00:00.
    static constexpr int64_t kEpochTicks = 621355968000000000;

    // 1970-01-01 00:00:00, of kind UTC.
    static System::DateTime get_epochUtc() { return System::DateTime(kEpochTicks, System::DateTimeKind::Utc); }
    // The local time: the system clock with the cached offset from UTC.
    static System::DateTime get_now() { return System::DateTime::get_Now(); }
};

} // namespace MirelEngine
