/*
 * Sweeps a section outline along a span of a path and fills the layer's vertices, UVs, colours and
 * triangle indices. BuildMesh goes row by row: RowFrame places the section, RowScale and RowOffset
 * size and shift it, and ShapeHeight adjusts its height. Caps are then copied from the finished
 * first and last rows, and conforming runs last. EvaluatePoint takes one position through the same
 * row helpers, with SectionPoint supplying the outline point, and writes no arrays. The buffers
 * must already be sized, since nothing here allocates them.
 */
#include "Kits/Splines/SweptSectionLayer.h"

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

// The swept layer's build: rows, UVs, colours, triangles and caps, and the two evaluators that
// answer from the curves alone.
namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Floor rounds down, so negatives wrap as well: -0.25 gives 0.75. Whole numbers give 0, so 1 reads
// a curve at its start.
float Repeat(float t)
{
    return t - std::floor(t);
}

float AxisOf(const ME::Vector3& v, int32_t axis)
{
    return axis == 1 ? v.y : axis == 2 ? v.z : v.x;
}
} // namespace

// The fraction counts from sectionStart. A closed section wraps past its seam, so start 0.75 plus
// 0.5 samples at 0.25; an open one passes the unwrapped value on. Alignment is added before the
// section matrix, so it is measured in the shape's own space.
ME::Vector3 SweptSectionLayer::SectionPoint(float fraction)
{
    const ME::Matrix4x4 s = SectionMatrix();
    const Spline& c = *sectionShape->Curve(sectionCurve);
    float m = sectionStart + fraction;
    if (c.closed)
    {
        if (m < 0.0f)
            m += 1.0f;
        m = Repeat(m);
    }
    int32_t knot = -1;
    return s.Matrix4x4MultiplyPoint3x4(c.InterpolateExtended(sectionShape->byLength, knot, m, KnotAlpha::OfSegments) + Alignment());
}

// The carried vector goes by reference, so a caller walking the rows must keep one vector and go
// in path order.
ME::Matrix4x4 SweptSectionLayer::RowFrame(LoftObject& loft, const Ref<Spline>& path, ME::Vector3& carried, float d)
{
    ME::Matrix4x4 m = carryUp == 1 ? loft.GetPathFrameCarriedUp(path, true, carried, d, tilt)
                                   : loft.GetPathFrame(path, true, d, tilt);
    if (twistOn)
    {
        // The path's own twist is taken off in degrees before the conversion: curve 0.5, amount 90
        // and path twist 10 leave a roll of 35 degrees.
        const float degrees = twistCurve->Evaluate(d) * twistAmount - path->TwistAt(d);
        ME::Matrix4x4 roll;
        MatrixHelpers::SetRollMatrix(roll, degrees * kDegreesToRadians);
        m = ME::Matrix4x4Multiply(m, roll);
    }
    return m;
}

// The two results are not alike: g already includes scale.y, while sx leaves scale.x to the
// caller. Curve value 2 with scale.y 3 gives g = 6 but sx = 2. Without separateYScale, height
// follows the X curve.
void SweptSectionLayer::RowScale(float f, float& sx, float& g)
{
    sx = scaleXOn ? scaleXCurve->Evaluate(Repeat(f + scaleXShift)) : 1.0f;
    float sy = sx;
    if (separateYScale)
        sy = scaleYOn ? scaleYCurve->Evaluate(Repeat(f + scaleYShift)) : 1.0f;
    g = sy * scale.y;
}

ME::Vector3 SweptSectionLayer::RowOffset(float d)
{
    ME::Vector3 o = meshOffset;
    if (offsetXOn)
        o.x += offsetXCurve->Evaluate(d);
    if (offsetYOn)
        o.y += offsetYCurve->Evaluate(d);
    if (offsetZOn)
        o.z += offsetZCurve->Evaluate(d);
    return o;
}

// Heights are absolute, with top and bottom the row's extents in the same space. The top pull
// keeps the top in place and brings the bottom to topTarget: with top 4, bottom 0, height 4 and
// topTarget 2, h = 1 becomes 2.5. The bottom pull mirrors this towards bottomTarget. The steps
// feed each other, so their order changes the result.
float SweptSectionLayer::ShapeHeight(float h, float top, float bottom, float g) const
{
    // A flat section has no height to pull within: its points stay where they are instead of
    // turning to NaN through an infinite factor.
    const float height = g * sectionSize.y;
    const float k = height == 0.0f ? 0.0f : 1.0f / height;
    if (clampMin && h < minHeight)
        h = minHeight;
    if (lerpTop)
        h = ME::MathfLerp(topTarget, top, 1.0f - k * (top - h));
    if (clampMax && h > maxHeight)
        h = maxHeight;
    if (lerpBottom)
        h = ME::MathfLerp(bottom, bottomTarget, k * (h - bottom));
    return h;
}

int32_t SweptSectionLayer::BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex)
{
    // Set before the early returns, so a frozen layer still records where its vertices now start.
    vertexOffset = firstVertex;
    if (frozen)
        return firstVertex + (sectionLast - sectionFirst) * (pathRows - 2);
    if (pathShape.IsNull() || sectionShape.IsNull())
        return firstVertex;
    const Ref<Spline> path = pathShape->Curve(pathCurve);
    const Spline& section = *sectionShape->Curve(sectionCurve);
    const float s0 = uvAlongFromStart ? pathStart : 0.0f;
    const bool planarMatrixUV = planarUV && planarMode == 2;
    ME::Matrix4x4 b = ME::Matrix4x4GetIdentity();
    if (planarMatrixUV)
        b = useFixedMatrix ? planarMatrix : get_transform()->get_localToWorldMatrix();
    if (loft.IsNull())
        SR::ThrowNullReference();
    LoftObject& owner = *loft;
    ME::Vector3 carried = owner.up;
    const bool useColours = owner.useColours;
    // When conforming, rows go to the separate array and verts is left to the later step.
    PointArray& out = conform ? *unconformedVerts : *verts;
    const int32_t n = sectionPoints->GetLength();
    const ME::Vector3* points = sectionPoints->Data();
    const ME::Vector2* sectionUV = sectionUVs->Data();

    for (int32_t k = 0; k < pathRows; ++k)
    {
        const int32_t rowStart = k * n;
        // Needs at least two rows, or this divides zero by zero. f runs 0 to 1 over the built
        // span, while d is the position on the whole path: start 0.2 and length 0.5 put f = 0.5 at
        // d = 0.45.
        const float f = float(k) / float(pathRows - 1);
        const float d = pathStart + f * pathLength;
        const ME::Vector3 o = RowOffset(d);
        const ME::Matrix4x4 m = RowFrame(owner, path, carried, d);
        float sx = 1.0f;
        float g = 1.0f;
        RowScale(f, sx, g);
        const float top = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{0.0f, sectionMax.y * g, 0.0f}).y;
        const float bottom = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{0.0f, sectionMin.y * g, 0.0f}).y;
        ME::Color rowColour{};
        if (useColours)
            rowColour = ME::Color{redCurve->Evaluate(f), greenCurve->Evaluate(f), blueCurve->Evaluate(f),
                                  alphaCurve->Evaluate(f)};
        for (int32_t l = 0; l < n; ++l)
        {
            const int32_t index = rowStart + l;
            const ME::Vector3 p = points[l];
            ME::Vector3 w = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{sx * scale.x * p.x, g * p.y, p.z});
            w.y = ShapeHeight(w.y, top, bottom, g);
            out[index] = ME::Vector3{w.x + o.x, w.y + o.y, w.z + o.z};
            // The vertex is already stored, so this transform changes only the planar UVs.
            if (planarMatrixUV)
                w = b.Matrix4x4MultiplyPoint3x4(w);
            const float across = sectionUV[l].y - sectionStart;
            float e = across;
            float along = d - s0;
            if (uvAlongFromAxis)
                along = AxisOf(w, uvAlongAxis);
            else if (uvAcrossByDistance)
            {
                // Turns fractions into lengths so texture density ignores curve size: d - s0 = 0.5
                // on a path of length 40 gives 20.
                e = across * section.length;
                along = (d - s0) * path->length;
            }
            else if (uvAlongProportional)
                along = f * builtPathLength / section.length - s0;
            if (planarUV && (planarMode == 1 || planarMode == 2))
                e = AxisOf(w, planarAxis);
            (*uvs)[index] = ME::Vector2{uvOffset.x + uvScale.x * (swapUV ? e : along),
                                        uvScale.y * (swapUV ? along : e) + uvOffset.y};
            if (useColours)
                (*colours)[index] = rowColour;
        }
    }

    int32_t written = 0;
    if (get_enabled())
    {
        int32_t* t = tris->Data();
        const int32_t capacity = tris->GetLength();
        for (int32_t k = 0; k + 1 < pathRows; ++k)
        {
            const int32_t c0 = firstVertex + k * n;
            // Only columns from sectionFirst up to sectionLast get quads, though every section
            // point has a vertex. sectionLast must not exceed n - 1, or v + 1 would run into the
            // next row.
            for (int32_t i = sectionFirst; i < sectionLast; ++i)
            {
                // The writes below go through a raw pointer, so room for all six indices is
                // checked first.
                if (written + 6 > capacity)
                    SR::ThrowIndexOutOfRange();
                // With firstVertex 100, n = 5, k = 2 and i = 1, v is 111 and its quad uses 111,
                // 112, 116 and 117.
                const int32_t v = c0 + i;
                const int32_t quad[6] = {v + n + 1, v + 1, v, v + n, v + n + 1, v};
                const int32_t flipped[6] = {v, v + 1, v + n + 1, v, v + n + 1, v + n};
                for (int32_t j = 0; j < 6; ++j)
                    t[written + j] = flipFaces ? flipped[j] : quad[j];
                written += 6;
            }
        }
    }
    // Caps copy the rows as swept, so they are built before Conform.
    if (startCap || endCap)
        written += BuildCaps(loft, conform ? unconformedVerts : verts, firstVertex + verts->GetLength());
    if (conform)
    {
        FindLowestPoint();
        Conform(loft);
    }
    return firstVertex + written;
}

int32_t SweptSectionLayer::BuildCaps(const Ref<LoftObject>& loft, const Ref<PointArray>& source, int32_t c)
{
    const bool useColours = loft->useColours;
    const int32_t n = sectionPoints->GetLength();
    // This is a count of indices, three to a triangle.
    const int32_t triangles = capTriangles->Count();
    int32_t written = 0;
    auto build = [&](bool start, float rotation, ME::Vector2 uvScaleOf, ME::Vector2 uvOffsetOf, float colourAt,
                     PointArray& capVerts, UVArray& capUVs, ColourArray& capColours, IndexArray& capTris) {
        const ME::Matrix4x4 k =
            ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(0.0f, 0.0f, rotation), ME::Vector3One());
        ME::Color colour{};
        if (useColours)
            colour = ME::Color{redCurve->Evaluate(colourAt), greenCurve->Evaluate(colourAt),
                               blueCurve->Evaluate(colourAt), alphaCurve->Evaluate(colourAt)};
        // The end cap takes the last n entries, so the source must hold exactly the swept rows
        // with no spare space behind them.
        const int32_t firstSource = start ? 0 : source->GetLength() - n;
        for (int32_t i = 0; i < n; ++i)
        {
            const ME::Vector3 vertex = (*source)[firstSource + i];
            capVerts[i] = vertex;
            const ME::Vector3 outline = (*sectionPoints)[i];
            // Height comes from the built vertex but x from the unscaled outline. Rotation is
            // applied first, then scale, then offset.
            const ME::Vector3 r = k.Matrix4x4MultiplyPoint3x4(ME::Vector3{outline.x, vertex.y, outline.z});
            capUVs[i] = ME::Vector2{r.x * uvScaleOf.x + uvOffsetOf.x, r.y * uvScaleOf.y + uvOffsetOf.y};
            if (useColours)
                capColours[i] = colour;
        }
        // The end cap faces the other way.
        const bool forward = start != flipCaps;
        // capTriangles indexes the outline from 0, so c moves it to this cap's vertices. Swapping
        // the outer two indices reverses the winding.
        for (int32_t j = 0; j + 2 < triangles; j += 3)
        {
            const int32_t t0 = (*capTriangles)[j], t1 = (*capTriangles)[j + 1], t2 = (*capTriangles)[j + 2];
            capTris[j] = c + (forward ? t0 : t2);
            capTris[j + 1] = c + t1;
            capTris[j + 2] = c + (forward ? t2 : t0);
        }
        // c is captured by reference, so an end cap's indices start after the start cap's
        // vertices, or at the original c when there is no start cap.
        c += n;
        written += triangles;
    };
    if (startCap)
        build(true, startCapUVRotation, startCapUVScale, startCapUVOffset, 0.0f, *startCapVerts, *startCapUVs,
              *startCapColours, *startCapTris);
    if (endCap)
        build(false, endCapUVRotation, endCapUVScale, endCapUVOffset, 1.0f, *endCapVerts, *endCapUVs, *endCapColours,
              *endCapTris);
    return written;
}

// along runs 0 to 1 over the built span, as f does in BuildMesh. Both shapes and the loft must be
// set. The up vector restarts from the loft's own on each call, so no state passes between calls.
ME::Vector3 SweptSectionLayer::EvaluatePoint(const Ref<LoftObject>& loft, float across, float along)
{
    const Ref<Spline> path = pathShape->Curve(pathCurve);
    const float d = pathStart + pathLength * along;
    const ME::Vector3 o = RowOffset(d);
    ME::Vector3 carried = loft->up;
    const ME::Matrix4x4 m = RowFrame(*loft, path, carried, d);
    float sx = 1.0f;
    float g = 1.0f;
    RowScale(along, sx, g);
    const float top = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{0.0f, sectionMax.y * g, 0.0f}).y;
    const float bottom = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{0.0f, sectionMin.y * g, 0.0f}).y;
    const ME::Vector3 s = SectionPoint(across);
    const ME::Vector3 w = m.Matrix4x4MultiplyPoint3x4(ME::Vector3{sx * scale.x * s.x, g * s.y, s.z}) + o;
    return ME::Vector3{w.x, ShapeHeight(w.y, top, bottom, g), w.z};
}

} // namespace Kits::Splines
