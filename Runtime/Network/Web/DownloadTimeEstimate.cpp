/*
 * Divides the bytes still missing by the average rate since the start; one function reads the
 * clock, the other does the arithmetic.
 */
#include "Runtime/Network/Web/DownloadTimeEstimate.h"

#include "Platform/Host/TimeSinceStartup.h"

#include <algorithm>

double EstimateRemainingDownloadTime(int32_t received, int32_t total, double startTime)
{
    return EstimateRemainingDownloadTimeAt(received, total, startTime, Mirel::Host::GetTimeSinceStartup());
}

double EstimateRemainingDownloadTimeAt(int32_t received, int32_t total, double startTime, double now)
{
    const double elapsed = std::max(now - startTime, 0.1);
    const double rate = double(received) / elapsed;
    // In 64 bits: the difference of two 32-bit counts does not fit in 32.
    const double remaining = std::max(double(int64_t(total) - int64_t(received)), 0.0);
    // 250 of 1000 bytes after 5 s: 750 / 50 gives 15 s.
    return remaining / rate;
}
