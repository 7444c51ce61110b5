// One camera's level-of-detail choice over 10,000 groups of three cross-fading levels each:
// LODGroupManager::UpdateCamera against a plain loop over the same records doing the same work per
// group (the distance to the camera, the relative distance, the comparisons with the levels' ends,
// the fade band, and the mask and fade written), both timed in the same run; "ratio" = manager time
// / plain loop time. The camera moves every frame, and the clock the manager reads advances 2 ms a
// call so that every call evaluates.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LODGroupManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace
{
constexpr size_t kGroupCount = 10000;

double s_Now = 0.0;
double AdvancingClock()
{
    s_Now += 0.002;
    return s_Now;
}

// The per-group work of an evaluation, written out without the manager: no forced masks, no
// animated or continuous fades, as none of these groups has them.
__attribute__((noinline)) void PlainEvaluation(const LODGroupRecord* records, size_t count, const Vector3f& eye,
                                               float scale, uint8_t* masks, float* fades)
{
    for (size_t g = 1; g < count; ++g)
    {
        const LODGroupRecord& record = records[g];
        const float d = scale * Magnitude(record.worldReferencePoint - eye);
        uint32_t mask = 0;
        float fade = 0.0f;
        if (d < record.maxDistance)
        {
            for (int i = 0; i < record.lodCount; ++i)
            {
                const float distance = record.distances[i];
                if (distance <= d)
                    continue;
                mask = 1u << i;
                const float band = record.fadeParameters[i];
                if (band > 0.0f && distance - d < band)
                {
                    mask |= mask << 1;
                    fade = (distance - d) / band;
                }
                break;
            }
        }
        masks[g] = uint8_t(mask);
        fades[g] = fade;
    }
}

void UpdateCameraOverTenThousandGroups(benchmark::State& state)
{
    const Mirel::Host::TimeSinceStartupSource previous =
        Mirel::Host::SetTimeSinceStartupSourceForTesting(&AdvancingClock);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-200.0f, 200.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    std::deque<LODGroup> groups;
    LODGroupManager manager;
    manager.Reserve(kGroupCount + 1);
    for (size_t i = 0; i < kGroupCount; ++i)
    {
        LODGroup& group = groups.emplace_back();
        group.m_FadeMode = LODGroup::kFadeModeCrossFade;
        group.m_LODs = {{0.3f, 0.2f, {}}, {0.1f, 0.2f, {}}, {0.02f, 0.1f, {}}};
        manager.AddLODGroup(group, Vector3f(across(random), 0.0f, across(random)), size(random));
    }

    LODCameraParameters camera;
    camera.fieldOfView = 60.0f;
    constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
    const float scale = 2.0f * std::tan(camera.fieldOfView * kDegreesToRadians * 0.5f) / manager.GetLODBias();
    std::vector<uint8_t> masks(manager.GetRecordCount());
    std::vector<float> fades(manager.GetRecordCount());
    const LODGroupRecord* records = &manager.GetRecord(0);
    int frame = 0;

    BenchmarkComparison comparison(state,
                                   {.ours = "manager", .reference = "plain", .unitsPerRound = double(kGroupCount)});
    for (auto _ : state)
    {
        camera.position = Vector3f(std::sin(float(frame) * 0.01f) * 50.0f, 1.7f, float(frame % 100));
        ++frame;
        comparison.TimeOurs([&] {
            manager.UpdateCamera(camera, nullptr, 0.016f);
            benchmark::ClobberMemory();
        });
        comparison.TimeReference([&] {
            PlainEvaluation(records, manager.GetRecordCount(), camera.position, scale, masks.data(), fades.data());
            benchmark::ClobberMemory();
        });
    }
    comparison.Report();

    const LODCameraData& data = *manager.FindCameraData(nullptr);
    for (size_t g = 1; g < manager.GetRecordCount(); ++g)
    {
        if (data.masks[g] != masks[g] || std::fabs(data.fades[g] - fades[g]) > 1e-6f)
        {
            state.SkipWithError("the manager and the plain loop disagree");
            break;
        }
    }
    Mirel::Host::SetTimeSinceStartupSourceForTesting(previous);
}
BENCHMARK(UpdateCameraOverTenThousandGroups);
} // namespace
