/*
 * Samples, edits and animates a list of Bezier splines held in a component's local space. Public
 * samplers funnel into Sample, nearest-point searches into Nearest, and the world-space variants
 * convert to local space and back around them. Knot handles are absolute positions rather than
 * offsets, so edits have to carry them along with the knot. Each spline caches its length, which
 * by-length sampling and extrapolation past the ends rely on, so a knot edit must be followed by a
 * length calculation; many editors do this themselves and return the result. DoUpdate advances the
 * animation clock and writes animated values into the knots once per frame.
 */
#include "Kits/Splines/SplineShape.h"

#include "Kits/Splines/DavoLoftTerrainCarve.h"
#include "Kits/Splines/MatrixHelpers.h"
#include "Kits/Splines/SplineAnimation.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>
#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
// A flat curve of value 1 over 0..1.
Ref<ME::AnimationCurve> UnitCurve()
{
    // Both keys have zero tangents, so the curve cannot bulge away from 1 between them.
    Ref<ME::AnimationCurve> curve(Mirel::ScriptRuntime::New<ME::AnimationCurve>());
    curve->AddKey(ME::KeyframeCtor2(0.0f, 1.0f, 0.0f, 0.0f));
    curve->AddKey(ME::KeyframeCtor2(1.0f, 1.0f, 0.0f, 0.0f));
    return curve;
}
} // namespace

// Starts with empty lists and no spline; Awake supplies a default circle if none has been added by
// then.
SplineShape::SplineShape()
{
    splines = SplineList::New();
    heightCurve = UnitCurve();
    fillVertices = PointList::New();
    fillUVs = UVList::New();
    capTriangles = IndexList::New();
    bottomTriangles = IndexList::New();
    sideTriangles = IndexList::New();
    scaleCurveX = UnitCurve();
    scaleCurveY = UnitCurve();
    boxSectionU = FloatArray::New(8);
    emptyTriangles = IndexArray::New(3);
}

// Shared sampler behind SampleCurve and SampleCurveTwist. Outside 0..1 an open spline continues in
// a straight line and a closed one wraps around. A null twist pointer discards the twist. With no
// spline at all it returns zero and leaves the twist unwritten.
ME::Vector3 SplineShape::Sample(int32_t curve, bool byLength, float* twist, float alpha) const
{
    const int32_t count = CurveCount();
    if (curve >= count)
    {
        if (count == 0)
            return ME::Vector3Zero();
        // An index past the list falls back to the end of the first spline, whatever alpha was
        // asked for.
        curve = 0;
        alpha = 1.0f;
    }
    const Spline& spline = *Curve(curve);
    int32_t knot = -1;
    float ignored = 0.0f;
    float& twistOut = twist != nullptr ? *twist : ignored;
    auto at = [&](float a) { return spline.InterpolateTwist(byLength, knot, twistOut, a); };
    if (alpha < 0.0f)
    {
        // The end direction comes from a second sample 0.01 inside the curve. With length 10 and
        // alpha -0.1 the point lies 1 unit behind the start, because the negative alpha reverses
        // the direction.
        if (!spline.closed)
        {
            const ME::Vector3 p0 = at(0.0f);
            const ME::Vector3 p1 = at(0.01f);
            return p0 + ME::Vector3NormalizeStatic(p1 - p0) * (spline.length * alpha);
        }
        // Subtracting the floor folds negatives upward: -0.25 becomes 0.75.
        alpha -= std::floor(alpha);
    }
    else if (alpha > 1.0f)
    {
        if (!spline.closed)
        {
            const ME::Vector3 p1 = at(1.0f);
            const ME::Vector3 p0 = at(0.99f);
            // The direction points back into the curve and 1 - alpha is negative, so the product
            // points outward: length 10 and alpha 1.2 give 2 units past the end.
            return p1 + ME::Vector3NormalizeStatic(p0 - p1) * ((1.0f - alpha) * spline.length);
        }
        // Only values above 1 get here, so alpha 1 itself is sampled as the end and not folded to
        // 0.
        alpha = std::fmod(alpha, 1.0f);
    }
    return at(alpha);
}

ME::Vector3 SplineShape::SampleCurve(int32_t curve, bool byLength, float alpha) const
{
    return Sample(curve, byLength, nullptr, alpha);
}

ME::Vector3 SplineShape::SampleCurveTwist(int32_t curve, bool byLength, float& twist, float alpha) const
{
    return Sample(curve, byLength, &twist, alpha);
}

ME::Vector3 SplineShape::FindNearestPoint(ME::Vector3 point, int32_t iterations, int32_t& knot, ME::Vector3& ahead,
                                          float& alpha) const
{
    return Nearest(selectedCurve, point, iterations, false, knot, ahead, alpha);
}

ME::Vector3 SplineShape::FindNearestPoint(int32_t spline, ME::Vector3 point, int32_t iterations, int32_t& knot,
                                          ME::Vector3& ahead, float& alpha) const
{
    return Nearest(spline, point, iterations, false, knot, ahead, alpha);
}

// Ignores height while comparing distances and returns the point with y set to 0; ahead keeps the
// height of the curve.
ME::Vector3 SplineShape::FindNearestPointXZ(ME::Vector3 point, int32_t iterations, int32_t& knot, ME::Vector3& ahead,
                                            float& alpha) const
{
    ME::Vector3 result = Nearest(selectedCurve, point, iterations, true, knot, ahead, alpha);
    result.y = 0.0f;
    return result;
}

// Gives a position on the curve and a rotation looking along it. alpha2 supplies the second sample
// for the look direction, and is read only when alpha lies in range or the spline is closed.
ME::Vector3 SplineShape::InterpolateFrame(int32_t curve, float alpha, float alpha2, bool byLength, float& twist,
                                          ME::Quaternion& rotation) const
{
    const int32_t count = CurveCount();
    if (curve >= count)
    {
        rotation = ME::QuaternionIdentity();
        return SampleCurveTwist(curve, byLength, twist, alpha);
    }
    const Spline& spline = *Curve(curve);
    int32_t knot = 0;
    auto at = [&](float a) { return spline.InterpolateTwist(byLength, knot, twist, a); };
    ME::Vector3 point, look;
    if (!spline.closed && alpha < 0.0f)
    {
        const ME::Vector3 p0 = at(0.0f);
        look = ME::Vector3NormalizeStatic(at(0.01f) - p0);
        point = p0 + look * (spline.length * alpha);
    }
    else if (!spline.closed && alpha > 1.0f)
    {
        const ME::Vector3 p1 = at(1.0f);
        look = ME::Vector3NormalizeStatic(at(0.99f) - p1);
        point = p1 + look * ((1.0f - alpha) * spline.length);
    }
    else
    {
        // Closed splines wrap both parameters, so a look-ahead across the seam works: 1.25 becomes
        // 0.25 and -0.25 becomes 0.75, while exactly 1 stays 1. Open splines pass the value
        // through unchanged.
        auto wrap = [&](float a) {
            if (!spline.closed)
                return a;
            return a < 0.0f ? a - std::floor(a) : a > 1.0f ? std::fmod(a, 1.0f) : a;
        };
        point = at(wrap(alpha));
        look = at(wrap(alpha2)) - point;
    }
    // The twist is the right-hand factor, so it rolls about the local z axis before the look
    // rotation is applied.
    rotation = ME::QuaternionLookRotation(look) * ME::QuaternionEuler(0.0f, 0.0f, twist);
    return point;
}

// Searches in local space and transforms both resulting points back; knot and alpha do not depend
// on the space. Distances are compared in local units, so under a non-uniform scale the winner is
// the nearest in local space, not necessarily in world space.
ME::Vector3 SplineShape::FindNearestPointWorld(ME::Vector3 point, int32_t iterations, int32_t& knot, ME::Vector3& ahead,
                                               float& alpha)
{
    Ref<ME::Transform> t = get_transform();
    const ME::Vector3 local = t->get_worldToLocalMatrix().Matrix4x4MultiplyPoint3x4(point);
    const ME::Vector3 found = FindNearestPoint(local, iterations, knot, ahead, alpha);
    ahead = t->TransformPoint(ahead);
    return t->TransformPoint(found);
}

// The flattened plane is the transform's own XZ plane: the result has local y 0 before it is
// transformed, so a tilted or raised object returns a point off the world's ground plane.
ME::Vector3 SplineShape::FindNearestPointWorldXZ(ME::Vector3 point, int32_t iterations, int32_t& knot,
                                                 ME::Vector3& ahead, float& alpha)
{
    Ref<ME::Transform> t = get_transform();
    const ME::Vector3 local = t->get_worldToLocalMatrix().Matrix4x4MultiplyPoint3x4(point);
    const ME::Vector3 found = FindNearestPointXZ(local, iterations, knot, ahead, alpha);
    ahead = t->TransformPoint(ahead);
    return t->TransformPoint(found);
}

// Brute-force search: a coarse scan of the whole curve, then up to five finer scans around the
// best alpha so far. An index past the end means the last spline, so the list must hold at least
// one.
ME::Vector3 SplineShape::Nearest(int32_t index, ME::Vector3 point, int32_t iterations, bool flat, int32_t& knot,
                                 ME::Vector3& ahead, float& alpha) const
{
    iterations = iterations < 0 ? 0 : iterations > 5 ? 5 : iterations;
    if (index >= CurveCount())
        index = CurveCount() - 1;
    const Spline& spline = *Curve(index);
    float best = INFINITY;
    float bestAlpha = 0.0f;
    auto consider = [&](float a) {
        ME::Vector3 d = spline.Interpolate(true, knot, a) - point;
        if (flat)
            d.y = 0.0f;
        const float distance = ME::Vector3SqrMagnitudeStatic(d);
        // The strict comparison keeps the earlier sample on a tie, and the infinite start value
        // lets the first sample win.
        if (distance < best)
        {
            best = distance;
            bestAlpha = a;
        }
    };
    // Steps accumulate in single precision: 101 samples, the last just below 1.
    for (float a = 0.0f; a <= 1.0f; a += 0.01f)
        consider(a);
    // Each level scans m to either side of the best in steps of m / 10, then shrinks m tenfold.
    // With a coarse best of 0.37, level one covers about 0.36 to 0.38 in steps of 0.001 and level
    // two covers 0.001 to either side in steps of 0.0001.
    float m = 0.01f;
    for (int32_t level = 0; level < iterations; ++level, m *= 0.1f)
    {
        // The upper bound follows the latest best, so an improving scan runs on past it.
        for (float a = ME::MathfClamp01(bestAlpha - m); a <= ME::MathfClamp01(bestAlpha + m); a += m * 0.1f)
            consider(a);
    }
    alpha = bestAlpha;
    // A separate variable takes the knot index of these two samples, so they leave the caller's
    // knot alone.
    int32_t ignored = 0;
    // The look-ahead can pass the end of the curve, up to alpha 1.01, hence the extended
    // interpolation.
    ahead = spline.InterpolateExtended(true, ignored, bestAlpha + 0.01f);
    return spline.InterpolateExtended(true, ignored, bestAlpha);
}

// Returns just the page part; Help puts the base address in front of it.
Ref<System::String> SplineShape::GetHelpURL()
{
    return System::String::New(kHelpPage);
}

void SplineShape::Help()
{
    const std::string address = std::string(kHelpAddress) + GetHelpURL()->ToUTF8();
    ME::Application::OpenURL(System::String::New(address.c_str()));
}

// Replaces the first spline by a circle of four knots a quarter turn apart, in the plane chosen by
// axis. The handles are tangents of length k: the first knot sits at (r, 0), its incoming handle
// at (r, -k) and its outgoing one at (r, k), so the circle runs counterclockwise before the matrix
// is applied.
void SplineShape::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    const float r = defaultRadius;
    const float k = r * kCircleHandleFactor;
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t i = 0; i < 4; ++i)
    {
        const float a = float(i) * 6.2831855f * 0.25f;
        const ME::Vector3 p{r * std::cos(a), r * std::sin(a), 0.0f};
        const ME::Vector3 h{k * std::sin(a), -k * std::cos(a), 0.0f};
        s->AddKnot(m, p, p + h, p - h);
    }
    // Closing comes before the length calculation, so that the segment from the last knot back to
    // the first is part of the spline when it is measured.
    s->closed = true;
    CalcLength();
}

// Orients shapes that are built in the xy plane. Axis Y turns them onto the xz plane and axis X
// onto the yz plane, each by a quarter turn; any other value keeps the identity.
ME::Matrix4x4 SplineShape::GetMatrix() const
{
    ME::Matrix4x4 m = ME::Matrix4x4GetIdentity();
    if (axis == kAxisX)
    {
        MatrixHelpers::RotateY(m, -1.5707964f);
        MatrixHelpers::Scale(m, false, -1.0f, -1.0f, -1.0f);
    }
    else if (axis == kAxisY)
        MatrixHelpers::RotateX(m, 1.5707964f);
    return m;
}

// Hands out the first spline emptied and open, creating it if needed. The existing object is
// reused, so references to it stay valid, and fields other than knots and closed, such as its
// animations, are kept.
Ref<Spline> SplineShape::PrepareFirstSpline()
{
    if (CurveCount() == 0)
        splines->Add(Ref<Spline>(Mirel::ScriptRuntime::New<Spline>()));
    Ref<Spline> s = Curve(0);
    s->knots->Clear();
    s->closed = false;
    return s;
}

// Builds the default only for a shape without splines, so existing ones are never overwritten.
void SplineShape::Awake()
{
    if (CurveCount() == 0)
        MakeShape();
}

// Update and LateUpdate test the same flag in opposite ways, so the animation advances in one of
// them and not twice per frame.
void SplineShape::Update()
{
    if (!animateInLateUpdate)
        DoUpdate();
}

void SplineShape::LateUpdate()
{
    if (animateInLateUpdate)
        DoUpdate();
}

void SplineShape::DoUpdate()
{
    if (!animate)
        return;
    // From the knots of the previous frame.
    BuildMesh();
    animTime += ME::Time::get_deltaTime() * animSpeed;
    switch (animLoopMode)
    {
    case kLoopRepeat:
        // Using floor rather than fmod keeps the result in 0..animPeriod for a negative time too:
        // with period 3, time 7 gives 1 and time -1 gives 2. animPeriod must not be zero here or
        // in the ping-pong case.
        animCycleTime = animTime - std::floor(animTime / animPeriod) * animPeriod;
        break;
    case kLoopClamp:
        animCycleTime = ME::MathfClamp(animTime, 0.0f, animPeriod);
        break;
    case kLoopPingPong:
    {
        // A full there-and-back cycle lasts two periods. With period 3, time 4 leaves r at 4,
        // which is 1 past the turning point, so the cycle time is 2 and falling.
        const float period = 2.0f * animPeriod;
        const float r = animTime - std::floor(animTime / period) * period;
        animCycleTime = animPeriod - std::fabs(r - animPeriod);
        break;
    }
    default:
        // An unknown mode leaves the cycle time where it was.
        break;
    }
    for (int32_t i = 0; i < CurveCount(); ++i)
    {
        const Ref<Spline> spline = Curve(i);
        // An enabled splineAnim takes precedence; the per-handle tracks are read only when it is
        // missing or disabled.
        if (!spline->splineAnim.IsNull() && spline->splineAnim->enabled)
        {
            spline->splineAnim->GetState(spline, animCycleTime);
            // The knots have just moved, so the cached length has to follow before anything
            // samples by length.
            spline->CalculateLength();
        }
        else if (!spline->animations.IsNull() && spline->animations->Count() > 0)
        {
            for (int32_t j = 0; j < spline->animations->Count(); ++j)
            {
                const DavoAnimatedKnot& entry = *(*spline->animations)[j];
                const ME::Vector3 v = entry.track->GetVector3(animCycleTime);
                // The entry names its own spline and knot, as filled in by FindHandleIds, and the
                // track value replaces the stored point instead of being added to it.
                SplineKnot& target = *Curve(entry.spline)->Knot(entry.knot);
                // The numbering matches index % 3 in FindHandleIds: 0 is the incoming handle, 1
                // the knot itself, 2 the outgoing handle.
                if (entry.handle == 0)
                    target.handleIn = v;
                else if (entry.handle == 1)
                    target.position = v;
                else if (entry.handle == 2)
                    target.handleOut = v;
            }
            spline->CalculateLength();
        }
    }
}

// Returns the cached length without recalculating it; an index past the list reads the first
// spline, so one must exist.
float SplineShape::GetSplineLength(int32_t spline) const
{
    return Curve(spline < CurveCount() ? spline : 0)->length;
}

// Refreshes the cached length of each spline and returns their sum. The knot editors end with this
// call.
float SplineShape::CalcLength()
{
    float total = 0.0f;
    for (int32_t i = 0; i < CurveCount(); ++i)
        total += Curve(i)->CalculateLength();
    return total;
}

float SplineShape::CalcSplineLength(int32_t spline)
{
    return Curve(spline)->CalculateLength();
}

// Looks from the sample slightly ahead back to the one at alpha, the reverse of the direction
// GetFrameMatrix uses.
ME::Quaternion SplineShape::GetRotation(int32_t spline, float alpha) const
{
    return ME::QuaternionLookRotation(SampleCurve(spline, byLength, alpha) - SampleCurve(spline, byLength, alpha + 0.001f));
}

// Builds the cross-section's placement at alpha on the selected curve. The result is also stored
// in the frameMatrix member, so each call overwrites the previous one.
ME::Matrix4x4 SplineShape::GetFrameMatrix(float alpha)
{
    float twist = 0.0f;
    const ME::Vector3 p = SampleCurveTwist(selectedCurve, byLength, twist, alpha);
    const ME::Vector3 q = SampleCurveTwist(selectedCurve, byLength, twist, alpha + 0.001f);
    const ME::Vector3 d = q - p;
    // Samples closer than about 0.00001 (the limit is on the squared distance) give no usable
    // direction, so the identity stands in.
    ME::Quaternion rotation = ME::Vector3SqrMagnitudeStatic(d) >= 9.9999994e-11f ? ME::QuaternionLookRotationUp(d, tubeUp)
                                                                                  : ME::QuaternionIdentity();
    rotation = rotation * ME::QuaternionEuler(0.0f, 0.0f, twist);
    MatrixHelpers::SetTranslationRotation(frameMatrix, p, rotation);
    frameMatrix = ME::Matrix4x4Multiply(sectionMatrix, frameMatrix);
    return frameMatrix;
}

// Finds, by bisection, the handle length with which a single Bezier segment best follows an arc of
// this angle (radians) on the unit circle. For a quarter circle it settles near 0.55. The last
// angle and its factor are cached, so repeated calls for one angle cost nothing.
float SplineShape::ArcHandleFactor(float angle)
{
    if (angle == lastArcAngle)
        return lastArcFactor;
    Ref<Spline> s(Mirel::ScriptRuntime::New<Spline>());
    const ME::Vector3 start{1.0f, 0.0f, 0.0f};
    const ME::Vector3 end{std::cos(angle), std::sin(angle), 0.0f};
    float lo = 0.0f, hi = 1.5f, mid = 0.0f;
    for (int32_t step = 0; step < 200; ++step)
    {
        // Longer handles push the curve outward, so the average distance from the centre shows
        // which half to keep. For a quarter circle the first try, 0.75, bulges past 1 and becomes
        // the upper bound; the next, 0.375, falls short and becomes the lower one.
        mid = (lo + hi) * 0.5f;
        s->knots->Clear();
        s->AddKnot(start, start, start + ME::Vector3{0.0f, mid, 0.0f});
        s->AddKnot(end, end + ME::Vector3{std::sin(angle) * mid, -std::cos(angle) * mid, 0.0f}, end);
        float sum = 0.0f;
        for (int32_t j = 0; j < 10; ++j)
        {
            int32_t knot = 0;
            const ME::Vector3 q = s->Interpolate(false, knot, float(j) / 10.0f);
            sum += std::sqrt(q.x * q.x + q.y * q.y);
        }
        const float average = sum / 10.0f;
        // Rounding may keep the average from ever being exactly 1; the step limit then ends the
        // search with the last midpoint.
        if (average == 1.0f)
            break;
        if (average > 1.0f)
            hi = mid;
        else
            lo = mid;
    }
    lastArcFactor = mid;
    lastArcAngle = angle;
    return mid;
}

// Replaces the knots of an existing spline; an index off the list is ignored. The zero handles are
// placeholders that AutoCurve overwrites, except for a single open point, which has no neighbour
// to derive them from.
void SplineShape::SetSplineFromPoints(int32_t index, const Ref<PointArray>& points, bool closed)
{
    if (index < 0 || index >= CurveCount())
        return;
    const Ref<Spline> spline = Curve(index);
    // A new list is assigned instead of clearing the old one, so whoever still holds the old list
    // keeps its knots.
    spline->knots = Spline::KnotList::New();
    for (const ME::Vector3& p : *points)
        spline->AddKnot(p, ME::Vector3Zero(), ME::Vector3Zero());
    spline->closed = closed;
    AutoCurve(spline);
}

void SplineShape::SetSplineFromWorldPoints(int32_t index, const Ref<PointArray>& points, bool closed)
{
    if (index < 0 || index >= CurveCount())
        return;
    const ME::Matrix4x4 toLocal = get_transform()->get_worldToLocalMatrix();
    // The conversion goes into a copy, so the caller's array keeps its world positions.
    Ref<PointArray> local(PointArray::New(points->GetLength()));
    for (int32_t j = 0; j < points->GetLength(); ++j)
        (*local)[j] = toLocal.Matrix4x4MultiplyPoint3x4((*points)[j]);
    SetSplineFromPoints(index, local, closed);
}

// Copies material ids from the preceding spline, knot by knot up to the shorter count. Index 0 has
// no predecessor and is ignored.
void SplineShape::CopyKnotValues(int32_t index)
{
    if (index <= 0 || index >= CurveCount())
        return;
    const Spline& from = *Curve(index - 1);
    Spline& to = *Curve(index);
    for (int32_t k = 0; k < from.KnotCount() && k < to.KnotCount(); ++k)
        to.Knot(k)->materialId = from.Knot(k)->materialId;
}

// Acts only when the handles facing each other across segment k are together longer than the
// straight distance between its knots: lengths 2 and 1 over a distance of 4 stay as they are. The
// last knot is skipped, so the closing segment of a closed spline is not limited, and handles of
// equal length are left alone.
void SplineShape::LimitHandles(const Ref<Spline>& spline, int32_t k, float factor)
{
    if (k >= spline->KnotCount() - 1)
        return;
    SplineKnot& a = *spline->Knot(k);
    SplineKnot& b = *spline->Knot(k + 1);
    const float w = (a.handleOut - a.position).Vector3Magnitude();
    const float h = (b.handleIn - b.position).Vector3Magnitude();
    if (w + h <= (b.position - a.position).Vector3Magnitude())
        return;
    // The longer handle is aimed at the tip of the shorter one, and the handle on the other side
    // of that knot is set opposite to it.
    if (w > h)
    {
        const ME::Vector3 v = (b.handleIn - a.position) * (h * factor);
        a.handleOut = a.position + v;
        a.handleIn = a.position - v * w;
        const ME::Vector3 u = b.handleIn - b.position;
        b.handleIn = b.position + u * (u.Vector3Magnitude() * factor);
    }
    else if (h > w)
    {
        const ME::Vector3 v = (a.handleOut - b.position) * (w * factor);
        b.handleIn = b.position + v;
        b.handleOut = b.position - v * h;
        const ME::Vector3 u = a.handleOut - a.position;
        a.handleOut = a.position + u * (u.Vector3Magnitude() * factor);
    }
}

namespace
{
// Every point of the knot through the edit, and every track of the spline's animations.
template <typename KnotEdit, typename TrackEdit> void EditSpline(Spline& spline, KnotEdit knotEdit, TrackEdit trackEdit)
{
    // Tracks need the same edit as the knots: DoUpdate overwrites the knots with track values, so
    // an unedited track would undo the change on the next animated frame. The spline's splineAnim
    // is not touched.
    for (int32_t k = 0; k < spline.KnotCount(); ++k)
    {
        SplineKnot& knot = *spline.Knot(k);
        knot.position = knotEdit(knot.position);
        knot.handleIn = knotEdit(knot.handleIn);
        knot.handleOut = knotEdit(knot.handleOut);
    }
    if (spline.animations.IsNull())
        return;
    for (int32_t i = 0; i < spline.animations->Count(); ++i)
        if (const Ref<DavoVector3Track> track = (*spline.animations)[i]->track; !track.IsNull())
            trackEdit(*track);
}
} // namespace

void SplineShape::SetSplineHeight(int32_t spline, float y)
{
    if (spline >= 0 && spline < CurveCount())
        Curve(spline)->SetHeight(y);
}

void SplineShape::SetSplineTwist(int32_t spline, float twist)
{
    if (spline >= 0 && spline < CurveCount())
        Curve(spline)->SetTwist(twist);
}

// Moves the mean of the knot positions, not the centre of their box, to the origin and scales
// around it. Knots at x 2 and 6 with scale 2 end up at -4 and 4. Tracks and cached lengths are
// left as they were.
void SplineShape::CentreShape(int32_t start, float scale, ME::Vector3 factors)
{
    ME::Vector3 sum = ME::Vector3Zero();
    int32_t count = 0;
    for (int32_t i = start < 0 ? 0 : start; i < CurveCount(); ++i)
        for (int32_t k = 0; k < Curve(i)->KnotCount(); ++k, ++count)
            sum = sum + Curve(i)->Knot(k)->position;
    if (count == 0)
        return;
    // The centre is fixed before the second pass, since moving knots while still averaging would
    // shift it.
    const ME::Vector3 c = sum * (1.0f / float(count));
    for (int32_t i = start < 0 ? 0 : start; i < CurveCount(); ++i)
        for (int32_t k = 0; k < Curve(i)->KnotCount(); ++k)
        {
            SplineKnot& knot = *Curve(i)->Knot(k);
            for (ME::Vector3* v : {&knot.position, &knot.handleIn, &knot.handleOut})
                *v = ME::Vector3Scale((*v - c) * scale, factors);
        }
}

// Scales the splines from start on, about the local origin, tracks included; the returned length
// still covers the whole shape.
float SplineShape::ScaleShape(int32_t start, float factor)
{
    for (int32_t i = start < 0 ? 0 : start; i < CurveCount(); ++i)
        EditSpline(*Curve(i), [&](ME::Vector3 v) { return v * factor; },
                   [&](DavoVector3Track& track) { track.Scale(factor); });
    return CalcLength();
}

float SplineShape::ScaleShape(ME::Vector3 factors)
{
    for (int32_t i = 0; i < CurveCount(); ++i)
        EditSpline(*Curve(i), [&](ME::Vector3 v) { return ME::Vector3Scale(v, factors); },
                   [&](DavoVector3Track& track) { track.Scale(factors); });
    return CalcLength();
}

float SplineShape::MoveShape(ME::Vector3 offset)
{
    // Recalculation is switched off per spline because CalcLength below does it once for the whole
    // shape.
    for (int32_t i = 0; i < CurveCount(); ++i)
        MoveSpline(i, false, offset);
    return CalcLength();
}

void SplineShape::MoveSpline(int32_t spline, bool recalc, ME::Vector3 offset)
{
    EditSpline(*Curve(spline), [&](ME::Vector3 v) { return v + offset; },
               [&](DavoVector3Track& track) { track.Move(offset); });
    if (recalc)
        CalcSplineLength(spline);
}

// Turns the spline about the shape's local origin, so one lying away from the origin swings around
// it instead of spinning in place.
void SplineShape::RotateSpline(int32_t spline, bool recalc, ME::Vector3 euler)
{
    ME::Matrix4x4 m;
    MatrixHelpers::SetTranslationRotation(m, ME::Vector3Zero(), ME::QuaternionEulerVector(euler));
    EditSpline(*Curve(spline), [&](ME::Vector3 v) { return m.Matrix4x4MultiplyPoint3x4(v); },
               [&](DavoVector3Track& track) { track.Rotate(m); });
    if (recalc)
        CalcSplineLength(spline);
}

float SplineShape::SetSplineSteps(int32_t spline, int32_t steps)
{
    return spline < CurveCount() ? Curve(spline)->CalculateLength(steps) : 0.0f;
}

// Moves the knot but leaves its absolute handles in place, which bends the curve; MoveKnot takes
// the handles along.
float SplineShape::SetKnotPos(int32_t spline, int32_t knot, ME::Vector3 p)
{
    Curve(spline)->Knot(knot)->position = p;
    return CalcLength();
}

float SplineShape::SetKnot(int32_t spline, int32_t knot, ME::Vector3 p, ME::Vector3 invec, ME::Vector3 outvec)
{
    SplineKnot& k = *Curve(spline)->Knot(knot);
    k.position = p;
    k.handleIn = invec;
    k.handleOut = outvec;
    return CalcLength();
}

float SplineShape::MoveKnot(int32_t spline, int32_t knot, ME::Vector3 p)
{
    SplineKnot& k = *Curve(spline)->Knot(knot);
    // The shift must be taken before the position is overwritten. A knot moved from 1 to 4 takes a
    // handle at 2 to 5.
    const ME::Vector3 d = p - k.position;
    k.position = p;
    k.handleIn = k.handleIn + d;
    k.handleOut = k.handleOut + d;
    return CalcLength();
}

void SplineShape::AutoCurve()
{
    for (int32_t i = 0; i < CurveCount(); ++i)
        AutoCurve(Curve(i));
}

// Derives handles as AutoCurve does, but only for knots from start on, leaving earlier ones
// untouched. A start without a predecessor or past the last knot changes nothing and returns the
// cached length.
float SplineShape::AutoCurveRange(const Ref<Spline>& spline, int32_t start, int32_t end) const
{
    const int32_t n = spline->KnotCount();
    if (start < 1 || start >= n)
        return spline->length;
    auto at = [&](int32_t j) { return spline->Knot(j)->position; };
    ME::Vector3 a = (at((start - 1) % n) + at(start)) * 0.5f;
    const int32_t last = spline->closed ? end - 1 : end - 2;
    for (int32_t j = start; j <= last && j < n; ++j)
    {
        const int32_t next = spline->closed ? (j + 1) % n : j + 1;
        if (next >= n)
            break;
        const ME::Vector3 b = (at(next) + at(j)) * 0.5f;
        const ME::Vector3 c = (a + b) * 0.5f;
        SplineKnot& knot = *spline->Knot(j);
        knot.handleIn = knot.position + (a - c) * smoothness;
        knot.handleOut = knot.position + (b - c) * smoothness;
        a = b;
    }
    return spline->CalculateLength();
}

// Returns the length of the new spline alone, not of the shape.
float SplineShape::AddSplineFromPoints(const Ref<PointArray>& points, bool closed)
{
    Ref<Spline> spline(Mirel::ScriptRuntime::New<Spline>());
    for (const ME::Vector3& p : *points)
        spline->AddKnot(p, ME::Vector3Zero(), ME::Vector3Zero());
    spline->closed = closed;
    splines->Add(spline);
    return AutoCurve(spline);
}

float SplineShape::AppendKnots(int32_t index, const Ref<PointArray>& points)
{
    if (index < 0 || index >= CurveCount())
        return 0.0f;
    const Ref<Spline> spline = Curve(index);
    // Read before the loop adds knots, so it is the index of the first new one.
    const int32_t n = spline->KnotCount();
    for (const ME::Vector3& p : *points)
        spline->AddKnot(p, ME::Vector3Zero(), ME::Vector3Zero());
    return AutoCurveRange(spline, n, n + points->GetLength());
}

float SplineShape::AddKnot(int32_t index, ME::Vector3 p)
{
    if (index < 0 || index >= CurveCount())
        return 0.0f;
    const Ref<Spline> spline = Curve(index);
    spline->AddKnot(p, ME::Vector3Zero(), ME::Vector3Zero());
    const int32_t n = spline->KnotCount();
    return AutoCurveRange(spline, n - 2, n - 1);
}

// Resolves a flat handle number, counting three per knot through the splines in order. If the
// first spline has 4 knots, index 14 means knot 4 overall, which is knot 0 of spline 1, handle 2.
// When nothing matches, the target stays unchanged and a message is logged.
bool SplineShape::FindHandleIds(int32_t index, const Ref<DavoAnimatedKnot>& target) const
{
    const int32_t knot = index / 3;
    int32_t before = 0;
    for (int32_t i = 0; i < CurveCount(); ++i)
    {
        const int32_t count = Curve(i)->KnotCount();
        if (knot < before + count)
        {
            target->knot = knot - before;
            target->handle = index % 3;
            target->spline = i;
            return true;
        }
        before += count;
    }
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kHandleNotFound)));
    return false;
}

// Measures the part a0..a1 of one segment after shifting it sideways in the XZ plane, by adding up
// straight chords. The spline must have knots.
float SplineShape::OutlineSegmentLength(const Ref<Spline>& spline, int32_t knot, float a0, float a1, float offset)
{
    const int32_t n = spline->KnotCount();
    const int32_t steps = OutlineLengthSteps < 1 ? 1 : OutlineLengthSteps;
    const float e = (a1 - a0) / float(steps);
    // The double modulo also maps -1 to the last segment, which the first segment of a closed
    // spline needs for its look-behind.
    auto on = [&](int32_t segment, float u) { return spline->InterpSegment(((segment % n) + n) % n, u); };
    auto point = [&](float u) {
        const ME::Vector3 p = on(knot, u);
        if (offset == 0.0f)
            return p;
        ME::Vector3 before, after;
        // Near a segment's end the tangent sample reaches into the neighbouring segment of a
        // closed spline; an open one stops at the end of this segment, which gives a one-sided
        // tangent.
        if (u - 0.01f < 0.0f)
            before = spline->closed ? on(knot - 1, u - 0.01f + 1.0f) : on(knot, 0.0f);
        else
            before = on(knot, u - 0.01f);
        if (u + 0.01f > 1.0f)
            after = spline->closed ? on(knot + 1, u + 0.01f - 1.0f) : on(knot, 1.0f);
        else
            after = on(knot, u + 0.01f);
        const ME::Vector3 t = ME::Vector3NormalizeStatic(after - before);
        // The tangent turned a quarter within XZ: for a tangent along +z and offset 2 the point
        // moves 2 along +x. Height is unaffected.
        return p + ME::Vector3{t.z * offset, 0.0f, -t.x * offset};
    };
    float total = 0.0f;
    ME::Vector3 previous = point(a0);
    for (int32_t j = 1; j <= steps; ++j)
    {
        // The last sample uses a1 itself, so rounding in the accumulated step cannot shift the
        // end.
        const ME::Vector3 q = point(j == steps ? a1 : a0 + float(j) * e);
        total += std::sqrt(ME::Vector3SqrMagnitudeStatic(q - previous));
        previous = q;
    }
    return total;
}

void SplineShape::BuildOutline(const Ref<Spline>& source, const Ref<Spline>& target, bool halve, float offset)
{
    DavoLoftTerrainCarve::BuildOutlineSpline(source, target, halve, offset);
}

// Appends the outline to the same shape the source spline came from and returns the outline's
// length.
float SplineShape::OutlineSpline(const Ref<SplineShape>& shape, int32_t spline, bool halve, float offset)
{
    Ref<Spline> outline(Mirel::ScriptRuntime::New<Spline>());
    BuildOutline(shape->Curve(spline), outline, halve, offset);
    shape->splines->Add(outline);
    return outline->CalculateLength();
}

// Unlike ScaleShape this changes knots only: animation tracks keep their old size, and the cached
// lengths stay stale until CalculateLengths or CalcLength runs.
void SplineShape::ScaleSplines(int32_t start, float scale, ME::Vector3 factors)
{
    for (int32_t i = start < 0 ? 0 : start; i < CurveCount(); ++i)
    {
        const Ref<Spline> spline = Curve(i);
        for (int32_t k = 0; k < spline->KnotCount(); ++k)
        {
            SplineKnot& knot = *spline->Knot(k);
            knot.position = ME::Vector3Scale(knot.position * scale, factors);
            knot.handleIn = ME::Vector3Scale(knot.handleIn * scale, factors);
            knot.handleOut = ME::Vector3Scale(knot.handleOut * scale, factors);
        }
    }
}

void SplineShape::CalculateLengths()
{
    for (int32_t i = 0; i < CurveCount(); ++i)
        Curve(i)->CalculateLength();
}

// Derives each knot's handles from the midpoints of the segments beside it and returns the new
// length. An open spline of fewer than two knots keeps its handles.
float SplineShape::AutoCurve(const Ref<Spline>& spline) const
{
    const int32_t n = spline->KnotCount();
    const float s = smoothness;
    auto at = [&](int32_t j) { return spline->Knot(j)->position; };
    // The offsets from c are equal and opposite, so the curve passes the knot without a kink. For
    // knots at 0, 1 and 3 with smoothness 1, the midpoints are 0.5 and 2, c is 1.25, and the
    // middle knot gets handles at 0.25 and 1.75.
    auto handles = [&](int32_t j, ME::Vector3 a, ME::Vector3 b) {
        const ME::Vector3 c = (a + b) * 0.5f;
        SplineKnot& knot = *spline->Knot(j);
        knot.handleIn = knot.position + (a - c) * s;
        knot.handleOut = knot.position + (b - c) * s;
    };
    if (spline->closed && n > 0)
    {
        ME::Vector3 a = (at(n - 1) + at(0)) * 0.5f;
        for (int32_t j = 0; j < n; ++j)
        {
            const ME::Vector3 b = (at((j + 1) % n) + at(j)) * 0.5f;
            handles(j, a, b);
            a = b;
        }
    }
    else if (!spline->closed && n >= 2)
    {
        // Before the start: the midpoint of the first segment mirrored.
        ME::Vector3 a = at(0) - (at(1) - at(0)) * 0.5f;
        for (int32_t j = 0; j + 1 < n; ++j)
        {
            const ME::Vector3 b = (at(j + 1) + at(j)) * 0.5f;
            handles(j, a, b);
            a = b;
        }
        // The last knot has no following segment, so both handles lie on the line of the final
        // one: knots at 4 and 8 with smoothness 1 give handles at 6 and 10.
        const ME::Vector3 f = at(n - 2) + (at(n - 1) - at(n - 2)) * 0.5f;
        SplineKnot& last = *spline->Knot(n - 1);
        last.handleIn = last.position - (last.position - f) * s;
        last.handleOut = last.position + (last.position - f) * s;
    }
    return spline->CalculateLength();
}

} // namespace Kits::Splines
