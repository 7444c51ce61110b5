#pragma once

// What the GI baker's suites bake alike: a quad of two triangles and the inward walls of the unit
// cube, as bake renderers.
#include "Tools/GIBaker/GIBaker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gibaker_test
{
// A quad of two triangles from corner o along edges e1 and e2, facing n; uv1 spans 0 to 1.
inline GIBakeRenderer MakeQuad(int32_t id, const std::array<float, 3>& o, const std::array<float, 3>& e1,
                               const std::array<float, 3>& e2, const std::array<float, 3>& n, int32_t system = 0)
{
    GIBakeRenderer renderer;
    renderer.instanceID = id;
    renderer.system = system;
    for (int k = 0; k < 4; ++k)
    {
        const float a = float(k & 1);
        const float b = float(k >> 1);
        GIBakeVertex v{};
        for (int c = 0; c < 3; ++c)
        {
            v.position[c] = o[size_t(c)] + e1[size_t(c)] * a + e2[size_t(c)] * b;
            v.normal[c] = n[size_t(c)];
        }
        v.uv1[0] = a;
        v.uv1[1] = b;
        renderer.vertices.push_back(v);
    }
    renderer.indices = {0, 1, 3, 0, 3, 2};
    return renderer;
}

// The six inward-facing walls of the unit cube, renderers 10 to 15; walls 13 to 15 in system
// otherSystem, the rest in system 0.
inline std::vector<GIBakeRenderer> InwardCubeWalls(int32_t otherSystem)
{
    return {
        MakeQuad(10, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
        MakeQuad(11, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}),
        MakeQuad(12, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}),
        MakeQuad(13, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, otherSystem),
        MakeQuad(14, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, otherSystem),
        MakeQuad(15, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, otherSystem),
    };
}
} // namespace gibaker_test
