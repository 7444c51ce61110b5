#pragma once

#include <cstdint>

// Media times: rational times in seconds with validity flags, as the media stack keeps them.

namespace Mirel::Media
{
// A media time as the phone's media stack keeps it: a rational value / timescale seconds with
// validity flags and an epoch. Comparisons of two valid times are exact (cross-multiplied in 128
// bits); an invalid time compares equal only to another invalid one.
struct MediaTime
{
    enum : uint32_t
    {
        kValid = 1u << 0,
    };
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    bool IsValid() const { return (flags & kValid) != 0 && timescale > 0; }
    double Seconds() const { return IsValid() ? static_cast<double>(value) / timescale : 0.0; }
};

MediaTime MakeMediaTime(int64_t value, int32_t timescale);
// The whole number of timescale units in seconds, rounded toward zero (a timescale of 1 gives
// whole seconds).
MediaTime MakeMediaTimeWithSeconds(double seconds, int32_t timescale);
int CompareMediaTime(const MediaTime& a, const MediaTime& b);
inline bool operator==(const MediaTime& a, const MediaTime& b) { return CompareMediaTime(a, b) == 0; }
inline bool operator!=(const MediaTime& a, const MediaTime& b) { return CompareMediaTime(a, b) != 0; }
inline bool operator<(const MediaTime& a, const MediaTime& b) { return CompareMediaTime(a, b) < 0; }
inline bool operator<=(const MediaTime& a, const MediaTime& b) { return CompareMediaTime(a, b) <= 0; }
inline bool operator>(const MediaTime& a, const MediaTime& b) { return CompareMediaTime(a, b) > 0; }
inline bool operator>=(const MediaTime& a, const MediaTime& b) { return CompareMediaTime(a, b) >= 0; }

// The clock a player's time runs on: seconds that only go forward. The system's steady clock by
// default; tests put a manual one in its place.
class MediaClock
{
public:
    virtual ~MediaClock() = default;
    virtual double Now() const = 0;
};

MediaClock& GetSystemMediaClock();

// A clock that moves only when told. Main thread.
class ManualMediaClock final : public MediaClock
{
public:
    double Now() const override { return m_Now; }
    void Advance(double seconds) { m_Now += seconds; }
    void Set(double seconds) { m_Now = seconds; }

private:
    double m_Now = 0.0;
};
} // namespace Mirel::Media
