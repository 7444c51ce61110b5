#include "Kits/Splines/ShapePrimitives.h"

#include "ScriptAPI/Core/Object.h"

#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;

namespace
{
constexpr float kFullTurn = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;

// A knot on a circle of radius r at angle a, its handles k x r long, the outgoing one
// counter-clockwise.
void AddCircularKnot(Spline& s, const ME::Matrix4x4& m, float r, float a, float k)
{
    const ME::Vector3 p{r * std::cos(a), r * std::sin(a), 0.0f};
    const ME::Vector3 h{k * r * std::sin(a), -k * r * std::cos(a), 0.0f};
    s.AddKnot(m, p, p + h, p - h);
}
} // namespace

void DavoShapeArc::MakeShape()
{
    const ME::Matrix4x4 m = GetMatrix();
    const float a0 = from * kDegreesToRadians;
    const float a1 = to * kDegreesToRadians;
    const float sweep = (a0 > a1 ? a1 + kFullTurn : a1) - a0;
    const float step = sweep / 3.0f;
    const float f = ArcHandleFactor(step);
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t j = 0; j < 4; ++j)
        AddCircularKnot(*s, m, radius, a0 + float(j) * step, f);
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
    int32_t n = int32_t(turns * float(pointsPerTurn));
    if (n == 0)
        n = 1;
    const float f = ArcHandleFactor(total / float(n));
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
        e = get_transform()->get_worldToLocalMatrix().Matrix4x4MultiplyPoint3x4(end->get_position());
        l = std::sqrt(ME::Vector3SqrMagnitudeStatic(e));
    }
    else
    {
        const float d = direction * kDegreesToRadians;
        e = ME::Vector3{l * std::sin(d), 0.0f, l * std::cos(d)};
    }
    if (points <= 1)
        points = 2;
    const ME::Vector3 h = ME::Vector3NormalizeStatic(e) * (l / float(points) / 2.0f);
    Ref<Spline> s = PrepareFirstSpline();
    for (int32_t i = 0; i < points; ++i)
    {
        const ME::Vector3 p = e * (float(i) / float(points - 1));
        s->AddKnot(m, p, p - h, p + h);
    }
    CalcLength();
}

} // namespace Kits::Splines
