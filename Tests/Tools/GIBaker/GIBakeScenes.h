#pragma once

// What the GI baker's suites bake alike: a quad of two triangles, the inward walls of the unit
// cube, and a floor meeting a wall at a corner with the floor's texels beside it.
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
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
// A floor (normal +y) and a wall at x = 0 (normal +x), unit quads meeting at a corner, drawn by
// the renderers floorID and wallID; 8 texels a unit.
inline GIBakeScene MakeCornerScene(int32_t floorID, int32_t wallID)
{
    GIBakeScene scene;
    scene.renderers = {MakeQuad(floorID, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
                       MakeQuad(wallID, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0})};
    scene.settings.texelsPerUnit = 8;
    return scene;
}

// The places in the system's atlas, atlasWidth texels a row, of the floor's texels within an eighth
// of the corner.
inline std::vector<size_t> FloorTexelsNearCorner(const RadiosityData& data, const EnlightenSystemInformation& system,
                                                 int32_t atlasWidth)
{
    std::vector<size_t> nearCorner;
    for (uint32_t i = 0; i < data.inputWorkspace->pointCount; ++i)
    {
        const GIKit::Enlighten::InputPoint& p = data.inputWorkspace->points[i];
        if (p.ny > 0.5f && p.x < 0.125f)
            nearCorner.push_back(size_t(system.atlasOffsetY + p.texelY) * size_t(atlasWidth) +
                                 size_t(system.atlasOffsetX + p.texelX));
    }
    return nearCorner;
}
} // namespace gibaker_test
