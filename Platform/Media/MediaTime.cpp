/*
 * Builds and orders rational media times and supplies the default clock. Input that can't make a
 * time yields one without the valid flag instead of an error, and the comparison still ranks such
 * times.
 */
#include "Platform/Media/MediaTime.h"

#include <chrono>
#include <cmath>

namespace Mirel::Media
{
MediaTime MakeMediaTime(int64_t value, int32_t timescale)
{
    MediaTime time;
    time.value = value;
    time.timescale = timescale;
    time.flags = timescale > 0 ? uint32_t{MediaTime::kValid} : 0u;
    return time;
}

MediaTime MakeMediaTimeWithSeconds(double seconds, int32_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return MediaTime{};
    // Fractions of a unit are dropped: 1.999 seconds at timescale 600 is 1199.4 units, kept as
    // 1199.
    const double units = std::trunc(seconds * timescale);
    // Out of range comes back invalid rather than wrapped.
    if (units >= 9.2e18 || units <= -9.2e18)
        return MediaTime{};
    return MakeMediaTime(static_cast<int64_t>(units), timescale);
}

int CompareMediaTime(const MediaTime& a, const MediaTime& b)
{
    const bool av = a.IsValid();
    const bool bv = b.IsValid();
    // Invalid times sort before valid ones, which keeps the ordering total.
    if (!av || !bv)
        return av == bv ? 0 : (av ? -1 : 1);
    __extension__ typedef __int128 Wide;
    // Valid timescales are positive, so cross-multiplying keeps the order: 1/3 against 200/600
    // compares 600 with 600. The product can exceed 64 bits.
    const Wide left = static_cast<Wide>(a.value) * b.timescale;
    const Wide right = static_cast<Wide>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

namespace
{
class SteadyMediaClock final : public MediaClock
{
public:
    double Now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};
} // namespace

MediaClock& GetSystemMediaClock()
{
    static SteadyMediaClock clock;
    return clock;
}
} // namespace Mirel::Media
