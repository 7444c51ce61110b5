#include "Kits/Splines/DavoLoftTerrainCarve.h"

#include "Kits/Splines/SplineShape.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;

void DavoLoftTerrainCarve::BuildOutlineSpline(const Ref<Spline>& source, const Ref<Spline>& target, bool halve,
                                              float offset)
{
    target->knots->Clear();
    const float x = halve ? offset * 0.5f : 0.0f;
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const int32_t n = source->KnotCount();
    const bool closed = source->closed;
    for (int32_t i = 0; i < n; ++i)
    {
        const SplineKnot& knot = *source->Knot(i);
        const ME::Vector3 p = knot.position;
        const bool first = !closed && i == 0;
        const bool last = !closed && i == n - 1;
        const int32_t h = i == 0 ? n - 1 : i - 1;
        ME::Vector3 q;
        float w = x;
        if (first)
            q = ME::Vector3NormalizeStatic(source->InterpSegment(0, 0.01f) - p);
        else if (last)
            q = ME::Vector3NormalizeStatic(p - source->InterpSegment(i - 1, 0.99f));
        else
        {
            const ME::Vector3 back = ME::Vector3NormalizeStatic(source->InterpSegment(h, 0.99f) - p);
            const ME::Vector3 fwd = ME::Vector3NormalizeStatic(source->InterpSegment(i, 0.01f) - p);
            q = ME::Vector3NormalizeStatic(fwd - back);
            const float c = ME::Vector3Dot(back, fwd);
            if (c >= -0.9999939f)
            {
                const float g = std::acos(c) * -0.5f;
                w = sign * std::sqrt(x * x + (x / std::tan(g)) * (x / std::tan(g)));
            }
            else if (closed)
            {
                const float g = 1.5707964f;
                w = sign * std::sqrt(x * x + (x / std::tan(g)) * (x / std::tan(g)));
            }
        }
        const ME::Vector3 moved = p + ME::Vector3{q.z * w, 0.0f, -q.x * w};
        auto ratio = [&](int32_t segment, float a0, float a1) {
            const float plain = SplineShape::OutlineSegmentLength(source, segment, a0, a1, 0.0f);
            return plain > 0.0f ? SplineShape::OutlineSegmentLength(source, segment, a0, a1, x) / plain : 1.0f;
        };
        const float kIn = first ? 1.0f : ratio(h, 0.5f, 1.0f);
        const float kOut = last ? 1.0f : ratio(i, 0.0f, 0.5f);
        target->AddKnot(moved, moved + (knot.handleIn - p) * kIn, moved + (knot.handleOut - p) * kOut);
    }
    target->closed = closed;
}

} // namespace Kits::Splines
