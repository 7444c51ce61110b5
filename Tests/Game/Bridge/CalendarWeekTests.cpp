#include "Game/Online/CalendarWeek.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Mirel::ScriptRuntime::Ref;

class CalendarWeekTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    static std::string Text(const Ref<System::String>& text) { return text.IsNull() ? "<null>" : text->ToUTF8(); }
};

TEST_F(CalendarWeekTest, DaysFallInTheirIsoWeekAndWeekNumberingYear)
{
    struct Case
    {
        int32_t year, month, day, weekYear, week;
        const char* stamp;
    };
    const Case cases[] = {
        // The last days of a 53-week year, into the next calendar year.
        {2015, 12, 31, 2015, 53, "2015-W53"},
        {2016, 1, 1, 2015, 53, "2015-W53"},
        {2016, 1, 3, 2015, 53, "2015-W53"},
        {2016, 1, 4, 2016, 1, "2016-W01"},
        // A Monday of December that starts the next year's first week.
        {2018, 12, 31, 2019, 1, "2019-W01"},
        {2020, 6, 15, 2020, 25, "2020-W25"},
        // The tenth week takes the short separator no more; a leap day; a year that starts on
        // Thursday and so ends in week 53.
        {2021, 3, 8, 2021, 10, "2021-W10"},
        {2021, 3, 7, 2021, 9, "2021-W09"},
        {2024, 2, 29, 2024, 9, "2024-W09"},
        {2026, 12, 31, 2026, 53, "2026-W53"},
        {2027, 1, 1, 2026, 53, "2026-W53"},
        {2027, 1, 4, 2027, 1, "2027-W01"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // The time of day does not move the day.
        for (int32_t hour : {0, 23})
        {
            Ref<Game::CalendarWeek> week = Game::CalendarWeek::Of(System::DateTime(c.year, c.month, c.day, hour, 59, 59));
            EXPECT_EQ(week->year, c.weekYear);
            EXPECT_EQ(week->week, c.week);
            EXPECT_EQ(Text(week->ToStamp()), c.stamp);
        }
    }
}

TEST_F(CalendarWeekTest, TheCurrentStampIsTheWeekOfTheLocalDate)
{
    // Read around the clock's read so that a test run across midnight still has one to match.
    const std::string before = Text(Game::CalendarWeek::Of(System::DateTime::get_Now())->ToStamp());
    const std::string stamp = Text(Game::CalendarWeek::CurrentStamp());
    const std::string after = Text(Game::CalendarWeek::Of(System::DateTime::get_Now())->ToStamp());
    EXPECT_TRUE(stamp == before || stamp == after) << stamp;
    EXPECT_EQ(stamp.size(), 8u) << stamp;
}

} // namespace
