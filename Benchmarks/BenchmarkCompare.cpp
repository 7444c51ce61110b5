/*
 * Turns the seconds summed for each side into the benchmark's counters, and reads the CPU clocks
 * for runs not timed by wall clock. Division by the work done waits until Report, which therefore
 * needs the final iteration count.
 */
#include "Benchmarks/BenchmarkCompare.h"

#include <time.h>

namespace
{
const char* UnitSuffix(BenchmarkUnit unit)
{
    switch (unit)
    {
    case BenchmarkUnit::kNanoseconds:
        return "_ns";
    case BenchmarkUnit::kMicroseconds:
        return "_us";
    case BenchmarkUnit::kMilliseconds:
        return "_ms";
    case BenchmarkUnit::kGigabytesPerSecond:
        return "_GBps";
    }
    return "";
}
} // namespace

BenchmarkComparison::BenchmarkComparison(benchmark::State& state, const ComparedSides& sides)
    : m_State(state), m_Sides(sides)
{
    // Index 0 is TimeReference's default and gets the plain "ratio" in Report, so it is pushed
    // before AddReference can hand out 1, 2 and so on.
    m_References.push_back({sides.reference, 0});
}

int BenchmarkComparison::AddReference(const char* name)
{
    m_References.push_back({name, 0});
    return int(m_References.size() - 1);
}

double BenchmarkComparison::ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double BenchmarkComparison::ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double BenchmarkComparison::Rate(double seconds) const
{
    // 300 iterations of 1 round of 100 units make 30000 units; 0.06 s over them reports 2 us.
    const double units = double(m_State.iterations()) * m_Sides.roundsPerIteration * m_Sides.unitsPerRound;
    switch (m_Sides.unit)
    {
    case BenchmarkUnit::kNanoseconds:
        return units > 0 ? seconds * 1e9 / units : 0;
    case BenchmarkUnit::kMicroseconds:
        return units > 0 ? seconds * 1e6 / units : 0;
    case BenchmarkUnit::kMilliseconds:
        return units > 0 ? seconds * 1e3 / units : 0;
    case BenchmarkUnit::kGigabytesPerSecond:
        // Throughput divides the other way round, so here zero seconds is the case to guard.
        return seconds > 0 ? units / seconds * 1e-9 : 0;
    }
    return 0;
}

void BenchmarkComparison::Report()
{
    const char* suffix = UnitSuffix(m_Sides.unit);
    m_State.counters[std::string(m_Sides.ours) + suffix] = Rate(m_OursSeconds);
    for (size_t i = 0; i < m_References.size(); ++i)
    {
        const Reference& reference = m_References[i];
        m_State.counters[reference.name + suffix] = Rate(reference.seconds);
        // Taken from raw seconds, not from Rate, so below 1 means ours is faster even when the
        // counters are GB/s; an untimed reference gives 0.
        const double ratio = reference.seconds > 0 ? m_OursSeconds / reference.seconds : 0;
        m_State.counters[i == 0 ? std::string("ratio") : "ratio_" + reference.name] = ratio;
    }
}
