/*
 * Stores a date and time in one 64-bit value: 100-nanosecond ticks since 0001-01-01 in the low
 * bits and the kind in the top two. Calendar dates become day counts through DaysFromCivil, and
 * DateParts turns the count back for the getters and ToString, so the two must change together.
 * The clock readings and zone conversions work on ticks and take the zone's offset from the C
 * library.
 */
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace System
{
namespace
{
// 1970-01-01 in ticks.
constexpr int64_t kUnixEpochTicks = 621355968000000000;

bool IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table.
int32_t DaysInMonth(int32_t year, int32_t month)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the date, by the civil-calendar count over 400-year eras (March-based
// years, so the leap day ends the year).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // January and February belong to the previous March-based year. With years from 1 up, the
    // result is never negative, so the truncating divisions below are exact floors.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = year / 400;
    const int64_t yearOfEra = year - era * 400;
    // Days since 1 March: March gives 0 for its first day, and 1 January gives (153 * 10 + 2) / 5
    // = 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // 1970-01-01 has era 4, yearOfEra 369 and dayOfYear 306, so dayOfEra is 135080 and the
    // function returns 719162, which in ticks is kUnixEpochTicks.
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 0000-03-01 is day 0 of era 0; 0001-01-01 comes 306 days later.
    return era * 146097 + dayOfEra - 306;
}
} // namespace

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    // The month is tested before DaysInMonth is reached, which keeps its table index in range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        Mirel::ScriptRuntime::Raise<ArgumentOutOfRangeException>(
            "Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        Mirel::ScriptRuntime::Raise<ArgumentOutOfRangeException>(
            "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    const int64_t days = DaysFromCivil(year, month, day);
    // The top two bits stay zero, as no kind is given.
    dateData = uint64_t(days * kTicksPerDay + ((int64_t(hour) * 60 + minute) * 60 + second) * kTicksPerSecond);
}

DateTime DateTime::get_UtcNow()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100 + kUnixEpochTicks;
    DateTime now;
    now.dateData = uint64_t(ticks) | (uint64_t(DateTimeKind::Utc) << 62);
    return now;
}

DateTime DateTime::get_Now()
{
    const DateTime utc = get_UtcNow();
    // The offset of this instant, so that a change to or from summer time counts at once.
    const std::time_t seconds = std::time_t((utc.Ticks() - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    const int64_t offset = localtime_r(&seconds, &local) != nullptr ? int64_t(local.tm_gmtoff) : 0;
    return DateTime(utc.Ticks() + offset * kTicksPerSecond, DateTimeKind::Local);
}

DateTime::DateTime(int64_t ticks, DateTimeKind kind)
{
    // A zone offset can push a time near either end out of range; a negative count would also
    // spill into the kind bits.
    const int64_t clamped = ticks < 0 ? 0 : (ticks > kMaxTicks ? kMaxTicks : ticks);
    dateData = uint64_t(clamped) | (uint64_t(kind) << 62);
}

DateTime DateTime::ToUniversalTime() const
{
    // Any kind but Utc is read as local time.
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    // The offset of the zone at the local instant, found from the time that many seconds after the
    // epoch: close enough everywhere but in the hour a clock change repeats.
    const int64_t seconds = (Ticks() - kUnixEpochTicks) / kTicksPerSecond;
    const std::time_t at = std::time_t(seconds);
    std::tm local{};
    int64_t offset = 0;
    if (localtime_r(&at, &local) != nullptr)
        offset = int64_t(local.tm_gmtoff);
    return DateTime(Ticks() - offset * kTicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    // Any kind but Local is read as UTC, so the ticks name the instant directly and the offset
    // found is the one in force then.
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const int64_t seconds = (Ticks() - kUnixEpochTicks) / kTicksPerSecond;
    const std::time_t at = std::time_t(seconds);
    std::tm local{};
    int64_t offset = 0;
    if (localtime_r(&at, &local) != nullptr)
        offset = int64_t(local.tm_gmtoff);
    return DateTime(Ticks() + offset * kTicksPerSecond, DateTimeKind::Local);
}

Mirel::ScriptRuntime::Ref<String> DateTime::ToString() const
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    DateParts(year, month, day);
    char text[32];
    std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", int(month), int(day), int(year),
                  int(get_Hour()), int(get_Minute()), int(get_Second()));
    return Mirel::ScriptRuntime::Ref<String>(String::New(text));
}

void DateTime::DateParts(int32_t& year, int32_t& month, int32_t& day) const
{
    // The inverse of DaysFromCivil.
    const int64_t z = Ticks() / kTicksPerDay + 306;
    const int64_t era = z / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on an era's final day:
    // 146096 gives 145999 / 365 = 399, where without it the year would come out as 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month 0 is March. Day 306 gives (1530 + 2) / 153 = 10, hence January, and the day below
    // becomes 306 - 306 + 1 = 1.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = int32_t(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int32_t(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int32_t(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int32_t DateTime::get_Year() const
{
    int32_t year, month, day;
    DateParts(year, month, day);
    return year;
}

int32_t DateTime::get_Month() const
{
    int32_t year, month, day;
    DateParts(year, month, day);
    return month;
}

int32_t DateTime::get_Day() const
{
    int32_t year, month, day;
    DateParts(year, month, day);
    return day;
}

} // namespace System
