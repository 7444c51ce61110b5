/*
 * Turns one frame's motion values and human pose into the avatar's transform and skeleton output.
 * AvatarMemory carries the avatar transform, both feet, the pivot and its weight from frame to
 * frame, so repeating a step within a frame moves that state on again. The pivot step writes its
 * correction back into the motion output, where the root motion step picks it up. Later steps
 * share the workspace: bodyPose holds the local human pose, while workPose and scratchPose are
 * overwritten freely. A step whose records are absent returns without doing anything.
 */
#include "Runtime/Veltrin/Avatar/AvatarEvaluation.h"

#include "Runtime/Veltrin/FastMath.h"
#include "Runtime/Veltrin/Human/HumanIK.h"
#include "Runtime/Veltrin/Human/HumanAxes.h"
#include "Runtime/Veltrin/Human/HumanLimbs.h"
#include "Runtime/Veltrin/Human/HumanSkeleton.h"

#include <algorithm>
#include <cmath>

namespace veltrin
{
namespace
{
// Clears w, so that a position taking part in sums and rotations does not carry its fourth
// component into them.
float4 Vec3(const float4& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}
float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Null for a rig without a usable human, which lets the human passes return early and the root
// motion step skip its scaling.
const human::Human* HumanOf(const AvatarConstant& constant)
{
    return AvatarHasHuman(constant) ? constant.m_Human.Get() : nullptr;
}

// Carries the goal through this frame's motion, expresses its offset from the previous foot in
// that foot's own axes and scale, and divides the length by the step. The caller must rule out dt
// of zero.
float FootSpeed(const xform& delta, const float4& goalT, const xform& previous, float dt)
{
    const float4 p = delta.t + quatMulVec(delta.q, delta.s * goalT);
    const float4 v = quatMulVec(qconj(previous.q), Vec3(p - previous.t)) / previous.s;
    return Length3(v) / dt;
}

// Drops the weights only: goal transforms and hint positions stay, and the IK pass still reads
// those transforms to remember the feet.
void ClearIKWeights(HumanPose& pose)
{
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        pose.m_GoalArray[g].m_WeightT = 0.0f;
        pose.m_GoalArray[g].m_WeightR = 0.0f;
        pose.m_GoalArray[g].m_HintWeightT = 0.0f;
    }
}

// Keeps the quotients in TangentAngles finite at a half turn: for r = (1, 0, 0, 0) x / w becomes
// 1e6, whose doubled arctangent is just under pi.
float SafeW(float w)
{
    return w == 0.0f ? 1e-6f : w;
}

// Angles about x, y and z of the rotation r read as half-angle tangents.
float4 TangentAngles(const float4& r)
{
    const float w = SafeW(r.w);
    return float4(2.0f * std::atan(r.x / w), 2.0f * std::atan(r.y / w), 2.0f * std::atan(r.z / w), 0.0f);
}

float HalfTangent(float angle)
{
    const float wrapped = std::fmod(std::fabs(angle) + fastmath::kPi, 6.28318531f) - fastmath::kPi;
    const float half = std::clamp((angle < 0.0f ? -wrapped : wrapped) * 0.5f, -1.5707954f, 1.5707954f);
    return fastmath::Tan(half);
}

// The speed limit of a foot: a body speed plus the foot's own, nothing below the low threshold and
// doubled above the high one.
float LimitSpeed(float speed, float low, float high)
{
    // With limits 0.1 and 1.0, a speed of 0.05 gives 0, 0.5 stays 0.5 and 1.5 gives 3.0. A zero
    // result holds the foot exactly where it was.
    if (speed <= low)
        return 0.0f;
    return speed > high ? 2.0f * speed : speed;
}
}

void EvaluateFeetPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output)
{
    const human::Human* human = HumanOf(constant);
    if (human == nullptr || output.motionOutput == nullptr || output.humanPose == nullptr)
        return;
    MotionOutput& motion = *output.motionOutput;
    const HumanPose& pose = *output.humanPose;
    xform delta = MotionDeltaTransform(motion);
    const float dt = motion.deltaTime;
    const xform& left = motion.previousLeftFootX;
    const xform& right = motion.previousRightFootX;
    float leftSpeed = 0.0f, rightSpeed = 0.0f;
    // A step of no time leaves both speeds at zero, which also puts the pivot weight at one half
    // below.
    if (dt != 0.0f)
    {
        leftSpeed = FootSpeed(delta, pose.m_GoalArray[0].m_X.t, left, dt);
        rightSpeed = FootSpeed(delta, pose.m_GoalArray[1].m_X.t, right, dt);
    }
    // The difference between the pivot remembered from the last evaluation and the same blend of
    // the motion's previous feet is fed into the root motion. Its y is dropped, so this never
    // shifts height along the motion's own up axis. On a first evaluation there is no remembered
    // pivot to compare with.
    if (!memory.m_FirstEval)
    {
        const float4 o = memory.m_Pivot - (left.t + (right.t - left.t) * memory.m_PivotWeight);
        const float k = input.pivotStrength * motion.horizontalMotionWeight;
        const float4 shift(k * o.x, 0.0f, k * o.z, o.w);
        delta.t = delta.t + quatMulVec(delta.q, delta.s * shift);
        // Needed because ApplyRootMotionToAvatar rebuilds its delta from the motion output; a
        // change to the local delta alone would be lost there.
        SetVelocityFromDelta(motion, delta);
    }
    const float total = leftSpeed + rightSpeed;
    if (total > 0.0f)
    {
        // The weight runs from the left foot (0) to the right (1), so the pivot leans towards the
        // slower foot. Speeds of 3 left and 1 right give w = 0.75; a horizontal motion weight of
        // 0.5 pulls that back to 0.625.
        const float w = std::clamp(leftSpeed / total, 0.0f, 1.0f);
        memory.m_PivotWeight = 0.5f + (w - 0.5f) * motion.horizontalMotionWeight;
    }
    else
        memory.m_PivotWeight = 0.5f;
    const float4 g0 = pose.m_GoalArray[0].m_X.t, g1 = pose.m_GoalArray[1].m_X.t;
    memory.m_Pivot = g0 + (g1 - g0) * memory.m_PivotWeight;
    // Only the workspace receives the moved transform; memory.m_AvatarX is left for
    // ApplyRootMotionToAvatar. Human motion is in units of the rig's scale, hence the
    // multiplication, which must match the one made there.
    xform scaled = delta;
    scaled.t = Vec3(delta.t * human->m_Scale);
    workspace.avatarX = xformMul(memory.m_AvatarX, scaled);
}

// Accumulates the delta onto the stored transform, so it must run once per frame and after
// EvaluateFeetPivot if the pivot correction is to count.
void ApplyRootMotionToAvatar(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                             AvatarWorkspace&)
{
    if (output.motionOutput == nullptr)
        return;
    xform delta = MotionDeltaTransform(*output.motionOutput);
    if (const human::Human* human = HumanOf(constant))
        delta.t = Vec3(delta.t * human->m_Scale);
    memory.m_AvatarX = xformMul(memory.m_AvatarX, delta);
}

void HumanPoseToSkeletonPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace& workspace, bool keepGoals)
{
    const human::Human* human = HumanOf(constant);
    if (human == nullptr || output.humanPose == nullptr || output.baseHumanPose == nullptr || workspace.bodyPose == nullptr)
        return;
    const xform avatarX = memory.m_AvatarX;
    HumanPose second;
    human::InitHumanPose(second);
    const HumanPose* secondPose = nullptr;
    if (keepGoals)
    {
        // The output pose is itself handed to the conversion below, so the values to lay over the
        // base are first copied into a local pose.
        human::CopyHumanPose(second, *output.humanPose, false);
        secondPose = &second;
    }
    else
        human::CopyHumanPose(*output.baseHumanPose, *output.humanPose, false);
    human::HumanPoseToSkeletonPose(*human, *output.baseHumanPose, secondPose, avatarX, *output.humanPose, *workspace.bodyPose,
                                   *workspace.workPose);
    // Weights that went into the conversion must not also drive the IK pass. From here on only
    // weights set afterwards count, such as those StabilizeFootGoal gives the feet.
    ClearIKWeights(*output.humanPose);
    if (input.ikOnFeet)
    {
        StabilizeFootGoal(kLeftFoot, constant, input, memory, workspace, output);
        StabilizeFootGoal(kRightFoot, constant, input, memory, workspace, output);
    }
}

void StabilizeFootGoal(int32_t foot, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output)
{
    const human::Human* human = HumanOf(constant);
    if (human == nullptr || output.humanPose == nullptr)
        return;
    // The foot constants are not goal indices: kLeftFoot is 1, while the left foot's goal is
    // element 0.
    const bool isLeft = foot == kLeftFoot;
    HumanGoal& goal = output.humanPose->m_GoalArray[isLeft ? 0 : 1];
    xform& previous = isLeft ? memory.m_LeftFootX : memory.m_RightFootX;
    const float dt = input.deltaTime;
    const xform& avatarX = memory.m_AvatarX;
    // Body movement is the gap between the workspace transform set by the pivot step and the one
    // in memory, expressed in the avatar's axes.
    const float4 bodyMove = quatMulVec(qconj(avatarX.q), Vec3(workspace.avatarX.t - avatarX.t));
    const float4 bodyTurn = TangentAngles(human::NormalizeRotation(qmul(qconj(avatarX.q), workspace.avatarX.q)));
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    // Speeds are distances over the step: a step of no time has none, and the goal stays animated.
    if (input.stabilizeFeet && !memory.m_FirstEval && dt > 0.0f)
    {
        const MotionOutput* motion = output.motionOutput;
        const float footSpeedT = motion != nullptr ? (isLeft ? motion->leftFootSpeedT : motion->rightFootSpeedT) : 0.0f;
        const float footSpeedQ = motion != nullptr ? (isLeft ? motion->leftFootSpeedQ : motion->rightFootSpeedQ) : 0.0f;
        float4 c = quatMulVec(qconj(previous.q), Vec3(goal.m_X.t - previous.t));
        float4 r = human::NormalizeRotation(qmul(qconj(previous.q), goal.m_X.q));
        const float cl = Length3(c);
        if (cl > 0.0f)
        {
            const float s = LimitSpeed(Length3(bodyMove) / dt + footSpeedT, 0.1f, 1.0f);
            // Shortens the step so the foot covers at most s * dt. With dt 0.02, an offset of 0.1
            // asks for speed 5; a limit of 0.5 scales it by 0.1, and the foot moves 0.01.
            c = c * (std::min(s, cl / dt) / (cl / dt));
        }
        float4 b = TangentAngles(r);
        const float bl = Length3(b);
        if (bl > 0.0f)
        {
            const float s = LimitSpeed(Length3(bodyTurn) / dt + footSpeedQ, 0.17453292f, 1.7453293f);
            b = b * (std::min(s, bl / dt) / (bl / dt));
            // Half-angle tangents with w = 1 are a quaternion up to its length, so normalising
            // gives the limited rotation.
            r = human::NormalizeRotation(float4(HalfTangent(b.x), HalfTangent(b.y), HalfTangent(b.z), 1.0f));
        }
        // Position goes before rotation, because c is expressed in the axes previous.q had before
        // this turn.
        previous.t = Vec3(previous.t + quatMulVec(previous.q, previous.s * c));
        previous.q = human::NormalizeRotation(qmul(previous.q, r));
        goal.m_X = previous;
    }
    const float sign = isLeft ? -1.0f : 1.0f;
    // Spreads the feet along the goal's own z axis, left towards negative and right towards
    // positive. Clearing y afterwards keeps the spread horizontal even when the foot is tilted.
    float4 v = quatMulVec(goal.m_X.q, float4(0.0f, 0.0f, sign * human->m_Scale * human->m_FeetSpacing, 0.0f));
    v.y = 0.0f;
    goal.m_X.t = Vec3(goal.m_X.t + avatarX.s * v);
}

void EvaluateIKPass(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, bool hintsFromSkeleton)
{
    const human::Human* human = HumanOf(constant);
    if (human == nullptr || output.humanPose == nullptr || workspace.bodyPose == nullptr)
        return;
    HumanPose& pose = *output.humanPose;
    bool needed = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                  pose.m_LookAtWeight.w > 0.0f;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    }
    const Skeleton& skeleton = *human->m_Skeleton;
    workspace.bodyPose->m_X[0] = pose.m_RootX;
    if (needed || hintsFromSkeleton)
    {
        // Hints and solver both need global transforms. The hints are taken before solving, so
        // they describe the pose as animated.
        skeleton::LocalToGlobalPose(skeleton, *workspace.bodyPose, *workspace.workPose);
        if (hintsFromSkeleton)
            for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
                pose.m_GoalArray[g].m_HintT = human::ComputeGoalHintPosition(*human, *workspace.workPose, g);
        if (needed)
            human::SolveHumanIK(*human, pose, *workspace.bodyPose, *workspace.workPose, *workspace.scratchPose);
    }
    // The goals become the previous feet of the next stabilisation, and are stored even when
    // nothing was solved.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    ClearIKWeights(pose);
}

xform XformFromMatrix(const skeleton::Matrix& m)
{
    const float4 x = Vec3(m.m_Col[0]), y = Vec3(m.m_Col[1]), z = Vec3(m.m_Col[2]);
    const float4 yo = y - x * dot4(x, y);
    float4 X(1.0f, 0.0f, 0.0f, 0.0f), Y(0.0f, 1.0f, 0.0f, 0.0f);
    const float xl = Length3(x), yl = Length3(yo);
    // Axes too short to give a direction leave the identity axes in place, which avoids dividing
    // by almost zero.
    if (xl > 1e-6f && yl > 1e-6f)
    {
        X = x * (1.0f / xl);
        Y = yo * (1.0f / yl);
    }
    // Building the third axis from the other two always gives a right-handed frame. A mirrored
    // matrix shows up as a negative scale instead: columns (1,0,0), (0,1,0), (0,0,-2) give scale z
    // = -2.
    const float4 Z = cross3(X, Y);
    const float m00 = X.x, m10 = X.y, m20 = X.z, m01 = Y.x, m11 = Y.y, m21 = Y.z, m02 = Z.x, m12 = Z.y, m22 = Z.z;
    float4 q;
    // Each branch builds the quaternion around a component that is not near zero; normalising
    // removes the common factor. A half turn about x has trace -1 and takes the second branch: (4,
    // 0, 0, 0), then (1, 0, 0, 0).
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f)
        q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + trace);
    else if (m00 >= m11 && m00 >= m22)
        q = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else if (m11 >= m22)
        q = float4(m01 + m10, 1.0f + m11 - m00 - m22, m12 + m21, m02 - m20);
    else
        q = float4(m02 + m20, m12 + m21, 1.0f + m22 - m00 - m11, m10 - m01);
    xform r;
    r.t = Vec3(m.m_Col[3]);
    r.q = human::NormalizeRotation(q);
    r.s = float4(dot4(X, x), dot4(Y, y), dot4(Z, z), 1.0f);
    return r;
}

void WriteHumanToAvatarSkeleton(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                                AvatarWorkspace& workspace)
{
    const human::Human* human = HumanOf(constant);
    if (human == nullptr || workspace.bodyPose == nullptr || constant.m_AvatarSkeleton.IsNull() ||
        constant.m_AvatarSkeletonPose.IsNull() || constant.m_HumanSkeletonIndexArray.IsNull())
        return;
    const Skeleton& humanSkeleton = *human->m_Skeleton;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    const int32_t* index = constant.m_HumanSkeletonIndexArray.Get();
    const uint32_t count = constant.m_HumanSkeletonIndexCount;
    // The avatar node that stands for the human skeleton's node 0; negative when it has none, and
    // then no output is written.
    const int32_t e = index[0];
    SkeletonPose& work = *workspace.workPose;
    // Twists are applied to a copy, so bodyPose keeps the solved pose.
    skeleton::CopySkeletonPose(*workspace.bodyPose, work);
    human::ApplyLimbTwists(*human, work, *workspace.scratchPose);
    if (e < 0)
        return;
    const bool hasChildren = humanSkeleton.m_Count > 1;
    if (output.skeletonPose != nullptr)
    {
        SkeletonPose& p = *output.skeletonPose;
        skeleton::CopySkeletonPose(*constant.m_AvatarSkeletonPose, p);
        p.m_X[0] = memory.m_AvatarX;
        if (hasChildren)
            skeleton::LocalToGlobalChain(humanSkeleton, work, work, 1, 1);
        skeleton::LocalToGlobalChain(avatarSkeleton, p, p, e, 0);
        // Node 1 was made global under the human root; with node 0 now holding the avatar node's
        // global transform, converting back re-expresses node 1 under that node.
        work.m_X[0] = p.m_X[e];
        skeleton::GlobalToLocalChain(avatarSkeleton, p, p, e, 0);
        if (hasChildren)
            skeleton::GlobalToLocalChain(humanSkeleton, work, work, 1, 1);
        // Node 0 takes the avatar node's local value again, so the scatter writes back what the
        // node already had instead of a global transform.
        work.m_X[0] = p.m_X[e];
        skeleton::ScatterSkeletonPose(work, p, count, index);
    }
    else if (output.skeletonMatrixPose != nullptr)
    {
        // The same exchange for matrix output; node 0 has to pass through XformFromMatrix because
        // the human work pose holds transforms.
        SkeletonMatrixPose& m = *output.skeletonMatrixPose;
        skeleton::PoseToMatrixPose(*constant.m_AvatarSkeletonPose, m);
        m.m_M[0] = skeleton::MatrixFromXform(memory.m_AvatarX);
        if (hasChildren)
            skeleton::LocalToGlobalChain(humanSkeleton, work, work, 1, 1);
        skeleton::LocalToGlobalMatrixChain(avatarSkeleton, m, m, e, 0);
        work.m_X[0] = XformFromMatrix(m.m_M[e]);
        skeleton::GlobalToLocalMatrixChain(avatarSkeleton, m, m, e, 0);
        if (hasChildren)
            skeleton::GlobalToLocalChain(humanSkeleton, work, work, 1, 1);
        work.m_X[0] = XformFromMatrix(m.m_M[e]);
        skeleton::ScatterToMatrixPose(work, m, count, index);
    }
}
} // namespace veltrin
