/*
 * Fills flat outlines with triangles by ear clipping, and offers mesh tangents, bounds, small math
 * helpers, layer names and mesh lookup to the rest of the kit. An outline is projected onto the
 * coordinate plane where it is widest, stored as x and y of a scratch list, ordered
 * counterclockwise and then clipped corner by corner. points2D and capPoints2D are those scratch
 * lists; they outlive a call and are cleared at the start of the next one that uses them.
 * Triangulate replaces the caller's indices, while BuildCap appends to lists that may already hold
 * geometry.
 */
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineShape.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cmath>
#include <vector>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
// The coordinate pair of the plane in which the box of the given extents is largest: the
// smallest extent is dropped, ties fall to (x, y).
int32_t ProjectionPlane(ME::Vector3 size)
{
    // A size of (10, 0.2, 4) gives 1, the (x, z) plane, because y is the thinnest direction.
    const float x = std::fabs(size.x), y = std::fabs(size.y), z = std::fabs(size.z);
    if (y > x)
        return x < z ? 0 : 2;
    return y < z ? 1 : 2;
}

ME::Vector2 Project(int32_t plane, ME::Vector3 p)
{
    return plane == 0 ? ME::Vector2{p.y, p.z} : plane == 1 ? ME::Vector2{p.x, p.z} : ME::Vector2{p.x, p.y};
}

// Expects a, b, c counterclockwise, which Snip has checked before calling. Points on an edge or a
// corner count as inside, so an outline point touching the candidate triangle blocks that ear. The
// three products test the edges b to c, c to a and a to b, in that order.
bool InsideTriangle(ME::Vector3 a, ME::Vector3 b, ME::Vector3 c, ME::Vector3 p)
{
    const float ab = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
    const float ca = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
    const float bc = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return ab >= 0.0f && ca >= 0.0f && bc >= 0.0f;
}
} // namespace

// Signed area by the shoelace sum: positive for a counterclockwise outline, negative for a
// clockwise one, 0 for an empty one. Starting j at the last point includes the closing edge.
float SplineMeshUtility::PolygonArea(const Outline2D& points)
{
    const int32_t n = int32_t(points.size());
    float area = 0.0f;
    for (int32_t i = 0, j = n - 1; i < n; j = i++)
        area += points[size_t(j)].x * points[size_t(i)].y - points[size_t(i)].x * points[size_t(j)].y;
    return area * 0.5f;
}

// Tells whether the corner at v can be cut off. u, v and w are positions in order, not point
// indices, and n is the number of corners still left, so points already clipped no longer block an
// ear.
bool SplineMeshUtility::Snip(const Outline2D& points, int32_t u, int32_t v, int32_t w, int32_t n,
                             const std::vector<int32_t>& order)
{
    const ME::Vector3 a = points[size_t(order[size_t(u)])], b = points[size_t(order[size_t(v)])],
                      c = points[size_t(order[size_t(w)])];
    // Only strictly convex corners are ears.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 1.401298e-45f)
        return false;
    // Corners are skipped by position, so another point with the same coordinates as a corner
    // still blocks the ear.
    for (int32_t p = 0; p < n; ++p)
        if (p != u && p != v && p != w && InsideTriangle(a, b, c, points[size_t(order[size_t(p)])]))
            return false;
    return true;
}

// Appends to indices without clearing it; fewer than three points add nothing. A simple outline of
// n corners yields n - 2 triangles, and they come out clockwise in the projected plane whichever
// way the outline ran.
Ref<SplineMeshUtility::IndexList> SplineMeshUtility::TriangulatePoints(const Outline2D& points,
                                                                       Ref<IndexList>& indices)
{
    const int32_t n = int32_t(points.size());
    if (n < 3)
        return indices;
    std::vector<int32_t> order(static_cast<size_t>(n));
    const bool counterClockwise = PolygonArea(points) > 0.0f;
    // Clockwise input is walked backwards through order, so the convexity test can assume one
    // direction while the emitted indices still refer to the caller's points.
    for (int32_t i = 0; i < n; ++i)
        order[size_t(i)] = counterClockwise ? i : n - 1 - i;
    int32_t nv = n;
    // Two rounds without an ear end the search. Each ear found restarts the count, since cutting a
    // corner can turn a neighbour into an ear.
    int32_t attempts = 2 * nv;
    int32_t v = nv - 1;
    while (nv > 2)
    {
        // A degenerate or self-crossing outline runs out of ears: keep what was found.
        if (attempts <= 0)
            return indices;
        --attempts;
        int32_t u = v;
        if (u >= nv)
            u = 0;
        v = u + 1;
        if (v >= nv)
            v = 0;
        int32_t w = v + 1;
        if (w >= nv)
            w = 0;
        if (Snip(points, u, v, w, nv, order))
        {
            // Written as w, v, u to reverse the counterclockwise walk. The square (0,0), (1,0),
            // (1,1), (0,1) first tests corner 0 between 3 and 1 and gives 1, 0, 3, then 3, 2, 1.
            indices->Add(order[size_t(w)]);
            indices->Add(order[size_t(v)]);
            indices->Add(order[size_t(u)]);
            // After the erase v already addresses the following corner, which becomes u in the
            // next pass; if v was the last position, the u >= nv test wraps it to 0.
            order.erase(order.begin() + v);
            --nv;
            attempts = 2 * nv;
        }
    }
    return indices;
}

// The returned list is the one held by indices, created here when null and otherwise emptied. Its
// entries are positions in outline; dropping the repeated closing point keeps them valid because
// that point is the last.
Ref<SplineMeshUtility::IndexList> SplineMeshUtility::Triangulate(const Ref<PointArray>& outline, Ref<IndexList>& indices)
{
    if (indices.IsNull())
        indices = IndexList::New();
    indices->Clear();
    points2D.clear();
    int32_t n = outline.IsNull() ? 0 : outline->GetLength();
    if (n == 0)
        return indices;
    const ME::Vector3* p = outline->Data();
    // A repeated closing point is not a corner of its own.
    if (n > 1 && ME::Vector3SqrMagnitudeStatic(p[0] - p[n - 1]) < 9.9999994e-11f)
        --n;
    ME::Vector3 lo = p[0], hi = p[0];
    for (int32_t i = 1; i < n; ++i)
    {
        lo = ME::Vector3Min(lo, p[i]);
        hi = ME::Vector3Max(hi, p[i]);
    }
    const int32_t plane = ProjectionPlane(hi - lo);
    for (int32_t i = 0; i < n; ++i)
    {
        const ME::Vector2 q = Project(plane, p[i]);
        points2D.push_back(ME::Vector3{q.x, q.y, 0.0f});
    }
    return TriangulatePoints(points2D, indices);
}

// Samples the spline every step units, appends the samples as vertices and fills the outline they
// form. size receives the box of the knot positions alone, without offset or any bulge of the
// curve between knots.
Ref<SplineMeshUtility::IndexList> SplineMeshUtility::BuildCap(const Ref<Spline>& spline, bool byLength,
                                                              Ref<PointList>& vertices, Ref<UVList>& uvs,
                                                              Ref<IndexList>& triangles, ME::Vector3& size, float step,
                                                              ME::Vector3 offset)
{
    capPoints2D.clear();
    ME::Vector3 lo = ME::Vector3Zero(), hi = ME::Vector3Zero();
    for (int32_t i = 0; i < spline->KnotCount(); ++i)
    {
        const ME::Vector3 q = spline->Knot(i)->position;
        lo = i == 0 ? q : ME::Vector3Min(lo, q);
        hi = i == 0 ? q : ME::Vector3Max(hi, q);
    }
    size = hi - lo;
    const int32_t plane = ProjectionPlane(size);
    const float length = spline->length;
    // For positive values this is the smaller of step and length. A step of 0 makes it 0, and the
    // test below then skips the loop, which would otherwise never advance.
    const float capped = std::fmin(length, length / (length / step));
    const int32_t first = vertices->Count();
    if (length > 0.0f && capped > 0.0f)
    {
        // Stops short of length so a closed spline does not repeat its first point. Length 10 with
        // step 3 samples 0, 3, 6 and 9; a step of 10 or more leaves one vertex and no triangles.
        for (float s = 0.0f; s < length; s += capped)
        {
            int32_t knot = 0;
            const ME::Vector3 q = spline->Interpolate(byLength, knot, s / length) + offset;
            vertices->Add(q);
            const ME::Vector2 e = Project(plane, q);
            // The third component carries the distance along the spline; the triangulation reads x
            // and y only.
            capPoints2D.push_back(ME::Vector3{e.x, e.y, s});
            uvs->Add(ME::Vector2{e.x - lo.x, e.y - lo.z});
        }
    }
    Ref<IndexList> local = IndexList::New();
    TriangulatePoints(capPoints2D, local);
    // Local indices count from this cap's first vertex. With 40 vertices already in the list,
    // local index 2 becomes 42.
    for (int32_t i = 0; i < local->Count(); ++i)
        triangles->Add(first + (*local)[i]);
    return triangles;
}

Ref<SplineMeshUtility::IndexList> SplineMeshUtility::BuildCap(const Ref<SplineShape>& shape, const Ref<Spline>& spline,
                                                              Ref<PointList>& vertices, Ref<UVList>& uvs,
                                                              Ref<IndexList>& triangles, ME::Vector3& size, float step,
                                                              ME::Vector3 offset)
{
    return BuildCap(spline, shape->byLength, vertices, uvs, triangles, size, step, offset);
}

ME::Vector3 SplineMeshUtility::PointBounds(const Ref<PointArray>& points, ME::Vector3& minimum, ME::Vector3& maximum)
{
    minimum = ME::Vector3Zero();
    maximum = ME::Vector3Zero();
    if (points.IsNull() || points->GetLength() == 0)
        return ME::Vector3Zero();
    // Seeding from the first point keeps the origin out of the box unless the points reach it.
    minimum = maximum = points->Data()[0];
    for (const ME::Vector3& point : *points)
    {
        minimum = ME::Vector3Min(minimum, point);
        maximum = ME::Vector3Max(maximum, point);
    }
    return maximum - minimum;
}

// Returns the full size, not half of it. An empty or null list gives zeros throughout, the same
// size as a single point.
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

// Repeated blending of the first four entries, taken as start, outgoing handle, incoming handle
// and end; the array must hold at least four.
ME::Vector3 SplineMeshUtility::BezierPoint(const Ref<PointArray>& points, float t)
{
    // Unclamped blends: t outside 0..1 extrapolates the cubic.
    auto lerp = [t](ME::Vector3 a, ME::Vector3 b) { return a + (b - a) * t; };
    const ME::Vector3* p = points->Data();
    const ME::Vector3 a = lerp(p[0], p[1]), b = lerp(p[1], p[2]), c = lerp(p[2], p[3]);
    return lerp(lerp(a, b), lerp(b, c));
}

// phase counts whole cycles: at x 0, phase 0.25 and amplitude 2 the result is 2. Decay works on
// the distance from x = 0, alike on both sides. The unnamed second argument has no effect.
float SplineMeshUtility::Wave(float x, float, float amplitude, float wavelength, float phase, float decay)
{
    const float w = wavelength == 0.0f ? 1e-7f : wavelength;
    return amplitude * std::sin(2.0f * 3.14159265f * (x / w + phase)) * std::exp(-std::fabs(x) * decay);
}

// Compares signed values, and a tie goes to the later axis: (5, 5, 1) gives 1.
int32_t SplineMeshUtility::LargestAxis(float a, float b, float c)
{
    return a > b ? (a > c ? 0 : 2) : (b > c ? 1 : 2);
}

float SplineMeshUtility::MaxOf3(float a, float b, float c)
{
    return a > b ? (a > c ? a : c) : (b > c ? b : c);
}

// Compares magnitudes but returns the component with its sign: (-5, 3, 2) gives -5.
float SplineMeshUtility::MaxAbsComponent(float a, float b, float c)
{
    const float fa = std::fabs(a), fb = std::fabs(b), fc = std::fabs(c);
    return fa > fb ? (fa > fc ? a : c) : (fb > fc ? b : c);
}

// Returns the index of the closest point, the first one on a tie, or -1 when even that lies beyond
// the limit. The list must not be empty and scale must not be 0.
int32_t SplineMeshUtility::FindNearest(const Ref<PointList>& points, bool swapYZ, bool negateX, float x, float y,
                                       float z, float maxSqrDistance, float scale)
{
    // The query is brought into the points' own space, so maxSqrDistance is a squared distance in
    // that space too. With both flags set and scale 2, (2, 4, 6) becomes (-1, 3, 2).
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

// Sums each triangle's texture directions onto its three vertices, then makes one tangent per
// vertex perpendicular to its normal. A mesh whose UV or normal count differs from its vertex
// count is left unchanged.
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
        // A triangle without area in UV space contributes nothing; dividing by its zero
        // determinant would spoil the vertices it shares with good triangles.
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
        // Removes the part of t along the normal, which takes normals of unit length for granted.
        const ME::Vector3 ortho = ME::Vector3NormalizeStatic(t - n * ME::Vector3Dot(n, t));
        // w records which side the bitangent lies on, so mirrored UVs get the opposite sign.
        // Normal (0, 1, 0), t (2, 0, 0) and summed v direction (0, 0, 2) give a dot product of -4
        // and w = -1.
        const float w = ME::Vector3Dot(ME::Vector3Cross(n, t), tan2[static_cast<size_t>(i)]) < 0.0f ? -1.0f : 1.0f;
        (*tangents)[i] = ME::Vector4{ortho.x, ortho.y, ortho.z, w};
    }
    mesh->set_tangents(tangents);
}

namespace
{
// The names of the loft layers on the component's object, after the fixed first entry.
Mirel::ScriptRuntime::TracedVector<Ref<System::String>> LayerNames(const Ref<ME::Component>& component)
{
    // The fixed entry shifts the layers by one: entry k names layer k - 1. A null or destroyed
    // component yields this entry alone.
    Mirel::ScriptRuntime::TracedVector<Ref<System::String>> names{System::String::New(DavoShapeUtils::kNoLayer)};
    if (!ME::IsAlive(Ref<ME::Object>(component.Get())))
        return names;
    Ref<System::TypeArrayOf<LoftLayerBase>> layers = component->get_gameObject()->GetComponents<LoftLayerBase>();
    for (int32_t i = 0; i < layers->GetLength(); ++i)
        names.push_back((*layers)[i]->layerName);
    return names;
}
} // namespace

// Labels and names come from the same LayerNames list, so an index chosen in one fits the other.
Ref<DavoShapeUtils::ContentArray> DavoShapeUtils::ComponentLabels(const Ref<ME::Component>& component)
{
    const Mirel::ScriptRuntime::TracedVector<Ref<System::String>> names = LayerNames(component);
    Ref<ContentArray> labels(ContentArray::New(int32_t(names.size())));
    for (size_t i = 0; i < names.size(); ++i)
        (*labels)[int32_t(i)] = Mirel::ScriptRuntime::New<ME::GUIContent>(names[i]);
    return labels;
}

Ref<DavoShapeUtils::StringArray> DavoShapeUtils::ComponentNames(const Ref<ME::Component>& component)
{
    const Mirel::ScriptRuntime::TracedVector<Ref<System::String>> names = LayerNames(component);
    Ref<StringArray> result(StringArray::New(int32_t(names.size())));
    for (size_t i = 0; i < names.size(); ++i)
        (*result)[int32_t(i)] = names[i];
    return result;
}

// Turns an index into the loft's layers into a position among its SweptSectionLayer entries. For
// swept, other, swept, index 2 gives 1, while index 1 gives 0, the swept layer before it. With
// none up to index, or with an invalid loft or index, the result is -1.
int32_t DavoShapeUtils::PathLayerIndex(const Ref<LoftObject>& loft, int32_t index)
{
    if (!ME::IsAlive(Ref<ME::Object>(loft.Get())) || loft->layers.IsNull() || index < 0 ||
        index >= loft->layers->GetLength())
        return -1;
    int32_t found = 0;
    for (int32_t i = 0; i <= index; ++i)
        if (!Mirel::ScriptRuntime::RefCast<SweptSectionLayer>((*loft->layers)[i]).IsNull())
            ++found;
    return found - 1;
}

ME::Matrix4x4 DavoShapeUtils::RotateZMatrix(float angle)
{
    ME::Matrix4x4 m{};
    MatrixHelpers::SetRollMatrix(m, angle);
    return m;
}

Ref<ME::Mesh> SplineMeshUtility::GetSharedMesh(const Ref<ME::GameObject>& gameObject)
{
    // A filter decides the answer even if its mesh is null; the skinned renderer is consulted only
    // when there is no filter.
    if (Ref<ME::MeshFilter> filter = gameObject->GetComponent<ME::MeshFilter>(); !filter.IsNull())
        return filter->get_sharedMesh();
    if (Ref<ME::SkinnedMeshRenderer> skin = gameObject->GetComponent<ME::SkinnedMeshRenderer>(); !skin.IsNull())
        return skin->get_sharedMesh();
    return Ref<ME::Mesh>();
}

Ref<ME::Mesh> SplineMeshUtility::GetMesh(const Ref<ME::GameObject>& gameObject)
{
    // Outside play the shared mesh is returned, so get_mesh is asked for only while playing. A
    // skinned renderer hands out its shared mesh in both cases, and edits made through it are not
    // private to this object.
    if (!ME::Application::get_isPlaying())
        return GetSharedMesh(gameObject);
    if (Ref<ME::MeshFilter> filter = gameObject->GetComponent<ME::MeshFilter>(); !filter.IsNull())
        return filter->get_mesh();
    if (Ref<ME::SkinnedMeshRenderer> skin = gameObject->GetComponent<ME::SkinnedMeshRenderer>(); !skin.IsNull())
        return skin->get_sharedMesh();
    return Ref<ME::Mesh>();
}

} // namespace Kits::Splines
