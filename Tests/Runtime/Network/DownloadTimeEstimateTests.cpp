#include "Runtime/Network/Web/DownloadTimeEstimate.h"

#include "Platform/Host/TimeSinceStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(DownloadTimeEstimate, RemainingSecondsAtTheRateSoFar)
{
    const double kInfinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        int32_t received;
        int32_t total;
        double elapsed;
        double expected;
    };
    const Case cases[] = {
        {0, 100, 5.0, kInfinity},
        {50, 100, 5.0, 5.0},
        {100, 100, 5.0, 0.0},
        {150, 100, 5.0, 0.0},
        // The first 0.1 s count as 0.1 s, and so does a start in the future.
        {10, 30, 0.0, 0.2},
        {10, 30, 0.05, 0.2},
        {10, 30, -3.0, 0.2},
        // Counts whose difference leaves 32 bits.
        {1, 0x7FFFFFFF, 1.0, 2147483646.0},
        {0x7FFFFFFF, -0x7FFFFFFF - 1, 1.0, 0.0},
    };
    for (const Case& c : cases)
    {
        const double estimate = EstimateRemainingDownloadTimeAt(c.received, c.total, 100.0, 100.0 + c.elapsed);
        EXPECT_DOUBLE_EQ(estimate, c.expected) << c.received << " of " << c.total << " after " << c.elapsed;
    }
    EXPECT_TRUE(std::isnan(EstimateRemainingDownloadTimeAt(0, 0, 100.0, 105.0)));
    // Against the clock: a download that started just now has had 0.1 s.
    EXPECT_DOUBLE_EQ(EstimateRemainingDownloadTime(10, 20, Mirel::Host::GetTimeSinceStartup() + 1000.0), 0.1);
}
