#include "Kits/Splines/SplineMeshUtility.h"

#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cmath>
#include <vector>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
float Cross2(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}
} // namespace

Ref<SplineMeshUtility::IndexList> SplineMeshUtility::TriangulateOutline(const Ref<PointArray>& outline,
                                                                        Ref<IndexList>& indices)
{
    if (indices.IsNull())
        indices = IndexList::New();
    indices->Clear();
    const int32_t n = outline.IsNull() ? 0 : outline->GetLength();
    if (n < 3)
        return indices;
    const ME::Vector3* p = outline->Data();
    // Newell's normal picks the plane to work in and the outline's turning sense.
    ME::Vector3 normal = ME::Vector3Zero();
    for (int32_t i = 0; i < n; ++i)
    {
        const ME::Vector3 a = p[i];
        const ME::Vector3 b = p[(i + 1) % n];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
    }
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    const int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    const float sense = (drop == 0 ? normal.x : drop == 1 ? normal.y : normal.z) >= 0.0f ? 1.0f : -1.0f;
    auto u = [&](int32_t i) { return drop == 0 ? p[i].y : drop == 1 ? p[i].z : p[i].x; };
    auto v = [&](int32_t i) { return drop == 0 ? p[i].z : drop == 1 ? p[i].x : p[i].y; };

    std::vector<int32_t> ring(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        ring[static_cast<size_t>(i)] = i;
    auto isEar = [&](size_t prev, size_t cur, size_t next) {
        const int32_t a = ring[prev], b = ring[cur], c = ring[next];
        const float turn = Cross2(u(b) - u(a), v(b) - v(a), u(c) - u(a), v(c) - v(a)) * sense;
        if (turn <= 0.0f)
            return false;
        for (size_t k = 0; k < ring.size(); ++k)
        {
            const int32_t q = ring[k];
            if (q == a || q == b || q == c)
                continue;
            const float d1 = Cross2(u(b) - u(a), v(b) - v(a), u(q) - u(a), v(q) - v(a)) * sense;
            const float d2 = Cross2(u(c) - u(b), v(c) - v(b), u(q) - u(b), v(q) - v(b)) * sense;
            const float d3 = Cross2(u(a) - u(c), v(a) - v(c), u(q) - u(c), v(q) - v(c)) * sense;
            if (d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f)
                return false;
        }
        return true;
    };
    size_t guard = ring.size() * ring.size();
    size_t cur = 0;
    while (ring.size() > 3 && guard-- > 0)
    {
        const size_t count = ring.size();
        const size_t prev = (cur + count - 1) % count;
        const size_t next = (cur + 1) % count;
        if (isEar(prev, cur, next))
        {
            indices->Add(ring[prev]);
            indices->Add(ring[cur]);
            indices->Add(ring[next]);
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(cur));
            cur = cur % ring.size();
        }
        else
            cur = next;
    }
    // A degenerate outline that has no ear left is closed as a fan of what remains.
    for (size_t i = 1; i + 1 < ring.size(); ++i)
    {
        indices->Add(ring[0]);
        indices->Add(ring[i]);
        indices->Add(ring[i + 1]);
    }
    return indices;
}

ME::Vector3 SplineMeshUtility::PointBounds(const Ref<PointArray>& points, ME::Vector3& minimum, ME::Vector3& maximum)
{
    minimum = ME::Vector3Zero();
    maximum = ME::Vector3Zero();
    if (points.IsNull() || points->GetLength() == 0)
        return ME::Vector3Zero();
    minimum = maximum = points->Data()[0];
    for (const ME::Vector3& point : *points)
    {
        minimum = ME::Vector3Min(minimum, point);
        maximum = ME::Vector3Max(maximum, point);
    }
    return maximum - minimum;
}

ME::Vector3 SplineMeshUtility::Extents(const Ref<PointList>& points, ME::Vector3& minimum, ME::Vector3& maximum)
{
    minimum = ME::Vector3Zero();
    maximum = ME::Vector3Zero();
    if (points.IsNull() || points->Count() == 0)
        return ME::Vector3Zero();
    minimum = maximum = (*points)[0];
    for (int32_t i = 0; i < points->Count(); ++i)
    {
        minimum = ME::Vector3Min(minimum, (*points)[i]);
        maximum = ME::Vector3Max(maximum, (*points)[i]);
    }
    return maximum - minimum;
}

ME::Vector3 SplineMeshUtility::BezierPoint(const Ref<PointArray>& points, float t)
{
    // Unclamped blends: t outside 0..1 extrapolates the cubic.
    auto lerp = [t](ME::Vector3 a, ME::Vector3 b) { return a + (b - a) * t; };
    const ME::Vector3* p = points->Data();
    const ME::Vector3 a = lerp(p[0], p[1]), b = lerp(p[1], p[2]), c = lerp(p[2], p[3]);
    return lerp(lerp(a, b), lerp(b, c));
}

float SplineMeshUtility::Wave(float x, float, float amplitude, float wavelength, float phase, float decay)
{
    const float w = wavelength == 0.0f ? 1e-7f : wavelength;
    return amplitude * std::sin(2.0f * 3.14159265f * (x / w + phase)) * std::exp(-std::fabs(x) * decay);
}

int32_t SplineMeshUtility::LargestAxis(float a, float b, float c)
{
    return a > b ? (a > c ? 0 : 2) : (b > c ? 1 : 2);
}

float SplineMeshUtility::MaxOf3(float a, float b, float c)
{
    return a > b ? (a > c ? a : c) : (b > c ? b : c);
}

float SplineMeshUtility::MaxAbsComponent(float a, float b, float c)
{
    const float fa = std::fabs(a), fb = std::fabs(b), fc = std::fabs(c);
    return fa > fb ? (fa > fc ? a : c) : (fb > fc ? b : c);
}

int32_t SplineMeshUtility::FindNearest(const Ref<PointList>& points, bool swapYZ, bool negateX, float x, float y,
                                       float z, float maxSqrDistance, float scale)
{
    const ME::Vector3 target{(negateX ? -x : x) / scale, (swapYZ ? z : y) / scale, (swapYZ ? y : z) / scale};
    int32_t index = 0;
    float best = ME::Vector3SqrMagnitudeStatic((*points)[0] - target);
    for (int32_t i = 1; i < points->Count(); ++i)
    {
        const float d = ME::Vector3SqrMagnitudeStatic((*points)[i] - target);
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return maxSqrDistance < best ? -1 : index;
}

void SplineMeshUtility::CalculateMeshTangents(const Ref<ME::Mesh>& mesh)
{
    Ref<ME::Mesh::IndexArray> triangles = mesh->get_triangles();
    Ref<ME::Mesh::VertexArray> vertices = mesh->get_vertices();
    Ref<ME::Mesh::Vector2Array> uvs = mesh->get_uv();
    Ref<ME::Mesh::VertexArray> normals = mesh->get_normals();
    const int32_t count = vertices->GetLength();
    if (uvs->GetLength() != count || normals->GetLength() != count)
        return;
    std::vector<ME::Vector3> tan1(static_cast<size_t>(count), ME::Vector3Zero());
    std::vector<ME::Vector3> tan2(static_cast<size_t>(count), ME::Vector3Zero());
    for (int32_t i = 0; i + 2 < triangles->GetLength(); i += 3)
    {
        const int32_t i1 = (*triangles)[i], i2 = (*triangles)[i + 1], i3 = (*triangles)[i + 2];
        const ME::Vector3 v1 = (*vertices)[i1], v2 = (*vertices)[i2], v3 = (*vertices)[i3];
        const ME::Vector2 w1 = (*uvs)[i1], w2 = (*uvs)[i2], w3 = (*uvs)[i3];
        const ME::Vector3 e1 = v2 - v1, e2 = v3 - v1;
        const float s1 = w2.x - w1.x, s2 = w3.x - w1.x, t1 = w2.y - w1.y, t2 = w3.y - w1.y;
        const float det = s1 * t2 - s2 * t1;
        const float r = det == 0.0f ? 0.0f : 1.0f / det;
        const ME::Vector3 sdir = (e1 * t2 - e2 * t1) * r;
        const ME::Vector3 tdir = (e2 * s1 - e1 * s2) * r;
        for (int32_t k : {i1, i2, i3})
        {
            tan1[static_cast<size_t>(k)] = tan1[static_cast<size_t>(k)] + sdir;
            tan2[static_cast<size_t>(k)] = tan2[static_cast<size_t>(k)] + tdir;
        }
    }
    Ref<ME::Mesh::Vector4Array> tangents = ME::Mesh::Vector4Array::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ME::Vector3 n = (*normals)[i];
        const ME::Vector3 t = tan1[static_cast<size_t>(i)];
        const ME::Vector3 ortho = ME::Vector3NormalizeStatic(t - n * ME::Vector3Dot(n, t));
        const float w = ME::Vector3Dot(ME::Vector3Cross(n, t), tan2[static_cast<size_t>(i)]) < 0.0f ? -1.0f : 1.0f;
        (*tangents)[i] = ME::Vector4{ortho.x, ortho.y, ortho.z, w};
    }
    mesh->set_tangents(tangents);
}

} // namespace Kits::Splines
