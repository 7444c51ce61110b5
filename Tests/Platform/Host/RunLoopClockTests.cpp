// The platform clock of a run loop whose display is unpaced (headless with a script or a frame
// limit, or a window that presents at once): it keeps to the loop's ticks, not to the host time
// they take, and goes on from where they left it when the loop ends.
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostScript.h"
#include "Platform/Host/TimeSinceStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Mirel::Host;

// Reads the event time and the platform clock once a pass, from the main queue.
class ClockReader : public ApplicationDelegate
{
public:
    bool DidFinishLaunching() override
    {
        Read();
        return true;
    }

    std::vector<std::pair<double, double>> readings; // event time, platform clock

private:
    void Read()
    {
        readings.emplace_back(GetEventTime(), GetTimeSinceStartup());
        DispatchToMainQueue([this] { Read(); });
    }
};

class RunLoopClock : public testing::TestWithParam<bool>
{
};

TEST_P(RunLoopClock, KeepsToTheTicksOfAnUnpacedDisplay)
{
    const bool windowed = GetParam();
    const std::string text = "screen 320 200 1\n"
                             "90 quit\n";
    HostScript script;
    std::string error;
    ASSERT_TRUE(ParseHostScript(text.data(), text.size(), script, error)) << error;
    ApplicationOptions options;
    options.headless = !windowed;
    options.unpaced = windowed;
    options.script = &script;
    if (!StartApplicationHost(options, error))
        GTEST_SKIP() << "no display to run on: " << error;
    if (windowed && std::string(GetApplicationHostName()) != "windowed")
    {
        StopApplicationHost();
        GTEST_SKIP() << "no window system here";
    }
    ClockReader reader;
    const double before = GetTimeSinceStartup();
    EXPECT_EQ(ApplicationMain(reader), 0);
    const double after = GetTimeSinceStartup();
    StopApplicationHost();

    // Launching, then one reading a pass up to tick 89 (the quit at tick 90 comes before that
    // pass's queue): 89 sixtieths of a second, however fast the ticks ran.
    ASSERT_GE(reader.readings.size(), 90u);
    const auto [firstEvent, firstClock] = reader.readings.front();
    EXPECT_GE(firstClock, before);
    for (size_t i = 0; i < reader.readings.size(); ++i)
    {
        const auto [event, clock] = reader.readings[i];
        EXPECT_NEAR(clock - firstClock, event - firstEvent, 1e-9) << "pass " << i;
    }
    EXPECT_NEAR(reader.readings.back().second - firstClock, 89.0 / 60.0, 1e-9);
    // The host clock takes over from the last tick: never backwards.
    EXPECT_GE(after, reader.readings.back().second);
    EXPECT_GE(GetTimeSinceStartup(), after);
}

INSTANTIATE_TEST_SUITE_P(Displays, RunLoopClock, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "InAWindow" : "Headless"; });

} // namespace
