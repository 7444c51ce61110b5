#pragma once

// The player's platform clock: seconds since the first call, from the host's monotonic clock, so
// it never runs backwards when the wall clock is changed. Any thread may call it.
namespace Mirel::Host
{

// Seconds since the first call; 0 on that call. Never fails.
double GetTimeSinceStartup();

// Seam for the tests of the clocks built on it: while a source is installed it answers in place of
// the host clock. Null restores the host clock. Not for the player; not locked.
using TimeSinceStartupSource = double (*)();
TimeSinceStartupSource SetTimeSinceStartupSourceForTesting(TimeSinceStartupSource source);

} // namespace Mirel::Host
