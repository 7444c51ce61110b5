#include "Kits/Splines/SplineShape.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;

SplineShape::SplineShape()
{
    splines = SplineList::New();
}

ME::Vector3 SplineShape::Sample(int32_t curve, bool byLength, float* twist, float alpha) const
{
    const int32_t count = CurveCount();
    if (curve >= count)
    {
        if (count == 0)
            return ME::Vector3Zero();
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
        if (!spline.closed)
        {
            const ME::Vector3 p0 = at(0.0f);
            const ME::Vector3 p1 = at(0.01f);
            return p0 + ME::Vector3NormalizeStatic(p1 - p0) * (spline.length * alpha);
        }
        alpha -= std::floor(alpha);
    }
    else if (alpha > 1.0f)
    {
        if (!spline.closed)
        {
            const ME::Vector3 p1 = at(1.0f);
            const ME::Vector3 p0 = at(0.99f);
            return p1 + ME::Vector3NormalizeStatic(p0 - p1) * ((1.0f - alpha) * spline.length);
        }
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
    iterations = iterations < 0 ? 0 : iterations > 5 ? 5 : iterations;
    const Spline& spline = *Curve(selectedCurve);
    float best = 0.0f;
    float bestDistance = INFINITY;
    auto consider = [&](float a) {
        int32_t k = -1;
        const float d = ME::Vector3SqrMagnitudeStatic(spline.Interpolate(byLength, k, a) - point);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = a;
        }
    };
    for (int32_t i = 0; i <= 100; ++i)
        consider(float(i) * 0.01f);
    float window = 0.01f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        const float step = window * 0.1f;
        const float centre = best;
        for (float a = centre - window; a <= centre + window; a += step)
            if (a >= 0.0f && a <= 1.0f)
                consider(a);
        window = step;
    }
    alpha = best;
    ahead = spline.Interpolate(byLength, knot, best + 0.01f > 1.0f ? 1.0f : best + 0.01f);
    return spline.Interpolate(byLength, knot, best);
}

void SplineShape::CalculateLengths()
{
    for (int32_t i = 0; i < CurveCount(); ++i)
        Curve(i)->CalculateLength();
}

float SplineShape::AutoCurve(const Ref<Spline>& spline) const
{
    const int32_t n = spline->KnotCount();
    const float s = smoothness;
    auto at = [&](int32_t j) { return spline->Knot(j)->position; };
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
        const ME::Vector3 f = at(n - 2) + (at(n - 1) - at(n - 2)) * 0.5f;
        SplineKnot& last = *spline->Knot(n - 1);
        last.handleIn = last.position - (last.position - f) * s;
        last.handleOut = last.position + (last.position - f) * s;
    }
    return spline->CalculateLength();
}

} // namespace Kits::Splines
