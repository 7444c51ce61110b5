#pragma once

// The avatar steps an animator runs after its graph has produced this frame's values, root motion
// and human pose, in this order: the feet pivot, root motion onto the avatar transform, the human
// pose onto the human skeleton (with foot goal stabilisation), the IK pass, and the write of the
// human skeleton into the avatar's skeleton output. Each touches one animator's records only, reads
// the shared constant, and allocates nothing.

#include "Runtime/Veltrin/Avatar/AvatarRecords.h"

namespace veltrin
{
constexpr int32_t kLeftFoot = 1;
constexpr int32_t kRightFoot = 0;

void EvaluateFeetPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output);
void ApplyRootMotionToAvatar(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace& workspace);
// keepGoals set: the goals (and limb muscles) of the output human pose are kept and laid over the
// base pose; clear: the output human pose replaces the base pose whole.
void HumanPoseToSkeletonPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                             AvatarMemory& memory, AvatarWorkspace& workspace, bool keepGoals);
// foot: kLeftFoot or kRightFoot.
void StabilizeFootGoal(int32_t foot, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output);
void EvaluateIKPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, bool hintsFromSkeleton);
void WriteHumanToAvatarSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                                AvatarMemory& memory, AvatarWorkspace& workspace);
// An affine matrix as a transform: orthonormalised axes, their lengths as the scale.
xform XformFromMatrix(const skeleton::Matrix& m);
} // namespace veltrin
