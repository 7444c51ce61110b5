/*
 * Checks the managed date type against fixed calendar values and its two clocks against each
 * other. The first test builds dates from their parts, reads the parts back and expects impossible
 * ones to raise. The second moves the process from zone to zone through TZ and measures how far
 * the local clock stands from the UTC one, then puts TZ back.
 */
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace Mirel::ScriptRuntime;

namespace
{
using TestGame::RaisedClass;

class DateTimeValues : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};
} // namespace

TEST_F(DateTimeValues, DateTimeKeepsItsPartsAndUtcNowIsUtc)
{
    struct Case
    {
        int32_t year, month, day, hour, minute, second;
    };
    // The rows take both ends of the year range, 1 and 9999, a year of three digits, and the leap
    // day of 2000, which exists because 2000 divides by 400.
    const Case cases[] = {{1, 1, 1, 0, 0, 0}, {2015, 3, 5, 7, 4, 9}, {2000, 2, 29, 23, 59, 59}, {987, 12, 31, 12, 0, 1},
                          {9999, 12, 31, 23, 59, 59}};
    for (const Case& c : cases)
    {
        const System::DateTime date(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(date.get_Year(), c.year);
        EXPECT_EQ(date.get_Month(), c.month);
        EXPECT_EQ(date.get_Day(), c.day);
        EXPECT_EQ(date.get_Hour(), c.hour);
        EXPECT_EQ(date.get_Minute(), c.minute);
        EXPECT_EQ(date.get_Second(), c.second);
        EXPECT_EQ(date.get_Kind(), System::DateTimeKind::Unspecified);
    }
    // The class library's tick count of 2001-01-01 00:00:00.
    EXPECT_EQ(System::DateTime(2001, 1, 1, 0, 0, 0).Ticks(), 631139040000000000);
    EXPECT_EQ(RaisedClass([] { System::DateTime(2015, 2, 29, 0, 0, 0); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([] { System::DateTime(2015, 1, 1, 24, 0, 0); }), "ArgumentOutOfRangeException");
    const System::DateTime now = System::DateTime::get_UtcNow();
    EXPECT_EQ(now.get_Kind(), System::DateTimeKind::Utc);
    EXPECT_GE(now.get_Year(), 2024);
}

TEST_F(DateTimeValues, NowIsTheUtcClockMovedByTheHostOffset)
{
    // POSIX zone texts count west of UTC as positive: "XYZ-5:30" is 5 h 30 min east.
    const char* previous = std::getenv("TZ");
    // The text behind getenv's pointer may change once setenv runs, so it is copied before the
    // loop.
    const std::string saved = previous != nullptr ? previous : "";
    struct Case
    {
        const char* zone;
        int64_t offsetSeconds;
    };
    for (const Case& c : {Case{"UTC0", 0}, Case{"XYZ-5:30", 19800}, Case{"XYZ8", -28800}})
    {
        SCOPED_TRACE(c.zone);
        // tzset makes the C library read the new TZ. "XYZ8" is 8 h west, so -8 * 3600 = -28800
        // seconds.
        setenv("TZ", c.zone, 1);
        tzset();
        const System::DateTime utc = System::DateTime::get_UtcNow();
        const System::DateTime now = System::DateTime::get_Now();
        EXPECT_EQ(now.get_Kind(), System::DateTimeKind::Local);
        // The two clock reads lie well within a second of each other.
        EXPECT_NEAR(double(now.Ticks() - utc.Ticks()) / System::DateTime::kTicksPerSecond, double(c.offsetSeconds), 1.0);
    }
    // An unset TZ and an empty one select different zones, so the pointer, not the copy, decides
    // which is restored.
    if (previous != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
