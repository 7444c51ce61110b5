/*
 * Turns a few shape parameters into the knots of one spline, where a knot is a position with an
 * absolute in-handle and out-handle. Each MakeShape reads the placing matrix, takes the shape's
 * first curve, adds knots in drawing order and ends with CalcLength. A closed outline closes by
 * its flag, not by repeating the first knot, and the flag is set before CalcLength because it adds
 * one more segment to measure. Handles lying on their knots give straight edges, while handles
 * along the tangent give arcs.
 */
#include "Kits/Splines/ShapePrimitives.h"

#include "ScriptAPI/Core/Object.h"

#include <cmath>
#include <utility>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
constexpr float kFullTurn = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;

// A knot on a circle of radius r at angle a, its handles k x r long, the outgoing one
// counter-clockwise.
constexpr float kMaxExtent = 3.4028235e38f;

// Negative values become 0 and infinity becomes the largest finite float, so later halving and
// scaling start from a finite number. NaN fails both comparisons and comes back unchanged.
float ClampExtent(float v)
{
    return v < 0.0f ? 0.0f : v > kMaxExtent ? kMaxExtent : v;
}

// The lower limit also protects the polygon's `scribe` division: with 2 sides, cos(pi / 2) would
// be about 0.
int32_t ClampCount(int32_t v)
{
    return v < 3 ? 3 : v > 100 ? 100 : v;
}

// Two knots rounding a corner at p towards t1 and t2 (offsets `fillet` long).
void AddFillet(Spline& s, const ME::Matrix4x4& m, ME::Vector3 p, ME::Vector3 t1, ME::Vector3 t2)
{
    const float k = SplineShape::kCircleHandleFactor;
    const ME::Vector3 p1 = p + t1, p2 = p + t2;
    // t1 and t2 lead away from the corner, so the out handle of p1 and the in handle of p2 are the
    // two that point back towards it and bend the segment between them.
    s.AddKnot(m, p1, p1 + t1 * k, p1 - t1 * k);
    s.AddKnot(m, p2, p2 - t2 * k, p2 + t2 * k);
}

void AddCircularKnot(Spline& s, const ME::Matrix4x4& m, float r, float a, float k)
{
    const ME::Vector3 p{r * std::cos(a), r * std::sin(a), 0.0f};
    // h is the clockwise tangent, so p + h is the in handle and p - h the out handle. With r = 2,
    // a = 0 and k = 0.5 the knot is (2, 0), the in handle (2, -1) and the out handle (2, 1).
    const ME::Vector3 h{k * r * std::sin(a), -k * r * std::cos(a), 0.0f};
    s.AddKnot(m, p, p + h, p - h);
}
} // namespace

void DavoShapeArc::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    const float a0 = from * kDegreesToRadians;
    const float a1 = to * kDegreesToRadians;
    // One turn is added when the start lies past the end: from 270 to 90 becomes 270 to 450, a
    // sweep of 180 degrees. Equal angles give a sweep of 0.
    const float sweep = (a0 > a1 ? a1 + kFullTurn : a1) - a0;
    // Four knots bound three equal segments, so the default 0 to 270 degrees spans 90 per segment.
    const float step = sweep / 3.0f;
    const float f = ArcHandleFactor(step);
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t j = 0; j < 4; ++j)
        AddCircularKnot(*s, m, radius, a0 + float(j) * step, f);
    // The outer handles collapse onto the end knots. With `pie` the centre knot's handles also lie
    // on itself, which makes both edges to the centre straight.
    s->Knot(0)->handleIn = s->Knot(0)->position;
    s->Knot(3)->handleOut = s->Knot(3)->position;
    if (pie)
    {
        s->AddKnot(ME::Vector3Zero(), ME::Vector3Zero(), ME::Vector3Zero());
        s->closed = true;
    }
    CalcLength();
}

void DavoShapeCircle::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    Ref<Spline> s = PrepareFirstSpline();
    // Knots stand at 0, 90, 180 and 270 degrees; the closing segment draws the last quarter, so no
    // knot is needed at 360.
    for (int32_t j = 0; j < 4; ++j)
        AddCircularKnot(*s, m, radius, float(j) * kFullTurn * 0.25f, kCircleHandleFactor);
    s->closed = true;
    CalcLength();
}

void DavoShapeHelix::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    pointsPerTurn = pointsPerTurn < 3 ? 3 : pointsPerTurn > 100 ? 100 : pointsPerTurn;
    float total = turns * kFullTurn;
    if (total < 0.0f)
        total += kFullTurn;
    const float sign = clockwise ? -turns * kFullTurn : turns * kFullTurn;
    // The count is truncated: 1.3 turns at 8 points give 10 segments and 11 knots. A part of a
    // turn too short for one segment still gets one, which keeps the divisions by n valid.
    int32_t n = int32_t(turns * float(pointsPerTurn));
    if (n == 0)
        n = 1;
    const float f = ArcHandleFactor(total / float(n));
    // The exponent grows from 1 at no bias to 10 at a bias of 1 or -1. Halfway along, a bias of 1
    // has risen 1 - 0.5^10, about 0.999 of the height, and a bias of -1 only about 0.001.
    const float power = bias > 0.0f ? 9.0f * bias + 1.0f : bias < 0.0f ? -9.0f * bias + 1.0f : 1.0f;
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t i = 0; i <= n; ++i)
    {
        const float u = float(i) / float(n);
        const float r = radius1 + (radius2 - radius1) * u;
        const float t = bias > 0.0f ? 1.0f - std::pow(1.0f - u, power) : bias < 0.0f ? std::pow(u, power) : u;
        const float a = sign * u;
        const ME::Vector3 p{r * std::cos(a), r * std::sin(a), t * height};
        const ME::Vector3 h{f * r * std::sin(a), -f * r * std::cos(a), 0.0f};
        // h points clockwise, which is forward on a clockwise helix and backward otherwise, so the
        // in and out handles swap with the direction.
        if (clockwise)
            s->AddKnot(m, p, p - h, p + h);
        else
            s->AddKnot(m, p, p + h, p - h);
    }
    CalcLength();
}

void DavoShapeLine::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    ME::Vector3 e;
    float l = length;
    if (ME::IsAlive(end.Get()))
    {
        // The target is brought from world into local space, because the matrix is applied to the
        // knots afterwards. Its distance replaces `length` for sizing the handles, but the field
        // keeps its value.
        e = get_transform()->get_worldToLocalMatrix().Matrix4x4MultiplyPoint3x4(end->get_position());
        l = std::sqrt(ME::Vector3SqrMagnitudeStatic(e));
    }
    else
    {
        const float d = direction * kDegreesToRadians;
        // The heading turns from +z towards +x: 0 degrees gives (0, 0, l) and 90 gives (l, 0, 0).
        e = ME::Vector3{l * std::sin(d), 0.0f, l * std::cos(d)};
    }
    // Two points are the least that keep the division by points - 1 below valid.
    if (points <= 1)
        points = 2;
    // Handles lie along the line and are shorter than half the gap between knots, so neighbours
    // don't overlap. A length of 4 with 2 points gives a gap of 4 and handles of 1.
    const ME::Vector3 h = ME::Vector3NormalizeStatic(e) * (l / float(points) / 2.0f);
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t i = 0; i < points; ++i)
    {
        const ME::Vector3 p = e * (float(i) / float(points - 1));
        s->AddKnot(m, p, p - h, p + h);
    }
    CalcLength();
}

void DavoShapeEllipse::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    width = ClampExtent(width);
    length = ClampExtent(length);
    const float most = width > length ? width : length;
    const float r = most / 2.0f;
    // The larger extent sets a circle that is then squeezed on the other axis, handles included.
    // Length 4 and width 2 give r = 2 and a scale of (1, 0.5, 1). When both are 0 the scale stays
    // 1, avoiding 0 / 0.
    const ME::Vector3 scaleBy{most > 0.0f ? length / most : 1.0f, most > 0.0f ? width / most : 1.0f, 1.0f};
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t j = 0; j < 4; ++j)
    {
        const float a = float(j) * kFullTurn * 0.25f;
        const ME::Vector3 p{r * std::cos(a), r * std::sin(a), 0.0f};
        const ME::Vector3 h{kCircleHandleFactor * r * std::sin(a), -kCircleHandleFactor * r * std::cos(a), 0.0f};
        s->AddKnot(m, ME::Vector3Scale(p, scaleBy), ME::Vector3Scale(p + h, scaleBy), ME::Vector3Scale(p - h, scaleBy));
    }
    s->closed = true;
    CalcLength();
}

void DavoShapeNGon::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    radius = ClampExtent(radius);
    sides = ClampCount(sides);
    const float pi = 3.1415927f;
    // With `scribe` the corners move outwards until the middles of the sides lie at `radius`: 4
    // sides and a radius of 1 put the corners at about 1.414.
    const float d = scribe ? radius / std::cos(pi / float(sides)) : radius;
    const float k = circular ? d * ArcHandleFactor(kFullTurn / float(sides)) : 0.0f;
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t i = 0; i < sides; ++i)
    {
        const float g = kFullTurn * float(i) / float(sides);
        const ME::Vector3 corner{d * std::cos(g), d * std::sin(g), 0.0f};
        // `circular` wins over a fillet. Without it k is 0, so the handles sit on the corner and
        // the sides are straight.
        if (fillet == 0.0f || circular)
        {
            const ME::Vector3 h{k * std::sin(g), -k * std::cos(g), 0.0f};
            s->AddKnot(m, corner, corner + h, corner - h);
            continue;
        }
        // e is half the interior angle, and the cut is how far along each side a circle of radius
        // `fillet` touches it. For 6 sides e is 60 degrees and the cut is about 0.577 x fillet. t1
        // runs towards the previous corner, t2 towards the next.
        const float e = float(sides - 2) * pi / float(sides) / 2.0f;
        const float cut = fillet * std::tan(pi / 2.0f - e);
        const ME::Vector3 t1 = ME::Vector3{-std::cos(g + e), -std::sin(g + e), 0.0f} * cut;
        const ME::Vector3 t2 = ME::Vector3{-std::cos(g - e), -std::sin(g - e), 0.0f} * cut;
        AddFillet(*s, m, corner, t1, t2);
    }
    s->closed = true;
    CalcLength();
}

void DavoShapeRectangle::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    width = ClampExtent(width);
    length = ClampExtent(length);
    fillet = ClampExtent(fillet);
    const float b = length / 2.0f, c = width / 2.0f;
    Ref<Spline> s = PrepareFirstSpline();
    const ME::Vector3 corners[4] = {{b, c, 0.0f}, {-b, c, 0.0f}, {-b, -c, 0.0f}, {b, -c, 0.0f}};
    if (fillet <= 0.0f)
    {
        for (const ME::Vector3& p : corners)
            s->AddKnot(m, p, p, p);
    }
    else
    {
        // Going counter-clockwise, each corner gives one knot before it and one after. Length 4,
        // width 2 and fillet 0.5 start with (2, 0.5) and (1.5, 1).
        const float r = fillet, h = kCircleHandleFactor * r;
        const ME::Vector3 X{r, 0.0f, 0.0f}, Y{0.0f, r, 0.0f}, hx{h, 0.0f, 0.0f}, hy{0.0f, h, 0.0f};
        // Two knots a corner: (point, in-handle offset), the out handle mirrored.
        const std::pair<ME::Vector3, ME::Vector3> knots[8] = {
            {corners[0] - Y, hy * -1.0f}, {corners[0] - X, hx},        {corners[1] + X, hx},
            {corners[1] - Y, hy},         {corners[2] + Y, hy},        {corners[2] + X, hx * -1.0f},
            {corners[3] - X, hx * -1.0f}, {corners[3] + Y, hy * -1.0f}};
        for (const auto& [p, in] : knots)
            s->AddKnot(m, p, p + in, p - in);
    }
    s->closed = true;
    CalcLength();
}

void ZazoRavivIdiz::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    radius1 = ClampExtent(radius1);
    radius2 = ClampExtent(radius2);
    fillet1 = ClampExtent(fillet1);
    fillet2 = ClampExtent(fillet2);
    distortion = distortion < -180.0f ? -180.0f : distortion > 180.0f ? 180.0f : distortion;
    points = ClampCount(points);
    // The star is emptied in place, keeping its closed flag until the end.
    if (CurveCount() == 0)
        splines->Add(Ref<Spline>(Mirel::ScriptRuntime::New<Spline>()));
    Ref<Spline> s = Curve(0);
    s->knots->Clear();
    const float step = 3.1415927f / float(points);
    const float turn = distortion * 0.0174532f;
    auto at = [](float r, float a) { return ME::Vector3{r * std::cos(a), r * std::sin(a), 0.0f}; };
    // Even and odd knots alternate between the two radii at equal steps: 6 points make 12 knots 30
    // degrees apart. Only the even ones are turned by the distortion.
    for (int32_t i = 0; i < 2 * points; ++i)
    {
        const bool even = i % 2 == 0;
        const float r = even ? radius2 : radius1;
        const float other = even ? radius1 : radius2;
        const float f = even ? fillet2 : fillet1;
        const float a = even ? turn + float(i) * step : float(i) * step;
        const ME::Vector3 p = at(r, a);
        if (f > 0.0f)
        {
            const float base = float(i) * step;
            const ME::Vector3 q1 = at(other, base - step), q2 = at(other, base + step);
            // Here the fillet is the distance from the corner to each of its two knots, not a
            // radius as on the polygon, since the directions are normalised before scaling.
            AddFillet(*s, m, p, ME::Vector3NormalizeStatic(q1 - p) * f, ME::Vector3NormalizeStatic(q2 - p) * f);
        }
        else
            s->AddKnot(m, p, p, p);
    }
    s->closed = true;
    CalcLength();
}

} // namespace Kits::Splines
