#pragma once

// The process-wide start and stop of the engine runtime, on the main thread: the player's entry
// runs them around everything else, and so do the test and benchmark programs, so that all of them
// see the engine's memory and modules set up the same way.

// Records the main thread, creates the memory manager's allocators with the main thread's
// temporary stack, and runs every runtime initialize callback in order. The command line must be
// kept first (the allocator set-up reads it), and the modules registered first (the program calls
// the engine's list of runtime modules, which lives above this layer).
void RuntimeInitialize();

// Runs the runtime clean-up callbacks in reverse order, then the memory manager's final frame end
// and clean-up; allocations made afterwards are served by the fallback heap.
void RuntimeCleanup();
