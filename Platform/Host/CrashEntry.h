#pragma once

// The one way the process ends at once, for a failure that must be seen by a crash reporter as
// it stood (an unhandled managed exception on the main thread). Any thread.
namespace Mirel::Host
{

// Flushes every output stream (the log prints through standard output, and the lines that
// explain the crash may still sit in a stream's buffer), then traps: SIGILL with the state
// untouched. No exit handler, destructor or atexit callback runs.
[[noreturn]] void CrashEntry();

} // namespace Mirel::Host
