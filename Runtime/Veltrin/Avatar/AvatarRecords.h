#pragma once

// The per-animator records beside the shared avatar constant: what the animator hands to each
// evaluation (AvatarInput), what survives between frames and is recorded (AvatarMemory), scratch
// poses (AvatarWorkspace) and the results (AvatarOutput); and the smaller result record of one
// animation graph node (PoseOutput). All belong to one animator, are created from its allocator
// by the create operations and released by the matching destroy operations (null ignored).

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/MotionOutput.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstdint>

namespace veltrin
{
class BlobImageSizer;

struct AvatarInput
{
    float deltaTime = 0.0f;
    int32_t targetIndex = -1;
    float targetTime = 1.0f;
    float pivotStrength = 1.0f;
    bool stabilizeFeet = false;
    bool noHumanPose = false;
    bool linearVelocityBlending = false;
    // Written by the animator every frame from the controller's result.
    bool ikOnFeet = false;
};

// Laid out as its image: the three transforms and the pivot on 16, the pivot weight on 4, then
// the two flags.
struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
};
static_assert(sizeof(AvatarMemory) == 176);

struct alignas(16) AvatarWorkspace
{
    SkeletonPose* bodyPose = nullptr;
    SkeletonPose* workPose = nullptr;
    SkeletonPose* scratchPose = nullptr;
    xform avatarX;
    bool hintsFromSkeleton = false;
    bool ikPass = false;
    bool writePass = false;
};

struct AvatarOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* valueMask = nullptr;
    SkeletonPose* skeletonPose = nullptr;
    SkeletonMatrixPose* skeletonMatrixPose = nullptr;
    MotionOutput* motionOutput = nullptr;
    HumanPose* baseHumanPose = nullptr;
    HumanPose* humanPose = nullptr;
};

struct PoseOutput
{
    ValueArray* values = nullptr;
    ValueArrayMask* valueMask = nullptr;
    MotionOutput* motionOutput = nullptr;
    HumanPose* humanPose = nullptr;
    HumanPose* secondHumanPose = nullptr;
};

// A constant is humanoid when its human has a skeleton with nodes: a stored generic rig reads back
// with a default, empty human.
bool AvatarHasHuman(const AvatarConstant& constant);

AvatarInput* CreateAvatarInput(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
// The three poses are made for the human skeleton only for a humanoid constant with an avatar
// skeleton.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
// The skeleton output in transform form for a hierarchy, in matrix form without one; a motion
// output for a humanoid, a root motion bone or when root motion is asked for; human poses for a
// humanoid. The values come later, once the controller's are known.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool hasHierarchy, bool rootMotion,
                                 memory::Allocator& allocator);
// False when the allocator is exhausted (what was made is released again).
bool CreateAvatarOutputValues(AvatarOutput& output, bool motion, const ValueArrayConstant* values, memory::Allocator& allocator);
void DestroyAvatarOutputValues(AvatarOutput& output, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

// rootMotionFlags bit 0 and human ask for a motion output; human for a human pose, and a second
// one unless bit 0 of secondPoseFlags is set.
PoseOutput* CreatePoseOutput(const ValueArrayConstant* values, uint32_t rootMotionFlags, bool human, uint32_t secondPoseFlags,
                             memory::Allocator& allocator);
void DestroyPoseOutput(PoseOutput* output, memory::Allocator& allocator);
void CopyPoseOutput(const PoseOutput& source, PoseOutput& destination, uint32_t rootMotionFlags, bool human,
                    const HumanPoseMask& mask);

// The size pass of the avatar memory's relocatable image (written by WriteAvatarMemoryImage,
// BlobImage.h).
void SizeAvatarMemoryImage(BlobImageSizer& sizer);
} // namespace veltrin
