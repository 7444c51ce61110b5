// Benchmark entry: the runtime is started as in the player, so that engine allocations are routed
// the way they are in a real frame.
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Player/RuntimeModules.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<void (*)()>& Teardowns()
{
    static std::vector<void (*)()> s_Teardowns;
    return s_Teardowns;
}
} // namespace

void RunAtBenchmarksEnd(void (*teardown)())
{
    Teardowns().push_back(teardown);
}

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
    for (auto teardown = Teardowns().rbegin(); teardown != Teardowns().rend(); ++teardown)
        (*teardown)();

    RuntimeCleanup();
    return 0;
}
