/*
 * Sweeps a closed 2D outline along a line or a curve and hands the resulting rings, triangles and
 * caps to a mesh. BuildHose drives a build: BuildSpline derives the frame, knots and twist from
 * the two end objects, and BuildSection makes the outline, which is cached until rebuildSection is
 * set, so changed section settings need RebuildAll. Advance sets dirty when the thickness curve
 * scrolls or an end object moves, and either it or LateUpdate then clears the flag and builds. The
 * spline and hoseFrame outlive the build, and GetWorldPoint reads them to place attachments on the
 * hose.
 */
#include "Kits/Splines/Hose/Hose.h"

#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineKnot.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kPi = 3.14159265358979f;

struct Point2
{
    float x, y;
};

ME::Vector3 Column(const ME::Matrix4x4& m, int32_t c)
{
    const ME::Vector4 v = m.Matrix4x4GetColumn(c);
    return ME::Vector3{v.x, v.y, v.z};
}

ME::Matrix4x4 FromColumns(ME::Vector3 x, ME::Vector3 y, ME::Vector3 z, ME::Vector3 origin)
{
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    m.m00 = x.x, m.m10 = x.y, m.m20 = x.z;
    m.m01 = y.x, m.m11 = y.y, m.m21 = y.z;
    m.m02 = z.x, m.m12 = z.y, m.m22 = z.z;
    m.m03 = origin.x, m.m13 = origin.y, m.m23 = origin.z;
    return m;
}

ME::Matrix4x4 WithoutTranslation(ME::Matrix4x4 m)
{
    MatrixHelpers::ClearTranslation(m);
    return m;
}

// Right-handed rotation of v about the unit axis k by angle radians.
ME::Vector3 RotateAbout(ME::Vector3 v, ME::Vector3 k, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' formula; a k that is not of unit length would distort the result. Turning x about
    // z by 90 degrees gives y.
    return v * c + ME::Vector3Cross(k, v) * s + k * (ME::Vector3Dot(k, v) * (1.0f - c));
}

bool Moved(ME::Vector3 a, ME::Vector3 b)
{
    // The squared limit stands for a distance of 0.00001, in units for positions and in degrees
    // for angles.
    return ME::Vector3SqrMagnitudeStatic(a - b) >= 1e-10f;
}
} // namespace

Hose::Hose()
{
    buildFrame = ME::Matrix4x4GetIdentity();
    hoseFrame = ME::Matrix4x4GetIdentity();
    spline = Ref<Spline>(SR::New<Spline>());
    vertices = PointArray::New(1);
    uvs = UVArray::New(1);
    triangles = IndexArray::New(1);
    thicknessCurve = FlatCurve(0.0f);
}

void Hose::RebuildAll()
{
    dirty = true;
    rebuildSection = true;
    PrepareMesh();
}

void Hose::PrepareMesh()
{
    Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
    if (!Alive(Ref<ME::Object>(filter.Get())))
        return;
    // BuildHose takes the filter's mesh while its own field holds no live one, so the filter needs
    // a mesh before that call.
    if (!Alive(Ref<ME::Object>(filter->get_sharedMesh().Get())))
        filter->set_sharedMesh(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
    BuildHose();
}

void Hose::SetEndObject(bool isEnd, const Ref<ME::GameObject>& object)
{
    if (isEnd)
        endObject = object;
    else
        startObject = object;
    dirty = true;
}

void Hose::OpenHelp()
{
    ME::Application::OpenURL(Ref<System::String>(System::String::New(kHelpAddress)));
}

ME::Vector3 Hose::GetWorldPoint(float fraction)
{
    int32_t knot = 0;
    const ME::Vector3 p = spline->InterpolateExtended(true, knot, fraction);
    // The point goes from curve space through hoseFrame into the hose object's space, then to the
    // world. The frame is that of the last build, the object's transform the current one.
    return (get_transform()->get_localToWorldMatrix() * hoseFrame).Matrix4x4MultiplyPoint3x4(p);
}

float Hose::RadiusFactor(float f)
{
    float s = 0.0f;
    // A sine shifted by a quarter turn is a cosine, so the factor starts at 1 and swings to 1 + 2
    // * bulgeAmount. With the defaults, f = 0.18 is half a period in: 1 - 0.2 * 2 = 0.6.
    if (bulge && bulgeStart < f && f < bulgeEnd)
        s = 1.0f + bulgeAmount * (1.0f - std::sin(float(bulgeCount) * (f - bulgeStart) /
                                                      std::max(bulgeEnd - bulgeStart, 0.01f) * 2.0f * kPi +
                                                  kPi * 0.5f));
    if (thicknessCurveOn)
    {
        const float c = (thicknessCurve.IsNull() ? 0.0f : thicknessCurve->Evaluate(f + curveOffset)) * thicknessScale;
        // The curve adds to the bulge's factor, or to 1 where there is none: c = 0.5 turns 0.6
        // into 1.1, and gives 1.5 outside the bulges.
        s = s != 0.0f ? s + c : 1.0f + c;
    }
    return s;
}

void Hose::BuildSpline()
{
    // The attachment settings are applied inverted: a start offset of (0, 0, 1) with no rotation
    // and unit scale puts the start point at z = -1 in the start object's space.
    const ME::Matrix4x4 a0 =
        ME::Matrix4x4::TRS(startOffset, ME::QuaternionEulerVector(startRotation), startScale).Matrix4x4Inverse();
    const ME::Matrix4x4 a1 =
        ME::Matrix4x4::TRS(endOffset, ME::QuaternionEulerVector(endRotation), endScale).Matrix4x4Inverse();
    const ME::Matrix4x4 s = startObject->get_transform()->get_localToWorldMatrix();
    const ME::Matrix4x4 e = endObject->get_transform()->get_localToWorldMatrix();
    const ME::Matrix4x4 sr = WithoutTranslation(s), er = WithoutTranslation(e);
    buildFrame = get_transform()->get_localToWorldMatrix();
    const ME::Matrix4x4 l = buildFrame.Matrix4x4Inverse();
    const ME::Matrix4x4 lr = WithoutTranslation(l);

    const ME::Vector3 pS = s.Matrix4x4MultiplyPoint3x4(Column(a0, 3));
    const ME::Vector3 pE = e.Matrix4x4MultiplyPoint3x4(Column(a1, 3));
    const ME::Vector3 dS = sr.Matrix4x4MultiplyVector(Column(a0, 2));
    const ME::Vector3 dE = er.Matrix4x4MultiplyVector(Column(a1, 2));
    const ME::Vector3 uS = sr.Matrix4x4MultiplyVector(Column(a0, 1));
    const ME::Vector3 uE = er.Matrix4x4MultiplyVector(Column(a1, 1));

    const float d = (pE - pS).Vector3Magnitude();
    ME::Vector3 dir = (pE - pS).Vector3Normalized();
    // End points almost together give no direction between them: the start attachment's forward
    // axis stands in.
    if (d < 0.01f)
        dir = dS.Vector3SqrMagnitude() > 0.0f ? dS.Vector3Normalized() : ME::Vector3{0.0f, 0.0f, 1.0f};
    const ME::Vector3 w = sr.Matrix4x4MultiplyVector(upVector);
    // Two cross products make right and up perpendicular to dir and to each other, even if
    // upVector leans. It must not run along dir, where the first product is zero.
    const ME::Vector3 right = ME::Vector3Cross(w, dir).Vector3Normalized();
    const ME::Vector3 up = ME::Vector3Cross(dir, right).Vector3Normalized();

    hoseFrame = FromColumns(lr.Matrix4x4MultiplyVector(right), lr.Matrix4x4MultiplyVector(up),
                            lr.Matrix4x4MultiplyVector(dir), l.Matrix4x4MultiplyPoint3x4(pS));
    const ME::Matrix4x4 r = WithoutTranslation(hoseFrame.Matrix4x4Inverse());
    const ME::Vector3 hS = r.Matrix4x4MultiplyVector(dS) * startHandleLength;
    const ME::Vector3 hE = r.Matrix4x4MultiplyVector(dE) * endHandleLength;
    workingUp = r.Matrix4x4MultiplyVector(uS);
    const ME::Vector3 endUp = r.Matrix4x4MultiplyVector(uE);
    // Rounding may push the cosine of parallel up vectors past 1.
    const float cosine = std::clamp(ME::Vector3Dot(workingUp, endUp), -1.0f, 1.0f);
    twistAngle = std::acos(cosine);
    // Nearly parallel vectors give no usable axis. BuildHose skips the rotation below the same
    // 0.0001, so the two limits must match.
    twistAxis = twistAngle > 0.0001f ? ME::Vector3Cross(workingUp, endUp).Vector3Normalized() : ME::Vector3Zero();

    SplineKnot& k0 = *spline->Knot(0);
    SplineKnot& k1 = *spline->Knot(1);
    k0.position = ME::Vector3Zero();
    k0.handleIn = -hS;
    k0.handleOut = hS;
    const ME::Vector3 far{0.0f, 0.0f, d};
    // Handles are points in curve space, not offsets, hence far is added to them; the first knot
    // sits at the origin, where both are the same.
    k1.position = far;
    k1.handleIn = far + hE;
    k1.handleOut = far - hE;
    spline->CalculateLength();
}

void Hose::BuildSection()
{
    // Each outline runs counterclockwise with x to the right and y up. The edge normals below and
    // the triangle winding in BuildHose rely on that direction.
    std::vector<Point2> points;
    float turn = 0.0f;
    if (sectionType == kSectionRound)
    {
        const int32_t sides = std::max(roundSides, 3);
        const float r = roundDiameter * 0.5f;
        // The closing point is the formula at j = sides, equal to the first up to rounding.
        for (int32_t j = 0; j <= sides; ++j)
        {
            const float a = 2.0f * kPi * float(j + 1) / float(sides);
            points.push_back(Point2{r * std::cos(a), r * std::sin(a)});
        }
        turn = roundRotation;
    }
    else if (sectionType == kSectionBox)
    {
        const float w = boxWidth * 0.5f, h = boxHeight * 0.5f;
        const float r = std::max(boxCornerRadius, 0.0f);
        const int32_t k = std::max(boxCornerSteps, 0);
        // Doubled corners give each side its own vertices, so the normals can break there; the
        // ring then has 9 points with the closing one instead of 5.
        if (k < 1 && hardBoxCorners == 1)
            points = {{w, h}, {-w, h}, {-w, h}, {-w, -h}, {-w, -h}, {w, -h}, {w, -h}, {w, h}};
        else if (k < 1)
            points = {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
        else
        {
            const float iw = w - r, ih = h - r;
            auto arc = [&](auto at) {
                // Adds only the inner points of a corner, as both ends are pushed outside the
                // loop. k = 3 makes 4 points per corner and 17 with the closing point.
                for (int32_t m = 1; m < k; ++m)
                {
                    const float a = kPi * 0.5f * float(m) / float(k);
                    points.push_back(at(std::cos(a), std::sin(a)));
                }
            };
            points.push_back({w, ih});
            arc([&](float c, float s) { return Point2{iw + r * c, ih + r * s}; });
            points.push_back({iw, h});
            points.push_back({-iw, h});
            arc([&](float c, float s) { return Point2{-iw - r * s, ih + r * c}; });
            points.push_back({-w, ih});
            points.push_back({-w, -ih});
            arc([&](float c, float s) { return Point2{-iw - r * c, -ih - r * s}; });
            points.push_back({-iw, -h});
            points.push_back({iw, -h});
            arc([&](float c, float s) { return Point2{iw + r * s, -ih - r * c}; });
            points.push_back({w, -ih});
        }
        // The seam needs a second vertex in the same place, as v is 0 at the first point and
        // uvScale.y at the last.
        points.push_back(points.front());
        turn = boxRotation;
    }
    else
    {
        // The half circle has radius h and its centre at x = c, which puts its far side at c - h =
        // -w. A width of 0.3 and a height of 0.2 give c = -0.05 and the far side at -0.15.
        const float w = dWidth * 0.5f, h = dHeight * 0.5f, c = h - w;
        const int32_t q = std::max(dRoundSteps, 2);
        const float r = std::max(dCornerRadius, 0.0f);
        const int32_t k = std::max(dCornerSteps, 0);
        auto halfRound = [&] {
            // Goes from the top through -x to the bottom without the two ends, which are pushed
            // around the call; q = 4 adds points at 45, 90 and 135 degrees.
            for (int32_t m = 1; m < q; ++m)
            {
                const float b = kPi * float(m) / float(q);
                points.push_back({c - h * std::sin(b), h * std::cos(b)});
            }
        };
        if (k < 1)
        {
            points.push_back({w, h});
            points.push_back({c, h});
            halfRound();
            points.push_back({c, -h});
            points.push_back({w, -h});
        }
        else
        {
            const float iw = w - r, ih = h - r;
            points.push_back({w, ih});
            for (int32_t m = 1; m < k; ++m)
            {
                const float a = kPi * 0.5f * float(m) / float(k);
                points.push_back({iw + r * std::cos(a), ih + r * std::sin(a)});
            }
            points.push_back({iw, h});
            points.push_back({c, h});
            halfRound();
            points.push_back({c, -h});
            points.push_back({iw, -h});
            for (int32_t m = 1; m < k; ++m)
            {
                const float a = kPi * 0.5f * float(m) / float(k);
                points.push_back({iw + r * std::sin(a), -ih - r * std::cos(a)});
            }
            points.push_back({w, -ih});
        }
        points.push_back(points.front());
        turn = sectionType == kSectionD ? dRotation : 0.0f;
    }

    const int32_t n = int32_t(points.size());
    ringSize = n;
    Fit(sectionPoints, n);
    Fit(sectionV, n);
    std::vector<float> along(size_t(n), 0.0f);
    for (int32_t j = 1; j < n; ++j)
        along[size_t(j)] = along[size_t(j - 1)] + std::hypot(points[size_t(j)].x - points[size_t(j - 1)].x,
                                                             points[size_t(j)].y - points[size_t(j - 1)].y);
    // v follows the distance walked, not the point index, so short edges get a small share of it.
    // On a 0.2 square the second corner lies at 0.2 / 0.8, a quarter of uvScale.y.
    const float total = along.back();
    for (int32_t j = 0; j < n; ++j)
        // A section of no size has no perimeter to spread v over.
        (*sectionV)[j] = ME::Vector2{0.0f, total > 0.0f ? uvScale.y * along[size_t(j)] / total : 0.0f};
    const float radians = turn * kPi / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    for (int32_t j = 0; j < n; ++j)
    {
        Point2 p = points[size_t(j)];
        if (turn != 0.0f)
            p = Point2{p.x * cs - p.y * sn, p.y * cs + p.x * sn};
        (*sectionPoints)[j] = ME::Vector3{p.x, p.y, 0.0f};
    }
    if (!ownNormals)
        return;
    Fit(sectionNormals, n);
    auto edgeNormal = [&](int32_t from) {
        // An edge turned clockwise by a quarter points outward on a counterclockwise outline: the
        // top edge (-1, 0) gives (0, 1). The modulo leads the last point back to the first.
        const ME::Vector3 e = ((*sectionPoints)[(from + 1) % n] - (*sectionPoints)[from]).Vector3Normalized();
        return ME::Vector3{e.y, -e.x, 0.0f};
    };
    for (int32_t j = 0; j < n; ++j)
        (*sectionNormals)[j] = edgeNormal(j);
    // A point on a zero-length edge (the closing point, doubled corners) takes the normal of the
    // point it repeats: the first point's for the closing one, else the edge before it.
    for (int32_t j = 0; j < n; ++j)
    {
        if ((*sectionNormals)[j].Vector3SqrMagnitude() > 0.0f)
            continue;
        if (j == n - 1)
            (*sectionNormals)[j] = (*sectionNormals)[0];
        else if (j > 0)
            (*sectionNormals)[j] = (*sectionNormals)[j - 1];
    }
}

void Hose::BuildHose()
{
    if (!Alive(Ref<ME::Object>(mesh.Get())))
    {
        Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
        mesh = Alive(Ref<ME::Object>(filter.Get())) ? filter->get_sharedMesh() : Ref<ME::Mesh>();
        if (!Alive(Ref<ME::Object>(mesh.Get())))
        {
            // Advance and LateUpdate clear the flag before the call; setting it again makes a
            // later frame retry.
            dirty = true;
            return;
        }
    }
    // BuildSpline writes to knots 0 and 1 but does not create them.
    if (spline->KnotCount() == 0)
    {
        spline->AddKnot(ME::Vector3Zero(), ME::Vector3Zero(), ME::Vector3Zero());
        spline->AddKnot(ME::Vector3Zero(), ME::Vector3Zero(), ME::Vector3Zero());
    }
    // The cap is written back to the field: a radius of 0.15 on a 0.2 box becomes 0.1. Beyond it
    // the corner arcs would overlap.
    boxCornerRadius = std::min(boxCornerRadius, 0.5f * std::min(std::fabs(boxWidth), std::fabs(boxHeight)));
    const bool straight = !(Alive(Ref<ME::Object>(startObject.Get())) && Alive(Ref<ME::Object>(endObject.Get())));
    if (!straight)
        BuildSpline();

    const int32_t count = std::max(segments, 3);
    if (rebuildSection || sectionPoints.IsNull() || (ownNormals && sectionNormals.IsNull()))
    {
        rebuildSection = false;
        BuildSection();
    }
    // Sized from the settings of this build, so that a changed segment count never runs past the
    // arrays; they are only reallocated when a length changes.
    const int32_t n = ringSize;
    // The count + 1 rings come first, then the two cap centres. The default 45 segments and 8
    // sides give n = 9, so 46 * 9 + 2 = 416 vertices and 6 * 45 * 8 + 48 = 2208 indices.
    vertexCount = (count + 1) * n + (capEnds ? 2 : 0);
    Fit(vertices, vertexCount);
    Fit(uvs, vertexCount);
    if (ownNormals)
        Fit(normals, vertexCount);
    Fit(triangles, 6 * count * (n - 1) + (capEnds ? 6 * (n - 1) : 0));
    if (vertexCount == 0)
        return;

    for (int32_t i = 0; i <= count; ++i)
    {
        const float f = float(i) / float(count);
        ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
        if (straight)
            m.m23 = straightLength * f;
        else
        {
            int32_t knot = 0;
            const ME::Vector3 p = spline->InterpolateExtended(true, knot, f);
            // A second sample slightly further on gives the tangent; for the last ring it lies at
            // 1.001, so the spline has to continue past its end.
            const ME::Vector3 q = spline->InterpolateExtended(true, knot, f + 0.001f);
            const ME::Vector3 forward = (q - p).Vector3Normalized();
            ME::Vector3 up = workingUp;
            // Spreads the twist evenly: with 90 degrees between the up vectors, the middle ring is
            // turned by 45.
            if (twistAngle > 0.0001f)
                up = RotateAbout(up, twistAxis, f * twistAngle);
            const ME::Vector3 right = ME::Vector3Cross(up, forward).Vector3Normalized();
            m = hoseFrame * FromColumns(right, ME::Vector3Cross(forward, right), forward, p);
        }
        // Normals must turn with the ring but not move with it. hoseFrame can also carry the
        // object's scale, hence the normalizing below.
        const ME::Matrix4x4 normalMatrix = WithoutTranslation(m);
        const float s = RadiusFactor(f);
        for (int32_t j = 0; j < n; ++j)
        {
            const int32_t k = i * n + j;
            if (makeUVs)
                (*uvs)[k] = ME::Vector2{f * 0.999999f * uvScale.x, (*sectionV)[j].y};
            const ME::Vector3 sp = (*sectionPoints)[j];
            (*vertices)[k] = m.Matrix4x4MultiplyPoint3x4(s != 0.0f ? sp * s : sp);
            if (ownNormals)
                (*normals)[k] = normalMatrix.Matrix4x4MultiplyVector((*sectionNormals)[j]).Vector3Normalized();
        }
    }
    if (capEnds)
    {
        auto centre = [&](float f) {
            if (straight)
                return ME::Vector3{0.0f, 0.0f, straightLength * f};
            int32_t knot = 0;
            return hoseFrame.Matrix4x4MultiplyPoint3x4(spline->InterpolateExtended(true, knot, f));
        };
        (*vertices)[vertexCount - 2] = centre(0.0f);
        (*vertices)[vertexCount - 1] = centre(1.0f);
        if (makeUVs)
            (*uvs)[vertexCount - 2] = (*uvs)[vertexCount - 1] = ME::Vector2{};
        if (ownNormals)
        {
            (*normals)[vertexCount - 2] = (*normals)[0];
            (*normals)[vertexCount - 1] = (*normals)[count * n];
        }
    }

    int32_t t = 0;
    IndexArray& tri = *triangles;
    auto add = [&](int32_t a, int32_t b, int32_t c) {
        tri[t++] = a;
        tri[t++] = b;
        tri[t++] = c;
    };
    // The opposite order to the end cap, because this cap faces back along the hose and that one
    // forward.
    if (capEnds)
        for (int32_t j = 0; j + 1 < n; ++j)
            add(j + 1, j, vertexCount - 2);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j + 1 < n; ++j)
        {
            // n - 1 quads close the ring, since its last point repeats the first. With n = 9 the
            // first quad is (0, 1, 10) and (0, 10, 9).
            const int32_t b = i * n + j;
            add(b, b + 1, b + n + 1);
            add(b, b + n + 1, b + n);
        }
    if (capEnds)
        for (int32_t j = 0; j + 1 < n; ++j)
        {
            const int32_t e = count * n + j;
            add(e, e + 1, vertexCount - 1);
        }

    // The old triangles go first, as they could point past the end of a shorter vertex array.
    mesh->Clear();
    mesh->set_subMeshCount(1);
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    if (ownNormals)
        mesh->set_normals(normals);
    else
        mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    if (optimize)
        mesh->Optimize();
    if (buildTangents)
        SplineMeshUtility::CalculateMeshTangents(mesh);
    if (updateCollider)
    {
        if (meshCollider.IsNull())
            meshCollider = GetComponent<ME::MeshCollider>();
        if (Alive(Ref<ME::Object>(meshCollider.Get())))
        {
            // The mesh object is usually the same as before with new contents; detaching it first
            // makes the assignment a real change for the collider.
            meshCollider->set_sharedMesh(nullptr);
            meshCollider->set_sharedMesh(mesh);
        }
    }
}

void Hose::Advance(float dt)
{
    if (scrollCurve)
    {
        curveOffset += scrollSpeed * dt;
        // Wraps by one span: with limits -1 and 2, an offset of 2.1 becomes -0.9. Only one span is
        // taken off per call, so a step must stay shorter than that.
        if (curveOffset > scrollMax)
            curveOffset -= scrollMax - scrollMin;
        if (curveOffset < scrollMin)
            curveOffset += scrollMax - scrollMin;
        dirty = true;
    }
    // Compares with the pose at the last noted change, not in the last frame, so slow drift adds
    // up until it passes the limit.
    auto watch = [&](const Ref<ME::GameObject>& object, ME::Vector3& position, ME::Vector3& angles) {
        if (!Alive(Ref<ME::Object>(object.Get())))
            return;
        Ref<ME::Transform> t = object->get_transform();
        const ME::Vector3 p = t->get_position();
        if (Moved(p, position))
        {
            position = p;
            dirty = true;
        }
        const ME::Vector3 a = t->get_rotation().QuaternionGetEulerAngles();
        if (Moved(a, angles))
        {
            angles = a;
            dirty = true;
        }
    };
    watch(startObject, lastStartPosition, lastStartAngles);
    watch(endObject, lastEndPosition, lastEndAngles);
    if (!rebuildInLateUpdate && (autoRebuild || autoRebuildAlways) && dirty)
    {
        dirty = false;
        BuildHose();
    }
}

void Hose::Update()
{
    // Needed in late mode too: scrolling and watching stay here, and only the build moves to
    // LateUpdate.
    Advance(ME::Time::get_deltaTime());
}

void Hose::LateUpdate()
{
    if (rebuildInLateUpdate && (autoRebuild || autoRebuildAlways) && dirty)
    {
        dirty = false;
        BuildHose();
    }
}

void HoseAttachment::Place()
{
    if (!Alive(Ref<ME::Object>(hose.Get())))
        return;
    Ref<ME::Transform> own = get_transform();
    const ME::Vector3 p = hose->GetWorldPoint(fraction);
    if (alignRotation)
    {
        // Looking from p to a point slightly further along gives the hose's direction; the extra
        // rotation then applies in the axes of that orientation.
        const ME::Vector3 q = hose->GetWorldPoint(fraction + 0.001f);
        own->set_rotation(ME::QuaternionLookRotation(q - p) * ME::QuaternionEulerVector(rotation));
    }
    // The rotation has to be set first, as TransformDirection turns the offset by it.
    own->set_position(p + own->TransformDirection(offset));
}

} // namespace Kits::Splines
