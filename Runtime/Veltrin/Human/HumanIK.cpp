/*
 * Bends an already posed human skeleton towards its look-at target and its four limb goals. The
 * look-at runs first, then each limb is stretched, solved for position and swung towards its hint,
 * and a second pass over the goals sets the end rotations. The local pose holds the result; the
 * global pose is a working copy that goes stale below each changed joint. Steps therefore refresh
 * the chain they are about to read, and the caller must hand in a global pose that matches the
 * local one.
 */
#include "Runtime/Veltrin/Human/HumanIK.h"

#include "Runtime/Veltrin/FastMath.h"
#include "Runtime/Veltrin/Human/HumanAxes.h"
#include "Runtime/Veltrin/Human/HumanLimbs.h"

#include <algorithm>
#include <cmath>

namespace veltrin::human
{
namespace
{
constexpr float4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// Clears w so that four-lane dot products count only the three spatial lanes.
float4 Vec3(const float4& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}
float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// fmax drops a NaN operand, so a NaN weight becomes 0.
float Clamp01(float v)
{
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

// The node's global rotation carried on through its axes' post rotation, the frame in which aim
// directions and goal rotations are given. Without an axes record it is the plain global rotation.
float4 Frame(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    const skeleton::Axes* axes = GetNodeAxes(skeleton, node);
    return NormalizeRotation(qmul(global.m_X[node].q, axes != nullptr ? axes->m_PostQ : kIdentity));
}

// The shortest arc from the direction of a onto that of b; the identity when either has no length
// or they point apart exactly.
float4 ShortestArc(const float4& a, const float4& b)
{
    const float product = dot4(Vec3(a), Vec3(a)) * dot4(Vec3(b), Vec3(b));
    float4 r = cross3(a, b);
    // Adding the product of the lengths to the dot product yields the half-angle quaternion
    // without trigonometry: perpendicular unit vectors give a cross product of length 1 and w 1,
    // which normalises to a 90 degree turn.
    r.w = dot4(Vec3(a), Vec3(b)) + (product > 0.0f ? std::sqrt(product) : 0.0f);
    return NormalizeRotation(r);
}

// Applies r in global space, from the left, and derives the node's local rotation from it. The
// globals of the node's descendants are not touched, so refresh them before reading.
void RotateGlobal(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node, const float4& r)
{
    global.m_X[node].q = NormalizeRotation(qmul(r, global.m_X[node].q));
    skeleton::LocalRotationChain(skeleton, global, local, node, node);
}

void Aim(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node, const float4& pivot,
         const float4& end, const float4& frame, const float4& direction, const float4& target, float weight)
{
    const float4 r = ComputeAimRotation(pivot, end, frame, direction, target, float4::splat(weight));
    RotateGlobal(skeleton, local, global, node, r);
}

// The point the gaze starts from: midway between the eyes, or the head's position when either eye
// is unmapped. It uses the eyes' default offsets, so animated eye movement does not shift it.
float4 LookOrigin(const Human& human, const SkeletonPose& global)
{
    const int32_t head = BoneNode(human, 10);
    const int32_t leftEye = BoneNode(human, 21);
    const int32_t rightEye = BoneNode(human, 22);
    float4 o = global.m_X[head].t;
    if (leftEye >= 0 && rightEye >= 0)
    {
        const SkeletonPose& defaults = *human.m_SkeletonPose;
        const float4 mid = (defaults.m_X[leftEye].t + defaults.m_X[rightEye].t) * 0.5f;
        o = o + quatMulVec(global.m_X[head].q, global.m_X[head].s * mid);
    }
    return Vec3(o);
}

// Weight lanes: x limits the target, y turns spine and chest, z neck and head, w the eyes. Each
// stage aims from the pose the previous one left, so the order matters. Chest, neck and eyes may
// be unmapped; spine and head are used unchecked and must exist.
void SolveLookAt(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float4 w(Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y), Clamp01(pose.m_LookAtWeight.z),
                   Clamp01(pose.m_LookAtWeight.w));
    const int32_t spine = BoneNode(human, 7), chest = BoneNode(human, 8), neck = BoneNode(human, 9), head = BoneNode(human, 10);
    const float4 down(0.0f, 1.0f, 0.0f, 0.0f);
    float4 target = Vec3(pose.m_LookAtPosition);
    if (w.x > 0.0f)
    {
        const float4 o = LookOrigin(human, global);
        const float4 d = target - o;
        // Given the target's distance as length, so the clamped target stays equally far from the
        // origin.
        const float4 a = quatMulVec(Frame(skeleton, global, head), float4(0.0f, -Length3(d), 0.0f, 0.0f));
        target = ClampLookAtTarget(o, a, target, w.x);
    }
    if (w.y > 0.0f)
    {
        const float4 e = global.m_X[head].t;
        // With a chest the spine takes half the weight and the chest then aims with all of it: 0.6
        // gives 0.3 and 0.6.
        Aim(skeleton, local, global, spine, global.m_X[spine].t, e, Frame(skeleton, global, head), down, target,
            chest >= 0 ? w.y * 0.5f : w.y);
        if (chest >= 0)
        {
            skeleton::LocalToGlobalChain(skeleton, local, global, head, spine);
            Aim(skeleton, local, global, chest, global.m_X[chest].t, global.m_X[head].t, Frame(skeleton, global, head), down,
                target, w.y);
        }
    }
    if (w.z > 0.0f)
    {
        skeleton::LocalToGlobalChain(skeleton, local, global, head, spine);
        if (neck >= 0)
            Aim(skeleton, local, global, neck, global.m_X[neck].t, LookOrigin(human, global), Frame(skeleton, global, head),
                down, target, w.z * 0.5f);
        // The gaze origin lies off the head's pivot and moves as the head turns, so one aim
        // misses; each pass aims again from the new origin. The weight is squared, 0.5 counting as
        // 0.25 per pass.
        for (int i = 0; i < 3; ++i)
        {
            Aim(skeleton, local, global, head, global.m_X[head].t, LookOrigin(human, global), Frame(skeleton, global, head),
                down, target, w.z * w.z);
            // Nothing above the head changes inside the loop, so refreshing the head alone is
            // enough.
            skeleton::LocalToGlobalChain(skeleton, local, global, head, head);
        }
    }
    if (w.w > 0.0f)
        for (int32_t bone : {21, 22})
        {
            const int32_t eye = BoneNode(human, bone);
            if (eye < 0)
                continue;
            skeleton::LocalToGlobalChain(skeleton, local, global, eye, spine);
            const float4 p = global.m_X[eye].t;
            // An eye turns in place, so its position serves as both pivot and end point.
            Aim(skeleton, local, global, eye, p, p, Frame(skeleton, global, eye), float4(-1.0f, 0.0f, 0.0f, 0.0f), target, w.w);
        }
}
}

// Pulls the target back towards direction a when it lies too far round. r.w is the cosine of half
// the angle between them, and c is its lower limit: a clamp weight of 0.5 gives c 0.71, a limit of
// 90 degrees.
float4 ClampLookAtTarget(const float4& o, const float4& a, const float4& target, float clampWeight)
{
    const float4 d = Vec3(target - o);
    float4 r = ShortestArc(a, d);
    if (r.w < 0.0f)
        r = -r;
    const float c = fastmath::Cos((1.0f - clampWeight) * fastmath::kHalfPi);
    if (c > r.w)
    {
        // Past the limit the turn shrinks again instead of stopping there: at weight 0.5 a target
        // 120 degrees off has r.w 0.5 and k 0.29, and ends about 75 degrees off. One directly
        // behind gives k 1 and falls back onto a.
        const float k = (c - r.w) / c;
        r = float4(r.x * (1.0f - k), r.y * (1.0f - k), r.z * (1.0f - k), c + (1.0f - c) * k);
    }
    const float4 u = Vec3(r);
    const float4 t = cross3(u, a);
    return Vec3(o + (Vec3(a) + t * (2.0f * r.w) + cross3(u, t * 2.0f)));
}

// Lengthens both segments by one factor as the target nears full reach. With s 0.05 it starts at
// ratio 0.95, gives 1.0125 at ratio 1, and reaches 1.05 at ratio 1.05, where it stops growing.
// Only local translations change, so the caller must refresh the globals.
void StretchLimb(const Skeleton&, int32_t top, int32_t middle, int32_t end, const float4& target, float s, SkeletonPose& local,
                 const SkeletonPose& global)
{
    const float4 pt = global.m_X[top].t, pm = global.m_X[middle].t, pe = global.m_X[end].t;
    const float length = Length3(pm - pt) + Length3(pe - pm);
    if (!(length > 0.0f) || !(s > 0.0f))
        return;
    const float ratio = Length3(target - pt) / length;
    if (ratio > 1.0f - s)
    {
        const float k = std::clamp((ratio - (1.0f - s)) / (2.0f * s), 0.0f, 1.0f);
        const float factor = 1.0f + s * k * k;
        local.m_X[middle].t = local.m_X[middle].t * factor;
        local.m_X[end].t = local.m_X[end].t * factor;
    }
}

// Sets the middle joint's bend from the goal's distance, then turns the top joint so that the end
// points at the goal. It solves for the full goal and uses w to blend with the incoming rotations.
// The globals from the top joint down are stale on return.
void SolveLimbIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, SkeletonPose& local,
                 SkeletonPose& global, float w)
{
    const float4 qt = local.m_X[top].q;
    const float4 qm = local.m_X[middle].q;
    float4 muscles = RotationToMuscles(skeleton, local, middle);
    // Keeps the twist, drops the y swing and takes a tenth off z, so the bending plane comes from
    // this adjusted pose rather than from the incoming one.
    muscles = float4(muscles.x, 0.0f, muscles.z * 0.9f, 0.0f);
    MusclesToRotation(skeleton, local, muscles, middle);
    skeleton::LocalToGlobalChain(skeleton, local, global, end, middle);
    const float4 pt = global.m_X[top].t, pm = global.m_X[middle].t, pe = global.m_X[end].t;
    const float4 g = Vec3(goal);
    const float l1 = Length3(pm - pt), l2 = Length3(pe - pm), d = Length3(pe - pt), dg = Length3(g - pt);
    if (l1 > 0.0f && l2 > 0.0f)
    {
        // Law of cosines for the inner angle at the middle joint, now (cc) and as needed (ct).
        // With both segments 1, d 1.41 gives 90 degrees and dg 1 gives 60, so delta bends the
        // joint 30 degrees further. The clamp turns a goal beyond reach into a straight limb.
        const float cc = std::clamp((l1 * l1 + l2 * l2 - d * d) / (l1 * l2) * 0.5f, -1.0f, 1.0f);
        const float ct = std::clamp((l1 * l1 + l2 * l2 - dg * dg) / (l1 * l2) * 0.5f, -1.0f, 1.0f);
        const float delta = fastmath::Acos(cc) - fastmath::Acos(ct);
        const float4 axis = cross3(pm - pt, pe - pm);
        const float axisLength2 = dot4(axis, axis);
        // A straight limb has no bending plane: the middle joint keeps its rotation.
        if (axisLength2 > 0.0f)
        {
            const float4 n = axis * rsqrt(axisLength2);
            const float s = fastmath::Sin(delta * 0.5f);
            const float4 r(n.x * s, n.y * s, n.z * s, fastmath::Cos(delta * 0.5f));
            global.m_X[middle].q = NormalizeRotation(qmul(r, global.m_X[middle].q));
            skeleton::GlobalToLocalChain(skeleton, global, local, middle, middle);
        }
    }
    const float4 l = quatAligned(qm, local.m_X[middle].q);
    // w 0 gives back the incoming rotation, w 1 the solved one.
    local.m_X[middle].q = NormalizeRotation(qm + (l - qm) * w);
    skeleton::LocalToGlobalChain(skeleton, local, global, end, middle);
    const float4 r = ShortestArc(global.m_X[end].t - pt, g - pt);
    RotateGlobal(skeleton, local, global, top, r);
    const float4 n = local.m_X[top].q;
    const float4 q = quatAligned(n, qt);
    // The top joint gives up its old rotation much faster than the middle: at w 0.5 only 0.06 of
    // it returns.
    const float share = fastmath::Pow(1.0f - w, 4.0f);
    local.m_X[top].q = NormalizeRotation(n + (q - n) * share);
}

// Swings the middle joint about the line from top to end until it faces the hint. That line is the
// rotation axis, so the end joint stays where the position solve put it.
void ApplyLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint, SkeletonPose& local,
                   SkeletonPose& global, float w, float f)
{
    const float4 pt = Vec3(global.m_X[top].t), pm = Vec3(global.m_X[middle].t), pe = Vec3(global.m_X[end].t);
    const float u = Length3(pe - pt);
    if (!(u > 0.0f))
        return;
    const float4 axis = (pe - pt) * (1.0f / u);
    const float4 em = pm - pt;
    const float4 e = em - axis * dot4(em, axis);
    const float el = Length3(e);
    if (!(el > 0.0f))
        return;
    const float4 hm = Vec3(hint) - pt;
    const float4 h = hm - axis * dot4(hm, axis);
    const float hl = Length3(h);
    if (!(hl > 0.0f))
        return;
    // A nearly straight limb has no steady bend direction, so the hint fades in: with length 1 and
    // f 0.05 it does nothing up to an offset of 0.05, counts half at 0.075 and fully from 0.1.
    const float lim = (Length3(pm - pt) + Length3(pe - pm)) * f;
    if (!(el > lim))
        return;
    const float k = (el > 2.0f * lim ? 1.0f : 1.0f - (2.0f * lim - el) / lim) * w;
    // Scaling only the vector part weakens the turn while keeping its axis: a 90 degree swing with
    // k 0.5 becomes about 53 degrees.
    float4 r = cross3(e, h) * k;
    r.w = dot4(e, h) + el * hl;
    global.m_X[top].q = NormalizeRotation(qmul(r, global.m_X[top].q));
    skeleton::GlobalToLocalChain(skeleton, global, local, top, top);
}

void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float4& look = pose.m_LookAtWeight;
    if (look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f)
        SolveLookAt(human, pose, local, global);
    const int32_t hips = BoneNode(human, 0);
    for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const int32_t t = BoneNode(human, GetGoalBone(g, 0)), m = BoneNode(human, GetGoalBone(g, 1)),
                      e = BoneNode(human, GetGoalBone(g, 2));
        const float stretch = g < 2 ? human.m_LegStretch : human.m_ArmStretch;
        if (goal.m_WeightT > 0.0f)
        {
            const float w = Clamp01(goal.m_WeightT);
            // Starts at the hips because the look-at may have turned the spine that carries the
            // arms.
            skeleton::LocalToGlobalChain(skeleton, local, global, e, hips);
            const float4 pe = global.m_X[e].t;
            // Stretching is measured against the weighted target, so a faint goal far away does
            // not lengthen the limb fully.
            const float4 target = Vec3(pe + (goal.m_X.t - pe) * w);
            StretchLimb(skeleton, t, m, e, target, w * stretch, local, global);
            skeleton::LocalToGlobalChain(skeleton, local, global, e, t);
            SolveLimbIK(skeleton, t, m, e, goal.m_X.t, local, global, w);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            skeleton::LocalToGlobalChain(skeleton, local, global, e, t);
            ApplyLimbHint(skeleton, t, m, e, goal.m_HintT, local, global, Clamp01(goal.m_HintWeightT), 0.05f);
        }
    }
    // A separate pass, since solving a limb also turns its end bone through the parents.
    for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const float wr = Clamp01(goal.m_WeightR);
        const int32_t e = BoneNode(human, GetGoalBone(g, 2));
        skeleton::LocalToGlobalChain(skeleton, local, global, e, hips);
        const float4 a = Frame(skeleton, global, e);
        const float4 b = quatAligned(a, goal.m_X.q);
        const skeleton::Axes* axes = GetNodeAxes(skeleton, e);
        const float4 post = axes != nullptr ? axes->m_PostQ : kIdentity;
        // The blend happens in the frame that includes the post rotation; multiplying by its
        // conjugate turns the result back into the bone's own global rotation.
        const float4 target = NormalizeRotation(qmul(NormalizeRotation(a + (b - a) * wr), qconj(post)));
        SolveGoalEndRotation(human, target, g, local, global, scratch);
    }
}
} // namespace veltrin::human
