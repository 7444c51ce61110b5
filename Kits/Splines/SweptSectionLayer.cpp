/*
 * Turns one curve of the section shape into a polygon, sizes the swept mesh arrays from it and
 * hands those arrays to the loft. CanBuild must come first, because it clamps the two curve
 * indices that the later steps use unchecked. PrepareBuild then samples the section into reusable
 * lists, copies them into arrays and lets PrepareRows and PrepareCaps derive their sizes from the
 * result. The counting, sub-mesh and copy methods share one fixed order: swept surface, start cap
 * if on, end cap if on. The remaining methods react to edits of the shapes, reset the curves and
 * duplicate the layer.
 */
#include "Kits/Splines/SweptSectionLayer.h"

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Tests both the engine object and its curve list, since a reference can outlive the object it
// names. An empty list passes here; CanBuild rejects it through ClampIndex.
bool HasCurves(const Ref<SplineShape>& shape)
{
    return Alive(Ref<ME::Object>(shape.Get())) && !shape->splines.IsNull();
}

// Into the list; -1 for an empty one.
int32_t ClampIndex(int32_t index, int32_t count)
{
    if (index < 0)
        index = 0;
    // With three curves, index 7 becomes 2. With none, 0 >= 0 holds and the result is -1.
    return index >= count ? count - 1 : index;
}
} // namespace

SweptSectionLayer::SweptSectionLayer()
{
    // Scale curves start at 1 and offset, twist and colour curves at 0.
    scaleXCurve = FlatCurve(1.0f);
    scaleYCurve = FlatCurve(1.0f);
    offsetXCurve = FlatCurve(0.0f);
    offsetYCurve = FlatCurve(0.0f);
    offsetZCurve = FlatCurve(0.0f);
    twistCurve = FlatCurve(0.0f);
    redCurve = FlatCurve(0.0f);
    greenCurve = FlatCurve(0.0f);
    blueCurve = FlatCurve(0.0f);
    alphaCurve = FlatCurve(0.0f);
    // The work lists are made once here and cleared for each build, so the sampling code can use
    // them without null checks.
    pointList = PointList::New();
    uvList = UVList::New();
    colourList = ColourList::New();
    capTriangles = IndexList::New();
    breakRows = IndexList::New();
}

bool SweptSectionLayer::CanBuild()
{
    if (!switchedOn || !HasCurves(sectionShape) || !HasCurves(pathShape))
        return false;
    // The clamped indices are written back to the fields, and PrepareBuild, Alignment and
    // PrepareRows rely on them. A -1 stored for an empty shape returns to 0 on the first call
    // after the shape gains a curve.
    pathCurve = ClampIndex(pathCurve, pathShape->CurveCount());
    sectionCurve = ClampIndex(sectionCurve, sectionShape->CurveCount());
    // A shape without curves, or a curve without knots, has nothing to sweep: the layer adds no
    // vertex instead of failing on the first curve access.
    return pathCurve >= 0 && sectionCurve >= 0 && pathShape->Curve(pathCurve)->KnotCount() > 0 &&
           sectionShape->Curve(sectionCurve)->KnotCount() > 0;
}

ME::Matrix4x4 SweptSectionLayer::SectionMatrix() const
{
    ME::Matrix4x4 s = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Translate(s, sectionOffset.x, sectionOffset.y, sectionOffset.z);
    // The rotation field holds degrees while Rotate is given radians.
    MatrixHelpers::Rotate(s, sectionRotation.x * kDegreesToRadians, sectionRotation.y * kDegreesToRadians,
                          sectionRotation.z * kDegreesToRadians);
    return s;
}

ME::Vector3 SweptSectionLayer::Alignment() const
{
    if (!alignSection)
        return ME::Vector3Zero();
    const Spline& c = *sectionShape->Curve(sectionCurve);
    const Spline& first = *sectionShape->Curve(0);
    if (c.KnotCount() == 0 || first.KnotCount() == 0)
        return ME::Vector3Zero();
    // The shift is added to samples and knots before the section matrix. If curve 0 starts at x =
    // 1 and this curve at x = 4, each point moves by -3; for curve 0 itself the shift is zero.
    return first.Knot(0)->position - c.Knot(0)->position;
}

template <class T>
void SweptSectionLayer::KeepArray(const Ref<System::Collections::Generic::List<T>>& list,
                                  Ref<SR::ManagedArray<T>>& array)
{
    // The array must have the list's length before the loop, which writes by index.
    Fit(array, list->Count());
    for (int32_t i = 0; i < list->Count(); ++i)
        (*array)[i] = (*list)[i];
}

// The kinds the layers keep; the multi-section layer uses them from its own unit.
template void SweptSectionLayer::KeepArray<ME::Vector3>(const Ref<System::Collections::Generic::List<ME::Vector3>>&,
                                                         Ref<SR::ManagedArray<ME::Vector3>>&);
template void SweptSectionLayer::KeepArray<ME::Vector2>(const Ref<System::Collections::Generic::List<ME::Vector2>>&,
                                                         Ref<SR::ManagedArray<ME::Vector2>>&);

// Dereferences both shapes and their curves without checks, so CanBuild must have returned true.
// The order inside matters: sampling fixes the point count, the planar remap edits the lists, and
// the arrays, rows and caps are then sized from them.
bool SweptSectionLayer::PrepareBuild(const Ref<LoftObject>& loft, int32_t)
{
    pointList->Clear();
    uvList->Clear();
    colourList->Clear();
    const ME::Matrix4x4 s = SectionMatrix();
    const ME::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    if (get_enabled())
    {
        sectionFirst = pointList->Count();
        const Spline& c = *sectionShape->Curve(sectionCurve);
        const bool closed = c.closed;
        const bool byLength = sectionShape->byLength;
        const ME::Vector3 a = Alignment();
        // Brings a fraction on a closed curve back into one turn: 1.25 gives 0.25, -0.25 gives
        // 0.75. Since 1.0 gives 0, a sweep of the whole closed curve ends on a repeat of its first
        // point, which closes the polygon. Open curves keep fractions outside 0 to 1.
        auto wrap = [closed](float u) {
            if (!closed)
                return u;
            if (u < 0.0f)
                u += 1.0f;
            return u - std::floor(u);
        };
        int32_t k = -1;
        float u = wrap(sectionStart);
        pointList->Add(s.Matrix4x4MultiplyPoint3x4(c.InterpolateExtended(byLength, k, u, KnotAlpha::OfSegments) + a));
        uvList->Add(ME::Vector2{0.0f, sectionStart});
        colourList->Add(white);
        const float step = sectionStep < kMinimumStep ? kMinimumStep : sectionStep;
        // Truncation keeps the real spacing at or above the step: a stretch of 10 with step 3
        // gives m = 3 and a spacing of 3.33. When the stretch is shorter than the step, m is 0,
        // the loop is skipped (so nothing divides by m) and the section is a single point.
        const int32_t m = int32_t(c.length * sectionLength / step);
        for (int32_t j = 1; j <= m; ++j)
        {
            const float t = float(j) / float(m);
            u = wrap(sectionStart + t * sectionLength);
            int32_t next = -1;
            const ME::Vector3 q = s.Matrix4x4MultiplyPoint3x4(c.InterpolateExtended(byLength, next, u, KnotAlpha::OfSegments) + a);
            if (includeKnots && next != k)
            {
                const float last = j == m ? 1.0f : 0.0f;
                // Adds the knots passed since the previous sample, so that corners between samples
                // survive: going from index 1 to 3 inserts knots 2 and 3 before the sample itself.
                // When a wrap lowers the index, this loop does nothing and k restarts from the
                // lower value.
                for (int32_t n = k + 1; n <= next; ++n)
                {
                    pointList->Add(s.Matrix4x4MultiplyPoint3x4(c.Knot(n)->position + a));
                    uvList->Add(ME::Vector2{0.0f, c.Knot(n - 1)->lengthAtEnd / c.length + last});
                    colourList->Add(white);
                }
                k = next;
            }
            pointList->Add(q);
            uvList->Add(ME::Vector2{0.0f, u});
            colourList->Add(white);
        }
        // Knots make the count unpredictable, so the last index is known only after the loop.
        sectionLast = pointList->Count() - 1;
    }
    if (planarUV && planarMode == 0 && pointList->Count() > 0)
    {
        auto component = [this](const ME::Vector3& p) {
            // 1 selects y and 2 selects z; other values fall back to x.
            return planarAxis == 1 ? p.y : planarAxis == 2 ? p.z : p.x;
        };
        float lo = component((*pointList)[0]);
        float hi = lo;
        for (int32_t i = 0; i < pointList->Count(); ++i)
        {
            lo = std::fmin(lo, component((*pointList)[i]));
            hi = std::fmax(hi, component((*pointList)[i]));
        }
        // A flat section maps every point to 0 rather than dividing by a zero range.
        const float range = hi - lo;
        // Points and UVs were added in pairs, so one index serves both lists. With a range from -2
        // to 6, a point at 0 maps to 0.25.
        for (int32_t i = 0; i < uvList->Count(); ++i)
            (*uvList)[i].y = range == 0.0f ? 0.0f : (component((*pointList)[i]) - lo) / range;
    }
    KeepArray(pointList, sectionPoints);
    KeepArray(uvList, sectionUVs);
    const int32_t count = sectionPoints->GetLength();
    Fit(sectionNormals, count);
    // Seeds each entry with the point's position; the edge loop below overwrites it wherever an
    // edge starts.
    for (int32_t i = 0; i < count; ++i)
        (*sectionNormals)[i] = (*sectionPoints)[i];
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        // The normal is the edge to the next point turned a quarter turn in the xy plane: edge (1,
        // 0, 0) gives (0, 1, 0). It is not normalised, so its length follows the edge.
        const ME::Vector3 e = (*sectionPoints)[i + 1] - (*sectionPoints)[i];
        (*sectionNormals)[i] = ME::Vector3{-e.y, e.x, 0.0f};
    }
    // The last point starts no edge and borrows the normal before it.
    if (count > 1)
        (*sectionNormals)[count - 1] = (*sectionNormals)[count - 2];
    sectionSize = SplineMeshUtility::PointBounds(sectionPoints, sectionMin, sectionMax);
    // Reads sectionFirst, sectionLast and the length of sectionPoints, so it has to follow the
    // sampling and the copies above.
    PrepareRows(loft);
    if (startCap || endCap)
        PrepareCaps();
    return true;
}

void SweptSectionLayer::PrepareRows(const Ref<LoftObject>& loft)
{
    const float length = pathShape->Curve(pathCurve)->length * pathLength;
    builtPathLength = length;
    // A zero or negative step would divide by zero or ask for endless rows.
    const float step = pathStep < kMinimumStep ? kMinimumStep : pathStep;
    const float rows = std::ceil(length / step);
    // At least two rows are needed to form a quad, and Locate reads row pathRows - 2. A length of
    // 10 with step 0.5 gives 20 rows and 19 gaps; with five section points that makes 19 * 4 * 6 =
    // 456 indices and 100 vertices.
    pathRows = rows < 2.0f ? 2 : int32_t(rows);
    // One count for the array and the build: the quads between consecutive rows.
    indexCount = (pathRows - 1) * (sectionLast - sectionFirst) * 6;
    const bool enabled = get_enabled();
    if (enabled)
        Fit(tris, indexCount);
    // A pure rotation in degrees, with no offset and unit scale.
    if (enabled)
        uvMatrix = ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(uvRotate.x, uvRotate.y, 0.0f),
                                      ME::Vector3One());
    vertexCount = pathRows * sectionPoints->GetLength();
    Fit(verts, vertexCount);
    // The undraped copy is needed only when draping, because Conform reads from it and writes to
    // verts.
    if (conform)
        Fit(unconformedVerts, vertexCount);
    Fit(uvs, vertexCount);
    if (loft->useColours)
        Fit(colours, vertexCount);
}

void SweptSectionLayer::PrepareCaps()
{
    // The outline is triangulated once, and both caps take their index count from that list.
    SplineMeshUtility::Triangulate(sectionPoints, capTriangles);
    const int32_t points = sectionPoints->GetLength();
    const int32_t indices = capTriangles->Count();
    auto prepare = [&](Ref<PointArray>& v, Ref<UVArray>& uv, Ref<ColourArray>& c, Ref<IndexArray>& t) {
        // Vertices and UVs are replaced as a pair, so their lengths cannot drift apart.
        if (v.IsNull() || v->GetLength() != points || uv.IsNull() || uv->GetLength() != points)
        {
            v = PointArray::New(points);
            uv = UVArray::New(points);
        }
        Fit(c, points);
        Fit(t, indices);
    };
    if (startCap)
        prepare(startCapVerts, startCapUVs, startCapColours, startCapTris);
    if (endCap)
        prepare(endCapVerts, endCapUVs, endCapColours, endCapTris);
}

int32_t SweptSectionLayer::GetVertexCount()
{
    // Must agree with what CopyVertexArrays writes, cap by cap. PrepareBuild has to run first,
    // since the arrays are read without null checks.
    int32_t count = verts->GetLength();
    if (startCap)
        count += startCapVerts->GetLength();
    if (endCap)
        count += endCapVerts->GetLength();
    return count;
}

int32_t SweptSectionLayer::GetSubMeshCount()
{
    return 1 + (startCap ? 1 : 0) + (endCap ? 1 : 0);
}

Ref<ME::Material> SweptSectionLayer::GetSubMeshMaterial(int32_t subMesh)
{
    if (subMesh == 0)
        return material;
    // Sub-mesh 1 is the first cap that is on: the end cap moves up from 2 to 1 when the start cap
    // is off. GetSubMeshTriangles makes the same choice, so material and triangles stay matched.
    if (subMesh == 1)
        return startCap ? startCapMaterial : endCapMaterial;
    return endCapMaterial;
}

Ref<LoftLayerBase::IndexArray> SweptSectionLayer::GetSubMeshTriangles(int32_t subMesh)
{
    if (subMesh == 0)
        return tris;
    if (subMesh == 1)
        return startCap ? startCapTris : endCapTris;
    return endCapTris;
}

void SweptSectionLayer::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, int32_t first)
{
    // With 100 swept vertices, five-point caps and first = 40, the surface fills 40 to 139, the
    // start cap 140 to 144 and the end cap starts at 145.
    CopyInto(verts, vertices, first);
    CopyInto(uvs, uvArray, first);
    first += verts->GetLength();
    if (startCap)
    {
        CopyInto(startCapVerts, vertices, first);
        CopyInto(startCapUVs, uvArray, first);
        first += startCapVerts->GetLength();
    }
    if (endCap)
    {
        CopyInto(endCapVerts, vertices, first);
        CopyInto(endCapUVs, uvArray, first);
    }
}

void SweptSectionLayer::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray,
                                         Ref<ColourArray>& colourArray, int32_t first)
{
    // The offset is passed by value, so `first` still marks the layer's start for the colours
    // below.
    CopyVertexArrays(vertices, uvArray, first);
    CopyInto(colours, colourArray, first);
    first += verts->GetLength();
    if (startCap)
    {
        CopyInto(startCapColours, colourArray, first);
        first += startCapVerts->GetLength();
    }
    if (endCap)
        CopyInto(endCapColours, colourArray, first);
}

Ref<ME::Component> SweptSectionLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    if (target.IsNull())
        SR::ThrowNullReference();
    Ref<SweptSectionLayer> copy = target->AddComponent<SweptSectionLayer>();
    // The arrays must be dropped after this copy, not before, or the new component would receive
    // null references.
    CopyComponent(Ref<ME::Component>(this), Ref<ME::Component>(copy.Get()));
    ForgetArrays();
    return nullptr;
}

// Drops the arrays that PrepareRows and PrepareCaps size, so that two layers don't write into the
// same ones. Until the next PrepareBuild, verts is null and GetVertexCount must not be called.
void SweptSectionLayer::ForgetArrays()
{
    unconformedVerts = nullptr;
    verts = nullptr;
    uvs = nullptr;
    colours = nullptr;
    tris = nullptr;
    startCapVerts = nullptr;
    startCapUVs = nullptr;
    startCapTris = nullptr;
    startCapColours = nullptr;
    endCapVerts = nullptr;
    endCapUVs = nullptr;
    endCapTris = nullptr;
    endCapColours = nullptr;
}

void SweptSectionLayer::SectionChanged(const Ref<Spline>& spline)
{
    if (!HasCurves(pathShape) || !HasCurves(sectionShape))
        return;
    // An index left behind by a removed curve is reset and this call ends without a rebuild.
    if (pathCurve >= pathShape->CurveCount())
    {
        pathCurve = 0;
        return;
    }
    if (sectionCurve >= sectionShape->CurveCount())
    {
        sectionCurve = 0;
        return;
    }
    // Compares identity, not content: edits to other curves of the same shapes are ignored.
    if (spline.Get() != pathShape->Curve(pathCurve).Get() && spline.Get() != sectionShape->Curve(sectionCurve).Get())
        return;
    // The loft is looked up on this layer's own game object and must exist there.
    Ref<LoftObject> loft = GetComponent<LoftObject>();
    if (loft.IsNull())
        SR::ThrowNullReference();
    loft->rebuild = true;
    loft->BuildLoftMesh();
}

void SweptSectionLayer::Help()
{
    // HelpPageId is virtual, so a derived layer can open its own page.
    const std::string address = std::string(kHelpAddress) + std::to_string(HelpPageId());
    ME::Application::OpenURL(System::String::New(address.c_str()));
}

void SweptSectionLayer::ResetCurvesToKnots()
{
    if (!Alive(Ref<ME::Object>(pathShape.Get())))
        return;
    const Spline& path = *pathShape->Curve(pathCurve);
    // These arrays hold references, so the edits below reach the curves in the fields.
    Curve zeroCurves[] = {twistCurve, offsetXCurve, offsetYCurve, offsetZCurve};
    Curve oneCurves[] = {scaleXCurve, scaleYCurve};
    // Key 0 is removed until none is left, as each removal moves the later keys down.
    for (Curve& curve : zeroCurves)
        while (curve->get_length() > 0)
            curve->RemoveKey(0);
    for (Curve& curve : oneCurves)
        while (curve->get_length() > 0)
            curve->RemoveKey(0);
    for (int32_t i = 0; i < path.KnotCount(); ++i)
    {
        // Key times are fractions of the whole curve: 5 along a length of 20 gives 0.25.
        const float t = path.Knot(i)->lengthAtEnd / path.length;
        for (Curve& curve : zeroCurves)
            curve->AddKey(ME::KeyframeCtor(t, 0.0f));
        for (Curve& curve : oneCurves)
            curve->AddKey(ME::KeyframeCtor(t, 1.0f));
    }
}

float SweptSectionLayer::LayerLength()
{
    // 1 stands in for the length when the shape is gone.
    if (!Alive(Ref<ME::Object>(pathShape.Get())))
        return 1.0f;
    return pathShape->Curve(pathCurve)->length * pathLength;
}

float SweptSectionLayer::SectionCurveLength()
{
    if (!Alive(Ref<ME::Object>(sectionShape.Get())))
        return 1.0f;
    return sectionShape->Curve(sectionCurve)->length;
}

void SweptSectionLayer::SetConformTarget(const Ref<ME::GameObject>& target)
{
    conformTarget = target;
    // A null or destroyed target leaves the old collider in place; Conform tests the target too
    // and doesn't cast against it.
    if (Alive(Ref<ME::Object>(target.Get())))
        conformCollider = target->GetComponent<ME::Collider>();
}

float SweptSectionLayer::Fraction(float x, float& fraction)
{
    // Truncation keeps the sign: -1.25 gives -0.25, where a floor would give 0.75.
    fraction = x - std::trunc(x);
    return fraction;
}

float SweptSectionLayer::EaseInOutSine(float a, float b, float t)
{
    // Half a cosine wave: from 0 to 10, t = 0.25 gives about 1.46 and t = 0.5 gives 5. t is not
    // clamped, so values past 1 head back towards a.
    return a + (b - a) * (1.0f - std::cos(3.14159265f * t)) * 0.5f;
}

} // namespace Kits::Splines
