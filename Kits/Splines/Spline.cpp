/*
 * Stores a curve as knots with absolute handles, measures it, and finds points and twists on it
 * from an alpha. CalculateLength walks the segments and leaves running lengths and sample points
 * in the knots; the lookups by length depend on those, so it has to run again after knots or
 * handles change. A read first turns alpha into a segment and a local t, by knot or by length, and
 * Evaluate then blends that knot with the next one. The closed flag decides throughout whether the
 * last knot has a segment leading back to the first.
 */
#include "Kits/Splines/Spline.h"

#include "ScriptAPI/Math/Mathf.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
constexpr float kPi = 3.14159265f;

Spline::Spline()
{
    // The lists of knots and tracks exist from the start, but `animations` stays null until
    // something sets it, which is why Copy tests it.
    knots = KnotList::New();
    splineAnim = Ref<DavoSplineAnim>(Mirel::ScriptRuntime::New<DavoSplineAnim>());
}

Ref<Spline> Spline::Copy(const Ref<Spline>& source)
{
    Ref<Spline> copy(Mirel::ScriptRuntime::New<Spline>());
    copy->closed = source->closed;
    copy->offset = source->offset;
    copy->rotate = source->rotate;
    copy->scale = source->scale;
    copy->length = source->length;
    copy->constantSpeed = source->constantSpeed;
    copy->subdivs = source->subdivs;
    for (int32_t i = 0; i < source->KnotCount(); ++i)
    {
        const SplineKnot& from = *source->Knot(i);
        // The copy gets knots of its own, so editing them leaves the source alone. The lengths are
        // carried over, while the samples appear only with the next CalculateLength.
        Ref<SplineKnot> knot = copy->AddKnot(from.position, from.handleIn, from.handleOut);
        knot->segmentLength = from.segmentLength;
        knot->lengthAtEnd = from.lengthAtEnd;
        knot->option = from.option;
    }
    if (!source->animations.IsNull())
    {
        copy->animations = AnimatedKnotList::New();
        // The list is new but its entries are the same objects, so a change to an entry shows in
        // both splines.
        for (int32_t i = 0; i < source->animations->Count(); ++i)
            copy->animations->Add((*source->animations)[i]);
    }
    return copy;
}

Ref<SplineKnot> Spline::AddKnot(const ME::Matrix4x4& matrix, ME::Vector3 position, ME::Vector3 handleIn,
                                ME::Vector3 handleOut)
{
    // Handles are absolute points, not offsets from the knot, so they take the same point
    // transform as the position.
    return AddKnot(matrix.Matrix4x4MultiplyPoint3x4(position), matrix.Matrix4x4MultiplyPoint3x4(handleIn),
                   matrix.Matrix4x4MultiplyPoint3x4(handleOut));
}

bool Spline::Contains(ME::Vector3 point) const
{
    if (!closed)
        return false;
    const int32_t n = KnotCount();
    bool inside = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++)
    {
        const ME::Vector3 a = Knot(i)->position;
        const ME::Vector3 b = Knot(j)->position;
        // An edge counts when the point's z lies above its lower end and up to its upper end. A
        // corner shared by a rising pair of edges is thus counted once, and a level edge never
        // counts, which keeps the division by b.z - a.z away from zero.
        if (((a.z < point.z && point.z <= b.z) || (b.z < point.z && point.z <= a.z)) &&
            point.x > a.x + (point.z - a.z) / (b.z - a.z) * (b.x - a.x))
            inside = !inside;
    }
    return inside;
}

float Spline::Area() const
{
    if (!closed)
        return 0.0f;
    const int32_t n = KnotCount();
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        const ME::Vector3 a = Knot(i)->position;
        const ME::Vector3 b = Knot((i + 1) % n)->position;
        // Twice the area between the edge and the x axis, with a sign from the direction in x. The
        // (x, z) square (0, 0), (0, 2), (2, 2), (2, 0) sums to 8 and gives 4; the opposite order
        // gives -4.
        sum += (a.z + b.z) * (b.x - a.x);
    }
    return 0.5f * sum;
}

float Spline::CalculateLength(int32_t steps)
{
    subdivs = steps <= 0 ? 1 : steps;
    return CalculateLength();
}

float Spline::CosineLerp(float a, float b, float t)
{
    // The ease is slow at both ends: t = 0.25 gives about 0.146 of the way and 0.5 gives half. t
    // is not clamped.
    return a + (b - a) * (1.0f - std::cos(kPi * t)) * 0.5f;
}

ME::Vector3 Spline::InterpSegment(int32_t knotIndex, float t) const
{
    const int32_t n = KnotCount();
    if (knotIndex >= n)
        return ME::Vector3Zero();
    // Only a closed spline wraps from its last knot to knot 0; on an open one the last index that
    // starts a segment is n - 2.
    int32_t next = knotIndex + 1;
    if (next == n && closed)
        next = 0;
    return Knot(knotIndex)->Bezier(Knot(next), t);
}

void Spline::Centre(ME::Vector3 scaleBy)
{
    const int32_t n = KnotCount();
    if (n == 0)
        return;
    // The mean counts knots equally, whatever their spacing, and is complete before any knot
    // moves. Knots at x = 0 and 4 with a scale of 3 end at -6 and 6.
    ME::Vector3 c = ME::Vector3Zero();
    for (int32_t i = 0; i < n; ++i)
        c = c + Knot(i)->position;
    c = c * (1.0f / float(n));
    for (int32_t i = 0; i < n; ++i)
    {
        SplineKnot& k = *Knot(i);
        k.position = ME::Vector3Scale(k.position - c, scaleBy);
        k.handleIn = ME::Vector3Scale(k.handleIn - c, scaleBy);
        k.handleOut = ME::Vector3Scale(k.handleOut - c, scaleBy);
    }
}

float Spline::Reverse()
{
    Ref<KnotList> reversed = KnotList::New();
    for (int32_t i = KnotCount() - 1; i >= 0; --i)
    {
        const SplineKnot& old = *Knot(i);
        // Travelled backwards, the curve arrives where it used to leave, so the handles trade
        // places. The new list replaces the old only after the loop, which still reads `knots`.
        reversed->Add(SplineKnot::New(old.position, old.handleOut, old.handleIn));
    }
    knots = reversed;
    return CalculateLength();
}

void Spline::SetHeight(float y)
{
    // Handles get the same y as their knots, so the cubic can't leave that plane. Lengths are not
    // recalculated here.
    for (int32_t i = 0; i < KnotCount(); ++i)
    {
        SplineKnot& k = *Knot(i);
        k.position.y = y;
        k.handleIn.y = y;
        k.handleOut.y = y;
    }
}

void Spline::SetTwist(float value)
{
    for (int32_t i = 0; i < KnotCount(); ++i)
        Knot(i)->twist = value;
}

int32_t Spline::SegmentCount() const
{
    const int32_t n = KnotCount();
    // Four knots make 3 segments when open and 4 when closed.
    return n == 0 ? 0 : n - 1 + (closed ? 1 : 0);
}

Ref<SplineKnot> Spline::AddKnot(ME::Vector3 position, ME::Vector3 handleIn, ME::Vector3 handleOut)
{
    Ref<SplineKnot> knot = SplineKnot::New(position, handleIn, handleOut);
    knots->Add(knot);
    return knot;
}

float Spline::CalculateLength()
{
    length = 0.0f;
    const int32_t n = KnotCount();
    const int32_t segments = SegmentCount();
    // A `subdivs` below 1 is read as 1 here, without being stored back.
    const int32_t samples = subdivs < 1 ? 1 : subdivs;
    for (int32_t i = 0; i < segments; ++i)
    {
        SplineKnot& knot = *Knot(i);
        const Ref<SplineKnot> next = Knot((i + 1) % n);
        knot.segmentLength = 0.0f;
        // The tables are reused while their size still fits, so repeated measuring with the same
        // `subdivs` allocates nothing.
        if (knot.sampleLengths.IsNull() || knot.sampleLengths->GetLength() != samples + 1)
        {
            knot.sampleLengths = SplineKnot::FloatArray::New(samples + 1);
            knot.samplePoints = SplineKnot::PointArray::New(samples + 1);
        }
        float* lengths = knot.sampleLengths->Data();
        ME::Vector3* points = knot.samplePoints->Data();
        // Table lengths run from the start of the spline, not of the segment: after a first
        // segment of length 3, the second table begins at 3.
        lengths[0] = length;
        points[0] = knot.position;
        ME::Vector3 previous = knot.position;
        const float step = 1.0f / float(samples);
        float t = step;
        // Chords between samples are summed, so more `subdivs` bring the length closer to the
        // cubic's. The loop stops before the last sample, which is taken from the next knot itself
        // so that the rounding built up in t leaves no gap.
        for (int32_t j = 1; j < samples; ++j, t += step)
        {
            const ME::Vector3 q = knot.Bezier(next, t);
            const float d = ME::Vector3Distance(q, previous);
            knot.segmentLength += d;
            length += d;
            lengths[j] = length;
            points[j] = q;
            previous = q;
        }
        const float d = ME::Vector3Distance(next->position, previous);
        knot.segmentLength += d;
        length += d;
        lengths[samples] = length;
        points[samples] = next->position;
        knot.lengthAtEnd = length;
    }
    return length;
}

float Spline::KnotDistance(int32_t a, int32_t b) const
{
    const int32_t n = KnotCount();
    if (a < 0 || b < 0 || a >= n || b >= n)
        return 0.0f;
    return ME::Vector3Distance(Knot(a)->position, Knot(b)->position);
}

void Spline::LocateByKnot(float alpha, int32_t& segment, float& t, KnotAlpha reading) const
{
    const int32_t n = reading == KnotAlpha::OfSegments ? SegmentCount() : KnotCount();
    if (n == 0)
    {
        segment = 0;
        t = 0.0f;
        return;
    }
    // With 4 knots, alpha 0.9 gives 3.6: segment 3, t 0.6. Read by segments on an open curve,
    // alpha 0.5 gives 1.5: segment 1, t 0.5.
    const float f = float(n) * alpha;
    segment = int32_t(f);
    t = f - float(segment);
    // Alpha 1 falls one past the last index and is turned into the end of the last one.
    if (segment == n)
    {
        segment = n - 1;
        t = 1.0f;
    }
}

namespace
{
// Where in a segment the point `remaining` before its end lies. A segment of no length (two knots
// on one point) is its start: dividing by its length would give NaN.
float FractionBeforeEnd(float remaining, float segmentLength)
{
    return segmentLength > 0.0f ? 1.0f - remaining / segmentLength : 0.0f;
}
} // namespace

void Spline::LocateByLength(float alpha, int32_t& segment, float& t) const
{
    const int32_t n = KnotCount();
    // Needs at least one knot and current lengths.
    const float d = alpha * length;
    if (closed && d > Knot(n - 1)->lengthAtEnd)
    {
        segment = n - 1;
        t = FractionBeforeEnd(length - d, Knot(n - 1)->segmentLength);
        return;
    }
    segment = n - 1;
    // The first segment ending at or after d wins. For segments of 2 and 3, alpha 0.6 gives d = 3,
    // segment 1 and t = 1 - (5 - 3) / 3, about 0.33. A d exactly on a knot belongs to the segment
    // before it, with t = 1.
    for (int32_t i = 0; i < n; ++i)
        if (d <= Knot(i)->lengthAtEnd)
        {
            segment = i;
            break;
        }
    const SplineKnot& knot = *Knot(segment);
    t = FractionBeforeEnd(knot.lengthAtEnd - d, knot.segmentLength);
}

float Spline::TwistValue(float a, float b, float t) const
{
    // Only the linear blend clamps t; the cosine one takes it as it comes.
    if (twistMode != 0)
        return CosineLerp(a, b, t);
    return a + (b - a) * ME::MathfClamp01(t);
}

// Shared by the plain and the twist lookups, whose callers have already ruled out a spline without
// knots. `twist` may be null when only the point is wanted.
ME::Vector3 Spline::Evaluate(bool byLength, KnotAlpha reading, int32_t& knot, float* twist, float alpha) const
{
    const int32_t n = KnotCount();
    int32_t segment = 0;
    float t = 0.0f;
    // A closed curve read through its tables is always found by length.
    if (byLength || (constantSpeed && closed))
        LocateByLength(alpha, segment, t);
    else
        LocateByKnot(alpha, segment, t, reading);
    // The index is reported as found, before a negative one is raised to 0 for the lookup.
    knot = segment;
    if (segment < 0)
        segment = 0;
    const Ref<SplineKnot> first = Knot(segment);
    // The last knot of an open curve starts no segment, so its own position and twist are the
    // answer.
    if (!closed && segment >= n - 1)
    {
        if (twist != nullptr)
            *twist = first->twist;
        return first->position;
    }
    const Ref<SplineKnot> next = Knot(segment + 1 < n ? segment + 1 : 0);
    if (twist != nullptr)
        *twist = TwistValue(first->twist, next->twist, t);
    // Without `constantSpeed`, a t found by length goes straight into the cubic, so spacing inside
    // a segment still follows its handles.
    return constantSpeed ? first->Interpolate(next, t) : first->Bezier(next, t);
}

ME::Vector3 Spline::Interpolate(bool byLength, int32_t& knot, float alpha, KnotAlpha reading) const
{
    if (KnotCount() == 0)
        return ME::Vector3Zero();
    return Evaluate(byLength, reading, knot, nullptr, alpha);
}

ME::Vector3 Spline::InterpolateTwist(bool byLength, int32_t& knot, float& twist, float alpha) const
{
    if (KnotCount() == 0)
        return ME::Vector3Zero();
    return Evaluate(byLength, KnotAlpha::OfKnots, knot, &twist, alpha);
}

ME::Vector3 Spline::InterpolateExtended(bool byLength, int32_t& knot, float alpha, KnotAlpha reading) const
{
    // Set before the test for no knots, because Interpolate leaves `knot` unwritten in that case.
    knot = 0;
    if (KnotCount() == 0)
        return ME::Vector3Zero();
    if (alpha < 0.0f)
    {
        // Subtracting the floor wraps negative values upwards: -0.25 becomes 0.75.
        if (closed)
            alpha -= std::floor(alpha);
        else
        {
            const ME::Vector3 p0 = Interpolate(byLength, knot, 0.0f, reading);
            const ME::Vector3 p1 = Interpolate(byLength, knot, 0.01f, reading);
            // The direction points into the curve and alpha is negative, so the point moves back
            // from the start: alpha -0.5 on a length of 10 asks for 5 units.
            return p0 + ME::Vector3NormalizeStatic(p1 - p0) * (length * alpha);
        }
    }
    else if (alpha > 1.0f)
    {
        if (closed)
            alpha = std::fmod(alpha, 1.0f);
        else
        {
            const ME::Vector3 p1 = Interpolate(byLength, knot, 1.0f, reading);
            const ME::Vector3 p0 = Interpolate(byLength, knot, 0.99f, reading);
            // Both factors are reversed here: the direction points backwards and 1 - alpha is
            // negative, so the point moves on past the end.
            return p1 + ME::Vector3NormalizeStatic(p0 - p1) * ((1.0f - alpha) * length);
        }
    }
    return Interpolate(byLength, knot, alpha, reading);
}

float Spline::TwistAt(float alpha) const
{
    const int32_t n = KnotCount();
    if (n == 0)
        return 0.0f;
    if (closed)
        alpha -= std::floor(alpha);
    else
        alpha = ME::MathfClamp(alpha, 0.0f, 0.9999f);
    int32_t segment = 0;
    float t = 0.0f;
    LocateByLength(alpha, segment, t);
    const Ref<SplineKnot> first = Knot(segment);
    // Reached by an open spline with a single knot, which has nothing to blend with.
    if (!closed && segment >= n - 1)
        return first->twist;
    const Ref<SplineKnot> next = Knot(segment + 1 < n ? segment + 1 : 0);
    return TwistValue(first->twist, next->twist, t);
}

} // namespace Kits::Splines
