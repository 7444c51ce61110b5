#pragma once

#include <cstdint>

// The seconds a running download still needs at the rate it has had since startTime (seconds of
// GetTimeSinceStartup): the bytes still to come over the bytes per second so far. The first 0.1 s
// count as 0.1 s, so an early estimate does not divide by almost nothing. Nothing received of a
// positive total gives +infinity, nothing of nothing NaN, more than the total 0. Any thread.
double EstimateRemainingDownloadTime(int32_t received, int32_t total, double startTime);

// The same at the given time instead of the clock's.
double EstimateRemainingDownloadTimeAt(int32_t received, int32_t total, double startTime, double now);
