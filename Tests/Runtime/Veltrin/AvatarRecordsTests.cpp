/*
 * Checks the records an avatar is evaluated with: outputs, workspace, input, pose outputs and the
 * memory kept from one evaluation to the next. Which parts of a record exist depends on the rig
 * and on the flags given at creation, so the tests compare null pointers as closely as values.
 * Each record is destroyed with the allocator it was created from, and output values are a
 * separate step between creating and destroying an output. The memory record can also be written
 * as a flat image that is used in place after a check.
 */
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace veltrin;

TEST(AvatarRecords, OutputsFollowTheRigAndTheFlags)
{
    memory::ChainedAllocator allocator;
    const AvatarConstant& humanoid = *animationbaker::BuildHumanoidAvatar(allocator);
    const AvatarConstant& generic = *animationbaker::BuildGenericAvatar(allocator);
    // A rig with an avatar skeleton and nothing else, taken from the generic one: no human and no
    // root motion, so what its outputs hold depends on the flags alone.
    AvatarConstant& plain = *animation::CreateAvatarConstant(generic.m_AvatarSkeleton.Get(), nullptr, nullptr, nullptr, nullptr, -1,
                                                  xform(), allocator);
    struct Case
    {
        const AvatarConstant* constant;
        bool hierarchy;
        bool rootMotion;
        bool skeletonPose, matrixPose, motion, humanPoses;
    };
    // The rows show the rules. Without a hierarchy there is a matrix pose; with one, only the
    // human rig gets a skeleton pose. The motion output comes from the flag, from a rig with root
    // motion or from a human rig. The human poses come with the human rig only.
    const Case cases[] = {
        {&plain, true, false, false, false, false, false},
        {&plain, true, true, false, false, true, false},
        {&plain, false, false, false, true, false, false},
        {&generic, true, false, false, false, true, false},
        {&humanoid, true, false, true, false, true, true},
        {&humanoid, false, false, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        AvatarOutput* output = CreateAvatarOutput(*c.constant, c.hierarchy, c.rootMotion, allocator);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->skeletonPose != nullptr, c.skeletonPose);
        EXPECT_EQ(output->skeletonMatrixPose != nullptr, c.matrixPose);
        EXPECT_EQ(output->motionOutput != nullptr, c.motion);
        EXPECT_EQ(output->baseHumanPose != nullptr && output->humanPose != nullptr, c.humanPoses);
        // Creating an output never makes its values; those depend on a controller and are added by
        // a call of their own.
        EXPECT_EQ(output->values, nullptr);
        if (output->motionOutput != nullptr)
        {
            // The target rotation starts as the identity quaternion, not as all zeros, which would
            // be no rotation at all.
            EXPECT_EQ(output->motionOutput->targetX.q, float4(0, 0, 0, 1));
        }
        DestroyAvatarOutput(output, allocator);
    }

    // The workspace's three poses are made for the human skeleton only.
    AvatarWorkspace* workspace = CreateAvatarWorkspace(humanoid, allocator);
    ASSERT_NE(workspace->bodyPose, nullptr);
    // 54 is the size of the human skeleton; a pose made for the avatar skeleton would have 56
    // nodes.
    EXPECT_EQ(workspace->scratchPose->m_Count, 54u);
    AvatarWorkspace* genericWorkspace = CreateAvatarWorkspace(generic, allocator);
    EXPECT_EQ(genericWorkspace->bodyPose, nullptr);
    DestroyAvatarWorkspace(workspace, allocator);
    DestroyAvatarWorkspace(genericWorkspace, allocator);
    DestroyAvatarWorkspace(nullptr, allocator);
    DestroyAvatarOutput(nullptr, allocator);

    AvatarInput* input = CreateAvatarInput(humanoid, allocator);
    // The target index starts at -1 for no target, while time and strength start at 1.
    EXPECT_EQ(input->targetIndex, -1);
    EXPECT_EQ(input->targetTime, 1.0f);
    EXPECT_EQ(input->pivotStrength, 1.0f);
    DestroyAvatarInput(input, allocator);
}

TEST(AvatarRecords, OutputValuesComeAndGoWithTheController)
{
    memory::ChainedAllocator allocator;
    const ControllerConstant& controller = *animationbaker::BuildController(allocator);
    AvatarOutput* output = CreateAvatarOutput(*animationbaker::BuildGenericAvatar(allocator), true, false, allocator);
    ASSERT_TRUE(CreateAvatarOutputValues(*output, true, controller.m_Values.Get(), allocator));
    EXPECT_EQ(output->values->m_BoolCount, 2u);
    EXPECT_EQ(output->valueMask->m_FloatCount, 1u);
    DestroyAvatarOutputValues(*output, allocator);
    EXPECT_EQ(output->values, nullptr);
    EXPECT_EQ(output->valueMask, nullptr);
    // The table above expects a motion output for this rig with these flags, so null here means
    // that it goes together with the values and not with the output itself.
    EXPECT_EQ(output->motionOutput, nullptr);
    DestroyAvatarOutput(output, allocator);
}

TEST(AvatarRecords, PoseOutputsCopyWhatBothHold)
{
    memory::ChainedAllocator allocator;
    const ControllerConstant& controller = *animationbaker::BuildController(allocator);
    // Three shapes of the same record: two human poses, one human pose, and none. The source holds
    // the most, so each copy below meets a target that lacks something.
    PoseOutput* source = CreatePoseOutput(controller.m_Values.Get(), 1, true, 0, allocator);
    PoseOutput* single = CreatePoseOutput(controller.m_Values.Get(), 0, true, 1, allocator);
    PoseOutput* generic = CreatePoseOutput(controller.m_Values.Get(), 0, false, 0, allocator);
    ASSERT_NE(source->secondHumanPose, nullptr);
    EXPECT_EQ(single->secondHumanPose, nullptr);
    EXPECT_NE(single->motionOutput, nullptr);
    EXPECT_EQ(generic->motionOutput, nullptr);
    EXPECT_EQ(generic->humanPose, nullptr);

    source->values->m_FloatValues[0] = 4.0f;
    source->valueMask->m_FloatValues[0] = 1;
    source->humanPose->m_DoFArray[3] = 0.5f;
    source->secondHumanPose->m_DoFArray[3] = 0.25f;
    source->motionOutput->velocity = float4(1, 2, 3, 0);
    // The source's second human pose has no place in this target, so the copy has to pass over it
    // and still bring across values, mask, first pose and motion.
    CopyPoseOutput(*source, *single, 1, true, human::FullHumanPoseMask());
    EXPECT_EQ(single->values->m_FloatValues[0], 4.0f);
    EXPECT_EQ(single->valueMask->m_FloatValues[0], 1);
    EXPECT_EQ(single->humanPose->m_DoFArray[3], 0.5f);
    EXPECT_EQ(single->motionOutput->velocity, float4(1, 2, 3, 0));
    // The target has neither human pose nor motion output, so only the values and their mask can
    // arrive.
    CopyPoseOutput(*source, *generic, 0, false, human::FullHumanPoseMask());
    EXPECT_EQ(generic->values->m_FloatValues[0], 4.0f);
    DestroyPoseOutput(source, allocator);
    DestroyPoseOutput(single, allocator);
    DestroyPoseOutput(generic, allocator);
    DestroyPoseOutput(nullptr, allocator);
}

TEST(AvatarRecords, MemoryImageIsTheRecordAnywhere)
{
    memory::ChainedAllocator allocator;
    AvatarMemory* memory = CreateAvatarMemory(*animationbaker::BuildGenericAvatar(allocator), allocator);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_EQ(memory->m_AvatarX.q, float4(0, 0, 0, 1));
    BlobImageSizer sizer(8);
    SizeAvatarMemoryImage(sizer);
    // 176 is eleven times 16, so the image divides evenly into the float4 elements that are used
    // below as aligned storage.
    EXPECT_EQ(sizer.GetSize(), 176u);

    dynamic_array<uint8_t> image;
    WriteAvatarMemoryImage(*memory, image);
    ASSERT_EQ(image.size(), 176u);
    // Copied to a new 16-aligned address, the image is the record.
    std::vector<float4> block(image.size() / 16);
    std::memcpy(block.data(), image.data(), image.size());
    ASSERT_TRUE(CheckAvatarMemoryImage(block.data(), image.size()));
    // The bytes are used as the record without any conversion or pointer repair, which is why the
    // check has to come first.
    const AvatarMemory& copy = *reinterpret_cast<const AvatarMemory*>(block.data());
    EXPECT_EQ(copy.m_PivotWeight, 0.5f);
    EXPECT_TRUE(copy.m_FirstEval);
    EXPECT_FALSE(copy.m_SkeletonPoseOutputReady);
    // Compares raw bytes, so padding inside the record has to be the same in the image as in the
    // original.
    EXPECT_EQ(std::memcmp(&copy, memory, sizeof(AvatarMemory)), 0);

    // The other byte order swaps every float; a bool byte other than 0 or 1 is refused.
    dynamic_array<uint8_t> swapped;
    WriteAvatarMemoryImage(*memory, swapped, BlobImageOptions{kSwapEndianess, -2, false});
    uint32_t weight;
    // The pivot weight lies at offset 160. It is compared as an integer because the swapped bits
    // are no longer the same float: 0.5 is 0x3F000000 and reads back as 0x0000003F.
    std::memcpy(&weight, swapped.data() + 160, 4);
    float expected = 0.5f;
    uint32_t expectedBits;
    std::memcpy(&expectedBits, &expected, 4);
    EXPECT_EQ(weight, __builtin_bswap32(expectedBits));
    // Offset 164 is the byte right after the four-byte weight, where one of the record's bools
    // lies.
    reinterpret_cast<uint8_t*>(block.data())[164] = 2;
    EXPECT_FALSE(CheckAvatarMemoryImage(block.data(), image.size()));
    EXPECT_FALSE(CheckAvatarMemoryImage(block.data(), 100));
    DestroyAvatarMemory(memory, allocator);
}
} // namespace
