#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// System.DateTime: a point in time as 100-nanosecond ticks since 0001-01-01 00:00:00 in the
// proleptic Gregorian calendar, with its kind, in one 64-bit word as the class library keeps it
// (ticks in the low 62 bits, the kind in the top two). UtcNow is the one clock; Now is that clock
// moved by the host's offset from UTC at this instant, of local kind. A date made from its parts is
// of unspecified kind, read back unchanged. Conversions between kinds use the host's zone at the
// instant. Any thread.
namespace System
{

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};
MIREL_ENUM(DateTimeKind, "System", "DateTimeKind")
MIREL_ENUM_VALUES(DateTimeKind, {"Unspecified", DateTimeKind::Unspecified}, {"Utc", DateTimeKind::Utc},
                  {"Local", DateTimeKind::Local})

struct DateTime
{
    MIREL_VALUE_TYPE(DateTime, "System", "DateTime")
    MIREL_FIELD_F(uint64_t, dateData, Mirel::ScriptRuntime::kFieldPrivate);

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
    // 9999-12-31 23:59:59.9999999.
    static constexpr int64_t kMaxTicks = 3652059 * kTicksPerDay - 1;

    // 0001-01-01 00:00:00, unspecified.
    DateTime() = default;
    // Year 1 to 9999, month 1 to 12, a day of that month, hour 0 to 23, minute and second 0 to 59;
    // anything else raises ArgumentOutOfRangeException.
    DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

    // The tick count (clamped to 0 ... kMaxTicks) with its kind.
    DateTime(int64_t ticks, DateTimeKind kind);

    static DateTime get_UtcNow();
    static DateTime get_Now();
    // A local time moved by the zone's offset at that instant, marked UTC; a UTC time as it is; an
    // unspecified one taken as local.
    DateTime ToUniversalTime() const;
    // A UTC time moved by the zone's offset at that instant, marked local; a local time as it is;
    // an unspecified one taken as UTC.
    DateTime ToLocalTime() const;
    // The invariant culture's general form, "MM/dd/yyyy HH:mm:ss".
    Mirel::ScriptRuntime::Ref<String> ToString() const;
    int64_t get_Ticks() const { return Ticks(); }

    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_Hour() const { return int32_t(Ticks() / (kTicksPerSecond * 3600) % 24); }
    int32_t get_Minute() const { return int32_t(Ticks() / (kTicksPerSecond * 60) % 60); }
    int32_t get_Second() const { return int32_t(Ticks() / kTicksPerSecond % 60); }
    int32_t get_Millisecond() const { return int32_t(Ticks() / 10000 % 1000); }
    DateTimeKind get_Kind() const { return DateTimeKind(dateData >> 62); }

    MIREL_METHOD(get_UtcNow)
    MIREL_METHOD(get_Now)
    MIREL_METHOD(ToUniversalTime)
    MIREL_METHOD(ToLocalTime)
    MIREL_METHOD(ToString)
    MIREL_METHOD(get_Ticks)
    MIREL_METHOD(get_Year)
    MIREL_METHOD(get_Month)
    MIREL_METHOD(get_Day)
    MIREL_METHOD(get_Hour)
    MIREL_METHOD(get_Minute)
    MIREL_METHOD(get_Second)
    MIREL_METHOD(get_Millisecond)
    MIREL_METHOD(get_Kind)

    int64_t Ticks() const { return int64_t(dateData & ((uint64_t(1) << 62) - 1)); }

private:
    // Year, month and day of the tick count's day.
    void DateParts(int32_t& year, int32_t& month, int32_t& day) const;
};
static_assert(sizeof(DateTime) == 8);

} // namespace System
