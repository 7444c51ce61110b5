/*
 * Sweeps a blend of several cross sections along a path spline and answers surface queries on the
 * result. PrepareBuild samples the sections into point arrays of equal length, fixes the grid size
 * and triangulates the caps. BuildMesh then places one blended outline per row and writes
 * triangles and caps into the arrays sized there, so it has to run after PrepareBuild.
 * SurfacePointAt evaluates the curves directly, while the other surface queries interpolate the
 * vertices of the last build through GridPoint. Rows, caps and direct queries share the same span
 * search and easing, which keeps their shapes in step.
 */
#include "Kits/Splines/MultiSectionLayer.h"

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineMeshUtility.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Both keys hold 1, so switching on a blend scale leaves the section's size unchanged until the
// curve is edited.
Ref<ME::AnimationCurve> OneCurve()
{
    Ref<ME::AnimationCurve> curve(SR::New<ME::AnimationCurve>());
    curve->AddKey(ME::KeyframeCtor(0.0f, 1.0f));
    curve->AddKey(ME::KeyframeCtor(1.0f, 1.0f));
    return curve;
}

} // namespace

MultiSectionLayer::MultiSectionLayer()
{
    sections = SectionList::New();
    blendScaleXCurve = OneCurve();
    blendScaleYCurve = OneCurve();
    easing = Ref<Easing>(SR::New<Easing>());
    endCapTriangles = IndexList::New();
}

// The tests run from left to right: the shape must be alive before its spline list is read, and
// the list must exist before its curves are counted.
bool MultiSectionLayer::HasPath() const
{
    return Alive(Ref<ME::Object>(pathShape.Get())) && !pathShape->splines.IsNull() && pathShape->CurveCount() > 0;
}

// Checks the sections only; a missing path is caught later by PrepareBuild. A single section
// passes here, but BuildMesh writes nothing for fewer than two.
bool MultiSectionLayer::CanBuild()
{
    if (!switchedOn || sections->Count() == 0)
        return false;
    for (int32_t i = 0; i < sections->Count(); ++i)
        if (!Alive(Ref<ME::Object>((*sections)[i]->shape.Get())))
            return false;
    return true;
}

ME::Matrix4x4 MultiSectionLayer::SectionMatrixOf(const LoftSection& section) const
{
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Translate(m, sectionOffset.x, sectionOffset.y, sectionOffset.z);
    // The layer's and the section's angles are added axis by axis, in degrees, before one rotation
    // is made from them; two rotations applied in turn would give a different result.
    const ME::Vector3 angles = sectionRotation + section.rotation;
    MatrixHelpers::Rotate(m, angles.x * kDegreesToRadians, angles.y * kDegreesToRadians, angles.z * kDegreesToRadians);
    return m;
}

// Maps across 0..1 onto the section's own range or the layer's. With start 0.25 and length 0.5,
// across 0.5 gives 0.5. Only a closed curve wraps, so on an open one the value may leave 0..1.
float MultiSectionLayer::SectionParameter(const LoftSection& section, float across) const
{
    const float start = section.useOwnRange ? section.start : sectionStart;
    const float span = section.useOwnRange ? section.length : sectionLength;
    float t = start + span * across;
    if (section.shape->Curve(section.curve)->closed)
        t = Wrap(t);
    return t;
}

// Samples one section into steps + 1 points, using the layer's lists as scratch space and the
// section's arrays as the result. The step count must be above zero because it divides. Every
// section must get the same count, since blending pairs points by index.
void MultiSectionLayer::BuildSectionPoints(const Ref<LoftSection>& section, int32_t steps, ME::Vector3 alignOffset,
                                           float uvLength)
{
    LoftSection& s = *section;
    pointList->Clear();
    uvList->Clear();
    colourList->Clear();
    const ME::Matrix4x4 m = SectionMatrixOf(s);
    sectionFirst = pointList->Count();
    const Spline& curve = *s.shape->Curve(s.curve);
    const bool byLength = s.shape->byLength;
    const float start = s.useOwnRange ? s.start : sectionStart;
    const float span = s.useOwnRange ? s.length : sectionLength;
    float distance = 0.0f;
    // The end is included: 4 steps sample the range at 0, 0.25, 0.5, 0.75 and 1, which makes 5
    // points.
    for (int32_t i = 0; i <= steps; ++i)
    {
        float t = start + span * (float(i) / float(steps));
        if (curve.closed)
            t = Wrap(t);
        int32_t knot = -1;
        // Both offsets are added before the matrix, so they turn with the section. The scale comes
        // after it and therefore stretches along the axes of the already rotated outline.
        const ME::Vector3 p = m.Matrix4x4MultiplyPoint3x4(curve.InterpolateExtended(byLength, knot, t, KnotAlpha::OfSegments) + alignOffset + s.offset);
        const ME::Vector3 point = ME::Vector3Scale(p, s.scale);
        // Measured between scaled points, so U follows the size the section really has. Index i -
        // 1 is the previous sample because the list was cleared above.
        if (i > 0)
            distance += ME::Vector3Distance(point, (*pointList)[i - 1]);
        pointList->Add(point);
        // All sections divide by the same uvLength: with 4, a point 2 units along gets U 0.5.
        // BuildMesh reads only this U and works out V for each row.
        uvList->Add(ME::Vector2{uvAcrossByDistance ? distance / uvLength : t, start});
    }
    sectionLast = pointList->Count() - 1;
    // The scratch lists are cleared for the next section, so the result must be stored with this
    // one; rows and caps read it from there.
    KeepArray(pointList, s.points);
    KeepArray(uvList, s.uvs);
    s.size = SplineMeshUtility::PointBounds(s.points, s.boundsMin, s.boundsMax);
}

int32_t MultiSectionLayer::FindSpan(float& t, float pathPosition) const
{
    return FindSpanIn(sections, t, pathPosition);
}

// Sections must be ordered by position. For positions 0, 0.4 and 1, a path position of 0.7 gives
// span 1 and t = (0.7 - 0.4) / 0.6 = 0.5.
int32_t MultiSectionLayer::FindSpanIn(const Ref<SectionList>& sections, float& t, float pathPosition)
{
    const int32_t count = sections->Count();
    if (count < 2)
    {
        t = pathPosition;
        return 0;
    }
    for (int32_t i = 0; i < count - 1; ++i)
    {
        const float next = (*sections)[i + 1]->position;
        // The strict test puts a position that lies exactly on an inner section at t 0 of the span
        // beginning there.
        if (pathPosition < next)
        {
            const float here = (*sections)[i]->position;
            t = (pathPosition - here) / (next - here);
            return i;
        }
    }
    // At or beyond the last section the final span is used at its end. Returning count - 2 keeps
    // index i + 1 inside the list for the callers.
    t = 1.0f;
    return count - 2;
}

// Needs at least two sections, because it reads the one after the span's start. The outline takes
// the first section's point count, so the second must have no fewer points.
void MultiSectionLayer::BlendSections(Ref<PointArray>& outline, float pathPosition)
{
    float t = 0.0f;
    const int32_t i = FindSpan(t, pathPosition);
    t = easing->Ease(0.0f, 1.0f, t);
    const PointArray& a = *(*sections)[i]->points;
    const PointArray& b = *(*sections)[i + 1]->points;
    Fit(outline, a.GetLength());
    for (int32_t k = 0; k < outline->GetLength(); ++k)
        (*outline)[k] = ME::Vector3Lerp(a.Data()[k], b.Data()[k], t);
}

// Shifts a section so that its first knot lands on that of section 0: knots at (2, 0, 0) and (5,
// 1, 0) give (-3, -1, 0). Knot positions are compared as stored, before section offset, rotation
// and scale.
ME::Vector3 MultiSectionLayer::AlignOffsetOf(int32_t sectionIndex) const
{
    const LoftSection& s = *(*sections)[sectionIndex];
    if (!s.alignToFirst)
        return ME::Vector3Zero();
    const LoftSection& first = *(*sections)[0];
    return first.shape->Curve(first.curve)->Knot(0)->position - s.shape->Curve(s.curve)->Knot(0)->position;
}

// The order matters: easing and the section points must be ready before PrepareCaps blends them,
// and the counts before the arrays are fitted. Without a path it returns before changing anything.
bool MultiSectionLayer::PrepareBuild(const Ref<LoftObject>& loft, int32_t)
{
    if (!HasPath())
        return false;
    builtPathLength = pathShape->Curve(pathCurve)->length * pathLength;
    easing->SetKind(easeKind);
    up = loft->up;
    float uvLength = 1.0f;
    // The first section's curve length is the common measure for U, so a longer section gets a
    // proportionally larger U range instead of a stretched texture.
    if (sections->Count() > 0)
        uvLength = (*sections)[0]->shape->Curve((*sections)[0]->curve)->length;
    for (int32_t i = 0; i < sections->Count(); ++i)
        BuildSectionPoints((*sections)[i], crossSteps, AlignOffsetOf(i), uvLength);
    // One row count for the arrays and for the build.
    rowCount = rowsPerSpan ? (sections->Count() - 1) * stepsPerSpan + 1 : pathSteps + 1;
    // Both branches agree as long as every section is sampled with crossSteps, as above. The count
    // is also the row stride for building and for GridPoint.
    crossCount = crossCountFromSection ? (*sections)[0]->points->GetLength() : crossSteps + 1;
    Fit(verts, rowCount * crossCount);
    Fit(uvs, rowCount * crossCount);
    // Equals six indices per grid cell: 17 rows of 5 points give 48 * 8 = 384, the same as 16 * 4
    // * 6.
    Fit(tris, (rowCount * 3 - 3) * (crossCount * 2 - 2));
    PrepareCaps();
    return true;
}

// Triangulates the blended outline at each end that has a cap. Positions, UVs and indices get
// arrays apart from the grid's, which BuildMesh fills later.
void MultiSectionLayer::PrepareCaps()
{
    auto prepare = [this](Ref<PointArray>& outline, float position, Ref<IndexList>& triangles, Ref<PointArray>& v,
                          Ref<UVArray>& uv, Ref<IndexArray>& t) {
        BlendSections(outline, position);
        const int32_t n = (*sections)[0]->points->GetLength();
        SplineMeshUtility::Triangulate(outline, triangles);
        // Points and UVs are replaced together, only when the point count changes, so testing the
        // point array covers both.
        if (v.IsNull() || v->GetLength() != n)
        {
            v = PointArray::New(n);
            uv = UVArray::New(n);
        }
        // Sized by the triangulation itself, because BuildMesh writes one index for each entry of
        // that list.
        Fit(t, triangles->Count());
    };
    if (startCap)
        prepare(sectionPoints, pathStart, capTriangles, startCapVerts, startCapUVs, startCapTris);
    if (endCap)
        prepare(endCapOutline, pathStart + pathLength, endCapTriangles, endCapVerts, endCapUVs, endCapTris);
}

// Builds the frame from the path point and a second one slightly ahead, which gives the heading.
// The result is also left in frameMatrix, so each call overwrites the previous frame there.
ME::Matrix4x4 MultiSectionLayer::PathFrame(const Ref<Spline>& curve, bool byLength, float pathPosition)
{
    int32_t knot = -1;
    const ME::Vector3 p0 = curve->InterpolateExtended(byLength, knot, pathPosition, KnotAlpha::OfSegments);
    // A closed path takes the look-ahead round the seam: 0.995 becomes 1.005 and then 0.005. An
    // open path passes the value beyond 1 to the spline.
    float q = pathPosition + kFrameLookAhead;
    if (curve->closed)
        q = std::fmod(q, 1.0f);
    const ME::Vector3 p1 = curve->InterpolateExtended(byLength, knot, q, KnotAlpha::OfSegments);
    // Scaling only the height difference flattens or steepens the heading: at 0 the section stays
    // upright on slopes, at 1 it tilts with the path.
    const ME::Vector3 d{p1.x - p0.x, verticalScale * (p1.y - p0.y), p1.z - p0.z};
    MatrixHelpers::SetTranslationRotation(frameMatrix, p0, ME::QuaternionLookRotationUp(d, up));
    return frameMatrix;
}

// Like PathFrame, but takes its up vector from the caller and updates it for the next row. Rows
// must therefore be visited in path order, with the same vector passed along.
ME::Matrix4x4 MultiSectionLayer::PathFrameCarriedUp(const Ref<Spline>& curve, bool byLength, ME::Vector3& upVector,
                                                    float pathPosition)
{
    int32_t knot = -1;
    const ME::Vector3 p0 = curve->InterpolateExtended(byLength, knot, pathPosition, KnotAlpha::OfSegments);
    float q = pathPosition + kFrameLookAhead;
    if (curve->closed)
        q = std::fmod(q, 1.0f);
    const ME::Vector3 p1 = curve->InterpolateExtended(byLength, knot, q, KnotAlpha::OfSegments);
    const ME::Vector3 d{p1.x - p0.x, verticalScale * (p1.y - p0.y), p1.z - p0.z};
    MatrixHelpers::SetTranslationRotation(frameMatrix, p0, ME::QuaternionLookRotationUp(d, upVector));
    // The two cross products remove the part of up that lies along the heading: n (0, 0, 1) and up
    // (0, 0.8, 0.6) leave (0, 0.8, 0). The heading here is the true one, without verticalScale.
    const ME::Vector3 n = ME::Vector3NormalizeStatic(p1 - p0);
    const ME::Vector3 r = ME::Vector3Cross(n, upVector);
    upVector = ME::Vector3Cross(r, n);
    return frameMatrix;
}

// Evaluates the section's curve at any across value, with the same order of offsets, matrix and
// scale as BuildSectionPoints. The point lies on the curve itself, not on a straight line between
// stored samples.
ME::Vector3 MultiSectionLayer::SamplePointOfSection(int32_t sectionIndex, float across, ME::Vector3 extraOffset)
{
    const LoftSection& s = *(*sections)[sectionIndex];
    const ME::Matrix4x4 m = SectionMatrixOf(s);
    const float t = SectionParameter(s, across);
    int32_t knot = -1;
    const ME::Vector3 p = s.shape->Curve(s.curve)->InterpolateExtended(sectionShape.IsNull() ? s.shape->byLength
                                                                                             : sectionShape->byLength,
                                                                       knot, t, KnotAlpha::OfSegments);
    return ME::Vector3Scale(m.Matrix4x4MultiplyPoint3x4(p + extraOffset + s.offset), s.scale);
}

ME::Matrix4x4 MultiSectionLayer::RowPlacement(const Ref<Spline>& path, ME::Vector3& carried, float p)
{
    const ME::Matrix4x4 placed = useShapeTransform ? pathShape->get_transform()->get_localToWorldMatrix()
                                                   : ME::Matrix4x4GetIdentity();
    const bool byLength = pathShape->byLength;
    const ME::Matrix4x4 f = carryUp != 0 ? PathFrameCarriedUp(path, byLength, carried, p) : PathFrame(path, byLength, p);
    // Read from right to left: the roll turns the section in its own plane, the path frame places
    // it, and the shape's transform, if used, moves it to world space.
    ME::Matrix4x4 m = ME::Matrix4x4Multiply(placed, f);
    if (twistOn)
    {
        // The curve's value is the angle itself here; twistAmount is not applied.
        const float degrees = twistCurve->Evaluate(p) - path->TwistAt(p);
        ME::Matrix4x4 roll;
        MatrixHelpers::SetRollMatrix(roll, degrees * kDegreesToRadians);
        m = ME::Matrix4x4Multiply(m, roll);
    }
    return m;
}

// Scale comes before offset, so the offset curves are not scaled: x 2 with scale 1.5 and offset
// 0.1 gives 3.1. The offsets turn with the row, whereas meshOffset is added after placement.
ME::Vector3 MultiSectionLayer::BlendedVertex(const ME::Matrix4x4& m, ME::Vector3 q, float p)
{
    const float x = blendScaleXOn ? q.x * blendScaleXCurve->Evaluate(p) : q.x;
    const float y = blendScaleYOn ? q.y * blendScaleYCurve->Evaluate(p) : q.y;
    const float ox = offsetXOn ? offsetXCurve->Evaluate(p) : 0.0f;
    const float oy = offsetYOn ? offsetYCurve->Evaluate(p) : 0.0f;
    const float oz = offsetZOn ? offsetZCurve->Evaluate(p) : 0.0f;
    return m.Matrix4x4MultiplyPoint3x4(ME::Vector3{x + ox, y + oy, q.z + oz}) + meshOffset;
}

// Fills the prepared arrays and returns firstVertex plus the number of indices written, caps
// included. Getting firstVertex back means that no triangles were written.
int32_t MultiSectionLayer::BuildMesh(const Ref<LoftObject>&, int32_t firstVertex)
{
    if (frozen || !HasPath() || sections->Count() < 2)
        return firstVertex;
    const Ref<Spline> c = pathShape->Curve(pathCurve);
    const float uvStart = uvAlongFromStart ? pathStart : 0.0f;
    // A local copy, so the vector carried from row to row starts afresh at each build and leaves
    // the layer's up untouched.
    ME::Vector3 carried = up;
    ME::Matrix4x4 planar = ME::Matrix4x4GetIdentity();
    // Dividing by the path's length makes planar UVs relative to it: with length 20, scale 1 and
    // no rotation or offset, x 10 maps to U 0.5.
    if (planarUVs)
        planar = ME::Matrix4x4::TRS(ME::Vector3{uvOffset.x, 0.0f, uvOffset.y},
                                    ME::QuaternionEuler(uvRotate.x, uvRotate.y, 0.0f),
                                    ME::Vector3{uvScale.x / c->length, 1.0f, uvScale.y / c->length});
    const int32_t rows = rowCount;
    for (int32_t j = 0; j < rows; ++j)
    {
        const int32_t k0 = j * crossCount;
        // The guard avoids dividing by zero for a single row. With 17 rows, row 8 has along 0.5; a
        // start of 0.2 and length of 0.6 then give p 0.5.
        const float along = rows > 1 ? float(j) / float(rows - 1) : 0.0f;
        float p = pathStart + along * pathLength;
        if (c->closed)
            p = Wrap(p);
        const ME::Matrix4x4 m = RowPlacement(c, carried, p);
        float t = 0.0f;
        const int32_t i = FindSpan(t, p);
        t = easing->Ease(0.0f, 1.0f, t);
        const LoftSection& a = *(*sections)[i];
        const LoftSection& b = *(*sections)[i + 1];
        const int32_t count = a.points->GetLength();
        for (int32_t k = 0; k < count; ++k)
        {
            const ME::Vector3 q = ME::Vector3Lerp(a.points->Data()[k], b.points->Data()[k], t);
            const ME::Vector3 vertex = BlendedVertex(m, q, p);
            (*verts)[k0 + k] = vertex;
            if (planarUVs)
            {
                // Height is dropped before the transform, so the texture is projected from above
                // and vertices over each other share a UV.
                const ME::Vector3 w = planar.Matrix4x4MultiplyPoint(ME::Vector3{vertex.x, 0.0f, vertex.z});
                (*uvs)[k0 + k] = ME::Vector2{w.x, w.z};
            }
            else
            {
                const ME::Vector2 ua = a.uvs->Data()[k];
                const ME::Vector2 ub = b.uvs->Data()[k];
                // U is blended with plain arithmetic, so t is clamped here. V uses along rather
                // than the wrapped p and so keeps rising where a closed path passes its seam.
                const float across = ua.x + (ub.x - ua.x) * ME::MathfClamp01(t);
                (*uvs)[k0 + k] = ME::Vector2{across * uvScale.x + uvOffset.x, (uvStart + along) * uvScale.y + uvOffset.y};
            }
        }
    }

    int32_t written = 0;
    const int32_t w = crossCount;
    for (int32_t j = 0; j + 1 < rowCount; ++j)
        for (int32_t k = 0; k + 1 < crossCount; ++k)
        {
            // Indices are absolute in the loft's vertex array. With firstVertex 100 and 5 points
            // per row, row 1 and point 2 give v 107 and the triangles 113, 112, 107 and 107, 108,
            // 113; the flipped order reverses the winding.
            const int32_t v = firstVertex + j * crossCount + k;
            const int32_t quad[6] = {v + w + 1, v + w, v, v, v + 1, v + w + 1};
            const int32_t flipped[6] = {v, v + w, v + w + 1, v + w + 1, v + 1, v};
            for (int32_t e = 0; e < 6; ++e)
                (*tris)[written + e] = flipFaces ? flipped[e] : quad[e];
            written += 6;
        }

    // Cap vertices are numbered after the whole grid, the start cap before the end cap. The vertex
    // arrays must be joined in that same order for the indices to match.
    int32_t cursor = firstVertex + verts->GetLength();
    auto cap = [&](bool start, float rotation, ME::Vector2 scaleOf, ME::Vector2 offsetOf, const PointArray& outline,
                   const IndexList& triangles, PointArray& capVerts, UVArray& capUVs, IndexArray& capTris) {
        const ME::Matrix4x4 k =
            ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(0.0f, 0.0f, rotation), ME::Vector3One());
        const int32_t m = capVerts.GetLength();
        // The caps copy the first or the last row of the finished grid, so their rims meet the
        // sweep exactly. This needs the cap's point count to equal the row's.
        const int32_t first = start ? 0 : verts->GetLength() - m;
        for (int32_t i = 0; i < m; ++i)
        {
            const ME::Vector3 vertex = (*verts)[first + i];
            capVerts[i] = vertex;
            const ME::Vector3 o = outline.Data()[i];
            // U comes from the blended outline's x and V from the built vertex's height. The turn
            // is about z, so the outline's z has no effect on either.
            const ME::Vector3 r = k.Matrix4x4MultiplyPoint(ME::Vector3{o.x, vertex.y, o.z});
            capUVs[i] = ME::Vector2{r.x * scaleOf.x + offsetOf.x, r.y * scaleOf.y + offsetOf.y};
        }
        // The two caps face opposite ways, so exactly one keeps the triangulation's order;
        // flipCaps swaps which one.
        const bool forward = start != flipCaps;
        for (int32_t j = 0; j + 2 < triangles.Count(); j += 3)
        {
            const int32_t i0 = const_cast<IndexList&>(triangles)[j];
            const int32_t i1 = const_cast<IndexList&>(triangles)[j + 1];
            const int32_t i2 = const_cast<IndexList&>(triangles)[j + 2];
            capTris[j] = cursor + (forward ? i0 : i2);
            capTris[j + 1] = cursor + i1;
            capTris[j + 2] = cursor + (forward ? i2 : i0);
        }
        written += triangles.Count();
        cursor += m;
    };
    // The cap arrays are prepared only while their switch is on, so the switches must not change
    // between PrepareBuild and this point.
    if (startCap)
        cap(true, startCapUVRotation, startCapUVScale, startCapUVOffset, *sectionPoints, *capTriangles, *startCapVerts,
            *startCapUVs, *startCapTris);
    if (endCap)
        cap(false, endCapUVRotation, endCapUVScale, endCapUVOffset, *endCapOutline, *endCapTriangles, *endCapVerts,
            *endCapUVs, *endCapTris);
    return firstVertex + written;
}

// Evaluates path and sections directly and does not read the vertex grid. It still relies on up
// and the easing kind set by PrepareBuild, and needs a path and at least two sections.
ME::Vector3 MultiSectionLayer::SurfacePointAt(const Ref<LoftObject>&, float across, float along)
{
    const Ref<Spline> c = pathShape->Curve(pathCurve);
    float p = pathStart + pathLength * along;
    if (c->closed)
        p = Wrap(p);
    ME::Vector3 carried = up;
    const ME::Matrix4x4 m = RowPlacement(c, carried, p);
    float t = 0.0f;
    const int32_t i = FindSpan(t, p);
    t = easing->Ease(0.0f, 1.0f, t);
    const ME::Vector3 pa = SamplePointOfSection(i, across, AlignOffsetOf(i));
    const ME::Vector3 pb = SamplePointOfSection(i + 1, across, AlignOffsetOf(i + 1));
    return BlendedVertex(m, ME::Vector3Lerp(pa, pb, t), p);
}

// Interpolates in the vertices of the last build, so it needs a filled grid of at least two rows
// and two columns. The optional outputs describe the cell that was hit and are skipped when null.
ME::Vector3 MultiSectionLayer::GridPoint(float across, float along, bool wrapAcross, float step, ME::Vector3& ahead,
                                         ME::Vector3* normal, ME::Vector3* acrossDir, ME::Vector3* alongDir,
                                         bool normalise)
{
    // The upper limit just below 1 keeps column c0 + 1 inside the row. With 5 points, across 0.6
    // gives c 2.4: column 2 and fraction 0.4.
    const float a = wrapAcross ? Wrap(across) : ME::MathfClamp(across, 0.0f, 0.9999f);
    const float c = a * float(crossCount - 1);
    const int32_t c0 = int32_t(c);
    const float fc = c - float(c0);
    const int32_t rows = rowCount;
    int32_t r0 = 0;
    float g = 0.0f;
    bool fromUpper = false;
    // A full closed loop repeats instead of extending. With 17 rows, along 1.25 is reduced to
    // 0.2501 and scaled to 4.0016, which is row 4 and fraction 0.0016.
    if (pathLength >= 0.9999f && pathShape->Curve(pathCurve)->closed)
    {
        g = (along - std::floor(along / 0.9999f) * 0.9999f) * float(rows - 1);
        r0 = int32_t(g);
        g -= float(r0);
    }
    else if (along < 0.0f)
        g = LayerLength() * along;
    else if (along >= 0.999f)
    {
        // Near and past the end the last pair of rows is used, measured back from the upper one.
        // Along 1 gives g 0 and hits the last row exactly, without reading a row beyond it; larger
        // values continue in a straight line.
        r0 = rows - 2;
        g = (along - 1.0f) * LayerLength();
        fromUpper = true;
    }
    else
    {
        g = float(rows - 1) * along;
        r0 = int32_t(g);
        g -= float(r0);
    }
    auto v = [this](int32_t r, int32_t col) { return (*verts)[r * crossCount + col]; };
    const ME::Vector3 lowA = v(r0, c0);
    const ME::Vector3 lowB = v(r0, c0 + 1);
    const ME::Vector3 highA = v(r0 + 1, c0);
    const ME::Vector3 av = ME::Vector3Lerp(lowA, lowB, fc);
    const ME::Vector3 bv = ME::Vector3Lerp(highA, v(r0 + 1, c0 + 1), fc);
    const ME::Vector3 d = bv - av;
    const ME::Vector3 base = fromUpper ? bv : av;
    if (normal != nullptr)
    {
        // Taken from two edges at the cell's low corner, so the normal is constant across a cell.
        // Without normalising, its length grows with the cell's size.
        const ME::Vector3 cross = ME::Vector3Cross(lowB - lowA, highA - lowA);
        *normal = normalise ? ME::Vector3NormalizeStatic(cross) : cross;
    }
    if (acrossDir != nullptr)
        *acrossDir = lowB - lowA;
    if (alongDir != nullptr)
        *alongDir = highA - lowA;
    // Here step counts in row spacings, not in path fraction. The point ahead stays on this cell's
    // straight line even when it passes the next row.
    ahead = base + d * (g + step);
    return base + d * g;
}

ME::Vector3 MultiSectionLayer::SurfacePoint(const Ref<LoftObject>&, ME::Vector3& ahead, float across, float along,
                                            float step)
{
    return GridPoint(across, along, true, step, ahead, nullptr, nullptr, nullptr, false);
}

ME::Vector3 MultiSectionLayer::SurfacePointNormal(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& normal,
                                                  float across, float along, float step)
{
    return GridPoint(across, along, false, step, ahead, &normal, nullptr, nullptr, true);
}

// Returns the point ahead, not the point at along, and hands out the normal and both directions
// without normalising them.
ME::Vector3 MultiSectionLayer::SurfaceFrame(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& normal,
                                            ME::Vector3& acrossDir, ME::Vector3& alongDir, float across, float along,
                                            float step)
{
    GridPoint(across, along, false, step, ahead, &normal, &acrossDir, &alongDir, false);
    return ahead;
}

// Wraps both coordinates before the lookup, and upDir receives the cell's unit normal.
ME::Vector3 MultiSectionLayer::SurfacePointUp(const Ref<LoftObject>&, ME::Vector3& ahead, ME::Vector3& upDir,
                                              float across, float along, float step)
{
    return GridPoint(across, Wrap(along), true, step, ahead, &upDir, nullptr, nullptr, true);
}

// Sections without a name keep their link, as do those whose name finds no living object.
void MultiSectionLayer::FindShapesByName()
{
    SweptSectionLayer::FindShapesByName();
    for (int32_t i = 0; i < sections->Count(); ++i)
    {
        LoftSection& s = *(*sections)[i];
        if (s.shapeName.IsNull() || s.shapeName->get_Length() == 0)
            continue;
        Ref<ME::GameObject> found = ME::GameObject::Find(s.shapeName);
        if (Alive(Ref<ME::Object>(found.Get())))
            s.shape = found->GetComponent<SplineShape>();
    }
}

// Links are paired by index, so the source needs at least as many sections as this layer. A source
// of another type raises the cast exception before any link changes.
void MultiSectionLayer::CopyShapeLinks(const Ref<LoftLayerBase>& source)
{
    Ref<MultiSectionLayer> other = SR::RefCast<MultiSectionLayer>(source);
    if (other.IsNull() && !source.IsNull())
        SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
    LoftLayerBase::CopyShapeLinks(source);
    for (int32_t i = 0; i < sections->Count(); ++i)
    {
        LoftSection& s = *(*sections)[i];
        s.shape = (*other->sections)[i]->shape;
        // The name is stored beside the link because FindShapesByName looks shapes up by it.
        if (Alive(Ref<ME::Object>(s.shape.Get())))
            s.shapeName = s.shape->get_gameObject()->get_name();
    }
}

void MultiSectionLayer::CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, Ref<ColourArray>&,
                                         int32_t first)
{
    SweptSectionLayer::CopyVertexArrays(vertices, uvArray, first);
}

// The result is null even after a successful copy, so a caller has to look for the new component
// on the target. ForgetArrays runs on this layer, and only after the fields have been copied.
Ref<ME::Component> MultiSectionLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    if (target.IsNull())
        SR::ThrowNullReference();
    Ref<MultiSectionLayer> copy = target->AddComponent<MultiSectionLayer>();
    CopyComponent(Ref<ME::Component>(this), Ref<ME::Component>(copy.Get()));
    ForgetArrays();
    return nullptr;
}

} // namespace Kits::Splines
