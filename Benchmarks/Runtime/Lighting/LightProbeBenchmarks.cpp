// LightProbes::InterpolateProbes for 10,000 positions along a smooth path through a tetrahedralized
// cloud of probes of at least 2,000 cells, the cell index kept from one position to the next (as a
// renderer keeps it), against a brute-force search: for each position every cell in turn is
// evaluated (the same matrix product inside, the same outer-cell evaluation outside) until one holds
// it, then the same corners are blended. "ratio" = walk time / brute-force time; "cells" is the
// asset's cell count, "allocations_per_position" the memory manager's requests during our side,
// and both sides must find cells that hold the positions with the same blend.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Tools/ContentBuilder/LightProbeContent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kPositionCount = 10000;
constexpr size_t kLeastCellCount = 2000;

struct Cloud
{
    std::unique_ptr<LightProbes> probes;
    std::vector<Vector3f> path;
    bool valid = false;
};

Cloud& GetCloud()
{
    static Cloud cloud = [] {
        Cloud made;
        made.probes = std::make_unique<LightProbes>(kMemDefault);
        LightProbeData& data = made.probes->GetData();
        std::mt19937 random(17);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        // Probes are added until the tetrahedralization has enough cells.
        while (data.m_Tetrahedralization.m_Tetrahedra.size() < kLeastCellCount)
        {
            for (int i = 0; i < 20; ++i)
            {
                const Vector3f p(coordinate(random), coordinate(random), coordinate(random));
                data.m_Positions.push_back(p);
                SphericalHarmonicsL2 sh;
                for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
                    sh.sh[j] = p.x * float(j) + p.y - p.z;
                made.probes->GetBakedCoefficients().push_back(sh);
            }
            std::string error;
            if (data.m_Positions.size() >= 4 &&
                !TetrahedralizeProbes(data.m_Positions, data.m_Positions.size(), data.m_Tetrahedralization, error))
                return made;
        }
        // A Lissajous path through the cloud, out past its hull on the way.
        for (int i = 0; i < kPositionCount; ++i)
        {
            const float s = float(i) * 0.002f;
            made.path.push_back(Vector3f(11.0f * std::sin(1.3f * s), 8.0f * std::sin(2.1f * s + 0.4f),
                                         9.0f * std::cos(0.7f * s)));
        }
        made.valid = data.FindBrokenInvariant() == nullptr;
        return made;
    }();
    return cloud;
}

// The brute force: the first cell whose weights all hold, by the asset's own evaluation of a cell.
int FindByEveryCell(const LightProbeData& data, const Vector3f& p, float (&weights)[4])
{
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    for (size_t c = 0; c < cells.size(); ++c)
    {
        const Tetrahedron& cell = cells[c];
        if (cell.IsOuterCell())
        {
            data.CalculateOuterCellWeights(p, cell, data.m_Positions[size_t(cell.indices[0])],
                                           data.m_Positions[size_t(cell.indices[1])],
                                           data.m_Positions[size_t(cell.indices[2])], weights);
        }
        else
        {
            const Vector3f d = p - data.m_Positions[size_t(cell.indices[3])];
            const Matrix3x4f& m = cell.matrix;
            weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return int(c);
    }
    return -1;
}

void BruteForceBlend(const LightProbes& probes, const Vector3f& p, SphericalHarmonicsL2& sh)
{
    float weights[4];
    sh.Clear();
    const int c = FindByEveryCell(probes.GetData(), p, weights);
    if (c < 0)
        return;
    const Tetrahedron& cell = probes.GetData().m_Tetrahedralization.m_Tetrahedra[size_t(c)];
    for (int k = 0; k < (cell.IsOuterCell() ? 3 : 4); ++k)
    {
        SphericalHarmonicsL2 probe;
        probes.GetProbeCoefficients(unsigned(cell.indices[k]), probe, 1.0f);
        sh.AddWeighted(probe, weights[k]);
    }
}

void InterpolateAlongPath(benchmark::State& state)
{
    const Cloud& cloud = GetCloud();
    if (!cloud.valid)
    {
        state.SkipWithError("the probe cloud could not be tetrahedralized");
        return;
    }
    const LightProbes& probes = *cloud.probes;
    std::vector<SphericalHarmonicsL2> ours(kPositionCount);
    std::vector<SphericalHarmonicsL2> reference(kPositionCount);
    BenchmarkComparison comparison(state, {.ours = "walk", .reference = "every_cell",
                                           .unitsPerRound = kPositionCount, .unit = BenchmarkUnit::kNanoseconds});
    uint64_t allocations = 0;
    uint64_t rounds = 0;
    for (auto _ : state)
    {
        const uint64_t before = GetThreadAllocationCount();
        comparison.TimeOurs([&] {
            int cell = -1;
            float weights[4];
            for (int i = 0; i < kPositionCount; ++i)
                probes.InterpolateProbes(cloud.path[size_t(i)], cell, weights, ours[size_t(i)], 1.0f);
            benchmark::ClobberMemory();
        });
        allocations += GetThreadAllocationCount() - before;
        ++rounds;
        comparison.TimeReference([&] {
            for (int i = 0; i < kPositionCount; ++i)
                BruteForceBlend(probes, cloud.path[size_t(i)], reference[size_t(i)]);
            benchmark::ClobberMemory();
        });
    }
    comparison.Report();
    state.counters["cells"] = double(probes.GetData().m_Tetrahedralization.m_Tetrahedra.size());
    state.counters["allocations_per_position"] = double(allocations) / double(rounds * kPositionCount);
    // Both find a cell that holds each position: on a shared face either may be taken, and the
    // blend of a linear field agrees there.
    float worst = 0.0f;
    for (int i = 0; i < kPositionCount; ++i)
    {
        for (int j = 0; j < SphericalHarmonicsL2::kFloatCount; ++j)
            worst = std::max(worst, std::fabs(ours[size_t(i)].sh[j] - reference[size_t(i)].sh[j]));
    }
    state.counters["largest_difference"] = worst;
    if (worst > 1e-2f)
        state.SkipWithError("the walk and the brute force blend differently");
}
BENCHMARK(InterpolateAlongPath)->Unit(benchmark::kMillisecond);
} // namespace
