#include "Game/Online/CalendarWeek.h"

#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cmath>
#include <cstdio>

namespace Game
{
namespace
{
// The remainder of a floor division, so that it follows the divisor's sign.
double FloorMod(double x, double y)
{
    return x - y * std::floor(x / y);
}
} // namespace

Ref<CalendarWeek> CalendarWeek::Of(System::DateTime date)
{
    // In double precision with floor divisions throughout: the Julian day number of the day, then
    // the day's place in its ISO year from the 400-year cycle of Thursdays.
    const double y = date.get_Year();
    const double m = date.get_Month();
    const double d = date.get_Day();
    const double a = std::floor((14.0 - m) / 12.0);
    const double shiftedYear = y + 4800.0 - a;
    const double shiftedMonth = m + 12.0 * a - 3.0;
    const double julianDay = d + std::floor((153.0 * shiftedMonth + 2.0) / 5.0) + 365.0 * shiftedYear +
                             std::floor(shiftedYear / 4.0) - std::floor(shiftedYear / 100.0) +
                             std::floor(shiftedYear / 400.0) - 32045.0;
    const double d4 = FloorMod(
        FloorMod(FloorMod(julianDay + 31741.0 - FloorMod(julianDay, 7.0), 146097.0), 36524.0), 1461.0);
    const double leap = std::floor(d4 / 1460.0);
    const double d1 = FloorMod(d4 - leap, 365.0) + leap;
    const int32_t weekIndex = static_cast<int32_t>(d1 / 7.0);

    int32_t weekYear = static_cast<int32_t>(y);
    const int32_t month = static_cast<int32_t>(m);
    if (weekIndex == 0 && month == 12)
        weekYear += 1;
    if (weekIndex + 1 > 51 && month == 1)
        weekYear -= 1;
    return Mirel::ScriptRuntime::New<CalendarWeek>(weekYear, weekIndex + 1);
}

Ref<System::String> CalendarWeek::CurrentStamp()
{
    return Of(System::DateTime::get_Now())->ToStamp();
}

Ref<System::String> CalendarWeek::ToStamp() const
{
    const char* separator = week > 9 ? GameNames::kWeekSeparator : GameNames::kShortWeekSeparator;
    char text[48];
    std::snprintf(text, sizeof text, "%d%s%d", static_cast<int>(year), separator, static_cast<int>(week));
    return Ref<System::String>(System::String::New(text));
}

} // namespace Game
