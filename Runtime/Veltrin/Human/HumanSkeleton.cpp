/*
 * Turns a human pose into local transforms for the nodes of a rig's skeleton.
 * HumanPoseToSkeletonPose runs the whole sequence: root and goals go into avatar space, default
 * locals are laid down, muscles become rotations, and a global pass gives the centre of mass from
 * which the hips are placed. The steps share the caller's work pose and its local and global
 * buffers, so their order matters. Bones are addressed by human bone number, which
 * m_HumanBoneIndex maps to a skeleton node, or to a negative value when the rig lacks that bone.
 */
#include "Runtime/Veltrin/Human/HumanSkeleton.h"

#include "Runtime/Veltrin/Human/HumanAxes.h"
#include "Runtime/Veltrin/Human/HumanLimbs.h"

#include <algorithm>
#include <cmath>

namespace veltrin::human
{
namespace
{
constexpr float kThird = 0.33333334f;

float4 ScaleT(const float4& t, float s)
{
    return float4(t.x * s, t.y * s, t.z * s, 0.0f);
}

void MoveMuscle(HumanPose& pose, int32_t from, int32_t to, float share)
{
    pose.m_DoFArray[to] += share * pose.m_DoFArray[from];
}

bool Has(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone] >= 0;
}

// X, Y and Z are the matrix columns. The diagonal picks a branch in which one component is at
// least 1, so the length to normalise cannot vanish: the identity matrix gives (0, 0, 0, 4), then
// (0, 0, 0, 1).
float4 Mat3ToQuat(const float4& X, const float4& Y, const float4& Z)
{
    const float m00 = X.x, m10 = X.y, m20 = X.z;
    const float m01 = Y.x, m11 = Y.y, m21 = Y.z;
    const float m02 = Z.x, m12 = Z.y, m22 = Z.z;
    float4 q;
    if (m00 >= 0.0f)
        q = m11 + m22 >= 0.0f ? float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22)
                              : float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else
        q = m11 - m22 >= 0.0f ? float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20)
                              : float4(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    return NormalizeRotation(q);
}

float4 Normalize3(const float4& v)
{
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // rsqrt(0) is infinite and 0 times infinity is NaN, so a zero vector is returned as zero.
    if (l2 == 0.0f)
        return float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float r = rsqrt(l2);
    return float4(v.x * r, v.y * r, v.z * r, 0.0f);
}
}

// Keeps the motion of an absent bone by adding its muscles to others. The sources are zeroed, so a
// second call on the same pose adds nothing.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    auto move = [&](int32_t from, int32_t to) {
        pose.m_DoFArray[to] += pose.m_DoFArray[from];
        pose.m_DoFArray[from] = 0.0f;
    };
    if (!Has(human, 9))
    {
        move(6, 9);
        move(7, 10);
        move(8, 11);
    }
    if (!Has(human, 8))
    {
        move(3, 0);
        move(4, 1);
        move(5, 2);
    }
    if (!Has(human, 11))
    {
        // Only a fraction is passed on here: muscle 34 at 1.0 with muscle 36 at 0.2 leaves 36 at
        // 0.35.
        MoveMuscle(pose, 34, 36, 0.15f);
        MoveMuscle(pose, 35, 37, 0.28125f);
        pose.m_DoFArray[34] = 0.0f;
        pose.m_DoFArray[35] = 0.0f;
    }
    if (!Has(human, 12))
    {
        MoveMuscle(pose, 43, 45, 0.15f);
        MoveMuscle(pose, 44, 46, 0.28125f);
        pose.m_DoFArray[43] = 0.0f;
        pose.m_DoFArray[44] = 0.0f;
    }
}

void ApplyBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    float m[3] = {0.0f, 0.0f, 0.0f};
    if (bone != 0)
        for (int axis = 0; axis < 3; ++axis)
        {
            // A negative muscle marks a fixed axis, which stays at 0.
            const int32_t muscle = GetBoneMuscle(bone, axis);
            m[axis] = muscle >= 0 ? pose.m_DoFArray[muscle] : 0.0f;
        }
    MusclesToRotation(*human.m_Skeleton, local, float4(m[0], m[1], m[2], 0.0f), node);
}

void ApplyFingerMuscles(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
        for (int32_t p = 0; p < kPhalangeCount; ++p)
        {
            // Nodes are packed three to a finger but muscles four: f = 2 with p = 1 reads node
            // entry 7 and muscle entry 10.
            const int32_t node = hand.m_HandBoneIndex[f * 3 + p];
            if (node < 0)
                continue;
            const float* muscles = &handPose.m_DoFArray[f * kFingerMuscleCount];
            // Per finger: proximal stretch, spread, intermediate stretch, distal stretch.
            const float4 vector = p == 0 ? float4(0.0f, muscles[1], muscles[0], 0.0f)
                                         : float4(0.0f, 0.0f, muscles[p == 1 ? 2 : 3], 0.0f);
            MusclesToRotation(skeleton, local, vector, node);
        }
}

void ApplyMusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    // Bone 0 is left out because the second muscle pass runs after the hips have been placed and
    // must not overwrite them.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        ApplyBoneMuscles(human, pose, local, bone);
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        ApplyFingerMuscles(*human.m_LeftHand, *human.m_Skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        ApplyFingerMuscles(*human.m_RightHand, *human.m_Skeleton, pose.m_RightHandPose, local);
}

// Estimates where a bone's mass sits from joint positions. The lookups are unchecked, so the bones
// a case reads must be mapped unless it tests them with Has.
float4 GetBoneCentre(const Human& human, const SkeletonPose& global, int32_t bone)
{
    auto p = [&](int32_t b) { return global.m_X[human.m_HumanBoneIndex[b]].t; };
    auto mid = [&](int32_t a, int32_t b) { return (p(a) + p(b)) * 0.5f; };
    switch (bone)
    {
    case 0:
        return (p(1) + p(2) + p(7)) * kThird;
    case 1:
    case 2:
        return mid(bone, bone + 2);
    case 3:
    case 4:
        return mid(bone, bone + 2);
    case 7:
        // Without bone 8 the centre is drawn towards bones 13 and 14; the weights 0.1 + 0.45 +
        // 0.45 still sum to 1.
        return Has(human, 8) ? mid(7, 8) : p(7) * 0.1f + (p(13) + p(14)) * 0.45f;
    case 8:
        if (Has(human, 9) && Has(human, 11) && Has(human, 12))
            return (p(8) + p(9) + p(11) + p(12)) * 0.25f;
        return (p(8) + p(13) + p(14)) * kThird;
    case 9:
        return mid(9, 10);
    case 11:
    case 12:
    case 13:
    case 14:
        return mid(bone, bone + 2);
    case 15:
        return mid(13, 17);
    case 16:
        return mid(16, 18);
    default:
        return p(bone);
    }
}

// Up runs from the midpoint of bones 1 and 2 to that of 13 and 14, and X is rebuilt perpendicular
// to it. Taking out m_RootX.q means a pose whose frame equals that rotation yields the identity.
float4 ComputeBodyRotation(const Human& human, const SkeletonPose& global)
{
    auto p = [&](int32_t b) { return global.m_X[human.m_HumanBoneIndex[b]].t; };
    const float4 up = Normalize3((p(13) + p(14)) * 0.5f - (p(1) + p(2)) * 0.5f);
    const float4 right = Normalize3((p(2) - p(1)) + (p(14) - p(13)));
    const float4 Z = cross3(right, up);
    const float4 X = cross3(up, Z);
    const float4 q = Mat3ToQuat(X, up, Z);
    return NormalizeRotation(qmul(q, qconj(human.m_RootX.q)));
}

xform ComputeBodyX(const Human& human, const SkeletonPose& global)
{
    // Divides by the mass of the mapped bones alone: masses 3 and 1 at heights 1 and 2 give 5 / 4
    // = 1.25.
    float4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        const float m = human.m_HumanBoneMass[bone];
        sum = sum + GetBoneCentre(human, global, bone) * m;
        mass += m;
    }
    xform body;
    body.t = mass > 0.0f ? sum * (1.0f / mass) : float4(0.0f, 0.0f, 0.0f, 0.0f);
    body.t.w = 0.0f;
    body.q = ComputeBodyRotation(human, global);
    return body;
}

void ApplyTranslationDoFs(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t i = 0; i < int32_t(kHumanTDoFCount); ++i)
    {
        const int32_t na = human.m_HumanBoneIndex[GetTDoFBone(i)];
        const int32_t nb = human.m_HumanBoneIndex[GetTDoFParentBone(i)];
        if (na < 0 || nb < 0)
            continue;
        // Works in a frame that starts at the node above nb, set to identity. The result returns
        // to a local transform, where whatever lies above cancels out, but the global entries
        // touched here no longer belong to the full pose.
        const int32_t parent = skeleton.m_Node[nb].m_ParentId;
        if (parent >= 0)
            global.m_X[parent] = xform();
        global.m_X[nb] = local.m_X[nb];
        skeleton::LocalToGlobalChain(skeleton, local, global, na, nb);
        const skeleton::Axes* axes = GetNodeAxes(skeleton, nb);
        const float4 post = axes != nullptr ? axes->m_PostQ : float4(0.0f, 0.0f, 0.0f, 1.0f);
        // The offset is expressed in nb's frame after its post rotation: 0.1 at bone scale 1 and
        // m_Scale 1.2 moves the bone by 0.12.
        float4 offset = quatMulVec(NormalizeRotation(qmul(global.m_X[nb].q, post)),
                                   ScaleT(pose.m_TDoFArray[i] * global.m_X[nb].s, human.m_Scale));
        global.m_X[na].t = global.m_X[na].t + offset;
        global.m_X[na].t.w = 0.0f;
        skeleton::GlobalToLocalChain(skeleton, global, local, na, na);
    }
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX,
                             HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float scale = human.m_Scale;
    CopyHumanPose(work, pose, false);
    xform root = pose.m_RootX;
    // Scaled before the composition, so that avatarX's own translation is not scaled too.
    root.t = ScaleT(root.t, scale);
    work.m_RootX = xformMul(avatarX, root);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform goal = (secondPose != nullptr ? secondPose : &pose)->m_GoalArray[g].m_X;
        goal.t = ScaleT(goal.t, scale);
        goal = xformMul(avatarX, goal);
        if (g < 2)
        {
            // Foot goals are pulled back along their own x axis by the length of the foot's axes:
            // with no rotation, unit scale and length 0.1, x = 0.5 becomes 0.4. Without axes the
            // goal stays put.
            const skeleton::Axes* axes = GetNodeAxes(skeleton, human.m_HumanBoneIndex[g == 0 ? 5 : 6]);
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            goal.t = goal.t - quatMulVec(goal.q, float4(goal.s.x * length, 0.0f, 0.0f, 0.0f));
            goal.t.w = 0.0f;
        }
        work.m_GoalArray[g].m_X = goal;
    }
    // Nodes that no muscle drives keep these defaults instead of values left from an earlier call.
    const SkeletonPose& defaults = *human.m_SkeletonPose;
    const uint32_t count = std::min(defaults.m_Count, local.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        local.m_X[i] = defaults.m_X[i];
    FoldMissingBoneMuscles(human, work);
    ApplyMusclesToSkeleton(human, work, local);
    skeleton::LocalToGlobalPose(skeleton, local, global);
    const xform body = ComputeBodyX(human, global);
    const int32_t hips = human.m_HumanBoneIndex[0];
    if (hips >= 0)
    {
        const xform& g = global.m_X[hips];
        // Re-expresses the hips relative to the centre of mass, so that a body transform on node 0
        // puts the centre there. With no rotation, a centre at height 1.0 and hips at 0.95 give
        // -0.05.
        local.m_X[hips].t = quatMulVec(qconj(body.q), g.t - body.t);
        local.m_X[hips].q = NormalizeRotation(qmul(qconj(body.q), g.q));
        local.m_X[hips].s = g.s;
    }
    if (secondPose != nullptr)
    {
        // The muscles are replaced only now, so the second pose cannot shift the centre found
        // above. Copying muscles only keeps the root and goals already in avatar space, and the
        // fresh muscles need folding again.
        CopyHumanPose(work, *secondPose, true);
        FoldMissingBoneMuscles(human, work);
        ApplyMusclesToSkeleton(human, work, local);
    }
    // Runs after the last muscle pass because the offsets follow the bones' final rotations.
    if (human.m_HasTDoF)
        ApplyTranslationDoFs(human, work, local, global);
    // Written last: the default root already went into the hips through the global pose, and this
    // replaces it.
    local.m_X[0] = work.m_RootX;
}
} // namespace veltrin::human
