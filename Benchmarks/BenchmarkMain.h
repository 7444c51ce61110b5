#pragma once

// What the benchmark entry offers the benchmarks beside running them.

// Runs teardown once every benchmark has run and before the runtime is cleaned up: for a process
// that keeps an engine started across several benchmarks, which must stop while the runtime under
// it still stands. Teardowns run in the reverse order of their registration.
void RunAtBenchmarksEnd(void (*teardown)());
