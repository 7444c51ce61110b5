/*
 * Sets limb rotations in place and moves twist between neighbouring bones. The twist steps share
 * one pattern: compose the local rotations from the upper to the lower bone in scratch, remember
 * the lower bone's result, change the upper bone, then solve the lower bone's local rotation so
 * that the result is kept. Scratch is overwritten on the way and carries nothing from one call to
 * the next.
 */
#include "Runtime/Veltrin/Human/HumanLimbs.h"

#include "Runtime/Veltrin/Human/HumanAxes.h"
#include "Runtime/Veltrin/Human/HumanPose.h"

#include <cmath>
#include <cstring>

namespace veltrin::human
{
namespace
{
constexpr float4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The local rotation at which the node's axes read no rotation: conj(pre) * q * post is the
// identity exactly when q = pre * conj(post). A node without axes keeps its current rotation.
float4 ZeroRotation(const Skeleton& skeleton, int32_t node, const float4& current)
{
    const skeleton::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
        return current;
    return NormalizeRotation(qmul(axes->m_PreQ, qconj(axes->m_PostQ)));
}

// The relative frame: the upper node's parent taken as the identity, global rotations from the
// lower node up to the upper one.
void RelativeRotations(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& scratch, int32_t lower,
                       int32_t upper)
{
    const int32_t parent = skeleton.m_Node[upper].m_ParentId;
    if (parent >= 0)
        scratch.m_X[parent].q = kIdentity;
    skeleton::GlobalRotationChain(skeleton, local, scratch, lower, upper);
}

// Sets the lower node's relative global rotation to held and recomputes its local rotation.
void HoldLowerRotation(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& scratch, int32_t lower, int32_t upper,
                       const float4& held)
{
    // The chain is refreshed first because the lower node's local rotation is solved against its
    // parent's entry in scratch, which is stale once the upper bone has changed.
    RelativeRotations(skeleton, local, scratch, lower, upper);
    scratch.m_X[lower].q = held;
    skeleton::LocalRotationChain(skeleton, scratch, local, lower, lower);
}
}

int32_t BoneNode(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone];
}

float4 GetGoalRotationOffset(int32_t goal)
{
    // The bits of 0.70710677, the square root of one half, so two such lanes make a unit
    // quaternion.
    const uint32_t bits = 0x3F3504F7u;
    float h;
    std::memcpy(&h, &bits, 4);
    switch (goal)
    {
    case 2:
        return float4(h, 0.0f, h, 0.0f);
    case 3:
        return float4(0.0f, h, 0.0f, h);
    default:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    }
}

float4 ComputeGoalHintPosition(const Human& human, const SkeletonPose& global, int32_t goal)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t middle = BoneNode(human, GetGoalBone(goal, 1));
    // Goals 2 and 3 are the arms and use the elbow as it is. For the legs the knee is shifted by a
    // quarter of the human scale against the foot's y axis, so the hint depends on how the foot is
    // turned.
    if (goal >= 2)
        return global.m_X[middle].t;
    const int32_t end = BoneNode(human, GetGoalBone(goal, 2));
    const skeleton::Axes* axes = GetNodeAxes(skeleton, end);
    const float4 post = axes != nullptr ? axes->m_PostQ : kIdentity;
    const float4 r = NormalizeRotation(qmul(global.m_X[end].q, post));
    float4 hint = global.m_X[middle].t - quatMulVec(r, float4(0.0f, 1.0f, 0.0f, 0.0f)) * (0.25f * human.m_Scale);
    hint.w = 0.0f;
    return hint;
}

void SolveGoalEndRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose& local,
                          const SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t end = BoneNode(human, GetGoalBone(goal, 2));
    const int32_t parent = skeleton.m_Node[end].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : kIdentity;
    // The target is global, so the parent's global rotation is taken out; global has to match
    // local on entry. It is not updated here, so its middle and end entries are out of date
    // afterwards.
    local.m_X[end].q = NormalizeRotation(qmul(qconj(parentQ), target));
    MoveEndTwistToMiddle(human, local, scratch, GetGoalBone(goal, 1), GetGoalBone(goal, 2), 1, 0.05f);
}

void MoveEndTwistToMiddle(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone,
                          int32_t endBone, int32_t passes, float thresholdDegrees)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t m = BoneNode(human, middleBone);
    const int32_t n = BoneNode(human, endBone);
    if (m < 0 || n < 0)
        return;
    const skeleton::Axes* axesN = GetNodeAxes(skeleton, n);
    RelativeRotations(skeleton, local, scratch, n, m);
    const float4 r0 = local.m_X[m].q;
    const float4 held = scratch.m_X[n].q;
    float previous = 360.0f;
    for (int32_t i = 0; i < passes; ++i)
    {
        float4 swing = kIdentity;
        float twist = 0.0f;
        if (axesN != nullptr)
        {
            // Splits the end rotation, in its axes frame, into swing * twist about x. x / w is the
            // tangent of half the twist, so x = w gives 2 * atan(1) = 90 degrees. The tiny divisor
            // avoids dividing by zero at a half turn.
            const float4 a = NormalizeRotation(qmul(qmul(qconj(axesN->m_PreQ), local.m_X[n].q), axesN->m_PostQ));
            const float w = a.w == 0.0f ? 1e-6f : a.w;
            const float x = a.x / w, y = a.y / w, z = a.z / w;
            const float d = 1.0f + x * x;
            swing = float4(0.0f, (y - z * x) / d, (z + y * x) / d, 1.0f);
            twist = std::fabs(2.0f * std::atan(x)) * 57.29578f;
        }
        if (twist < thresholdDegrees)
            break;
        // The first pass restarts both bones from their zero rotation, so growth in twist counts
        // only from the third pass on.
        if (i >= 2 && twist > previous)
            break;
        if (i == 0)
        {
            local.m_X[m].q = ZeroRotation(skeleton, m, local.m_X[m].q);
            local.m_X[n].q = ZeroRotation(skeleton, n, local.m_X[n].q);
            RelativeRotations(skeleton, local, scratch, n, m);
        }
        else if (axesN != nullptr)
        {
            local.m_X[n].q = NormalizeRotation(qmul(qmul(axesN->m_PreQ, NormalizeRotation(swing)), qconj(axesN->m_PostQ)));
            RelativeRotations(skeleton, local, scratch, n, m);
        }
        // Turns the middle bone by what the end still lacks, which brings the end's relative
        // rotation to held.
        local.m_X[m].q = NormalizeRotation(qmul(qmul(held, qconj(scratch.m_X[n].q)), local.m_X[m].q));
        AlignBoneAxis(skeleton, r0, local.m_X[m].q, m);
        HoldLowerRotation(skeleton, local, scratch, n, m, held);
        previous = twist;
    }
}

void DistributeLimbTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t upperBone,
                         int32_t lowerBone, float factor)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t u = BoneNode(human, upperBone);
    const int32_t l = BoneNode(human, lowerBone);
    if (u < 0 || l < 0)
        return;
    RelativeRotations(skeleton, local, scratch, l, u);
    const float4 r0 = local.m_X[u].q;
    const float4 held = scratch.m_X[l].q;
    float4 muscles = RotationToMuscles(skeleton, local, u);
    // factor is the share of twist the upper bone keeps, from 0 for none to 1 for all; the closing
    // hold gives the rest to the lower bone.
    muscles.x *= factor;
    MusclesToRotation(skeleton, local, muscles, u);
    AlignBoneAxis(skeleton, r0, local.m_X[u].q, u);
    HoldLowerRotation(skeleton, local, scratch, l, u, held);
}

float4 ComputeAimRotation(const float4& pivot, const float4& end, const float4& rotation, const float4& direction,
                          const float4& target, const float4& weight)
{
    float4 toTarget = target - end;
    toTarget.w = 0.0f;
    const float d = Length3(toTarget);
    float4 e = end - quatMulVec(rotation, direction * d) - pivot;
    float4 g = target - pivot;
    e.w = 0.0f;
    g.w = 0.0f;
    const float product = dot4(e, e) * dot4(g, g);
    // The shortest turn from e to g as (e x g, e.g + |e||g|), not yet of unit length. The w lanes
    // were cleared so that dot4 acts as a 3D dot product.
    float4 r = cross3(e, g);
    r.w = dot4(e, g) + (product > 0.0f ? std::sqrt(product) : 0.0f);
    r = NormalizeRotation(r);
    // Scales the tangent of the half angle, not the angle: weight 0.5 on a 90 degree turn gives 2
    // * atan(0.5), about 53 degrees.
    return NormalizeRotation(float4(weight.x * r.x, weight.x * r.y, weight.x * r.z, r.w));
}
} // namespace veltrin::human
