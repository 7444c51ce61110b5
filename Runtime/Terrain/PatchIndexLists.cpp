/*
 * Triangulates a 17 x 17 vertex patch for an edge mask, has the triangles joined into one strip
 * and keeps that strip as 16-bit indices in a table with an entry for each mask. GetPatchIndices
 * fills the mask's entry on first use and afterwards only reads it. The table owns the strips
 * until ReleasePatchIndices, which the registered clean-up callback runs, frees them and resets
 * the entries.
 */
#include "Runtime/Terrain/PatchIndexLists.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"

#include <algorithm>

namespace
{
struct GridPoint
{
    int8_t x;
    int8_t z;
};

// An entry that is built but has no indices records a mask whose triangles did not become one
// strip.
struct Entry
{
    bool built = false;
    uint32_t count = 0;
    dynamic_array<uint16_t>* indices = nullptr;
};

Entry s_Entries[PatchIndexLists::kEdgeMaskCount];
// Only its address counts: it is the key under which the callback is registered and looked up.
constinit char s_RegistrationMark = 0;

constexpr int32_t Vertex(int32_t x, int32_t z)
{
    return 17 * x + z;
}

void Emit(dynamic_array<int32_t>& out, const GridPoint* points, int32_t triangleCount, int32_t dx, int32_t dz)
{
    for (int32_t i = 0; i < triangleCount * 3; ++i)
        out.push_back(Vertex(points[i].x + dx, points[i].z + dz));
}

// The first pair of cells of each stitched edge: a fan of three triangles around its odd vertex.
constexpr GridPoint kEdgePairs[4][9] = {
    {{1, 2}, {0, 2}, {1, 3}, {0, 2}, {0, 4}, {1, 3}, {0, 4}, {1, 4}, {1, 3}},
    {{15, 2}, {15, 3}, {16, 2}, {16, 2}, {15, 3}, {16, 4}, {16, 4}, {15, 3}, {15, 4}},
    {{2, 16}, {3, 15}, {2, 15}, {3, 15}, {2, 16}, {4, 16}, {4, 16}, {4, 15}, {3, 15}},
    {{2, 0}, {2, 1}, {3, 1}, {3, 1}, {4, 0}, {2, 0}, {4, 0}, {3, 1}, {4, 1}},
};
// Along which axis each edge's pairs advance.
constexpr bool kEdgeRunsAlongZ[4] = {true, true, false, false};

// Replaces the border cells of a 2 x 2 cell corner that has at least one clear edge. With both
// edges clear, three cells become 4 triangles. With one set, the two cells along the clear edge
// become 3 triangles and the remaining cell on the set edge comes from the regular grid.
struct Corner
{
    uint32_t firstBit;  // the edge along x = const
    uint32_t secondBit; // the edge along z = const
    GridPoint bothClear[12];
    GridPoint firstSet[9];
    GridPoint secondSet[9];
};

constexpr Corner kCorners[4] = {
    {1, 4,
     {{0, 14}, {1, 15}, {1, 14}, {1, 15}, {2, 16}, {2, 15}, {0, 16}, {1, 15}, {0, 14}, {2, 16}, {1, 15}, {0, 16}},
     {{0, 16}, {1, 15}, {0, 15}, {1, 15}, {2, 16}, {2, 15}, {2, 16}, {1, 15}, {0, 16}},
     {{1, 15}, {1, 14}, {0, 14}, {0, 16}, {1, 15}, {0, 14}, {1, 15}, {0, 16}, {1, 16}}},
    {2, 4,
     {{15, 15}, {16, 14}, {15, 14}, {14, 16}, {15, 15}, {14, 15}, {15, 15}, {16, 16}, {16, 14}, {15, 15}, {14, 16},
      {16, 16}},
     {{15, 15}, {16, 16}, {16, 15}, {14, 16}, {15, 15}, {14, 15}, {15, 15}, {14, 16}, {16, 16}},
     {{15, 14}, {15, 15}, {16, 14}, {15, 15}, {16, 16}, {16, 14}, {16, 16}, {15, 15}, {15, 16}}},
    {1, 8,
     {{1, 1}, {0, 2}, {1, 2}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {0, 0}, {0, 2}, {1, 1}, {2, 0}, {0, 0}},
     {{1, 1}, {0, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {2, 0}, {0, 0}},
     {{1, 2}, {1, 1}, {0, 2}, {1, 1}, {0, 0}, {0, 2}, {0, 0}, {1, 1}, {1, 0}}},
    {2, 8,
     {{16, 2}, {15, 1}, {15, 2}, {15, 1}, {14, 0}, {14, 1}, {16, 0}, {15, 1}, {16, 2}, {14, 0}, {15, 1}, {16, 0}},
     {{16, 0}, {15, 1}, {16, 1}, {15, 1}, {14, 0}, {14, 1}, {14, 0}, {15, 1}, {16, 0}},
     {{15, 1}, {15, 2}, {16, 2}, {16, 0}, {15, 1}, {16, 2}, {15, 1}, {16, 0}, {15, 0}}},
};

void BuildEntry(uint32_t mask, Entry& entry)
{
    // Set before the strip is attempted, so a failure is remembered and later requests do not
    // repeat the work.
    entry.built = true;
    entry.count = 0;
    dynamic_array<int32_t> triangles(kMemVertexData);
    BuildPatchTriangles(mask, triangles);
    dynamic_array<uint32_t> strip(kMemVertexData);
    strip.resize_uninitialized(triangles.size());
    std::copy(triangles.begin(), triangles.end(), strip.begin());
    if (!StripifyTriangleList(strip, uint32_t(strip.size())))
        return;
    // The largest vertex number is 17 * 16 + 16 = 288, too big for a byte but well within 16 bits.
    entry.indices = new dynamic_array<uint16_t>(kMemVertexData);
    entry.indices->resize_uninitialized(strip.size());
    std::transform(strip.begin(), strip.end(), entry.indices->begin(), [](uint32_t index) { return uint16_t(index); });
    entry.count = uint32_t(strip.size());
}

void ReleaseAtCleanup(void*)
{
    ReleasePatchIndices();
}
} // namespace

// Clear edges are stitched first, then the corners, and whole cells fill the rest. Mask 14 gives
// 18 triangles along x = 0, 3 at each of that edge's two corners and 15 * 16 * 2 = 480 in the
// grid, 504 together.
void BuildPatchTriangles(uint32_t mask, dynamic_array<int32_t>& out)
{
    mask &= 15u;
    out.clear();
    out.reserve(1536);
    for (uint32_t edge = 0; edge < 4; ++edge)
    {
        if ((mask & (1u << edge)) != 0)
            continue;
        for (int32_t pair = 0; pair < 6; ++pair)
        {
            // Each pair spans two cells: on x = 0, pair 0 covers z from 2 to 4 and pair 5, shifted
            // by 10, covers 12 to 14. Both ends of the edge belong to the corners.
            const int32_t shift = 2 * pair;
            Emit(out, kEdgePairs[edge], 3, kEdgeRunsAlongZ[edge] ? 0 : shift, kEdgeRunsAlongZ[edge] ? shift : 0);
        }
    }
    for (const Corner& corner : kCorners)
    {
        const bool firstSet = (mask & corner.firstBit) != 0;
        const bool secondSet = (mask & corner.secondBit) != 0;
        // With both edges full the grid loop below covers these cells, and emitting them here
        // would draw them twice.
        if (firstSet && secondSet)
            continue;
        if (!firstSet && !secondSet)
            Emit(out, corner.bothClear, 4, 0, 0);
        else
            Emit(out, firstSet ? corner.firstSet : corner.secondSet, 3, 0, 0);
    }
    // A clear edge takes its border cells out of the grid, since the stitching above has already
    // covered them.
    const int32_t xBegin = (mask & 1u) == 0 ? 1 : 0;
    const int32_t xEnd = (mask & 2u) == 0 ? 15 : 16;
    const int32_t zBegin = (mask & 8u) == 0 ? 1 : 0;
    const int32_t zEnd = (mask & 4u) == 0 ? 15 : 16;
    for (int32_t z = zBegin; z < zEnd; ++z)
    {
        for (int32_t x = xBegin; x < xEnd; ++x)
        {
            // The diagonal the height interpolation uses, so drawn and queried heights agree.
            const int32_t cell[6] = {Vertex(x, z), Vertex(x, z + 1), Vertex(x + 1, z + 1),
                                     Vertex(x, z), Vertex(x + 1, z + 1), Vertex(x + 1, z)};
            out.append(cell, 6);
        }
    }
}

// The returned pointer belongs to the table and dangles after ReleasePatchIndices, so callers must
// not keep it past the clean-up.
const uint16_t* GetPatchIndices(uint32_t mask, uint32_t& count)
{
    Entry& entry = s_Entries[mask & 15u];
    if (!entry.built)
        BuildEntry(mask & 15u, entry);
    count = entry.count;
    return entry.indices != nullptr ? entry.indices->data() : nullptr;
}

void ReleasePatchIndices()
{
    for (Entry& entry : s_Entries)
    {
        delete entry.indices;
        // Resetting the whole entry also clears the built flag, so a mask that failed before is
        // tried again.
        entry = Entry();
    }
}

void RegisterPatchIndexLists(RuntimeCallbackRegistry& registry)
{
    // A repeated call finds the callback already there and does not add it twice.
    if (registry.Contains(nullptr, &ReleaseAtCleanup, &s_RegistrationMark))
        return;
    registry.Register(nullptr, &ReleaseAtCleanup, 0, &s_RegistrationMark);
}
