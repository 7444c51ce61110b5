/*
 * Turns point clouds and triangle lists into cooked byte streams: a CookedHeader, the vertices,
 * 16-bit triangle indices padded to four bytes and, for triangle meshes, a remap to the input
 * triangles. The convex path filters the points and takes Bullet's hull of them; a hull with too
 * many vertices is thinned on a grid and computed again. The triangle path checks the indices,
 * drops unusable triangles and keeps the rest in input order. Nothing is written until the whole
 * mesh is ready, so refused input leaves the stream untouched.
 */
#include "Platform/PhysicsKit/Cooking.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstring>

namespace PhysicsKit
{
using namespace detail;

namespace
{
// Holds the cooker's only state. Cooking has no virtual functions, so its methods reach params by
// casting this to CookingImpl; each Cooking must therefore really be one.
class CookingImpl final : public Cooking
{
public:
    explicit CookingImpl(const CookingParams& initial) : params(initial) {}
    CookingParams params;
};

// Copies the floats bytewise because the caller's stride need not keep them aligned, and computes
// the offset in 64 bits so that index times stride cannot wrap. With a stride of 20, point 3
// starts at byte 60. The index must be below points.count.
btVector3 PointAt(const BoundedData& points, uint32_t index)
{
    float xyz[3];
    std::memcpy(xyz, static_cast<const uint8_t*>(points.data) + uint64_t(index) * points.stride, sizeof(xyz));
    return btVector3(xyz[0], xyz[1], xyz[2]);
}

// NaN fails every comparison, so it is refused with the infinities and the giants.
bool IsFinitePoint(const btVector3& p)
{
    return IsUsableMeshPoint(p.x(), p.y(), p.z());
}

// True only if the stream took every byte. An empty write succeeds without calling the stream,
// which WritePadding relies on when no padding is due.
bool Write(OutputStream& stream, const void* data, uint64_t size)
{
    return size == 0 || stream.write(data, uint32_t(size)) == uint32_t(size);
}

// written is the size of the index array just sent. A triangle takes 6 bytes, so an odd count ends
// two bytes past a multiple of four: 5 triangles make 30 bytes and get 2 zeros, 4 make 24 and get
// none.
bool WritePadding(OutputStream& stream, uint64_t written)
{
    const uint8_t zeros[4] = {};
    return Write(stream, zeros, Align4(written) - written);
}

// The hull of the points as vertices and outward-wound triangles; false when it has no volume to
// speak of (fewer than four vertices). A hull above the limit gets no triangles: it is reduced
// first.
bool ComputeHull(const btAlignedObjectArray<btVector3>& points, uint32_t limit, btAlignedObjectArray<Vec3>& vertices,
                 btAlignedObjectArray<uint16_t>& triangles)
{
    btConvexHullComputer hull;
    // The empty check comes first because points[0] is read for its address. A negative answer is
    // how Bullet reports failure, and the upper bound on vertices guards the casts to 16-bit
    // indices below.
    if (points.size() == 0 || hull.compute(&points[0].x(), int(sizeof(btVector3)), points.size(), 0.0f, 0.0f) < 0.0f ||
        hull.vertices.size() < 4 || hull.vertices.size() > int(kMaxMeshVertices))
        return false;
    vertices.resize(hull.vertices.size());
    // The mean of its vertices lies inside a convex hull, so it can tell the outer side of a face
    // from the inner one.
    btVector3 centroid(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        vertices[i] = FromBullet(hull.vertices[i]);
        centroid += hull.vertices[i];
    }
    centroid /= btScalar(hull.vertices.size());
    triangles.resize(0);
    if (uint32_t(hull.vertices.size()) > limit)
        return true;
    // Each face is a polygon given as a ring of edges, cut into a fan around its first vertex a:
    // the ring 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const int a = first->getSourceVertex();
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        int b = edge->getSourceVertex();
        for (edge = edge->getNextEdgeOfFace(); edge != first; edge = edge->getNextEdgeOfFace())
        {
            const int c = edge->getSourceVertex();
            const btVector3& pa = hull.vertices[a];
            const btVector3 normal = (hull.vertices[b] - pa).cross(hull.vertices[c] - pa);
            // The normal points outwards when it agrees with the direction from the centroid to
            // the face. Otherwise b and c change places, so the winding holds whichever way the
            // ring runs.
            const bool outward = normal.dot(pa - centroid) >= 0.0f;
            triangles.push_back(uint16_t(a));
            triangles.push_back(uint16_t(outward ? b : c));
            triangles.push_back(uint16_t(outward ? c : b));
            b = c;
        }
    }
    return true;
}

// A hull with more vertices than the limit is reduced by clustering: its vertices fall into the
// cells of a grid over their box, the vertex of each occupied cell farthest from the centre stands
// for the cell, and the hull of those stands for the whole. A grid of 6 x 6 x 6 cells always fits
// 256; finer grids are tried first.
void ReduceToLimit(const btAlignedObjectArray<Vec3>& hullVertices, uint32_t limit, btAlignedObjectArray<btVector3>& out)
{
    btVector3 lo = ToBullet(hullVertices[0]);
    btVector3 hi = lo;
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < hullVertices.size(); ++i)
    {
        const btVector3 p = ToBullet(hullVertices[i]);
        lo.setMin(p);
        hi.setMax(p);
        centre += p;
    }
    centre /= btScalar(hullVertices.size());
    // The small addition keeps every side above zero for the division into cells.
    const btVector3 size = (hi - lo) + btVector3(1e-6f, 1e-6f, 1e-6f);
    btAlignedObjectArray<int> best;
    btAlignedObjectArray<float> bestDistance;
    for (int cells = 16; cells >= 2; --cells)
    {
        // Skips grids with far more cells than the limit could fill. At limit 4 the bound is 256
        // cells, so the search starts at 6 per side (216), since 7 gives 343; at limit 256 it
        // starts at 16.
        if (uint32_t(cells * cells * cells) > 64 * limit)
            continue;
        best.resize(cells * cells * cells);
        bestDistance.resize(cells * cells * cells);
        for (int i = 0; i < best.size(); ++i)
        {
            // -1 marks an empty cell. The distance of -1 lets the first vertex in, even one at the
            // centre with distance 0.
            best[i] = -1;
            bestDistance[i] = -1.0f;
        }
        uint32_t occupied = 0;
        for (int i = 0; i < hullVertices.size(); ++i)
        {
            const btVector3 p = ToBullet(hullVertices[i]);
            const btVector3 cell = (p - lo) / size * btScalar(cells);
            // Rounding can put a vertex on the upper face of the box at cells itself, one past the
            // last cell, so it is clamped.
            const int x = std::min(cells - 1, int(cell.x()));
            const int y = std::min(cells - 1, int(cell.y()));
            const int z = std::min(cells - 1, int(cell.z()));
            const int index = (z * cells + y) * cells + x;
            const float distance = (p - centre).length2();
            if (best[index] < 0)
                ++occupied;
            if (distance > bestDistance[index])
            {
                best[index] = i;
                bestDistance[index] = distance;
            }
        }
        // A coarser grid merges more vertices. At 2 cells per side the result is taken whatever
        // its size, up to 8 points, so cookConvexMesh checks the count again.
        if (occupied > limit && cells > 2)
            continue;
        out.resize(0);
        for (int i = 0; i < best.size(); ++i)
        {
            if (best[i] >= 0)
                out.push_back(ToBullet(hullVertices[best[i]]));
        }
        return;
    }
}
} // namespace

const CookingParams& Cooking::getParams() const
{
    return static_cast<const CookingImpl*>(this)->params;
}

void Cooking::setParams(const CookingParams& params)
{
    static_cast<CookingImpl*>(this)->params = params;
}

void Cooking::release()
{
    Delete(static_cast<CookingImpl*>(this));
}

bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const
{
    // A limit below 4 is raised, since a solid needs at least four corners.
    const uint32_t limit = std::clamp<uint32_t>(desc.vertexLimit, 4, kMaxHullVertices);
    if (desc.points.data == nullptr || desc.points.stride < 12 || desc.points.count == 0)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Cooking::cookConvexMesh: the description has no points");
        return false;
    }
    btAlignedObjectArray<btVector3> points;
    // Only a starting capacity; the cap keeps the count positive once it is an int.
    points.reserve(int(std::min<uint32_t>(desc.points.count, 1u << 30)));
    for (uint32_t i = 0; i < desc.points.count; ++i)
    {
        const btVector3 p = PointAt(desc.points, i);
        if (IsFinitePoint(p))
            points.push_back(p);
    }
    btAlignedObjectArray<Vec3> vertices;
    btAlignedObjectArray<uint16_t> triangles;
    // Without the compute flag the points count as a finished hull, so a list over the limit is
    // refused rather than reduced. The hull is still computed, because the triangles come from it.
    if ((desc.flags & kConvexComputeConvex) == 0 && points.size() > int(limit))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Cooking::cookConvexMesh: more hull points than the vertex limit");
        return false;
    }
    if (!ComputeHull(points, limit, vertices, triangles))
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Cooking::cookConvexMesh: the points span no volume");
        return false;
    }
    if (uint32_t(vertices.size()) > limit)
    {
        // The chosen vertices replace the input points. The hull has to be taken again, as the
        // first pass gave no triangles for a hull above the limit.
        ReduceToLimit(vertices, limit, points);
        if (!ComputeHull(points, limit, vertices, triangles) || uint32_t(vertices.size()) > limit)
        {
            PHYSICS_KIT_REPORT(kInvalidOperation, "Cooking::cookConvexMesh: the hull could not be reduced");
            return false;
        }
    }
    CookedHeader header;
    header.magic = kCookedConvexMagic;
    header.version = kCookedVersion;
    header.vertexCount = uint32_t(vertices.size());
    header.triangleCount = uint32_t(triangles.size() / 3);
    // The order of the writes is the format, and the chain stops at the first write that falls
    // short.
    return Write(stream, &header, sizeof(header)) && Write(stream, &vertices[0], 12ull * header.vertexCount) &&
           Write(stream, &triangles[0], 6ull * header.triangleCount) && WritePadding(stream, 6ull * header.triangleCount);
}

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    const CookingParams& params = static_cast<const CookingImpl*>(this)->params;
    const bool indices16 = (desc.flags & kMesh16BitIndices) != 0;
    const uint32_t indexSize = indices16 ? 2u : 4u;
    // The stride must hold three indices of the chosen width: at least 6 bytes for 16-bit indices,
    // 12 for 32-bit ones.
    if (desc.points.data == nullptr || desc.points.stride < 12 || desc.points.count == 0 ||
        desc.points.count > kMaxMeshVertices || desc.triangles.data == nullptr ||
        desc.triangles.stride < 3 * indexSize || desc.triangles.count == 0)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Cooking::cookTriangleMesh: invalid mesh description");
        return false;
    }
    // Points that are not finite (or beyond the kit's coordinate range) become the origin and every
    // triangle that uses one is dropped: the tree is built over finite boxes only.
    btAlignedObjectArray<Vec3> vertices;
    btAlignedObjectArray<bool> usable;
    vertices.resize(int(desc.points.count));
    usable.resize(int(desc.points.count));
    for (uint32_t i = 0; i < desc.points.count; ++i)
    {
        const btVector3 p = PointAt(desc.points, i);
        usable[int(i)] = IsFinitePoint(p);
        // An unusable point keeps its slot, so the caller's indices stay right without
        // renumbering.
        vertices[int(i)] = usable[int(i)] ? FromBullet(p) : Vec3{};
    }
    btAlignedObjectArray<uint16_t> triangles;
    btAlignedObjectArray<uint32_t> remap;
    triangles.reserve(int(std::min<uint32_t>(desc.triangles.count, 1u << 24) * 3));
    remap.reserve(int(std::min<uint32_t>(desc.triangles.count, 1u << 24)));
    const bool flip = (desc.flags & kMeshFlipNormals) != 0;
    const uint8_t* source = static_cast<const uint8_t*>(desc.triangles.data);
    for (uint32_t t = 0; t < desc.triangles.count; ++t)
    {
        uint32_t corner[3];
        const uint8_t* at = source + uint64_t(t) * desc.triangles.stride;
        for (int k = 0; k < 3; ++k)
        {
            if (indices16)
            {
                uint16_t v;
                std::memcpy(&v, at + 2 * k, 2);
                corner[k] = v;
            }
            else
                std::memcpy(&corner[k], at + 4 * k, 4);
            // One index out of range refuses the whole mesh, whereas an unusable point costs only
            // its triangles. The check must precede the lookups in usable.
            if (corner[k] >= desc.points.count)
            {
                PHYSICS_KIT_REPORT(kInvalidParameter, "Cooking::cookTriangleMesh: triangle %u names a missing vertex", t);
                return false;
            }
        }
        if (!usable[int(corner[0])] || !usable[int(corner[1])] || !usable[int(corner[2])])
            continue;
        // Compares indices, not positions: (4, 4, 7) goes, while a triangle with two separate
        // vertices at one place stays.
        if (params.removeDegenerateTriangles &&
            (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]))
            continue;
        triangles.push_back(uint16_t(corner[0]));
        // Swapping the last two corners turns the triangle over: (0, 1, 2) is stored as (0, 2, 1).
        triangles.push_back(uint16_t(flip ? corner[2] : corner[1]));
        triangles.push_back(uint16_t(flip ? corner[1] : corner[2]));
        // If the second of three triangles is dropped, remap holds 0, 2.
        remap.push_back(t);
    }
    const bool quantized = params.midphaseQuantization != 0;
    const uint32_t triangleCount = uint32_t(remap.size());
    // The cap on triangles applies only to a quantised tree and counts what is left after
    // dropping.
    if (triangleCount == 0 || (quantized && triangleCount > kMaxQuantizedTriangles))
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Cooking::cookTriangleMesh: no usable triangles, or too many");
        return false;
    }
    CookedHeader header;
    header.magic = kCookedTriangleMagic;
    header.version = kCookedVersion;
    // The 16-bit flag is set whatever the input used, because the indices are stored in 16 bits
    // either way.
    header.flags = uint32_t(desc.flags & (kMeshFlipNormals | kMesh16BitIndices)) | kMesh16BitIndices |
                   (quantized ? kCookedQuantizedTree : 0u);
    header.vertexCount = uint32_t(vertices.size());
    header.triangleCount = triangleCount;
    header.inputTriangleCount = desc.triangles.count;
    return Write(stream, &header, sizeof(header)) && Write(stream, &vertices[0], 12ull * header.vertexCount) &&
           Write(stream, &triangles[0], 6ull * triangleCount) && WritePadding(stream, 6ull * triangleCount) &&
           Write(stream, &remap[0], 4ull * triangleCount);
}

// The params are copied into the cooker; later changes go through setParams.
Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params)
{
    (void)foundation;
    if (version != kVersion)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Wrong version: physics kit version is 0x03030100.");
        return nullptr;
    }
    return New<CookingImpl>(params);
}

} // namespace PhysicsKit
