#pragma once

// The GI baker's ray caster: the closest hit of a ray among a scene's triangles, through a bounding
// volume hierarchy built once over them (and, for comparison, by a walk over every triangle).
//
//   GIRayTracer tracer(triangles);
//   GIRayHit hit;
//   if (tracer.Intersect(origin, direction, hit)) ... hit.triangle, hit.u, hit.v ...
#include <cstdint>
#include <vector>

struct GIVec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline GIVec3 operator+(const GIVec3& a, const GIVec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline GIVec3 operator-(const GIVec3& a, const GIVec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline GIVec3 operator*(const GIVec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(const GIVec3& a, const GIVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline GIVec3 Cross(const GIVec3& a, const GIVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct GITriangle
{
    GIVec3 a, b, c;
};

// The closest hit: the triangle's index, the ray parameter, and the barycentric weights of b and c.
struct GIRayHit
{
    uint32_t triangle = 0;
    float t = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// Built once, then read-only: any number of threads may cast at the same time.
class GIRayTracer
{
public:
    explicit GIRayTracer(std::vector<GITriangle> triangles);

    // The closest hit with t in (0, maxT]; both faces count.
    bool Intersect(const GIVec3& origin, const GIVec3& direction, GIRayHit& hit, float maxT = 1e30f) const;
    // The same answer from a walk over every triangle, without the hierarchy.
    bool IntersectAll(const GIVec3& origin, const GIVec3& direction, GIRayHit& hit, float maxT = 1e30f) const;

    const std::vector<GITriangle>& GetTriangles() const { return m_Triangles; }

private:
    struct Node
    {
        GIVec3 boundsMin, boundsMax;
        // A leaf holds triangles [first, first + count) of m_Order; an inner node (count 0) has its
        // children at first and first + 1.
        uint32_t first = 0;
        uint32_t count = 0;
    };

    void Build(uint32_t index, uint32_t begin, uint32_t end, const std::vector<GIVec3>& centres);

    std::vector<GITriangle> m_Triangles;
    std::vector<uint32_t> m_Order;
    std::vector<Node> m_Nodes;
};
