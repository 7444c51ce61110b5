#pragma once

// Putting a human pose onto a rig's human skeleton: the body transform and goals into avatar
// space, muscles into local rotations of the human bones and fingers, the hips placed so that the
// body's centre of mass lands on the body transform, and the translation offsets moving their bones.

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/Skeleton.h"

namespace veltrin::human
{
// secondPose, when given, supplies the goals and the limb muscles. workPose receives the pose in
// avatar space; local the skeleton's local transforms; global is a workspace.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX,
                             HumanPose& workPose, SkeletonPose& local, SkeletonPose& global);
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
void ApplyMusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& local);
void ApplyBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local, int32_t bone);
void ApplyFingerMuscles(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local);
// The body transform of a global pose. A rig whose bones carry no mass keeps its centre at the
// origin rather than dividing by zero.
xform ComputeBodyX(const Human& human, const SkeletonPose& global);
float4 GetBoneCentre(const Human& human, const SkeletonPose& global, int32_t bone);
float4 ComputeBodyRotation(const Human& human, const SkeletonPose& global);
void ApplyTranslationDoFs(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global);
} // namespace veltrin::human
