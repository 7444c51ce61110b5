/*
 * Builds, releases and copies the records an animator evaluates with, sized from the shared
 * constant. A creator returns either a complete record or null: after a failed allocation it
 * passes the partial record to the matching destroy function, which relies on pointers not yet
 * created being null. Records must be released with the allocator that made them. Which members
 * exist depends on the rig, and the evaluation steps test for them before use.
 */
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"

#include "Runtime/Veltrin/BlobImage.h"

namespace veltrin
{
namespace
{
// Returns an initialised pose, or null when the allocation fails, so callers only need the null
// test.
HumanPose* NewHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = memory::New<HumanPose>(allocator, 16);
    if (pose != nullptr)
        human::InitHumanPose(*pose);
    return pose;
}

MotionOutput* NewMotionOutput(memory::Allocator& allocator)
{
    MotionOutput* output = memory::New<MotionOutput>(allocator, 16);
    if (output != nullptr)
        InitMotionOutput(*output);
    return output;
}

// Treats a missing skeleton as one without nodes, which lets callers test both cases with a single
// comparison.
uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}
} // namespace

// A human record whose skeleton is missing or empty does not count as a human. Creation and
// evaluation both ask here, so the poses allocated and the passes run follow the same condition.
bool AvatarHasHuman(const AvatarConstant& constant)
{
    return !constant.m_Human.IsNull() && NodeCount(constant.m_Human->m_Skeleton) != 0;
}

AvatarInput* CreateAvatarInput(const AvatarConstant&, memory::Allocator& allocator)
{
    return memory::New<AvatarInput>(allocator);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    memory::Delete(allocator, input);
}

// The constant plays no part: this state has the same size for every rig.
AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    return memory::New<AvatarMemory>(allocator, 16);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    memory::Delete(allocator, memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = memory::New<AvatarWorkspace>(allocator, 16);
    if (workspace == nullptr)
        return nullptr;
    // Other rigs get a workspace with null poses, and the human passes return when bodyPose is
    // null. Since the three poses are created together or not at all, testing that one pointer
    // covers the others.
    if (AvatarHasHuman(constant) && !constant.m_AvatarSkeleton.IsNull())
    {
        // Sized by the human skeleton, not the avatar's: these poses reach the avatar's nodes only
        // through the index array when the result is scattered.
        const uint32_t count = constant.m_Human->m_Skeleton->m_Count;
        workspace->bodyPose = skeleton::CreateSkeletonPose(count, allocator);
        workspace->workPose = skeleton::CreateSkeletonPose(count, allocator);
        workspace->scratchPose = skeleton::CreateSkeletonPose(count, allocator);
        if (workspace->bodyPose == nullptr || workspace->workPose == nullptr || workspace->scratchPose == nullptr)
        {
            DestroyAvatarWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->bodyPose, allocator);
    skeleton::DestroySkeletonPose(workspace->workPose, allocator);
    skeleton::DestroySkeletonPose(workspace->scratchPose, allocator);
    memory::Delete(allocator, workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool hasHierarchy, bool rootMotion,
                                 memory::Allocator& allocator)
{
    AvatarOutput* output = memory::New<AvatarOutput>(allocator, 8);
    if (output == nullptr)
        return nullptr;
    const bool humanoid = AvatarHasHuman(constant);
    const uint32_t avatarCount = NodeCount(constant.m_AvatarSkeleton);
    bool ok = true;
    // With a hierarchy only a humanoid needs a pose of transforms; without one, any rig that has
    // nodes gets matrices. At most one of the two is created, and WriteHumanToAvatarSkeleton fills
    // whichever is there.
    if (hasHierarchy)
    {
        if (humanoid && avatarCount != 0)
            ok = (output->skeletonPose = skeleton::CreateSkeletonPose(avatarCount, allocator)) != nullptr;
    }
    else if (avatarCount != 0)
    {
        ok = (output->skeletonMatrixPose = skeleton::CreateSkeletonMatrixPose(avatarCount, allocator)) != nullptr;
    }
    // A humanoid gets motion output whether or not root motion was asked for, since the feet pivot
    // and the foot speed limits read it. Other rigs need a root motion bone or the flag: bone
    // index 3 is enough, -1 without the flag is not.
    if (ok && (humanoid || constant.m_RootMotionBoneIndex != -1 || rootMotion))
        ok = (output->motionOutput = NewMotionOutput(allocator)) != nullptr;
    if (ok && humanoid)
    {
        // Both are attempted before the test; if just one succeeds, the cleanup below releases it.
        output->baseHumanPose = NewHumanPose(allocator);
        output->humanPose = NewHumanPose(allocator);
        ok = output->baseHumanPose != nullptr && output->humanPose != nullptr;
    }
    if (!ok)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Adds the value arrays to an output that already exists. A motion record already there is kept,
// but the two array pointers are overwritten, so earlier arrays must have been released first.
bool CreateAvatarOutputValues(AvatarOutput& output, bool motion, const ValueArrayConstant* values, memory::Allocator& allocator)
{
    if (motion && output.motionOutput == nullptr)
        output.motionOutput = NewMotionOutput(allocator);
    output.values = CreateValueArray(values, allocator);
    output.valueMask = CreateValueArrayMask(values, allocator);
    if ((motion && output.motionOutput == nullptr) || output.values == nullptr || output.valueMask == nullptr)
    {
        DestroyAvatarOutputValues(output, allocator);
        return false;
    }
    return true;
}

// The output itself lives on, so the pointers are reset: DestroyAvatarOutput would otherwise
// release the same records again. The motion output goes as well, after which the pivot and root
// motion steps do nothing until it is recreated.
void DestroyAvatarOutputValues(AvatarOutput& output, memory::Allocator& allocator)
{
    memory::Delete(allocator, output.motionOutput);
    DestroyValueArray(output.values, allocator);
    DestroyValueArrayMask(output.valueMask, allocator);
    output.motionOutput = nullptr;
    output.values = nullptr;
    output.valueMask = nullptr;
}

// Also releases the values that CreateAvatarOutputValues added, so no separate call is needed
// before it.
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayMask(output->valueMask, allocator);
    skeleton::DestroySkeletonPose(output->skeletonPose, allocator);
    skeleton::DestroySkeletonMatrixPose(output->skeletonMatrixPose, allocator);
    memory::Delete(allocator, output->motionOutput);
    memory::Delete(allocator, output->baseHumanPose);
    memory::Delete(allocator, output->humanPose);
    memory::Delete(allocator, output);
}

PoseOutput* CreatePoseOutput(const ValueArrayConstant* values, uint32_t rootMotionFlags, bool human, uint32_t secondPoseFlags,
                             memory::Allocator& allocator)
{
    PoseOutput* output = memory::New<PoseOutput>(allocator, 8);
    if (output == nullptr)
        return nullptr;
    output->values = CreateValueArray(values, allocator);
    output->valueMask = CreateValueArrayMask(values, allocator);
    bool ok = output->values != nullptr && output->valueMask != nullptr;
    // Only bit 0 of the flags asks for motion, and a human pose brings motion with it: flags of 2
    // without a human create none, flags of 0 with a human create it.
    if (ok && ((rootMotionFlags & 1u) != 0 || human))
        ok = (output->motionOutput = NewMotionOutput(allocator)) != nullptr;
    if (ok && human)
    {
        ok = (output->humanPose = NewHumanPose(allocator)) != nullptr;
        // Here a set bit 0 means the second pose is left out; clear flags give a human output both
        // poses.
        if (ok && (secondPoseFlags & 1u) == 0)
            ok = (output->secondHumanPose = NewHumanPose(allocator)) != nullptr;
    }
    if (!ok)
    {
        DestroyPoseOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyPoseOutput(PoseOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayMask(output->valueMask, allocator);
    memory::Delete(allocator, output->motionOutput);
    memory::Delete(allocator, output->humanPose);
    memory::Delete(allocator, output->secondHumanPose);
    memory::Delete(allocator, output);
}

// Copies only what both sides hold, so outputs created with different flags can be combined; a
// member missing on either side is skipped and the destination keeps what it had. Both must be
// built for the same values.
void CopyPoseOutput(const PoseOutput& source, PoseOutput& destination, uint32_t rootMotionFlags, bool human,
                    const HumanPoseMask& mask)
{
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    if (source.valueMask != nullptr && destination.valueMask != nullptr)
        CopyValueArrayMask(*destination.valueMask, *source.valueMask);
    if (source.motionOutput != nullptr && destination.motionOutput != nullptr)
        CopyMotionOutput(*destination.motionOutput, *source.motionOutput, (rootMotionFlags & 1u) != 0, human, mask);
    // Without the human flag the destination's human poses stay untouched, even when both sides
    // have them.
    if (!human)
        return;
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        human::CopyHumanPoseMasked(*destination.humanPose, *source.humanPose, mask);
    if (source.secondHumanPose != nullptr && destination.secondHumanPose != nullptr)
        human::CopyHumanPoseMasked(*destination.secondHumanPose, *source.secondHumanPose, mask);
}

// Counts three transforms, a float4, a scalar and two bytes. A field added to the stored image has
// to be counted here too, or the computed size falls short.
void SizeAvatarMemoryImage(BlobImageSizer& sizer)
{
    sizer.Xform();
    sizer.Xform();
    sizer.Xform();
    sizer.Float4();
    sizer.Scalar();
    sizer.Byte();
    sizer.Byte();
}
} // namespace veltrin
