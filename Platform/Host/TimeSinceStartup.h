#pragma once

// The player's platform clock: seconds since the first call, from the host's monotonic clock, so
// it never runs backwards when the wall clock is changed. Any thread may call it.
namespace Mirel::Host
{

// Seconds since the first call; 0 on that call. Never fails.
double GetTimeSinceStartup();

// A run loop whose display is virtual and unpaced (headless with a script or a frame limit) shows
// a second of refreshes in a few milliseconds. While it runs, the clock follows its refreshes in
// place of the host clock, so that the engine's time agrees with the ticks its input is written in:
// it stays where it was when following began and moves on only by the seconds Advance adds. When
// following stops the host clock takes over from there, so the clock never runs backwards.
// Main thread only (readers may be on any thread).
void BeginFollowingVirtualClock();
void AdvanceVirtualClock(double seconds);
void StopFollowingVirtualClock();

// Seam for the tests of the clocks built on it: while a source is installed it answers in place of
// the host clock. Null restores the host clock. Not for the player; not locked.
using TimeSinceStartupSource = double (*)();
TimeSinceStartupSource SetTimeSinceStartupSourceForTesting(TimeSinceStartupSource source);

} // namespace Mirel::Host
