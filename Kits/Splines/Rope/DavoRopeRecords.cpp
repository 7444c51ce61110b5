/*
 * Builds the rope's masses, springs and constraints and works out how each acts on the masses.
 * Records store mass indices and look them up through the rope on each call, so an index must stay
 * valid for as long as its record is used. Springs only add to the force totals, which must be
 * reset before the spring pass and integrated after it. Constraints write positions directly, so
 * they belong after integration, and a later one can undo part of an earlier one.
 */
#include "Kits/Splines/Rope/DavoRopeRecords.h"

#include "Kits/Splines/Rope/DavoRope.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Object.h"

#include <algorithm>
#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

// Mass must not be zero, because its reciprocal is stored. Position and last position start equal,
// so a Verlet step sees no earlier movement and the mass starts at rest.
Ref<DavoRopeMass> DavoRopeMass::New(float mass, ME::Vector3 position)
{
    Ref<DavoRopeMass> m(SR::New<DavoRopeMass>());
    m->mass = mass;
    m->oneOverMass = 1.0f / mass;
    m->pos = m->last = position;
    return m;
}

Ref<DavoRopeSpring> DavoRopeSpring::New(int32_t p1, int32_t p2, float ks, float kd, DavoRope& rope)
{
    Ref<DavoRopeSpring> s(SR::New<DavoRopeSpring>());
    s->p1 = p1;
    s->p2 = p2;
    s->ks = ks;
    s->kd = kd;
    // Measured from the current positions, so both masses must already be in place; moving them
    // afterwards strains the spring.
    s->restLength = ME::Vector3Distance(rope.Mass(p1).pos, rope.Mass(p2).pos);
    return s;
}

void DavoRopeSpring::ApplyForce(DavoRope& rope)
{
    DavoRopeMass& a = rope.Mass(p1);
    DavoRopeMass& b = rope.Mass(p2);
    const ME::Vector3 d = a.pos - b.pos;
    const float l = d.Vector3Magnitude();
    if (l == 0.0f)
        return;
    const ME::Vector3 dv = a.vel - b.vel;
    // The dot product over l is the speed at which the masses separate. With a 3 above b, rest
    // length 2, ks 10, kd 2 and a rising at 1, the bracket is 10 + 2, so a is pulled down by 12
    // and b up by 12.
    const ME::Vector3 f = (d / l) * -((l - restLength) * ks + ME::Vector3Dot(dv, d) * kd / l);
    a.force = a.force + f;
    b.force = b.force - f;
}

void DavoRopeSpring::ApplyForceVerlet(DavoRope& rope)
{
    DavoRopeMass& a = rope.Mass(p1);
    DavoRopeMass& b = rope.Mass(p2);
    const ME::Vector3 d = a.pos - b.pos;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return;
    const float l = d.Vector3Magnitude();
    // Stiffness only: kd plays no part here, since the Verlet step damps through the rope's drag
    // factor.
    const ME::Vector3 f = (d / l) * (-ks * (l - restLength));
    a.force = a.force + f;
    b.force = b.force - f;
    length = l;
}

float DavoRopeSpring::SegmentDistance(DavoRope& rope, const DavoRopeSpring& a, const DavoRopeSpring& b)
{
    const ME::Vector3 p = rope.Mass(a.p1).pos, q = rope.Mass(b.p1).pos;
    const ME::Vector3 d1 = rope.Mass(a.p2).pos - p, d2 = rope.Mass(b.p2).pos - q, r = p - q;
    const float aa = ME::Vector3Dot(d1, d1), e = ME::Vector3Dot(d2, d2), f = ME::Vector3Dot(d2, r);
    const float c = ME::Vector3Dot(d1, r), bb = ME::Vector3Dot(d1, d2);
    // Near zero when the segments are parallel; s then starts at 0 and t is projected from that
    // end.
    const float det = aa * e - bb * bb;
    auto snap = [](float v) { return std::fabs(v) < 1e-7f ? 0.0f : v; };
    float s = det < 1e-7f ? 0.0f : std::clamp(snap((bb * f - c * e) / det), 0.0f, 1.0f);
    float t = e < 1e-7f ? 0.0f : snap((bb * s + f) / e);
    if (t < 0.0f || t > 1.0f)
    {
        t = std::clamp(t, 0.0f, 1.0f);
        // Clamping t moves the point on the second segment, so s has to be solved again for it.
        s = aa < 1e-7f ? 0.0f : std::clamp(snap((t * bb - c) / aa), 0.0f, 1.0f);
    }
    return ME::Vector3Distance(p + d1 * s, q + d2 * t);
}

Ref<DavoRopeLengthConstraint> DavoRopeLengthConstraint::New(int32_t p1, int32_t p2, float length)
{
    Ref<DavoRopeLengthConstraint> c(SR::New<DavoRopeLengthConstraint>());
    c->p1 = p1;
    c->p2 = p2;
    c->length = length;
    c->active = true;
    return c;
}

void DavoRopeLengthConstraint::Apply(DavoRope& rope)
{
    if (!active)
        return;
    DavoRopeMass& a = rope.Mass(p1);
    DavoRopeMass& b = rope.Mass(p2);
    delta = b.pos - a.pos;
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
        return;
    const float l = delta.Vector3Magnitude();
    // Half the error each, whatever the masses weigh. At 3 apart with length 2 the factor is 1/6,
    // so each end moves 0.5. When too close the factor is negative and pushes them apart.
    delta = delta * ((l - length) * 0.5f / l);
    a.pos = a.pos + delta;
    b.pos = b.pos - delta;
}

Ref<DavoRopePointConstraint> DavoRopePointConstraint::New(int32_t p, const Ref<ME::Transform>& target)
{
    Ref<DavoRopePointConstraint> c(SR::New<DavoRopePointConstraint>());
    c->p1 = p;
    c->obj = target;
    c->active = true;
    return c;
}

void DavoRopePointConstraint::Apply(DavoRope& rope)
{
    if (!active)
        return;
    rope.Mass(p1).pos = obj->get_position();
}

void DavoRopePointOffsetConstraint::Apply(DavoRope& rope)
{
    if (!active)
        return;
    // The matrix turns and scales the offset without translating it, so the position is added
    // separately.
    rope.Mass(p1).pos = obj->get_position() + obj->get_localToWorldMatrix().Matrix4x4MultiplyVector(offset);
}

Ref<DavoRopeTransformLengthConstraint> DavoRopeTransformLengthConstraint::New(int32_t p1, int32_t p2,
                                                                              const Ref<ME::Transform>& target,
                                                                              float distance)
{
    Ref<DavoRopeTransformLengthConstraint> c(SR::New<DavoRopeTransformLengthConstraint>());
    c->p1 = p1;
    c->p2 = p2;
    c->obj = target;
    c->distance = distance;
    c->active = true;
    return c;
}

void DavoRopeTransformLengthConstraint::Apply(DavoRope& rope)
{
    if (!active)
        return;
    DavoRopeMass& a = rope.Mass(p1);
    DavoRopeMass& b = rope.Mass(p2);
    a.pos = obj->get_position();
    // Matching last to pos leaves the next Verlet step no displacement to carry on.
    a.last = a.pos;
    const ME::Vector3 d = b.pos - a.pos;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return;
    const float l = d.Vector3Magnitude();
    // The second mass takes the whole correction: 5 away with distance 2, it moves 3 towards the
    // first.
    b.pos = b.pos - (d / l) * (l - distance);
    b.last = b.pos;
}

void DavoRopeShapeConstraint::Apply(DavoRope& rope)
{
    // Once the shape is destroyed the mass is simply left free.
    if (!ME::IsAlive(Ref<ME::Object>(shape.Get())))
        return;
    const ME::Vector3 local = shape->SampleCurve(0, true, alpha);
    rope.Mass(p1).pos = shape->get_transform()->TransformPoint(local);
}

} // namespace Kits::Splines
