#pragma once

// The human IK solve on a human skeleton pose: the spine, chest, neck, head and eyes turn toward
// the look-at target with their weights and a soft angle clamp; each limb reaches its goal with its
// weight, stretching a little and bending its middle joint toward a hint; each limb's end bone turns
// toward its goal rotation. The local pose changes; the global pose stays consistent for the bones
// touched.

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/Skeleton.h"

namespace veltrin::human
{
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch);
// The clamp of the look-at step: the target pulled toward the look direction a (from origin o).
float4 ClampLookAtTarget(const float4& origin, const float4& lookDirection, const float4& target, float clampWeight);
void StretchLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& target, float stretch,
                 SkeletonPose& local, const SkeletonPose& global);
void SolveLimbIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, SkeletonPose& local,
                 SkeletonPose& global, float weight);
void ApplyLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint,
                   SkeletonPose& local, SkeletonPose& global, float weight, float factor);
} // namespace veltrin::human
