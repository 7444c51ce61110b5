// The GI baker's ray caster: a median-split bounding volume hierarchy and a slab-tested walk.
#include "Tools/GIBaker/GIRayTracer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// A run of more triangles than this is split further: 4 stay one leaf, 5 become leaves of 2 and 3.
constexpr uint32_t kLeafSize = 4;

GIVec3 Min(const GIVec3& a, const GIVec3& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
GIVec3 Max(const GIVec3& a, const GIVec3& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

float Axis(const GIVec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Edges shared by two triangles are hit by one of them: the barycentric test allows a sliver of
// overlap, so that a ray through a seam of a closed mesh never escapes.
constexpr float kEdgeTolerance = 1e-6f;

// Solves origin + t * direction = a + u * e1 + v * e2 by Cramer's rule, where a keeps the weight 1
// - u - v. The outputs may be written even when the result is false, so read them only after true.
bool IntersectTriangle(const GITriangle& tri, const GIVec3& origin, const GIVec3& direction, float maxT, float& t,
                       float& u, float& v)
{
    const GIVec3 e1 = tri.b - tri.a;
    const GIVec3 e2 = tri.c - tri.a;
    const GIVec3 p = Cross(direction, e2);
    const float det = Dot(e1, p);
    // A determinant near zero means a ray parallel to the plane or a triangle without area, and
    // the division below would blow up. Only the size is tested, not the sign, so both faces can
    // be hit.
    if (std::fabs(det) < 1e-20f)
        return false;
    const float inv = 1.0f / det;
    const GIVec3 s = origin - tri.a;
    u = Dot(s, p) * inv;
    if (u < -kEdgeTolerance || u > 1.0f + kEdgeTolerance)
        return false;
    const GIVec3 q = Cross(s, e1);
    v = Dot(direction, q) * inv;
    if (v < -kEdgeTolerance || u + v > 1.0f + kEdgeTolerance)
        return false;
    t = Dot(e2, q) * inv;
    return t > 0.0f && t <= maxT;
}

// Narrows the ray's interval by one pair of planes per axis. With origin 0 and direction 1 on x, a
// box from 2 to 4 leaves the interval 2 to 4; with maxT 1 it is empty and the box is missed.
bool HitsBox(const GIVec3& boundsMin, const GIVec3& boundsMax, const GIVec3& origin, const GIVec3& inverse, float maxT,
             float& entry)
{
    // Starting at 0 rejects boxes behind the origin and gives an entry of 0 for an origin inside
    // the box.
    float t0 = 0.0f;
    float t1 = maxT;
    for (int axis = 0; axis < 3; ++axis)
    {
        float a = (Axis(boundsMin, axis) - Axis(origin, axis)) * Axis(inverse, axis);
        float b = (Axis(boundsMax, axis) - Axis(origin, axis)) * Axis(inverse, axis);
        if (a > b)
            std::swap(a, b);
        // NaN from 0 x inf (a ray in a slab's plane) keeps the bound as it was.
        t0 = a > t0 ? a : t0;
        t1 = b < t1 ? b : t1;
        if (t0 > t1)
            return false;
    }
    entry = t0;
    return true;
}

} // namespace

GIRayTracer::GIRayTracer(std::vector<GITriangle> triangles) : m_Triangles(std::move(triangles))
{
    const uint32_t count = uint32_t(m_Triangles.size());
    // Only this index list is rearranged. The triangles stay in place, so a hit reports the index
    // the caller passed in.
    m_Order.resize(count);
    std::vector<GIVec3> centres(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_Order[i] = i;
        const GITriangle& tri = m_Triangles[i];
        centres[i] = (tri.a + tri.b + tri.c) * (1.0f / 3.0f);
    }
    // Without triangles there is no root node, which Intersect tests for.
    if (count == 0)
        return;
    // A binary tree with at most count leaves has fewer than 2 * count nodes, so the array never
    // regrows during the build.
    m_Nodes.reserve(size_t(count) * 2);
    m_Nodes.emplace_back();
    Build(0, 0, count, centres);
}

// Fills the node at index, which must already exist, from the range [begin, end) of m_Order, then
// recurses into both halves.
void GIRayTracer::Build(uint32_t index, uint32_t begin, uint32_t end, const std::vector<GIVec3>& centres)
{
    GIVec3 boundsMin{1e30f, 1e30f, 1e30f};
    GIVec3 boundsMax{-1e30f, -1e30f, -1e30f};
    GIVec3 centreMin = boundsMin;
    GIVec3 centreMax = boundsMax;
    for (uint32_t i = begin; i < end; ++i)
    {
        const GITriangle& tri = m_Triangles[m_Order[i]];
        boundsMin = Min(Min(boundsMin, tri.a), Min(tri.b, tri.c));
        boundsMax = Max(Max(boundsMax, tri.a), Max(tri.b, tri.c));
        centreMin = Min(centreMin, centres[m_Order[i]]);
        centreMax = Max(centreMax, centres[m_Order[i]]);
    }
    m_Nodes[index].boundsMin = boundsMin;
    m_Nodes[index].boundsMax = boundsMax;
    // The split axis is the one along which the centres spread most, not the one where the bounds
    // are largest.
    const GIVec3 extent = centreMax - centreMin;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    // Coinciding centres cannot be told apart by any axis, so such a range becomes one leaf
    // however many triangles it has.
    if (end - begin <= kLeafSize || Axis(extent, axis) <= 0.0f)
    {
        m_Nodes[index].first = begin;
        m_Nodes[index].count = end - begin;
        return;
    }
    // Halving by count keeps the tree's depth near log2 of the triangle count, which is what lets
    // Intersect use a fixed stack of 64 entries.
    const uint32_t middle = begin + (end - begin) / 2;
    // Ties broken by index, so that the tree is the same on every run.
    std::nth_element(m_Order.begin() + begin, m_Order.begin() + middle, m_Order.begin() + end,
                     [&](uint32_t a, uint32_t b) {
                         const float ca = Axis(centres[a], axis);
                         const float cb = Axis(centres[b], axis);
                         return ca != cb ? ca < cb : a < b;
                     });
    // The two children are consecutive.
    const uint32_t children = uint32_t(m_Nodes.size());
    m_Nodes[index].first = children;
    m_Nodes[index].count = 0;
    m_Nodes.emplace_back();
    m_Nodes.emplace_back();
    Build(children, begin, middle, centres);
    Build(children + 1, middle, end, centres);
}

bool GIRayTracer::Intersect(const GIVec3& origin, const GIVec3& direction, GIRayHit& hit, float maxT) const
{
    if (m_Nodes.empty())
        return false;
    const GIVec3 inverse{1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z};
    uint32_t stack[64];
    uint32_t depth = 0;
    stack[depth++] = 0;
    bool found = false;
    // The nearest distance so far also limits the box tests, so every hit prunes the boxes that
    // start beyond it.
    float best = maxT;
    while (depth > 0)
    {
        const Node& node = m_Nodes[stack[--depth]];
        float entry = 0.0f;
        if (!HitsBox(node.boundsMin, node.boundsMax, origin, inverse, best, entry))
            continue;
        if (node.count > 0)
        {
            for (uint32_t i = node.first; i < node.first + node.count; ++i)
            {
                float t, u, v;
                const uint32_t triangle = m_Order[i];
                // On equal distances the lower triangle index wins, so the answer does not depend
                // on the order of the walk. Testing found first lets a hit at exactly maxT count.
                if (IntersectTriangle(m_Triangles[triangle], origin, direction, best, t, u, v) &&
                    (!found || t < best || (t == best && triangle < hit.triangle)))
                {
                    found = true;
                    best = t;
                    hit = {triangle, t, u, v};
                }
            }
            continue;
        }
        // Pushed in reverse, so the first child is taken next.
        stack[depth++] = node.first + 1;
        stack[depth++] = node.first;
    }
    return found;
}

bool GIRayTracer::IntersectAll(const GIVec3& origin, const GIVec3& direction, GIRayHit& hit, float maxT) const
{
    bool found = false;
    float best = maxT;
    for (uint32_t triangle = 0; triangle < m_Triangles.size(); ++triangle)
    {
        float t, u, v;
        // Indices ascend here, so the strict comparison keeps the lowest index among equal
        // distances, as the tie rule in Intersect does.
        if (IntersectTriangle(m_Triangles[triangle], origin, direction, best, t, u, v) && (!found || t < best))
        {
            found = true;
            best = t;
            hit = {triangle, t, u, v};
        }
    }
    return found;
}
