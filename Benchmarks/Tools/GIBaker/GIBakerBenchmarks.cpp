// The GI baker's transfer rays: cosine-weighted rays from points on the walls of a closed box whose
// six walls are each meshed as 32 x 32 quads (12,288 triangles), through the ray caster's hierarchy,
// against the same rays cast by a walk over every triangle.
#include "Benchmarks/BenchmarkCompare.h"
#include "Tools/GIBaker/GIRayTracer.h"

#include <cmath>
#include <random>

namespace
{

constexpr int kQuadsPerSide = 32;
constexpr int kRays = 256;

struct Ray
{
    GIVec3 origin, direction;
};

std::vector<GITriangle> MakeBoxWalls()
{
    std::vector<GITriangle> triangles;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kQuadsPerSide; ++i)
                for (int j = 0; j < kQuadsPerSide; ++j)
                {
                    const auto point = [&](int a, int b) {
                        float c[3];
                        c[axis] = float(side);
                        c[(axis + 1) % 3] = float(a) / kQuadsPerSide;
                        c[(axis + 2) % 3] = float(b) / kQuadsPerSide;
                        return GIVec3{c[0], c[1], c[2]};
                    };
                    triangles.push_back({point(i, j), point(i + 1, j), point(i + 1, j + 1)});
                    triangles.push_back({point(i, j), point(i + 1, j + 1), point(i, j + 1)});
                }
    return triangles;
}

// Rays from random points of random walls into the box, cosine-weighted about the wall's normal.
std::vector<Ray> MakeTransferRays()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Ray> rays;
    for (int r = 0; r < kRays; ++r)
    {
        const int axis = r % 3;
        const int side = (r / 3) % 2;
        float origin[3], normal[3] = {0, 0, 0};
        origin[axis] = side ? 1.0f - 1e-4f : 1e-4f;
        origin[(axis + 1) % 3] = unit(random);
        origin[(axis + 2) % 3] = unit(random);
        normal[axis] = side ? -1.0f : 1.0f;
        const float u1 = unit(random), u2 = unit(random);
        const float radius = std::sqrt(u1), phi = 6.2831853f * u2;
        float direction[3];
        direction[axis] = normal[axis] * std::sqrt(1.0f - u1);
        direction[(axis + 1) % 3] = radius * std::cos(phi);
        direction[(axis + 2) % 3] = radius * std::sin(phi);
        rays.push_back({{origin[0], origin[1], origin[2]}, {direction[0], direction[1], direction[2]}});
    }
    return rays;
}

void TransferRaysInAMeshedBox(benchmark::State& state)
{
    const GIRayTracer tracer(MakeBoxWalls());
    const std::vector<Ray> rays = MakeTransferRays();
    uint64_t ours = 0, reference = 0;
    CompareWithReference(
        state,
        {.ours = "bvh", .reference = "every_triangle", .unitsPerRound = kRays, .unit = BenchmarkUnit::kNanoseconds},
        [&] {
            for (const Ray& ray : rays)
            {
                GIRayHit hit;
                ours += tracer.Intersect(ray.origin, ray.direction, hit) ? hit.triangle : 0;
            }
            benchmark::DoNotOptimize(ours);
        },
        [&] {
            for (const Ray& ray : rays)
            {
                GIRayHit hit;
                reference += tracer.IntersectAll(ray.origin, ray.direction, hit) ? hit.triangle : 0;
            }
            benchmark::DoNotOptimize(reference);
        });
    // Both sides found the same triangles.
    if (ours != reference)
        state.SkipWithError("the hierarchy and the walk disagree");
}

BENCHMARK(TransferRaysInAMeshedBox)->Unit(benchmark::kMicrosecond);

} // namespace
