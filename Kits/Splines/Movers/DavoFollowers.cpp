/*
 * Places objects on splines by turning key input, elapsed time or a nearest-point search into an
 * alpha along a curve, then sampling the curve there and aiming with a second sample slightly
 * further on. The two rigid body movers smooth the keyed speed in Update and turn it into forces
 * in the fixed step, so `currentSpeed` carries the state between them, and Start has to fetch the
 * body first. DavoShapeFollower and DavoPathFollow advance their own counters, pass them through
 * LoopAlpha and set the transform directly. PathFollower keeps no progress of its own and searches
 * again on each call.
 */
#include "Kits/Splines/Movers/DavoFollowers.h"

#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr int32_t kKeyUp = 273, kKeyDown = 274, kKeyRight = 275, kKeyLeft = 276, kKeySpace = 32;

// The engine's critically damped smoothing towards a target, without a speed limit.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
{
    // The floor keeps the division below finite: a smoothTime of 0 gives an omega of 20000, which
    // is practically an immediate jump to the target.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // True when the step reached or passed the target, seen from the side it started on. The value
    // is then pinned to the target and the velocity becomes 0, so there is no overshoot and no
    // swing back.
    if ((target - current > 0.0f) == (result > target))
    {
        result = target;
        velocity = (result - target) / dt;
    }
    return result;
}

// The curve is sampled in the shape's own space, so the shape's transform has to be applied to get
// a world position.
ME::Vector3 PathPoint(const Ref<SplineShape>& shape, int32_t curve, float alpha)
{
    return shape->get_transform()->TransformPoint(shape->SampleCurve(curve, true, alpha));
}

// Folds a running value into 0..range. With range 1, 1.25 becomes 0.25 when repeating and 1 when
// clamping. A mode not listed here returns the value unchanged and leaves values outside the range
// to the sampling code.
float LoopAlpha(int32_t mode, float a, float range)
{
    switch (mode)
    {
    case SplineShape::kLoopRepeat:
        return ME::MathfRepeat(a, range);
    case SplineShape::kLoopClamp:
        return std::clamp(a, 0.0f, range);
    case SplineShape::kLoopPingPong:
        return ME::MathfTriangleWave(a, range);
    default:
        return a;
    }
}
} // namespace

void DavoRigidbodyOnPath::Start()
{
    // Fetched before the check, because the later callbacks test this same field and do nothing
    // while it is empty.
    body = GetComponent<ME::Rigidbody>();
    if (!Alive(Ref<ME::Object>(shape.Get())) || !Alive(Ref<ME::Object>(body.Get())))
        return;
    int32_t knot = 0;
    ME::Vector3 ahead{};
    // The search also fills `alpha`, so the field already matches the body's place on the path
    // before the first fixed step.
    const ME::Vector3 p = shape->FindNearestPointWorld(get_transform()->get_position(), 5, knot, ahead, alpha);
    body->MovePosition(p);
}

void DavoRigidbodyOnPath::Update()
{
    // Left is tested first and wins when both arrows are held. With neither held the target is 0
    // and the speed eases out over smoothTime instead of stopping at once.
    targetSpeed = ME::Input::GetKey(kKeyLeft) ? -speed : ME::Input::GetKey(kKeyRight) ? speed : 0.0f;
    currentSpeed = SmoothDamp(currentSpeed, targetSpeed, speedVelocity, smoothTime, ME::Time::get_deltaTime());
}

// Takes the target point from the stored `alpha` or from a new nearest-point search, pulls the
// body there, then adds drag and drive. In the search form `alpha` is refreshed first, and the
// look-ahead sample below relies on that.
void DavoRigidbodyOnPath::FixedUpdate()
{
    if (!Alive(Ref<ME::Object>(shape.Get())) || !Alive(Ref<ME::Object>(body.Get())))
        return;
    const ME::Vector3 pos = get_transform()->get_position();
    ME::Vector3 t{};
    if (useAlpha)
        t = PathPoint(shape, curve, alpha);
    else
    {
        int32_t knot = 0;
        ME::Vector3 ahead{};
        t = shape->FindNearestPointWorld(pos, 5, knot, ahead, alpha);
    }
    // The impulse grows with the gap: 0.5 units off the path at force 10 gives an impulse of 5
    // towards it.
    body->AddForce((t - pos) * force, ME::ForceMode::Impulse);
    body->MovePosition(t);
    // A second sample a tiny step further on gives the path's direction as a - t.
    const ME::Vector3 a = PathPoint(shape, curve, alpha + 0.0001f);
    if (align)
        body->MoveRotation(ME::QuaternionLookRotation(a - t));
    if (drag != 0.0f)
        body->AddForce(body->get_velocity() * -drag, ME::ForceMode::Force);
    // The vector runs from the look-ahead point back to the target, so a positive currentSpeed
    // drives towards lower alpha and a negative one towards higher alpha. Normalizing it keeps the
    // tiny sampling step out of the strength.
    if (currentSpeed != 0.0f)
        body->AddForce((t - a).Vector3Normalized() * currentSpeed, ME::ForceMode::Force);
}

void DavoRigidbodyOnPathXZ::Start()
{
    body = GetComponent<ME::Rigidbody>();
    // The snap form skips the leave test, so a body that starts far from its path is brought onto
    // it instead of switching `onPath` off. Step checks the shape and body itself, so these calls
    // do nothing without them.
    for (int32_t i = 0; i < 4; ++i)
        Step(true);
}

void DavoRigidbodyOnPathXZ::Update()
{
    targetSpeed = ME::Input::GetKey(kKeyUp) ? -speed : ME::Input::GetKey(kKeyDown) ? speed : 0.0f;
    // The jump is a single push on the frame the key goes down. It does not depend on `onPath`, so
    // a body that has left the path can still jump.
    if (ME::Input::GetKeyDown(kKeySpace) && Alive(Ref<ME::Object>(body.Get())))
        body->AddForce(ME::Vector3{0.0f, 1.0f, 0.0f} * jumpForce, ME::ForceMode::Force);
    currentSpeed = SmoothDamp(currentSpeed, targetSpeed, speedVelocity, smoothTime, ME::Time::get_deltaTime());
    // Shows the gap between the object and the target of the latest step. That target is stored
    // before the leave test, so the line also shows where the path was lost.
    ME::Debug::DebugDrawLine(get_transform()->get_position(), targetPoint, ME::Color{1, 1, 1, 1});
}

// Works in the horizontal plane: the body's own height y0 goes into the placed point and the
// look-ahead point, so the path's slope neither lifts nor tilts the body. The early return on
// `onPath` makes leaving permanent unless something outside this class sets the flag again.
void DavoRigidbodyOnPathXZ::Step(bool snap)
{
    if (!Alive(Ref<ME::Object>(shape.Get())) || !Alive(Ref<ME::Object>(body.Get())) || !onPath)
        return;
    const ME::Vector3 pos = body->get_position();
    const float y0 = pos.y;
    ME::Vector3 t{};
    if (useAlpha)
        t = PathPoint(shape, curve, alpha);
    else
    {
        int32_t knot = 0;
        ME::Vector3 ahead{};
        t = shape->FindNearestPointWorldXZ(ME::Vector3{pos.x, y0, pos.z}, 15, knot, ahead, alpha);
    }
    targetPoint = t;
    const ME::Vector3 c = ME::Vector3{t.x - pos.x, 0.0f, t.z - pos.z} * force;
    // The tested value already contains `force`. With force 10, maxCorrection 100 and a fixed step
    // of 0.02 s, the limit is reached at a correction of 2, which is a horizontal gap of 0.2
    // units.
    if (!snap && maxCorrection < c.Vector3Magnitude() / ME::Time::get_fixedDeltaTime())
    {
        onPath = false;
        // Stops the spin left over from following. The linear velocity stays, so the body carries
        // on in the direction it was moving.
        body->set_angularVelocity(ME::Vector3Zero());
        return;
    }
    body->AddForce(c, ME::ForceMode::Impulse);
    const ME::Vector3 placed{t.x, y0, t.z};
    body->MovePosition(placed);
    if (snap)
        get_transform()->set_position(placed);
    const ME::Vector3 a = PathPoint(shape, curve, alpha + 0.0001f);
    const ME::Vector3 aheadFlat{a.x, y0, a.z};
    if (align)
    {
        const ME::Vector3 d = (aheadFlat - placed).Vector3Normalized();
        // The body's forward axis is flattened and normalized again, so pitch and roll do not
        // distort the yaw measured from it.
        ME::Vector3 f = get_transform()->get_rotation() * ME::Vector3{0.0f, 0.0f, 1.0f};
        f.y = 0.0f;
        f = f.Vector3Normalized();
        // The angle between two vectors has no sign, so the cross product supplies it. Forward
        // (0,0,1) and direction (1,0,0) give a cross y of +1 and a yaw of +90; direction (-1,0,0)
        // gives -90.
        float yaw = ME::Vector3Angle(f, d);
        if (ME::Vector3Cross(f, d).y < 0.0f)
            yaw = -yaw;
        // The yaw is a difference from the present heading, so it is multiplied onto the current
        // rotation rather than replacing it.
        body->MoveRotation(body->get_rotation() * ME::QuaternionEuler(0.0f, yaw, 0.0f));
    }
    if (snap)
        return;
    if (drag != 0.0f)
        body->AddForce(body->get_velocity() * -drag, ME::ForceMode::Force);
    if (currentSpeed != 0.0f)
        body->AddForce((placed - aheadFlat).Vector3Normalized() * currentSpeed, ME::ForceMode::Force);
}

DavoShapeFollower::DavoShapeFollower()
{
    // The other methods read `targets` without a null check, so the list has to exist from
    // construction on.
    targets = TargetList::New();
}

Ref<DavoShapeFollowTarget> DavoShapeFollower::AddTarget(const Ref<SplineShape>& source, int32_t spline, float weight,
                                                        float modifier, float offset)
{
    // The object returned is the one stored in the list, so a caller can keep it and change its
    // weight or offset later.
    Ref<DavoShapeFollowTarget> target(SR::New<DavoShapeFollowTarget>());
    target->shape = source;
    target->curve = spline;
    target->weight = weight;
    target->modifier = modifier;
    target->offset = offset;
    targets->Add(target);
    return target;
}

void DavoShapeFollower::RemoveTarget(int32_t index)
{
    // An index outside the list is ignored, while GetTarget answers the same case with an empty
    // reference.
    if (index >= 0 && index < targets->Count())
        targets->RemoveAt(index);
}

void DavoShapeFollower::RemoveTarget(const Ref<DavoShapeFollowTarget>& target)
{
    for (int32_t i = 0; i < targets->Count(); ++i)
    {
        // Compares identity, not contents: two targets with equal values stay distinct. The first
        // match is removed and the loop ends, so a target added twice needs two calls.
        if ((*targets)[i].Get() == target.Get())
        {
            targets->RemoveAt(i);
            return;
        }
    }
}

Ref<DavoShapeFollowTarget> DavoShapeFollower::GetTarget(int32_t index) const
{
    return index >= 0 && index < targets->Count() ? (*targets)[index] : Ref<DavoShapeFollowTarget>();
}

// Weighted average of the targets' world points. The weights need not add up to 1 because they are
// divided by their sum: weights 1 and 3 count as 0.25 and 0.75. An empty list gives the zero
// vector.
ME::Vector3 DavoShapeFollower::Blend(float parameter, bool byDistance) const
{
    ME::Vector3 result{};
    if (targets->Count() == 0)
        return result;
    float w = 0.0f;
    for (int32_t i = 0; i < targets->Count(); ++i)
        w += (*targets)[i]->weight;
    if (w <= 0.0f)
        w = (*targets)[0]->weight;
    // Weights that are all 0 leave the first target alone in charge instead of no target at all.
    const bool firstOnly = w == 0.0f;
    for (int32_t i = 0; i < (firstOnly ? 1 : targets->Count()); ++i)
    {
        const DavoShapeFollowTarget& t = *(*targets)[i];
        if (!Alive(Ref<ME::Object>(t.shape.Get())))
            continue;
        const float length = t.shape->Curve(t.curve)->length;
        // A distance is divided by the target's own length, so the same distance means a different
        // alpha on each curve: 5 units are 0.5 on a curve of length 10 and 0.25 on one of length
        // 20, with modifier 1 and offset 0.
        const float a = byDistance ? (parameter / length + t.offset) * t.modifier : (t.offset + parameter) * t.modifier;
        const ME::Vector3 q = t.shape->get_transform()->TransformPoint(t.shape->SampleCurve(t.curve, t.shape->byLength, a));
        result = result + q * (firstOnly ? 1.0f : t.weight / w);
    }
    return result;
}

void DavoShapeFollower::Update()
{
    // This and FixedUpdate test the same flag in opposite ways, so the counters advance from one
    // of the two callbacks and never from both.
    if (!useFixedUpdate)
        DoUpdate();
}

void DavoShapeFollower::FixedUpdate()
{
    if (useFixedUpdate)
        DoUpdate();
}

// Advances one of three drivers, then places the object. A positive `time` overrides `mode`;
// otherwise mode 1 runs on distance and other modes on alpha. Distances refer to the first
// target's length l0, whatever the other targets measure.
void DavoShapeFollower::DoUpdate()
{
    const float dt = ME::Time::get_deltaTime();
    const bool firstAlive = targets->Count() > 0 && Alive(Ref<ME::Object>((*targets)[0]->shape.Get()));
    const float l0 = firstAlive ? (*targets)[0]->shape->Curve((*targets)[0]->curve)->length : 0.0f;
    float a = 0.0f, d = 0.0f;
    if (time > 0.0f)
    {
        timer += dt;
        // Passes 1 once the timer exceeds `time` and is looped into `a` on the next line; the
        // field keeps the unlooped value. With time 4, a timer of 5 gives alpha 1.25 and, when
        // repeating, a = 0.25.
        alpha = timer / time;
        a = LoopAlpha(loop, alpha, 1.0f);
        distance = a * l0;
        d = distance;
    }
    else if (mode == 1)
    {
        distance += speed * dt;
        // The field keeps growing and the looped copy does the placing. Ping-pong needs this,
        // since a wrapped value would lose the direction of travel.
        d = LoopAlpha(loop, distance, l0);
    }
    else
    {
        // Speed here counts thousandths of the path per second: 100 moves alpha by 0.1 each
        // second.
        if (speed != 0.0f)
            alpha += speed / 1000.0f * dt;
        a = LoopAlpha(loop, alpha, 1.0f);
    }
    if (targets->Count() == 0)
        return;
    const bool byDistance = mode == 1 && !(time > 0.0f);
    ME::Vector3 position{};
    if (firstAlive)
    {
        if (byDistance)
        {
            alpha = distance / l0;
            position = GetPosDistance(d);
        }
        else
        {
            distance = a * l0;
            position = GetPos(a);
        }
    }
    const Ref<ME::Transform> transform = get_transform();
    transform->set_position(position + positionOffset);
    if (rotate)
    {
        // lookAhead is a length in distance mode and a fraction of the path otherwise, so a value
        // tuned for one mode does not suit the other.
        const ME::Vector3 look = (byDistance ? GetPosDistance(d + lookAhead) : GetPos(a + lookAhead)) + positionOffset;
        // Both points contain positionOffset, so it cancels out. The vector runs from the
        // look-ahead point back to the object, which turns the forward axis against the direction
        // of rising alpha; rotationOffset is applied on top.
        transform->set_rotation(ME::QuaternionLookRotation(transform->get_position() - look) *
                                ME::QuaternionEuler(rotationOffset.x, rotationOffset.y, rotationOffset.z));
    }
}

void DavoShapeFollower::OnDrawGizmos()
{
    // Written as a negated comparison so that NaN is refused along with 0 and negative values
    // before the division below.
    if (targets->Count() == 0 || !(gizmoSteps > 0.0f))
        return;
    ME::Vector3 previous = GetPos(0.0f);
    const float step = 1.0f / gizmoSteps;
    int32_t i = 0;
    // Pieces are drawn while s is below 1: gizmoSteps 4 gives three lines, ending at 0.75. Colours
    // alternate so that the spacing of the samples is visible.
    for (float s = step; s < 1.0f; s += step, ++i)
    {
        const ME::Vector3 next = GetPos(s);
        ME::Gizmos::set_color(i % 2 == 0 ? ME::Color{1, 0.92f, 0.016f, 1} : ME::Color{0, 0, 1, 1});
        ME::Gizmos::DrawLine(previous, next);
        previous = next;
    }
}

void DavoPathFollow::SetPos(float alpha)
{
    if (target.IsNull())
        return;
    // Looping happens here, so callers may pass values outside 0..1 and need not wrap them first.
    alpha = LoopAlpha(loopMode, alpha, 1.0f);
    float twist = 0.0f;
    const ME::Vector3 p = target->SampleCurveTwist(curve, target->byLength, twist, alpha);
    ME::Vector3 u{};
    if (rot)
    {
        // lookAhead is a length, turned into a fraction by the spline's length. On a spline of 10
        // units the default 0.01 adds 0.001 to alpha.
        const ME::Vector3 l = target->SampleCurve(curve, target->byLength, alpha + lookAhead / target->GetSplineLength(curve));
        const ME::Quaternion e = ME::QuaternionEuler(rotate.x, rotate.y, rotate.z);
        // Order matters: the path direction comes first, then the twist about its forward axis,
        // then the fixed `rotate` angles within that twisted frame.
        const ME::Quaternion q = addTwist ? ME::QuaternionEuler(0.0f, 0.0f, twist) * e : e;
        const ME::Quaternion r = ME::QuaternionLookRotation(l - p) * q;
        get_transform()->set_localRotation(r);
        // The offset is turned with the object, so it stays on the same side through bends.
        // Without `rot`, u stays zero and `offset` has no effect.
        u = r * offset;
    }
    // p and u are both in the shape's space, so they are combined before the transform takes the
    // result to world space.
    get_transform()->set_position(target->get_transform()->TransformPoint(p - u));
}

void DavoPathFollow::SetPosDistance(float d)
{
    if (target.IsNull())
        return;
    // May exceed 1, and SetPos loops it: distance 15 on a spline of 10 becomes 1.5, which is 0.5
    // when repeating.
    SetPos(d / target->GetSplineLength(curve));
}

void DavoPathFollow::Update()
{
    Advance(ME::Time::get_deltaTime());
}

void DavoPathFollow::Advance(float dt)
{
    if (animate)
    {
        // `speed` has two units: length per second here, percentage points per second in the last
        // branch. The branches are in order of priority, so with useDistance set, `time` is
        // ignored.
        if (useDistance)
            distance += speed * dt;
        else if (time > 0.0f)
        {
            timer += dt;
            // A finished run restarts from exactly 0 and drops the excess. With time 4, a timer of
            // 1 gives 25 percent.
            if (timer > time)
                timer = 0.0f;
            percent = timer / time * 100.0f;
        }
        else if (speed != 0.0f)
        {
            percent += speed * dt;
            if (percent > 100.0f)
                percent = 0.0f;
            else if (percent < 0.0f)
                percent = 100.0f;
        }
    }
    // Runs even when `animate` is off, so the object follows a distance or percent set from
    // outside, and a target that itself moves.
    if (useDistance)
        SetPosDistance(distance);
    else
        SetPos(percent * 0.01f);
}

void PathFollower::FollowWithBody()
{
    if (shape.IsNull())
        SR::ThrowNullReference();
    int32_t knot = 0;
    ME::Vector3 ahead{};
    float alpha = 0.0f;
    const ME::Vector3 p = shape->FindNearestPointWorld(get_transform()->get_position(), 5, knot, ahead, alpha);
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (Alive(Ref<ME::Object>(body.Get())))
        body->MovePosition(p);
}

void PathFollower::FollowWithTransform()
{
    if (!Alive(Ref<ME::Object>(shape.Get())))
        return;
    Ref<ME::Transform> own = get_transform();
    int32_t knot = 0;
    ME::Vector3 ahead{};
    float alpha = 0.0f;
    // The search uses the object's full position, height included, although the height found is
    // dropped at the end. An object far above a sloping path can therefore get a different point
    // than a purely horizontal search would give.
    const ME::Vector3 p = shape->FindNearestPointWorld(own->get_position(), 5, knot, ahead, alpha);
    if (alignToPath)
    {
        int32_t reached = 0;
        // Both points in the shape's space (the shape's rotation is applied after), so that a
        // shape away from the origin still gives the path's direction.
        Ref<ME::Transform> frame = shape->get_transform();
        // Alignment reads curve 0 whichever curve the nearest point came from, so it fits shapes
        // whose path is their first curve.
        const ME::Vector3 q = shape->Curve(0)->InterpolateExtended(shape->byLength, reached, alpha + 0.001f);
        const ME::Vector3 direction = q - frame->InverseTransformPoint(p);
        const ME::Quaternion look = ME::QuaternionLookRotationUp(direction, ME::Vector3{0.0f, 1.0f, 0.0f});
        own->set_rotation(frame->get_rotation() * look * ME::QuaternionEulerVector(rotationOffset));
    }
    const float y = own->get_position().y;
    own->set_position(ME::Vector3{p.x, y, p.z});
}

} // namespace Kits::Splines

