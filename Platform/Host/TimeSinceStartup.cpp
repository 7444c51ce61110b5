#include "Platform/Host/TimeSinceStartup.h"

#include <atomic>
#include <chrono>

namespace Mirel::Host
{
namespace
{
std::atomic<TimeSinceStartupSource> s_Source{nullptr};
// Following a virtual clock: its reading. Otherwise what the host clock's seconds are shifted by,
// which is more than 0 once a virtual clock ran ahead of the host clock.
std::atomic<bool> s_Following{false};
std::atomic<double> s_Virtual{0.0};
std::atomic<double> s_HostOffset{0.0};

double HostSecondsSinceFirstCall()
{
    // The first caller fixes the origin; a function-local static makes that race-free.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}

double ClockSeconds()
{
    if (s_Following.load(std::memory_order_acquire))
        return s_Virtual.load(std::memory_order_relaxed);
    return HostSecondsSinceFirstCall() + s_HostOffset.load(std::memory_order_relaxed);
}
} // namespace

double GetTimeSinceStartup()
{
    if (const TimeSinceStartupSource source = s_Source.load(std::memory_order_relaxed))
        return source();
    return ClockSeconds();
}

void BeginFollowingVirtualClock()
{
    if (s_Following.load(std::memory_order_relaxed))
        return;
    s_Virtual.store(ClockSeconds(), std::memory_order_relaxed);
    s_Following.store(true, std::memory_order_release);
}

void AdvanceVirtualClock(double seconds)
{
    if (!s_Following.load(std::memory_order_relaxed) || !(seconds > 0.0))
        return;
    s_Virtual.store(s_Virtual.load(std::memory_order_relaxed) + seconds, std::memory_order_relaxed);
}

void StopFollowingVirtualClock()
{
    if (!s_Following.load(std::memory_order_relaxed))
        return;
    const double reading = s_Virtual.load(std::memory_order_relaxed);
    const double host = HostSecondsSinceFirstCall();
    // Only ever forwards: a host clock that ran ahead of the virtual one goes on from itself.
    if (reading > host + s_HostOffset.load(std::memory_order_relaxed))
        s_HostOffset.store(reading - host, std::memory_order_relaxed);
    s_Following.store(false, std::memory_order_release);
}

TimeSinceStartupSource SetTimeSinceStartupSourceForTesting(TimeSinceStartupSource source)
{
    return s_Source.exchange(source);
}

} // namespace Mirel::Host
