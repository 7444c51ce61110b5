// Benchmark entry: the runtime is started as in the player, so that engine allocations are routed
// the way they are in a real frame.
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/RuntimeModules.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    SetupCommandLine(argc, argv);
    RegisterRuntimeModules();
    RuntimeInitialize();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    RuntimeCleanup();
    return 0;
}
