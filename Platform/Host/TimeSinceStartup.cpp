#include "Platform/Host/TimeSinceStartup.h"

#include <atomic>
#include <chrono>

namespace Mirel::Host
{
namespace
{
std::atomic<TimeSinceStartupSource> s_Source{nullptr};

double HostSecondsSinceFirstCall()
{
    // The first caller fixes the origin; a function-local static makes that race-free.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
} // namespace

double GetTimeSinceStartup()
{
    if (const TimeSinceStartupSource source = s_Source.load(std::memory_order_relaxed))
        return source();
    return HostSecondsSinceFirstCall();
}

TimeSinceStartupSource SetTimeSinceStartupSourceForTesting(TimeSinceStartupSource source)
{
    return s_Source.exchange(source);
}

} // namespace Mirel::Host
