#pragma once

// How a human bone's muscle values (x the twist axis, y and z the two swing axes) become its local
// rotation through the bone's axes record and back, the correction that gives a changed rotation
// back its bone direction, and the limb twist pass run after a pose is put on the skeleton. All
// work in place on poses of the human skeleton and allocate nothing.

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Skeleton.h"

namespace veltrin::human
{
// The node's axes record, or null when the node has none.
const skeleton::Axes* GetNodeAxes(const Skeleton& skeleton, int32_t node);

// The angle of muscle value m on one axis under its limits: scaled by |min| below 0 and by max from
// 0 on; a limit of the wrong sign passes m through, a limit of 0 gives 0.
float MuscleToAngle(float m, float limitMin, float limitMax);
float AngleToMuscle(float angle, float limitMin, float limitMax);

// Writes the node's local rotation from the muscle vector (lanes x, y, z).
void MusclesToRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node);
// The muscle vector (w 0) of the node's local rotation.
float4 RotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// The muscles of an explicit local rotation.
float4 RotationToMuscles(const Skeleton& skeleton, const float4& rotation, int32_t node);
// Turns b so that its bone axis (x through the axes' post rotation) matches a's; b keeps its twist.
void AlignBoneAxis(const Skeleton& skeleton, const float4& a, float4& b, int32_t node);
// Spreads the twist of the eight limb bone pairs by the human's twist shares.
void ApplyLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& scratch);
} // namespace veltrin::human
