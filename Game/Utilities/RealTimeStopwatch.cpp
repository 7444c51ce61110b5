#include "Game/Utilities/RealTimeStopwatch.h"

#include <chrono>
#include <cstdint>

namespace Game
{

double RealTimeStopwatch::Now()
{
    // Counted in ticks of 100 nanoseconds, as the measurements have always been.
    const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count() /
                          100;
    return double(ticks) * 1e-7;
}

void RealTimeStopwatch::Restart()
{
    startTime = Now();
}

double RealTimeStopwatch::Elapsed()
{
    return Now() - startTime;
}

} // namespace Game
