/*
 * Builds a swept mesh in two stages and answers point queries on the same surface. PrepareBuild
 * samples the section curves into placed strips and fixes the row count; BuildMesh then walks the
 * rows, finds the two sections around the path position, blends their points and moves the result
 * into the row's frame. CanBuild comes first, because the later steps index sections, curves and
 * knots without checking them again. Output is appended to the strips of section 0, which
 * PrepareBuild replaces with empty ones. EvaluatePoint takes a separate route that reads the
 * curves directly and needs no strips.
 */
#include "Kits/Splines/MultiSectionMaterialLayer.h"

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/MultiSectionLayer.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

// The section list and the easing exist from construction on, so the other methods use them
// without a null check.
MultiSectionMaterialLayer::MultiSectionMaterialLayer()
{
    sections = SectionList::New();
    easing = Ref<Easing>(SR::New<Easing>());
}

// Besides testing, this writes settings back: pathCurve is clamped to the curves that exist and a
// negative sectionCurve becomes 0. With 3 curves, a pathCurve of 7 turns into 2. PrepareBuild and
// BuildMesh index with the corrected value.
bool MultiSectionMaterialLayer::CanBuild()
{
    if (!switchedOn || !Alive(Ref<ME::Object>(pathShape.Get())) || pathShape->splines.IsNull() ||
        sections->Count() == 0 || materials->Count() == 0)
        return false;
    for (int32_t i = 0; i < sections->Count(); ++i)
    {
        // One unusable section rejects the whole layer, since neighbouring sections are blended
        // and a gap would leave a span without an end.
        const LoftSection& s = *(*sections)[i];
        if (!Alive(Ref<ME::Object>(s.shape.Get())))
            return false;
        // A section curve without knots has no strip to sweep.
        if (s.curve < 0 || s.curve >= s.shape->CurveCount() || s.shape->Curve(s.curve)->KnotCount() == 0)
            return false;
    }
    const int32_t curves = pathShape->CurveCount();
    pathCurve = std::clamp(pathCurve, 0, curves - 1);
    if (sectionCurve < 0)
        sectionCurve = 0;
    return curves > 0 && pathShape->Curve(pathCurve)->KnotCount() > 0;
}

// The layer-wide rotation and the section's own are added as Euler angles in degrees before the
// conversion to radians, so 30 and 15 about one axis give a single turn of 45.
ME::Matrix4x4 MultiSectionMaterialLayer::SectionMatrixOf(const LoftSection& section) const
{
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    MatrixHelpers::Translate(m, sectionOffset.x, sectionOffset.y, sectionOffset.z);
    const ME::Vector3 angles = sectionRotation + section.rotation;
    MatrixHelpers::Rotate(m, angles.x * kDegreesToRadians, angles.y * kDegreesToRadians, angles.z * kDegreesToRadians);
    return m;
}

// Returns the shift that brings this section's first knot onto that of section 0. With first knots
// at x = 2 in section 0 and x = 0.5 here, the shift is 1.5 in x. Section 0 itself gets zero either
// way.
ME::Vector3 MultiSectionMaterialLayer::AlignOffsetOf(int32_t sectionIndex) const
{
    const LoftSection& s = *(*sections)[sectionIndex];
    if (!s.alignToFirst)
        return ME::Vector3Zero();
    const LoftSection& first = *(*sections)[0];
    return first.shape->Curve(first.curve)->Knot(0)->position - s.shape->Curve(s.curve)->Knot(0)->position;
}

// Opens a strip wherever the material id changes from one knot to the next. Neighbouring strips
// share the knot at the change, so no gap opens between them: ids 1, 1, 2, 2 give knots 0 to 2 and
// 2 to 3. The curve must have at least one knot, which CanBuild ensures.
void MultiSectionMaterialLayer::SplitSectionByMaterial(const Ref<LoftSection>& section, const Ref<Spline>& curve)
{
    // Starting one below the first id makes knot 0 count as a change, so the loop opens the first
    // strip there and strip is not null after it.
    int32_t current = curve->Knot(0)->materialId - 1;
    Ref<MaterialStrip> strip;
    for (int32_t k = 0; k < curve->KnotCount(); ++k)
    {
        const int32_t id = curve->Knot(k)->materialId;
        if (id == current)
            continue;
        current = id;
        if (!strip.IsNull())
            strip->lastKnot = k;
        strip = Ref<MaterialStrip>(SR::New<MaterialStrip>());
        strip->firstKnot = k;
        strip->materialIndex = FindMaterialIndex(id);
        section->strips->Add(strip);
    }
    // No later change closes the last strip, so it is ended here at the final knot.
    strip->lastKnot = curve->KnotCount() - 1;
}

// Replaces the section's strips with new ones holding placed points, their running UV fraction and
// the strip's extent along the curve. Points are scaled after the section's own offset and shifted
// by alignOffset after scaling, so the shift itself is not scaled.
void MultiSectionMaterialLayer::BuildSectionStrips(const Ref<LoftSection>& section, ME::Vector3 alignOffset)
{
    LoftSection& s = *section;
    const ME::Matrix4x4 m = SectionMatrixOf(s);
    const Ref<Spline> curve = s.shape->Curve(s.curve);
    // This setting overrides the offset passed in: the curve is lined up with curve 0 of its own
    // shape instead of with section 0.
    if (alignSection)
        alignOffset = s.shape->Curve(0)->Knot(0)->position - curve->Knot(0)->position;
    s.strips = LoftSection::StripList::New();
    SplitSectionByMaterial(section, curve);
    const int32_t lastKnot = curve->KnotCount() - 1;
    auto place = [&](ME::Vector3 p) {
        return m.Matrix4x4MultiplyPoint3x4(ME::Vector3Scale(p + s.offset, s.scale) + alignOffset);
    };
    // Distance along the curve up to a knot. lengthAtEnd belongs to the span that starts at a
    // knot, so the distance to knot k is read from knot k - 1.
    auto distanceTo = [&](int32_t knot) {
        if (knot == lastKnot)
            return curve->length;
        return knot == 0 ? 0.0f : curve->Knot(knot - 1)->lengthAtEnd;
    };
    for (int32_t i = 0; i < s.strips->Count(); ++i)
    {
        MaterialStrip& strip = *(*s.strips)[i];
        const LoftMaterial& material = *(*materials)[strip.materialIndex];
        // Fewer than one sample per knot span would leave the span out.
        const int32_t steps = material.steps < 1 ? 1 : material.steps;
        for (int32_t k = strip.firstKnot; k < strip.lastKnot; ++k)
        {
            const Ref<SplineKnot> a = curve->Knot(k);
            const Ref<SplineKnot> b = curve->Knot(k + 1);
            // j / steps stays below 1, so a span leaves out its end knot, which the next span adds
            // as its start. The strip's last knot is added after the loops. Two spans of 4 steps
            // give 2 * 4 + 1 = 9 points.
            for (int32_t j = 0; j < steps; ++j)
                strip.points->Add(place(a->Bezier(b, float(j) / float(steps))));
        }
        strip.points->Add(place(curve->Knot(strip.lastKnot)->position));
        // A curve of zero length divides by 1 instead, which keeps the two fractions finite.
        const float length = curve->length == 0.0f ? 1.0f : curve->length;
        strip.acrossStart = distanceTo(strip.firstKnot) / length;
        strip.acrossEnd = distanceTo(strip.lastKnot) / length;
        // This length is measured over the placed points, so it includes the section's scale,
        // unlike acrossStart and acrossEnd, which are fractions of the source curve.
        float total = 0.0f;
        for (int32_t p = 1; p < strip.points->Count(); ++p)
            total += ME::Vector3Distance((*strip.points)[p], (*strip.points)[p - 1]);
        strip.length = total;
        float running = 0.0f;
        for (int32_t p = 0; p < strip.points->Count(); ++p)
        {
            if (p > 0)
                running += ME::Vector3Distance((*strip.points)[p], (*strip.points)[p - 1]);
            // The fraction runs from 0 at the first point to 1 at the last; a strip of one point
            // or of no length gets 0 throughout.
            strip.pointUVs->Add(ME::Vector2{0.0f, p == 0 || total == 0.0f ? 0.0f : running / total});
        }
    }
}

// Returns the index of the section that starts the span and writes the position within the span to
// t. Callers also read the section at index + 1.
int32_t MultiSectionMaterialLayer::FindSpan(float& t, float pathPosition) const
{
    return MultiSectionLayer::FindSpanIn(sections, t, pathPosition);
}

// Fills the state that BuildMesh reads: up, strips, pathRows and the sampled sections. It has to
// run before each BuildMesh, because that method appends to the strips made here.
bool MultiSectionMaterialLayer::PrepareBuild(const Ref<LoftObject>& loft, int32_t)
{
    if (!Alive(Ref<ME::Object>(pathShape.Get())) || pathShape->CurveCount() == 0)
        return false;
    builtPathLength = pathShape->Curve(pathCurve)->length * pathLength;
    easing->SetKind(easeKind);
    up = loft->up;
    // Taken before the loop below, which puts a new list into section 0; afterwards the old drape
    // heights could not be reached from there.
    const Ref<StripList> previous = sections->Count() > 0 ? (*sections)[0]->strips : nullptr;
    for (int32_t i = 0; i < sections->Count(); ++i)
        BuildSectionStrips((*sections)[i], AlignOffsetOf(i));
    // The first section's strips receive the output; the layer's own queries read them there.
    strips = (*sections)[0]->strips;
    // The strip at the same place keeps its drape heights for rays that miss.
    for (int32_t i = 0; !previous.IsNull() && i < strips->Count() && i < previous->Count(); ++i)
    {
        (*strips)[i]->lastHeights = (*previous)[i]->lastHeights;
        (*strips)[i]->heightOffsets = (*previous)[i]->heightOffsets;
    }
    const float step = pathStep < kMinimumStep ? kMinimumStep : pathStep;
    // At least two rows, because BuildMesh divides by rows - 1. A built length of 10 with a step
    // of 0.3 gives 33.3, rounded up to 34 rows.
    pathRows = std::max(2, int32_t(std::ceil(builtPathLength / step)));
    if (get_enabled())
        uvMatrix = ME::Matrix4x4::TRS(ME::Vector3Zero(), ME::QuaternionEuler(uvRotate.x, uvRotate.y, 0.0f),
                                      ME::Vector3One());
    return true;
}

// Works on a copy of up, so the change made to the vector by the other method is dropped and rows
// do not influence one another.
ME::Matrix4x4 MultiSectionMaterialLayer::RowFrame(const Ref<Spline>& curve, bool byLength, float pathPosition)
{
    ME::Vector3 fixed = up;
    ME::Matrix4x4 m = RowFrameCarriedUp(curve, byLength, fixed, pathPosition);
    return m;
}

// Places a frame at the path position, facing a point slightly further on. The given up vector
// orients this frame and is then updated for the caller's next row, so rows must be visited in
// path order when it is carried. The result also overwrites frameMatrix.
ME::Matrix4x4 MultiSectionMaterialLayer::RowFrameCarriedUp(const Ref<Spline>& curve, bool byLength,
                                                           ME::Vector3& upVector, float pathPosition)
{
    int32_t knot = -1;
    const ME::Vector3 p = curve->InterpolateExtended(byLength, knot, pathPosition, KnotAlpha::OfSegments);
    float ahead = pathPosition + kFrameLookAhead;
    // On a closed curve the look-ahead point wraps past the seam: 0.995 + 0.01 becomes 0.005.
    if (curve->closed)
        ahead = std::fmod(ahead, 1.0f);
    const ME::Vector3 q = curve->InterpolateExtended(byLength, knot, ahead, KnotAlpha::OfSegments);
    // verticalScale flattens or exaggerates the slope for the facing direction alone; the position
    // is untouched. At 0 the frame stays level on a climbing path.
    const ME::Vector3 d{q.x - p.x, (q.y - p.y) * verticalScale, q.z - p.z};
    MatrixHelpers::SetTranslationRotation(frameMatrix, p, ME::QuaternionLookRotationUp(d, upVector));
    const ME::Vector3 n = ME::Vector3NormalizeStatic(q - p);
    // The double cross product keeps the part of upVector at right angles to the path direction,
    // which stops the frame from flipping where the path turns over.
    upVector = ME::Vector3Cross(ME::Vector3Cross(n, upVector), n);
    return frameMatrix;
}

// carried is modified just when carryUp is set. The twist is multiplied on the right, so it rolls
// the section within the row's frame before that frame places it.
ME::Matrix4x4 MultiSectionMaterialLayer::RowMatrix(const Ref<Spline>& path, ME::Vector3& carried, float g)
{
    const bool byLength = pathShape->byLength;
    ME::Matrix4x4 m = carryUp != 0 ? RowFrameCarriedUp(path, byLength, carried, g) : RowFrame(path, byLength, g);
    if (twistOn)
    {
        // The curve's value is the angle itself here; twistAmount is not applied.
        ME::Matrix4x4 roll;
        MatrixHelpers::SetRollMatrix(roll, (twistCurve->Evaluate(g) - path->TwistAt(g)) * kDegreesToRadians);
        m = ME::Matrix4x4Multiply(m, roll);
    }
    return m;
}

// Returns the first vertex index free for whatever follows, or firstVertex unchanged when nothing
// is written. Two sections are the minimum, because a span needs both ends.
int32_t MultiSectionMaterialLayer::BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex)
{
    if (frozen || !Alive(Ref<ME::Object>(pathShape.Get())) || pathShape->CurveCount() == 0 || sections->Count() < 2)
        return firstVertex;
    const Ref<Spline> path = pathShape->Curve(pathCurve);
    ME::Vector3 carried = up;
    const float vStart = uvAlongFromStart ? pathStart : 0.0f;
    const bool useColours = loft->useColours;
    const StripList& out = *(*sections)[0]->strips;
    const int32_t rows = pathRows;
    for (int32_t r = 0; r < rows; ++r)
    {
        const float u = float(r) / float(rows - 1);
        // u runs from 0 to 1 over the rows, while g is the position on the whole path. With
        // pathStart 0.25 and pathLength 0.5, the middle row has u = 0.5 and g = 0.5.
        const float g = pathStart + u * pathLength;
        const ME::Matrix4x4 m = RowMatrix(path, carried, g);
        float t = 0.0f;
        const int32_t i = FindSpan(t, g);
        t = easing->Ease(0.0f, 1.0f, t);
        const LoftSection& a = *(*sections)[i];
        const LoftSection& b = *(*sections)[i + 1];
        const ME::Vector3 offset{offsetXOn ? offsetXCurve->Evaluate(g) : 0.0f, offsetYOn ? offsetYCurve->Evaluate(g) : 0.0f,
                                 offsetZOn ? offsetZCurve->Evaluate(g) : 0.0f};
        for (int32_t s = 0; s < out.Count(); ++s)
        {
            // Output goes to section 0's strip at the same place whichever span the row lies in.
            // Its points are still read as input; the vertices, UVs and colours are separate
            // lists.
            MaterialStrip& strip = *const_cast<StripList&>(out)[s];
            const LoftMaterial& material = *(*materials)[strip.materialIndex];
            if (!material.enabled)
                continue;
            // Strips and points are paired by index, so both sections need the same number of
            // strips and, in each pair, the same number of points.
            const MaterialStrip& sa = *(*a.strips)[s];
            const MaterialStrip& sb = *(*b.strips)[s];
            ME::Color colour{};
            if (useColours)
            {
                const float c = Wrap(material.colourOffset + (material.colourByPathParam ? g : u));
                colour = ME::Color{material.colourR->Evaluate(c), material.colourG->Evaluate(c),
                                   material.colourB->Evaluate(c), material.colourA->Evaluate(c)};
            }
            for (int32_t j = 0; j < sa.points->Count(); ++j)
            {
                const ME::Vector3 p = ME::Vector3Lerp((*sa.points)[j], (*sb.points)[j], t) + offset;
                (conform ? strip.rawVertices : strip.vertices)->Add(m.Matrix4x4MultiplyPoint3x4(p) + meshOffset);
                const float ua = (*sa.pointUVs)[j].y;
                float across = ua + ((*sb.pointUVs)[j].y - ua) * ME::MathfClamp01(t);
                float along = u - vStart;
                // By length, both coordinates become distances: u 0.5 on a path of 20 gives 10,
                // and across 0.25 on a strip of 4 gives 1. By aspect, across stays a fraction and
                // along becomes 0.5 * 20 / 4 = 2.5, which keeps the texture's proportions.
                if (material.uvAcrossByLength)
                {
                    along = (u - vStart) * path->length;
                    across *= strip.length;
                }
                else if (material.uvAlongByAspect)
                    along = u * path->length / strip.length - vStart;
                strip.uvs->Add(ME::Vector2{(material.swapUV ? across : along) * material.uvScale.x + material.uvOffset.x,
                                           (material.swapUV ? along : across) * material.uvScale.y + material.uvOffset.y});
                if (useColours)
                    strip.colours->Add(colour);
            }
        }
    }
    const int32_t written = get_enabled() ? AppendStripTriangles(out, firstVertex, rows) : 0;
    // With conform on, the loop has filled rawVertices instead of vertices, so the drape waits
    // until all rows are in.
    if (conform)
    {
        FindStripLowestPoint();
        ConformStrips(loft);
    }
    return firstVertex + written;
}

// across covers the section's own range or the layer's: start 0.2 and length 0.5 put across 0.5 at
// 0.45. Closed curves wrap past the end, so a range may cross the seam.
ME::Vector3 MultiSectionMaterialLayer::SectionPoint(int32_t sectionIndex, float across, ME::Vector3 offset)
{
    const LoftSection& s = *(*sections)[sectionIndex];
    const float start = s.useOwnRange ? s.start : sectionStart;
    const float span = s.useOwnRange ? s.length : sectionLength;
    const Ref<Spline> curve = s.shape->Curve(s.curve);
    float t = start + span * across;
    if (curve->closed)
        t = Wrap(t);
    int32_t knot = -1;
    const ME::Vector3 p = curve->InterpolateExtended(s.shape->byLength, knot, t, KnotAlpha::OfSegments) + offset + s.offset;
    return ME::Vector3Scale(SectionMatrixOf(s).Matrix4x4MultiplyPoint3x4(p), s.scale);
}

// across and along are fractions of the built surface. It repeats BuildMesh's steps for one
// position, and likewise needs two sections because it reads i + 1.
ME::Vector3 MultiSectionMaterialLayer::EvaluatePoint(float across, float along)
{
    const Ref<Spline> path = pathShape->Curve(pathCurve);
    const float g = pathStart + pathLength * along;
    ME::Vector3 carried = up;
    const ME::Matrix4x4 m = RowMatrix(path, carried, g);
    float t = 0.0f;
    const int32_t i = FindSpan(t, g);
    t = easing->Ease(0.0f, 1.0f, t);
    const ME::Vector3 pa = SectionPoint(i, across, AlignOffsetOf(i));
    const ME::Vector3 pb = SectionPoint(i + 1, across, AlignOffsetOf(i + 1));
    const ME::Vector3 offset{offsetXOn ? offsetXCurve->Evaluate(g) : 0.0f, offsetYOn ? offsetYCurve->Evaluate(g) : 0.0f,
                             offsetZOn ? offsetZCurve->Evaluate(g) : 0.0f};
    return m.Matrix4x4MultiplyPoint3x4(ME::Vector3Lerp(pa, pb, t) + offset) + meshOffset;
}

// Rebuilds the loft if the edited spline is the path or one of the section curves. The first match
// ends the search, so a spline used by several sections causes one rebuild.
void MultiSectionMaterialLayer::SectionChanged(const Ref<Spline>& spline)
{
    auto rebuild = [this]() {
        Ref<LoftObject> loft = GetComponent<LoftObject>();
        if (loft.IsNull())
            SR::ThrowNullReference();
        loft->rebuild = true;
        loft->BuildLoftMesh();
    };
    if (Alive(Ref<ME::Object>(pathShape.Get())) && pathShape->CurveCount() > 0)
    {
        // An index that no longer fits the path is reset to 0, and the search moves on to the
        // sections.
        if (pathCurve < 0 || pathCurve >= pathShape->CurveCount())
            pathCurve = 0;
        else if (pathShape->Curve(pathCurve).Get() == spline.Get())
        {
            rebuild();
            return;
        }
    }
    for (int32_t i = 0; i < sections->Count(); ++i)
    {
        const LoftSection& s = *(*sections)[i];
        if (Alive(Ref<ME::Object>(s.shape.Get())) && s.shape->Curve(s.curve).Get() == spline.Get())
        {
            rebuild();
            return;
        }
    }
}

// Adds a layer to the target and copies this one's values into it. Strip lists are replaced with
// new ones rather than cleared, so any other holder of an old list keeps its contents; the
// sections have no strips again until PrepareBuild runs.
Ref<ME::Component> MultiSectionMaterialLayer::CopyTo(const Ref<ME::GameObject>& target)
{
    if (target.IsNull())
        SR::ThrowNullReference();
    Ref<MultiSectionMaterialLayer> copy = target->AddComponent<MultiSectionMaterialLayer>();
    CopyComponent(Ref<ME::Component>(this), Ref<ME::Component>(copy.Get()));
    for (int32_t i = 0; i < sections->Count(); ++i)
        (*sections)[i]->strips = LoftSection::StripList::New();
    copy->strips = StripList::New();
    ForgetArrays();
    return nullptr;
}

} // namespace Kits::Splines
