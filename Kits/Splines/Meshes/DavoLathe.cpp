/*
 * Generates two meshes: a surface swept by turning a spline profile about an axis, and a page, a
 * subdivided box with separate sub-meshes for top, bottom and sides. For the sweep, Update creates
 * the mesh once and calls BuildMesh while `update` is set. BuildMesh first has SampleProfile
 * refill the shared `profile` and the bounds, because Height and the vertex loop read them. The
 * page takes its mesh from the mesh filter, and Build lays out its faces one grid at a time.
 */
#include "Kits/Splines/Meshes/DavoLathe.h"

#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/BoxCollider.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kDegToRad = 0.017453292f;

template <class T>
Ref<SR::ManagedArray<T>> ToArray(const Ref<System::Collections::Generic::List<T>>& list)
{
    Ref<SR::ManagedArray<T>> array = SR::ManagedArray<T>::New(list->Count());
    for (int32_t i = 0; i < list->Count(); ++i)
        (*array)[i] = (*list)[i];
    return array;
}

ME::Matrix4x4 RotationZ(float degrees)
{
    const float r = degrees * kDegToRad;
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    m.m00 = std::cos(r), m.m01 = std::sin(r);
    m.m10 = -std::sin(r), m.m11 = std::cos(r);
    return m;
}
} // namespace

DavoLathe::DavoLathe()
{
    // The constants are neutral: a scale curve at 0 gives the factor w * 0 + 1 = 1, a profile
    // curve at 0 adds nothing to x, and the curves at 1 pass their amounts through.
    twistCurve = FlatCurve(1.0f);
    profileCurve = FlatCurve(0.0f);
    scaleCurveX = FlatCurve(0.0f);
    scaleCurveY = FlatCurve(0.0f);
    scaleCurveZ = FlatCurve(0.0f);
    scaleAmountCurve = FlatCurve(1.0f);
    verts = PointList::New();
    uvs = UVList::New();
    tris = IndexList::New();
    backTris = IndexList::New();
    normals = PointList::New();
}

void DavoLathe::Update()
{
    if (mesh.IsNull())
    {
        mesh = Ref<ME::Mesh>(SR::New<ME::Mesh>());
        mesh->set_name(System::String::New(kMeshName));
        Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
        if (Alive(Ref<ME::Object>(filter.Get())))
            filter->set_sharedMesh(mesh);
    }
    if (update)
        BuildMesh(mesh);
}

float DavoLathe::Height(float z) const
{
    // Runs from 1 at the lower z bound to 0 at the upper one in both modes. For z from 1 to 5, z =
    // 1 gives 1 - 0 / 4 = 1; with alignTop that point is stored as -4 and min.z as 0, so 0 - (-4 /
    // 4) = 1 again. SampleProfile must have set the bounds.
    return (alignTop ? 0.0f : 1.0f) - (z - min.z) / size.z;
}

Ref<DavoShapeProfile> DavoLathe::SampleProfile(const Ref<SplineShape>& source, int32_t samples)
{
    if (profile.IsNull())
    {
        profile = Ref<DavoShapeProfile>(SR::New<DavoShapeProfile>());
        profile->points = DavoShapeProfile::PointList::New();
        profile->lengths = DavoShapeProfile::FloatList::New();
    }
    profile->points->Clear();
    profile->lengths->Clear();
    const Spline& s = *source->Curve(curve);
    const int32_t count = s.KnotCount();
    const ME::Vector3 first = s.Knot(0)->position + pivot;
    min = max = first;
    topOffset = ME::Vector3Zero();
    ME::Vector3 previous = first;
    float total = 0.0f;
    int32_t end = 0;
    // A closed curve has one more segment, from the last knot back to knot 0. Four open knots make
    // 3 segments, which 5 samples turn into 3 * 5 + 1 = 16 points.
    const int32_t segmentTotal = (s.closed ? 1 : 0) + count - 1;
    for (int32_t i = 0; i < segmentTotal; ++i)
    {
        end = i + 1 >= count ? 0 : i + 1;
        for (int32_t j = 0; j < samples; ++j)
        {
            // The fraction stops short of 1, because the end of a segment is the start of the
            // next; the last knot is added once after the loop.
            const ME::Vector3 p = s.Knot(i)->Interpolate(s.Knot(end), float(j) / float(samples)) + pivot;
            profile->points->Add(p);
            total += ME::Vector3Distance(p, previous);
            previous = p;
            profile->lengths->Add(total);
            min = ME::Vector3Min(min, p);
            max = ME::Vector3Max(max, p);
        }
    }
    const ME::Vector3 last = s.Knot(end)->position + pivot;
    total += ME::Vector3Distance(last, previous);
    profile->points->Add(last);
    profile->lengths->Add(total);
    size = max - min;
    if (alignTop)
    {
        // A profile from z = 1 to 5 is moved down by 5 to run from -4 to 0, while min.z and max.z
        // become 0 and 4. `size` was taken before and keeps its 4.
        topOffset.z = max.z;
        max.z = max.z - min.z;
        min.z = 0.0f;
    }
    for (int32_t i = 0; i < profile->points->Count(); ++i)
    {
        ME::Vector3 p = (*profile->points)[i];
        p.z -= topOffset.z;
        if (useProfileCurve)
        {
            // The height needs the shifted z, so the top offset comes off first. The lengths stay
            // as measured on the undisplaced curve.
            p.x += profileCurve->Evaluate(Height(p.z)) * profileAmount;
            min.x = std::fmin(min.x, p.x);
            max.x = std::fmax(max.x, p.x);
        }
        (*profile->points)[i] = p;
    }
    Ref<ME::BoxCollider> box = GetComponent<ME::BoxCollider>();
    if (Alive(Ref<ME::Object>(box.Get())))
    {
        const float half = (max.z - min.z) * 0.5f;
        box->set_center(alignTop ? ME::Vector3{0.0f, 0.0f, -half} : ME::Vector3Zero());
        box->set_size(ME::Vector3{std::fabs(min.x), std::fabs(min.x), half});
    }
    return profile;
}

void DavoLathe::BuildMesh(const Ref<ME::Mesh>& target)
{
    if (shape.IsNull())
        return;
    verts->Clear();
    uvs->Clear();
    tris->Clear();
    backTris->Clear();
    normals->Clear();
    SampleProfile(shape, steps);
    const int32_t b = profile->points->Count();
    // A sweep without steps would divide by zero; one that outgrows a mesh is refused too.
    if (segments < 1 || int64_t(b) * (segments + 1) * (doubleSided ? 2 : 1) > kMaxVertices)
    {
        // `target` has not been touched yet, so it keeps what it held before.
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kTooBig)));
        return;
    }
    const float total = (*profile->lengths)[b - 1];
    // The sweep itself turns about z, and `a` carries the chosen axis there. A quarter turn about
    // x takes y onto z, so axis 0 sweeps about y; axis 1 sweeps about x, and 2 or another value
    // about z.
    ME::Quaternion q = ME::QuaternionIdentity();
    if (axis == 0)
        q = ME::QuaternionEuler(90.0f, 0.0f, 0.0f);
    else if (axis == 1)
        q = ME::QuaternionEuler(0.0f, 90.0f, 0.0f);
    else if (axis == 2)
        q = ME::QuaternionEuler(0.0f, 0.0f, 90.0f);
    const ME::Matrix4x4 a = ME::Matrix4x4::TRS(pivot, q, ME::Vector3{1, 1, 1});
    const ME::Matrix4x4 aInv = ME::Matrix4x4InverseStatic(a);
    const ME::Matrix4x4 u = ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(0.0f, 0.0f, uvRotate), ME::Vector3{1, 1, 1});
    const bool closed = shape->Curve(curve)->closed;
    // One more row than segments, so the end of the sweep has its own vertices. With 4 segments
    // over 360 degrees the first and last rows stand at the same angle but carry f = 0 and f = 1
    // for the uvs.
    for (int32_t i = 0; i <= segments; ++i)
    {
        const float f = float(i) / float(segments);
        const float angle = startAngle + degrees * f;
        ME::Matrix4x4 t = aInv * RotationZ(angle) * a;
        const int32_t k0 = normals->Count();
        ME::Vector3 previous{};
        for (int32_t j = 0; j < b; ++j)
        {
            const ME::Vector3 p = (*profile->points)[j];
            const float h = Height(p.z);
            ME::Vector3 k = scale;
            if (useScaleCurves)
            {
                const float w = scaleAmountCurve->Evaluate(h) * scaleAmount;
                // The curves replace `scale` here instead of multiplying it. The axis curves
                // follow the sweep, the amount follows the height.
                k = ME::Vector3{w * scaleCurveX->Evaluate(f) + 1.0f, w * scaleCurveY->Evaluate(f) + 1.0f,
                                w * scaleCurveZ->Evaluate(f) + 1.0f};
            }
            // The turn now depends on the point's height, so the matrix is rebuilt per point: at h
            // = 0.5 with twist = 90 and a curve value of 1 it gains 45 degrees.
            if (twist != 0.0f)
                t = aInv * RotationZ(angle + h * twist * twistCurve->Evaluate(h)) * a;
            const ME::Vector3 scaled{p.x * k.x, p.y * k.y, p.z * k.z};
            // Only the rotation part of t acts on a vector; the pivot has entered through
            // SampleProfile.
            verts->Add(t.Matrix4x4MultiplyVector(scaled));
            if (j >= 1)
            {
                // The normal is the profile step turned a quarter in the xz plane: d = (0, 0, 1)
                // gives (-1, 0, 0) before t. Point 0 has no step before it and takes the normal of
                // point 1.
                const ME::Vector3 d = scaled - previous;
                ME::Vector3 n = t.Matrix4x4MultiplyVector(ME::Vector3{-d.z, 0.0f, d.x}).Vector3Normalized();
                if (flip)
                    n = n * -1.0f;
                normals->Add(n);
                if (j == 1)
                    normals->Add(n);
            }
            previous = scaled;
            const ME::Vector3 uv = u.Matrix4x4MultiplyPoint3x4(
                ME::Vector3{((*profile->lengths)[j] / total) * uvScale.x + uvOffset.x, f * uvScale.y + uvOffset.y, 0.0f});
            uvs->Add(ME::Vector2{uv.x, uv.y});
        }
        if (closed && normals->Count() > k0)
            (*normals)[normals->Count() - 1] = (*normals)[k0];
    }
    for (int32_t r = 0; r < segments; ++r)
    {
        for (int32_t j = 0; j + 1 < b; ++j)
        {
            // d is a point of row r and e the same point one row on. With b = 4, r = 1, j = 2 they
            // are 6 and 10, giving the triangles (7, 11, 6) and (11, 10, 6); the flipped set winds
            // the same corners the other way.
            const int32_t d = r * b + j, e = d + b;
            const int32_t plain[6] = {d + 1, e + 1, d, e + 1, e, d};
            const int32_t flipped[6] = {d, e + 1, d + 1, d, e, e + 1};
            for (int32_t c = 0; c < 6; ++c)
                tris->Add(flip ? flipped[c] : plain[c]);
        }
    }
    if (doubleSided)
    {
        const int32_t n = verts->Count();
        for (int32_t i = 0; i < n; ++i)
        {
            verts->Add((*verts)[i]);
            uvs->Add((*uvs)[i]);
            normals->Add((*normals)[i] * -1.0f);
        }
        for (int32_t i = 0; i + 2 < tris->Count(); i += 3)
        {
            // Reversed order turns the copy to face the other way: (7, 11, 6) with n = 20 becomes
            // (26, 31, 27).
            backTris->Add((*tris)[i + 2] + n);
            backTris->Add((*tris)[i + 1] + n);
            backTris->Add((*tris)[i] + n);
        }
    }
    ME::Mesh& m = *target;
    m.Clear();
    m.set_vertices(ToArray(verts));
    m.set_uv(ToArray(uvs));
    m.set_subMeshCount(doubleSided ? 2 : 1);
    m.SetTriangles(tris, 0);
    if (doubleSided)
        m.SetTriangles(backTris, 1);
    m.RecalculateBounds();
    m.RecalculateNormals();
    if (buildTangents)
        SplineMeshUtility::CalculateMeshTangents(target);
}

void DavoPageMesh::Rebuild()
{
    Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
    if (!Alive(Ref<ME::Object>(filter.Get())))
        return;
    if (!Alive(Ref<ME::Object>(filter->get_sharedMesh().Get())))
        filter->set_sharedMesh(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
    BuildPage(filter->get_sharedMesh());
}

void DavoPageMesh::AddQuad(const Ref<IndexList>& list, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t order[6] = {a, b, c, c, d, a};
    for (int32_t i : order)
        list->Add(i);
}

int32_t DavoPageMesh::LargestAxis(float x, float y, float z)
{
    // Ties go to the later axis: (1, 1, 0) gives 1, (1, 0, 1) gives 2.
    if (std::fabs(x) > std::fabs(y) && std::fabs(x) > std::fabs(z))
        return 0;
    if (std::fabs(x) <= std::fabs(y) && std::fabs(y) > std::fabs(z))
        return 1;
    return 2;
}

void DavoPageMesh::Build(const Ref<ME::Mesh>& target, bool rotated)
{
    // The limits are written back to the fields. A negative size becomes 0, and at least one
    // segment keeps the step divisions below defined.
    width = std::fmax(width, 0.0f);
    length = std::fmax(length, 0.0f);
    height = std::fmax(height, 0.0f);
    auto clampSegs = [](int32_t v) { return v < 1 ? 1 : v > 200 ? 200 : v; };
    widthSegs = clampSegs(widthSegs);
    lengthSegs = clampSegs(lengthSegs);
    heightSegs = clampSegs(heightSegs);
    const int32_t w = widthSegs, l = lengthSegs, hs = heightSegs;
    const float dx = width / float(w), dz = length / float(l), dy = height / float(hs);
    const float x0 = pivotEdge ? 0.0f : -width * 0.5f, x1 = x0 + width;
    const float y0 = pivotBase ? 0.0f : -height * 0.5f, y1 = y0 + height;
    const float z0 = -length * 0.5f, z1 = length * 0.5f;
    const float yc = pivotBase ? height : height * 0.5f;
    Ref<SplineShape::PointList> vertices = SplineShape::PointList::New();
    Ref<SplineShape::UVList> uv = SplineShape::UVList::New();
    Ref<IndexList> sub[3] = {IndexList::New(), IndexList::New(), IndexList::New()};
    const ME::Matrix4x4 turn = ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(0.0f, uvRotate, 0.0f), ME::Vector3{1, 1, 1});
    // Appends a grid with vertices of its own, shared with no other face, so RecalculateNormals
    // does not round off the page's edges.
    auto face = [&](int32_t rows, int32_t columns, int32_t subMesh, bool windingA, auto&& point, auto&& coordinate) {
        const int32_t base = vertices->Count();
        for (int32_t i = 0; i <= rows; ++i)
        {
            for (int32_t j = 0; j <= columns; ++j)
            {
                const ME::Vector3 p = point(i, j);
                vertices->Add(p);
                if (genUV)
                    uv->Add(coordinate(p));
            }
        }
        for (int32_t i = 0; i < rows; ++i)
        {
            for (int32_t j = 0; j < columns; ++j)
            {
                // A row has columns + 1 vertices. With 3 columns, cell (1, 2) starts at base + 1 *
                // 4 + 2 = base + 6, and its neighbour in the next row is base + 10.
                const int32_t d = base + i * (columns + 1) + j, c = columns;
                const int32_t a[6] = {d, d + c + 1, d + c + 2, d + c + 2, d + 1, d};
                const int32_t bw[6] = {d, d + 1, d + c + 2, d + c + 2, d + c + 1, d};
                for (int32_t k = 0; k < 6; ++k)
                    sub[subMesh]->Add(windingA ? a[k] : bw[k]);
            }
        }
    };
    auto turned = [&](float s, float t) {
        // The inputs are centred on 0 and shifted by 0.5 afterwards, so the turn is about the
        // middle of the texture.
        const ME::Vector3 r = turn.Matrix4x4MultiplyPoint3x4(ME::Vector3{s, 0.0f, t});
        return ME::Vector2{r.x + 0.5f, r.z + 0.5f};
    };
    auto front = [&](const ME::Vector3& p) {
        return rotated ? turned((p.x - x0) / width - 0.5f, (z1 + p.z) / length - 0.5f)
                       : ME::Vector2{(x1 + p.x) / width, (z1 + p.z) / length};
    };
    auto back = [&](const ME::Vector3& p) {
        return rotated ? turned(1.0f - (x1 + p.x) / width - 0.5f, (z1 + p.z) / length - 0.5f)
                       : ME::Vector2{1.0f - (x1 + p.x) / width, (z1 + p.z) / length};
    };
    auto alongX = [&](const ME::Vector3& p) { return ME::Vector2{(x1 + p.x) / width, (yc + p.y) / height}; };
    auto alongZ = [&](const ME::Vector3& p) { return ME::Vector2{(z1 + p.z) / length, (yc + p.y) / height}; };
    // The size tests also keep the uv divisions off zero. With height 0 the page is two
    // opposite-facing sheets in one plane, and sub-mesh 2 stays empty.
    if (width > 0.0f && length > 0.0f)
    {
        face(l, w, 0, true, [&](int32_t i, int32_t j) { return ME::Vector3{x0 + j * dx, y1, z0 + i * dz}; }, front);
        face(l, w, 1, false, [&](int32_t i, int32_t j) { return ME::Vector3{x0 + j * dx, y0, z0 + i * dz}; }, back);
    }
    if (width > 0.0f && height > 0.0f)
    {
        face(hs, w, 2, true, [&](int32_t i, int32_t j) { return ME::Vector3{x0 + j * dx, y0 + i * dy, z0}; }, alongX);
        face(hs, w, 2, false, [&](int32_t i, int32_t j) { return ME::Vector3{x0 + j * dx, y0 + i * dy, z1}; }, alongX);
    }
    if (length > 0.0f && height > 0.0f)
    {
        face(hs, l, 2, true, [&](int32_t i, int32_t j) { return ME::Vector3{x1, y0 + i * dy, z0 + j * dz}; }, alongZ);
        face(hs, l, 2, false, [&](int32_t i, int32_t j) { return ME::Vector3{x0, y0 + i * dy, z0 + j * dz}; }, alongZ);
    }
    ME::Mesh& m = *target;
    m.Clear();
    m.set_subMeshCount(3);
    m.set_vertices(ToArray(vertices));
    if (genUV)
        m.set_uv(ToArray(uv));
    for (int32_t i = 0; i < 3; ++i)
        m.SetTriangles(sub[i], i);
    m.RecalculateNormals();
    if (genTangents)
        SplineMeshUtility::CalculateMeshTangents(target);
    if (optimize)
        m.Optimize();
    m.RecalculateBounds();
}

} // namespace Kits::Splines
