// The GI baker's ray caster: the hierarchy finds the same closest hit as a walk over every
// triangle, and a ray through the seam of a closed mesh does not escape.
#include "Tools/GIBaker/GIRayTracer.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

TEST(GIRayTracer, FindsTheClosestHitOfAWalkOverEveryTriangle)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<GITriangle> triangles;
    for (int i = 0; i < 500; ++i)
    {
        const GIVec3 centre{unit(random) * 4, unit(random) * 4, unit(random) * 4};
        const auto corner = [&] { return centre + GIVec3{unit(random), unit(random), unit(random)} * 0.4f; };
        triangles.push_back({corner(), corner(), corner()});
    }
    const GIRayTracer tracer(triangles);
    int hits = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const GIVec3 origin{unit(random) * 5, unit(random) * 5, unit(random) * 5};
        const GIVec3 direction{unit(random), unit(random), unit(random)};
        GIRayHit fast, slow;
        const bool hitFast = tracer.Intersect(origin, direction, fast);
        ASSERT_EQ(hitFast, tracer.IntersectAll(origin, direction, slow)) << i;
        if (!hitFast)
            continue;
        ++hits;
        EXPECT_EQ(fast.triangle, slow.triangle) << i;
        EXPECT_EQ(fast.t, slow.t) << i;
    }
    // The soup is dense enough that many rays hit, so the comparison says something.
    EXPECT_GT(hits, 150);
}

TEST(GIRayTracer, RaysThroughTheSeamsOfAClosedBoxAllHit)
{
    // A unit cube of 12 triangles; rays from its centre aimed at its edges and corners.
    const GIVec3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    std::vector<GITriangle> triangles;
    for (const auto& f : faces)
    {
        triangles.push_back({p[f[0]], p[f[1]], p[f[2]]});
        triangles.push_back({p[f[0]], p[f[2]], p[f[3]]});
    }
    const GIRayTracer tracer(triangles);
    const GIVec3 centre{0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
        {
            // Every edge midpoint and corner, and the face diagonals' midpoints.
            const GIVec3 target = (p[i] + p[j]) * 0.5f;
            const GIVec3 direction = target - centre;
            if (Dot(direction, direction) == 0.0f)
                continue;
            GIRayHit hit;
            EXPECT_TRUE(tracer.Intersect(centre, direction, hit)) << i << " " << j;
        }
}

} // namespace
