// Benchmark entry: the runtime is started as in the player, so that engine allocations are routed
// the way they are in a real frame.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    GetMemoryManager().InitializeThread(0);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    GetMemoryManager().CleanupThread();
    return 0;
}
