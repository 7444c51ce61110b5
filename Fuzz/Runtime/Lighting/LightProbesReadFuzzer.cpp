// The first byte chooses the read: natively, byte-swapped, or converting through the asset's own
// type tree (selector % 3); the rest is the stored data of one light-probe asset. After the read
// the asset either keeps cells that every walk may trust or has none; then the probe-set map is
// rebuilt and looked up, a realtime array of the probe count is attached, and positions at and
// between the probes and far outside them are blended. Nothing is read outside the arrays (the
// sanitizers see to that), every cell found is a cell, and the asset writes what it reads.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Lighting/LightProbes.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<LightProbes>* s_Reader = nullptr;

void Blend(const LightProbes& probes, const Vector3f& position, int& cell)
{
    float weights[4];
    SphericalHarmonicsL2 sh;
    probes.InterpolateProbes(position, cell, weights, sh, 0.5f);
    const size_t cellCount = probes.GetData().m_Tetrahedralization.m_Tetrahedra.size();
    fuzz::Require(cellCount == 0 || probes.GetData().GetProbeCount() == 0
                      ? cell == -1
                      : cell >= 0 && size_t(cell) < cellCount);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<LightProbes>;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LightProbes* probes = s_Reader->Read(data, size);
    if (probes == nullptr)
        return 0;
    const LightProbeData& read = probes->GetData();
    fuzz::Require(read.m_Tetrahedralization.m_Tetrahedra.empty() || read.FindBrokenInvariant() == nullptr);

    probes->RebuildProbeSetMap();
    for (const ProbeSetIndex& set : read.m_ProbeSets)
        fuzz::Require(LightProbes::GetProbeSetOffset(probes->GetProbeSetMap(), set.m_Hash) >= 0);
    for (const ProbeSetHashIndexPair& entry : read.m_NonTetrahedralizedProbeSetIndexMap.entries)
    {
        const std::pair<int, int> range = probes->GetNonTetrahedralizedProbeSetRange(entry.first);
        fuzz::Require(range.first == -1 ||
                      (range.first >= 0 && range.second >= 0 &&
                       size_t(range.first) + size_t(range.second) <= read.GetProbeCount()));
    }

    LightProbes::CoefficientArray realtime;
    realtime.resize(read.GetProbeCount());
    probes->SetRealtimeCoefficients(&realtime);

    // A few positions: each probe's, the middle of each pair of neighbours, and far outside.
    int cell = -1;
    const size_t probeCount = read.GetProbeCount() < 16 ? read.GetProbeCount() : 16;
    for (size_t i = 0; i < probeCount; ++i)
    {
        const Vector3f& p = read.m_Positions[i];
        Blend(*probes, p, cell);
        Blend(*probes, (p + read.m_Positions[(i + 1) % read.GetProbeCount()]) * 0.5f, cell);
    }
    Blend(*probes, Vector3f(1e4f, -3e3f, 7e3f), cell);
    Blend(*probes, Vector3f(0.25f, 0.5f, -0.75f), cell);
    probes->SetRealtimeCoefficients(nullptr);

    s_Reader->RequireRewritesSame();
    return 0;
}
