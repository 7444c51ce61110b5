// 10,000 boxes against the six planes of a camera's frustum: the packed test (four planes a step)
// against the test of one plane at a time, both timed in the same run; "ratio" = packed time /
// plane-at-a-time time. The boxes are scattered so that about half of them are visible, and both
// sides must give the same answers.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Graphics/Intersection.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr size_t kBoxCount = 10000;

// A camera at the origin looking down -z, 60 degrees wide and tall, from 0.3 to 100: inner normals.
std::vector<Plane> FrustumPlanes()
{
    const float c = std::cos(0.5235988f);
    const float s = std::sin(0.5235988f);
    return {
        {{c, 0, -s}, 0}, {{-c, 0, -s}, 0}, {{0, c, -s}, 0}, {{0, -c, -s}, 0}, {{0, 0, -1}, -0.3f}, {{0, 0, 1}, 100},
    };
}

std::vector<AABB> ScatteredBoxes()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-60.0f, 60.0f);
    std::uniform_real_distribution<float> depth(-110.0f, 5.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    std::vector<AABB> boxes(kBoxCount);
    for (AABB& box : boxes)
        box = AABB(Vector3f(across(random), across(random), depth(random)),
                   Vector3f(size(random), size(random), size(random)));
    return boxes;
}

void BoxesAgainstSixPlanes(benchmark::State& state)
{
    const std::vector<Plane> planes = FrustumPlanes();
    const std::vector<AABB> boxes = ScatteredBoxes();
    PackedPlanes packed[2];
    const int packedCount = PackPlanesForSimd(planes.data(), 6, packed);
    std::vector<unsigned char> packedAnswers(kBoxCount), planeAnswers(kBoxCount);

    CompareWithReference(
        state, {.ours = "packed", .reference = "planes", .unitsPerRound = double(kBoxCount)},
        [&] {
            for (size_t i = 0; i < kBoxCount; ++i)
                packedAnswers[i] = IntersectAABBPackedPlanes(boxes[i], packed, packedCount);
            benchmark::ClobberMemory();
        },
        [&] {
            for (size_t i = 0; i < kBoxCount; ++i)
                planeAnswers[i] = IntersectAABBPlanes(boxes[i], planes.data(), 6);
            benchmark::ClobberMemory();
        });

    size_t visible = 0;
    for (size_t i = 0; i < kBoxCount; ++i)
    {
        if (packedAnswers[i] != planeAnswers[i])
        {
            state.SkipWithError("the packed and plane-at-a-time tests disagree");
            return;
        }
        visible += planeAnswers[i];
    }
    state.counters["visible"] = double(visible) / double(kBoxCount);
}
BENCHMARK(BoxesAgainstSixPlanes);
} // namespace
