/*
 * Turns mesh positions, texture coordinates and loose points into normals, tangent frames,
 * projections, distances and hit tests. The face routines read a face's triangle indices into the
 * mesh arrays, and the tangent frame builds on the face normal, which in turn averages the
 * three-point normal. Planar projection without an axis first picks the dominant one. Both polygon
 * tests build a bounding box and share one crossing counter, which relies on the segment
 * intersection routine. Angles pass through one degree-to-radian helper. Comparisons against
 * kEpsilon amount to tests for zero, while the approximate comparisons take their tolerance from
 * the caller.
 */
#include "Kits/MeshModelling/MeshMath.h"

#include "Kits/MeshModelling/BoundingRect2D.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cmath>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;

namespace
{
float Radians(float degrees)
{
    return degrees * MeshMath::kDegreesToRadians;
}

// Rounds to two decimals in double precision, ties to even.
float RoundHundredths(double value)
{
    // 0.125 becomes 12.5, then 12, and returns 0.12, while 0.375 returns 0.38. nearbyint follows
    // the current rounding mode, so the tie rule depends on the default mode being in force.
    return float(std::nearbyint(value * 100.0) / 100.0);
}
} // namespace

bool MeshMath::ApproxEqual2(Vector2 a, Vector2 b, float eps)
{
    // The comparison is strict, so an eps of 0 matches nothing, not even identical values, and a
    // NaN component makes the result false.
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

bool MeshMath::ApproxEqual3(Vector3 a, Vector3 b, float eps)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

bool MeshMath::ApproxEqual4(ME::Color a, ME::Color b, float eps)
{
    return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
           std::fabs(a.a - b.a) < eps;
}

// A linear scan that stops at the first match. The tolerance applies to each axis separately, so
// it describes a box around v and not a sphere; an empty list gives false.
bool MeshMath::ContainsApprox(Ref<Vector3Array> list, Vector3 v, float eps)
{
    for (int32_t i = 0; i < list->GetLength(); ++i)
        if (ApproxEqual3((*list)[i], v, eps))
            return true;
    return false;
}

namespace
{
// Serves arrays and lists alike, since both are indexed through the reference; the caller passes
// the count because the two name their length differently. The division is in float, so a count of
// 0 yields NaN components instead of raising an error.
template <class V, class Values>
V AverageOf(const Values& values, int32_t count)
{
    V sum{};
    for (int32_t i = 0; i < count; ++i)
        sum = sum + (*values)[i];
    return sum / float(count);
}
} // namespace

Vector2 MeshMath::Average(Ref<Vector2Array> values)
{
    Vector2 sum{0.0f, 0.0f};
    for (const Vector2& v : *values)
        sum = ME::Vector2Add(sum, v);
    return ME::Vector2DivideScalar(sum, float(values->GetLength()));
}

Vector3 MeshMath::Average(Ref<Vector3Array> values)
{
    return AverageOf<Vector3>(values, values->GetLength());
}

ME::Vector4 MeshMath::Average(Ref<Mirel::ScriptRuntime::ManagedArray<ME::Vector4>> values)
{
    return AverageOf<ME::Vector4>(values, values->GetLength());
}

Vector2 MeshMath::Average(Ref<System::Collections::Generic::List<Vector2>> values)
{
    Vector2 sum{0.0f, 0.0f};
    for (int32_t i = 0; i < values->Count(); ++i)
        sum = ME::Vector2Add(sum, (*values)[i]);
    return ME::Vector2DivideScalar(sum, float(values->Count()));
}

Vector3 MeshMath::Average(Ref<System::Collections::Generic::List<Vector3>> values)
{
    return AverageOf<Vector3>(values, values->Count());
}

ME::Vector4 MeshMath::Average(Ref<System::Collections::Generic::List<ME::Vector4>> values)
{
    return AverageOf<ME::Vector4>(values, values->Count());
}

ME::Color MeshMath::AverageColor(Ref<Mirel::ScriptRuntime::ManagedArray<ME::Color>> colors)
{
    // The sum is seeded with element 0, so the array must hold at least one color. Alpha is
    // averaged like the other channels.
    ME::Color sum = (*colors)[0];
    for (int32_t i = 1; i < colors->GetLength(); ++i)
    {
        const ME::Color& c = (*colors)[i];
        sum = ME::Color{sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
    }
    const float n = float(colors->GetLength());
    return ME::Color{sum.r / n, sum.g / n, sum.b / n, sum.a / n};
}

// Every triangle weighs the same whatever its area, and a degenerate one adds zero but still
// counts in the divisor. Two triangles facing (0,0,1) and (0,1,0) give (0,0.5,0.5), which is
// shorter than a unit vector. The face needs at least three indices, or the divisor is zero.
Vector3 MeshMath::FaceNormal(const EditableMesh& mesh, const Ref<MeshFace>& face)
{
    Ref<IndexArray> t = face->triangles;
    const Ref<Vector3Array>& p = mesh.positions;
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i + 2 < t->GetLength(); i += 3)
        sum = sum + Normal((*p)[(*t)[i]], (*p)[(*t)[i + 1]], (*p)[(*t)[i + 2]]);
    return sum / float(t->GetLength() / 3);
}

void MeshMath::FaceTangentFrame(const EditableMesh& mesh, const Ref<MeshFace>& face, Vector3& normal,
                                Vector3& tangent, Vector3& bitangent)
{
    Ref<IndexArray> t = face->triangles;
    // This check has to come before FaceNormal, which would divide by zero triangles, and before
    // the reads of the first three indices.
    if (t->GetLength() < 3)
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Ref<System::String>(System::String::New(kNoTriangleWarning))));
        normal = tangent = bitangent = Vector3{0.0f, 0.0f, 0.0f};
        return;
    }
    normal = FaceNormal(mesh, face);
    const Ref<Vector3Array>& p = mesh.positions;
    const Ref<Vector2Array>& w = mesh.texCoords;
    const int32_t i0 = (*t)[0];
    const int32_t i1 = (*t)[1];
    const int32_t i2 = (*t)[2];
    const Vector3 x1 = (*p)[i1] - (*p)[i0];
    const Vector3 x2 = (*p)[i2] - (*p)[i0];
    const float s1 = (*w)[i1].x - (*w)[i0].x;
    const float s2 = (*w)[i2].x - (*w)[i0].x;
    const float t1 = (*w)[i1].y - (*w)[i0].y;
    const float t2 = (*w)[i2].y - (*w)[i0].y;
    // Inverse determinant of the 2x2 system that expresses the two position edges through their
    // texture deltas. Solving it gives sdir, the direction in which texture x grows, and tdir, the
    // same for texture y. With edges (1,0,0) and (0,1,0) and deltas (1,0) and (0,1), r is 1, sdir
    // is (1,0,0) and tdir is (0,1,0).
    const float r = 1.0f / (s1 * t2 - s2 * t1);
    const Vector3 sdir = (x1 * t2 - x2 * t1) * r;
    const Vector3 tdir = (x2 * s1 - x1 * s2) * r;
    // Orthonormalising works on copies, so the normal handed back stays the plain average from
    // FaceNormal.
    Vector3 n = normal;
    Vector3 u = sdir;
    Vector3::Vector3OrthoNormalize(n, u);
    // Compares the cross product of normal and tangent with the real direction of texture y. For a
    // mirrored mapping the dot product is negative; negating the tangent then also flips the
    // bitangent computed from it, so the bitangent follows tdir.
    const float handedness = ME::Vector3Dot(ME::Vector3Cross(n, u), tdir) < 0.0f ? -1.0f : 1.0f;
    tangent = u * handedness;
    bitangent = ME::Vector3Cross(normal, tangent);
}

// The middle of the bounding box, not the mean of the points: x values 0, 0 and 10 give 5, not
// 3.33. An empty array gives the zero vector.
Vector3 MeshMath::BoundsCenter(Ref<Vector3Array> points)
{
    if (points->GetLength() == 0)
        return Vector3{0.0f, 0.0f, 0.0f};
    Vector3 min = (*points)[0];
    Vector3 max = min;
    for (int32_t i = 1; i < points->GetLength(); ++i)
    {
        min = ME::Vector3Min(min, (*points)[i]);
        max = ME::Vector3Max(max, (*points)[i]);
    }
    return (min + max) * 0.5f;
}

// The result need not be one of the points: (1,5) and (3,2) give (1,2).
Vector2 MeshMath::MinComponents(Ref<Vector2Array> points)
{
    Vector2 m = (*points)[0];
    for (int32_t i = 1; i < points->GetLength(); ++i)
        m = Vector2{std::min(m.x, (*points)[i].x), std::min(m.y, (*points)[i].y)};
    return m;
}

Vector2 MeshMath::MaxComponents(Ref<Vector2Array> points)
{
    Vector2 m = (*points)[0];
    for (int32_t i = 1; i < points->GetLength(); ++i)
        m = Vector2{std::max(m.x, (*points)[i].x), std::max(m.y, (*points)[i].y)};
    return m;
}

float MeshMath::Max(float a, float b)
{
    return a > b ? a : b;
}

float MeshMath::Max(float a, float b, float c)
{
    return std::max(a, std::max(b, c));
}

Vector3 MeshMath::Normal(Vector3 a, Vector3 b, Vector3 c)
{
    const Vector3 cross = ME::Vector3Cross(b - a, c - a);
    const float length = ME::Vector3MagnitudeStatic(cross);
    // Since kEpsilon is the smallest positive float, only a length of exactly zero gets here, as
    // with coincident or collinear corners. Very thin triangles still go on to be normalised.
    if (length < kEpsilon)
        return Vector3{0.0f, 0.0f, 0.0f};
    return ME::Vector3NormalizeStatic(cross);
}

Vector3 MeshMath::Normal(Ref<Vector3Array> points)
{
    const int32_t n = points->GetLength();
    // Six points are read as two separate triangles and averaged without normalising again. Four
    // points, such as a quad outline, fall through to the first three, which represents the
    // outline only if it is flat. At least three points are needed.
    if (n % 3 == 0)
    {
        Vector3 sum{0.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < n; i += 3)
            sum = sum + Normal((*points)[i], (*points)[i + 1], (*points)[i + 2]);
        return sum / float(n / 3);
    }
    return Normal((*points)[0], (*points)[1], (*points)[2]);
}

DominantAxis MeshMath::DominantAxisOf(Vector3 v)
{
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    if (ax > ay && ax > az)
        return v.x > 0.0f ? DominantAxis::PosX : DominantAxis::NegX;
    // No comparison with x is needed here: if x lost to y or to z, and y exceeds z, then y is at
    // least as large as x. For example, (1,1,0) gives PosY and (1,1,1) gives PosZ.
    if (ay > az)
        return v.y > 0.0f ? DominantAxis::PosY : DominantAxis::NegY;
    return v.z > 0.0f ? DominantAxis::PosZ : DominantAxis::NegZ;
}

Vector3 MeshMath::AxisDirection(DominantAxis axis)
{
    switch (axis)
    {
    case DominantAxis::PosX: return Vector3{1.0f, 0.0f, 0.0f};
    case DominantAxis::PosY: return Vector3{0.0f, 1.0f, 0.0f};
    case DominantAxis::PosZ: return Vector3{0.0f, 0.0f, 1.0f};
    case DominantAxis::NegX: return Vector3{-1.0f, 0.0f, 0.0f};
    case DominantAxis::NegY: return Vector3{0.0f, -1.0f, 0.0f};
    case DominantAxis::NegZ: return Vector3{0.0f, 0.0f, -1.0f};
    }
    // Reached only when an integer outside the enumerators has been cast to the axis type.
    return Vector3{0.0f, 0.0f, 0.0f};
}

Ref<MeshMath::Vector2Array> MeshMath::PlanarProject(Ref<Vector3Array> points, DominantAxis axis, Vector3 normal)
{
    // The reference must not be parallel to the normal, or the cross product below collapses to
    // zero. Y serves for normals along x or z, and z takes over when the normal runs along y.
    Vector3 reference{0.0f, 0.0f, 0.0f};
    switch (axis)
    {
    case DominantAxis::PosX:
    case DominantAxis::PosZ:
    case DominantAxis::NegX:
    case DominantAxis::NegZ: reference = Vector3{0.0f, 1.0f, 0.0f}; break;
    case DominantAxis::PosY:
    case DominantAxis::NegY: reference = Vector3{0.0f, 0.0f, 1.0f}; break;
    }
    // u and v span the plane perpendicular to the normal. For normal (0,0,1) the reference is
    // (0,1,0), so u is (-1,0,0) and v is (0,1,0), and the point (2,3,5) maps to (-2,3). The order
    // of the cross products fixes the signs, so swapping operands mirrors the result.
    const Vector3 u = ME::Vector3NormalizeStatic(ME::Vector3Cross(normal, reference));
    const Vector3 v = ME::Vector3NormalizeStatic(ME::Vector3Cross(u, normal));
    Ref<Vector2Array> result(Vector2Array::New(points->GetLength()));
    for (int32_t i = 0; i < points->GetLength(); ++i)
        (*result)[i] = Vector2{ME::Vector3Dot(u, (*points)[i]), ME::Vector3Dot(v, (*points)[i])};
    return result;
}

Ref<MeshMath::Vector2Array> MeshMath::PlanarProject(Ref<Vector3Array> points, Vector3 normal)
{
    // The axis only selects the reference vector; the projection plane still follows the exact
    // normal, so slanted faces are not squashed onto an axis plane.
    return PlanarProject(points, DominantAxisOf(normal), normal);
}

Vector2 MeshMath::PointOnCircle(float radius, float angle, Vector2 centre)
{
    const float a = Radians(angle);
    // Angle 0 lies on +x and 90 on +y, so angles run counter-clockwise with y up, the opposite
    // sense to RotateAroundPoint. Radius 2 at 90 degrees around (1,1) gives about (1,3).
    return Vector2{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
}

Vector3 MeshMath::PointOnSphere(float radius, float azimuth, float polar)
{
    const float theta = Radians(azimuth);
    const float phi = Radians(polar);
    // The polar angle is measured from +z, so polar 0 gives (0,0,radius) for any azimuth. Rounding
    // to hundredths clears trigonometric noise but also limits precision: a radius of 0.004
    // collapses to the origin.
    const float x = std::cos(theta) * radius * std::sin(phi);
    const float y = std::sin(phi) * (std::sin(theta) * radius);
    const float z = std::cos(phi) * radius;
    return Vector3{RoundHundredths(x), RoundHundredths(y), RoundHundredths(z)};
}

float MeshMath::TriangleArea(Vector3 a, Vector3 b, Vector3 c)
{
    const float la = ME::Vector3MagnitudeStatic(a - b);
    const float lb = ME::Vector3MagnitudeStatic(b - c);
    const float lc = ME::Vector3MagnitudeStatic(c - a);
    // Heron's formula, with s as half the perimeter. Sides 3, 4 and 5 give s = 6 and the square
    // root of 1 * 2 * 18 = 36, so the area is 6.
    const float s = (la + lb + lc) * 0.5f;
    return std::sqrt((s - lc) * ((s - lb) * (s * (s - la))));
}

Vector2 MeshMath::Perpendicular(Vector2 from, Vector2 to)
{
    // The direction is turned a quarter counter-clockwise and then normalised: from (0,0) to (2,0)
    // gives (0,1).
    return Vector2{-(to.y - from.y), to.x - from.x}.Vector2Normalized();
}

Vector2 MeshMath::Perpendicular(Vector2 v)
{
    return Vector2{-v.y, v.x}.Vector2Normalized();
}

Vector2 MeshMath::MirrorAcrossLine(Vector2 p, Vector2 lineStart, Vector2 lineEnd)
{
    const Vector2 d = ME::Vector2Subtract(lineEnd, lineStart);
    const Vector2 q{-d.y, d.x};
    const Vector2 fromStart = ME::Vector2Subtract(p, lineStart);
    const float alpha = ME::Vector2Angle(d, fromStart);
    const float k = std::sin(Radians(alpha)) * ME::Vector2Distance(p, lineStart) * 2.0f;
    const float sign = ME::Vector2Dot(fromStart, q) > 0.0f ? -1.0f : 1.0f;
    return ME::Vector2Add(p, ME::Vector2MultiplyScalar(q, k * sign));
}

bool MeshMath::SegmentIntersection(Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2, Vector2& point)
{
    point = Vector2{0.0f, 0.0f};
    const Vector2 d = ME::Vector2Subtract(a2, a1);
    // Zero for parallel segments, in which case t becomes infinite or NaN. The negated range test
    // below rejects both, so collinear overlapping segments also report no intersection. Rewriting
    // it as t < 0 or t > 1 would let NaN through.
    const float den = d.x * (b2.y - b1.y) - d.y * (b2.x - b1.x);
    const float t = ((a1.y - b1.y) * (b2.x - b1.x) - (a1.x - b1.x) * (b2.y - b1.y)) / den;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    // t is the fraction along the first segment and u along the second; both ranges include their
    // ends, so touching endpoints count. From (0,0)-(4,0) and (1,-1)-(1,3), den is 16, t and u are
    // both 0.25, and the point is (1,0).
    const float u = (d.x * (a1.y - b1.y) - d.y * (a1.x - b1.x)) / den;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    point = ME::Vector2Add(a1, ME::Vector2MultiplyScalar(d, t));
    return true;
}

bool MeshMath::SegmentsIntersect(Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2)
{
    Vector2 unused{};
    return SegmentIntersection(a1, a2, b1, b2, unused);
}

namespace
{
template <class EdgeAt>
bool EvenOdd(const BoundingRect2D& box, Vector2 p, int32_t edgeEntries, EdgeAt edgeAt)
{
    const Vector2 c = box.center;
    const Vector2 e = box.get_Extents();
    // Points outside the box are dismissed without visiting any edge; points exactly on its border
    // go on to the full test.
    if (p.x > c.x + e.x || p.x < c.x - e.x || p.y > c.y + e.y || p.y < c.y - e.y)
        return false;
    // The other end of the test segment sits above the box centre by the full height plus 2, so it
    // stays clear of the centre even when the box has no height. An odd number of edges crossed on
    // the way to p means p is inside.
    const Vector2 far{c.x, c.y + box.get_Size().y + 2.0f};
    int32_t crossings = 0;
    for (int32_t i = 0; i < edgeEntries; i += 2)
    {
        Vector2 s{};
        Vector2 t{};
        edgeAt(i, s, t);
        if (MeshMath::SegmentsIntersect(s, t, far, p))
            ++crossings;
    }
    return crossings % 2 == 1;
}
} // namespace

bool MeshMath::PointInPolygon(Ref<Vector2Array> edgePoints, Vector2 p)
{
    if (edgePoints->GetLength() == 0)
        return false;
    Ref<BoundingRect2D> box(Mirel::ScriptRuntime::New<BoundingRect2D>(edgePoints));
    // Each edge occupies two consecutive entries, so the list is not a closed outline: a square
    // takes eight points, with every corner listed twice.
    return EvenOdd(*box, p, edgePoints->GetLength(), [&](int32_t i, Vector2& s, Vector2& t) {
        s = (*edgePoints)[i];
        t = (*edgePoints)[i + 1];
    });
}

bool MeshMath::PointInPolygon(Ref<Vector2Array> points, Ref<IndexArray> edgeIndices, Vector2 p)
{
    if (points->GetLength() == 0)
        return false;
    Ref<BoundingRect2D> box(Mirel::ScriptRuntime::New<BoundingRect2D>(points, edgeIndices));
    // Here the edges are pairs of indices into the points, so shared corners are stored once and a
    // square needs four points and eight indices.
    return EvenOdd(*box, p, edgeIndices->GetLength(), [&](int32_t i, Vector2& s, Vector2& t) {
        s = (*points)[(*edgeIndices)[i]];
        t = (*points)[(*edgeIndices)[i + 1]];
    });
}

Vector2 MeshMath::RotateAroundPoint(Vector2 v, Vector2 origin, float degrees)
{
    const float a = Radians(degrees);
    const float dx = v.x - origin.x;
    const float dy = v.y - origin.y;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // Turning (1,0) by 90 degrees around the origin gives (0,-1), because the sine terms carry the
    // opposite signs to the usual counter-clockwise rotation.
    return Vector2{origin.x + dx * c + dy * s, origin.y + dy * c - dx * s};
}

Vector2 MeshMath::ScaleAroundPoint(Vector2 v, Vector2 origin, Vector2 scale)
{
    // The origin stays fixed and each axis scales on its own: (3,4) around (1,2) with scale
    // (2,0.5) gives (5,3).
    return ME::Vector2Add(ME::Vector2Scale(ME::Vector2Subtract(v, origin), scale), origin);
}

Vector2 MeshMath::NonZeroMask(Vector2 v)
{
    // The sign is dropped, so (0,-3) gives (0,1).
    return Vector2{std::fabs(v.x) > kEpsilon ? 1.0f : 0.0f, std::fabs(v.y) > kEpsilon ? 1.0f : 0.0f};
}

Vector3 MeshMath::NonZeroMask(Vector3 v)
{
    return Vector3{std::fabs(v.x) > kEpsilon ? 1.0f : 0.0f, std::fabs(v.y) > kEpsilon ? 1.0f : 0.0f,
                   std::fabs(v.z) > kEpsilon ? 1.0f : 0.0f};
}

bool MeshMath::RayTriangle(const ME::Ray& ray, Vector3 a, Vector3 b, Vector3 c, float& distance, Vector3& point)
{
    distance = 0.0f;
    point = Vector3{0.0f, 0.0f, 0.0f};
    const Vector3 direction = ray.RayGetDirection();
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 p = ME::Vector3Cross(direction, e2);
    const float det = ME::Vector3Dot(e1, p);
    // The determinant is zero when the ray runs parallel to the triangle's plane or the triangle
    // has no area. Either sign is accepted otherwise, so triangles are hit from both sides.
    if (det > -kEpsilon && det < kEpsilon)
        return false;
    const float inv = 1.0f / det;
    const Vector3 s = ray.RayGetOrigin() - a;
    const float u = inv * ME::Vector3Dot(s, p);
    // u is the weight of corner b and v that of corner c. Each must be at least 0 and their sum at
    // most 1, so hits on an edge or corner count.
    if (u > 1.0f || u < 0.0f)
        return false;
    const Vector3 q = ME::Vector3Cross(s, e1);
    const float v = inv * ME::Vector3Dot(direction, q);
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = inv * ME::Vector3Dot(e2, q);
    // Drops hits behind the ray's origin and a ray starting on the plane itself. Being negated,
    // the test also rejects a NaN, which the range checks above would let pass.
    if (!(t > kEpsilon))
        return false;
    distance = t;
    // Rebuilds the hit from the corner weights, with a taking what b and c leave over, instead of
    // stepping along the ray.
    point = b * u + c * v + a * (1.0f - u - v);
    return true;
}

float MeshMath::DistanceToSegment(Vector3 p, Vector3 a, Vector3 b)
{
    const Vector3 ab = b - a;
    // This is the squared length, which is what turns the dot product below into a fraction of the
    // segment without a square root. When a and b coincide it is 0, and the distance to a is
    // returned.
    const float length = ME::Vector3SqrMagnitudeStatic(ab);
    Vector3 nearest = a;
    if (length != 0.0f)
    {
        const float t = ME::Vector3Dot(p - a, ab) / length;
        // Clamping keeps the nearest point on the segment. With a at the origin and b at (4,0,0),
        // the point (1,3,0) gives t = 4 / 16 = 0.25 and distance 3, while (6,3,0) gives t = 1.5
        // and is measured to b.
        nearest = t < 0.0f ? a : (t > 1.0f ? b : a + ab * t);
    }
    return ME::Vector3Distance(p, nearest);
}

float MeshMath::DistanceToSegment(Vector2 p, Vector2 a, Vector2 b)
{
    const Vector2 ab = ME::Vector2Subtract(b, a);
    const float length = ME::Vector2SqrMagnitudeStatic(ab);
    Vector2 nearest = a;
    // Guards the division for a segment of no length, which is treated as the single point a.
    if (length != 0.0f)
    {
        const float t = ME::Vector2Dot(ME::Vector2Subtract(p, a), ab) / length;
        nearest = t < 0.0f ? a : (t > 1.0f ? b : ME::Vector2Add(a, ME::Vector2MultiplyScalar(ab, t)));
    }
    return ME::Vector2Distance(p, nearest);
}

} // namespace Kits::MeshModelling
