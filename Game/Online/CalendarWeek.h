#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The ISO 8601 week of a calendar day (its week-numbering year and week number), and the stamp of
// the current local week that the analytics reporter attaches to its events. A plain value; any
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CalendarWeek final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CalendarWeek, System::Object, "Game", "CalendarWeek")
    CalendarWeek() = default;
    CalendarWeek(int32_t year, int32_t week)
        : year(year)
        , week(week)
    {
    }

    // The week-numbering year, which differs from the calendar year in the days around New Year.
    MIREL_FIELD(int32_t, year) = 0;
    // 1 to 53.
    MIREL_FIELD(int32_t, week) = 0;

    // The week of the date's calendar day; the time of day does not count.
    static Ref<CalendarWeek> Of(System::DateTime date);
    // The current local week as "<year>-W<two-digit week>" (GameNames' separators).
    static Ref<System::String> CurrentStamp();
    // This week's stamp, in CurrentStamp's form.
    Ref<System::String> ToStamp() const;
    MIREL_METHOD(Of)
    MIREL_METHOD(CurrentStamp)
    MIREL_METHOD(ToStamp)
};

} // namespace Game
