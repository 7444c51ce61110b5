#pragma once

// Small geometric steps on human limbs shared by the goal, twist and IK passes: each goal's fixed
// rotation offset, a limb's hint point, setting a limb's end bone to a goal rotation while moving
// excess twist into the middle bone, spreading a bone's twist onto its child, and a weighted aim
// rotation. They work in place on poses of the human skeleton, address bones by human bone index
// and allocate nothing. The bones named must be present in the rig.

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Skeleton.h"

namespace veltrin::human
{
// The node of a human bone, -1 when the rig lacks it.
int32_t BoneNode(const Human& human, int32_t bone);

float4 GetGoalRotationOffset(int32_t goal);
float4 ComputeGoalHintPosition(const Human& human, const SkeletonPose& global, int32_t goal);
void SolveGoalEndRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose& local,
                          const SkeletonPose& global, SkeletonPose& scratch);
void MoveEndTwistToMiddle(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone,
                          int32_t endBone, int32_t passes, float thresholdDegrees);
void DistributeLimbTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t upperBone,
                         int32_t lowerBone, float factor);
// Only the first lane of the weight is used.
float4 ComputeAimRotation(const float4& pivot, const float4& end, const float4& rotation, const float4& direction,
                          const float4& target, const float4& weight);
} // namespace veltrin::human
