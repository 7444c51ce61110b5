/*
 * Checks avatar constants through their whole life: default values, creation, the two fixture
 * rigs, reading from stored bytes and validation. Stored fixtures pass through a converting read
 * that follows the type tree they were written with, which is where older layouts are renamed and
 * repaired, and the result then has to pass the same validation as a freshly built constant. The
 * last tests damage a constant in memory or in its stored bytes and expect it to be refused. The
 * expected numbers rest on the humanoid fixture: 54 human nodes inside a 56-node avatar skeleton.
 */
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Tests/Runtime/Veltrin/VeltrinTestSupport.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
using namespace veltrin;
using namespace veltrin::animation;
using namespace veltrintest;

// A null skeleton counts as zero nodes, so rigs with and without one can be compared by a single
// number.
uint32_t NodeCountOf(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

// Reads stored bytes through their own tree with the avatar renames of this read.
AvatarConstant* ReadConverting(const dynamic_array<uint8_t>& bytes, const TypeTree& tree, bool swapped,
                               memory::Allocator& allocator, bool& clean)
{
    // Declared before the transfer, which is handed a pointer to it, so the table outlives its
    // user.
    FieldRenames renames;
    AddAvatarConstantRenames(renames);
    // The constant and what the transfer allocates for it come from the caller's allocator; the
    // returned pointer is good only as long as that allocator keeps its memory.
    AvatarConstant* constant = memory::New<AvatarConstant>(allocator, 16);
    MemoryCacheReader source(bytes);
    TypeTreeConvertingRead transfer(swapped ? kSwapEndianess : kNoTransferOptions, kMemAnimation, &allocator);
    transfer.SetPerReadRenames(&renames);
    transfer.Init(source, 0, bytes.size(), tree.Root());
    transfer.TransferRoot(*constant, AvatarConstant::GetTypeString());
    // Read after the root transfer, because corruption can only be known once the bytes have been
    // walked. The constant is returned either way, so a caller has to look at this flag itself.
    clean = !transfer.IsCorrupted();
    return constant;
}

TEST(AvatarConstant, DefaultHumanMassesAreNormalised)
{
    human::Human human;
    float sum = 0.0f, defaults = 0.0f;
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        sum += human.m_HumanBoneMass[bone];
        defaults += human::GetDefaultHumanBoneMass(bone);
        EXPECT_EQ(human.m_HumanBoneIndex[bone], -1);
        EXPECT_EQ(human.m_ColliderIndex[bone], -1);
    }
    // The table sums to 82.5; dividing by what it sums to makes the masses add up to 1.
    EXPECT_FLOAT_EQ(defaults, 82.5f);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // The first bone's table value is 12, so its normalised mass is 12 / 82.5, about 0.145.
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[0], 12.0f / 82.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(human.m_Scale, 1.0f);
    human::Hand hand;
    EXPECT_EQ(hand.m_HandBoneIndex[14], -1);
}

TEST(AvatarConstant, CreatedWithoutRecordsOwnsOnlyItself)
{
    memory::ChainedAllocator allocator;
    AvatarConstant* constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_TRUE(constant->m_HumanSkeletonIndexArray.IsNull());
    EXPECT_TRUE(constant->m_HumanSkeletonReverseIndexArray.IsNull());
    EXPECT_TRUE(constant->m_RootMotionSkeletonIndexArray.IsNull());
    EXPECT_TRUE(constant->m_RootMotionSkeletonPose.IsNull());
    const char* error = nullptr;
    // A constant without any skeleton is valid: absent parts are no error, only parts that
    // disagree with each other.
    EXPECT_TRUE(ValidateAvatarConstant(*constant, error));
    DestroyAvatarConstant(constant, allocator);
    DestroyAvatarConstant(nullptr, allocator);
}

TEST(AvatarConstant, HumanoidRigFixtureMapsEveryBone)
{
    memory::ChainedAllocator allocator;
    const AvatarConstant& constant = *animationbaker::BuildHumanoidAvatar(allocator);
    const human::Human& human = *constant.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    EXPECT_EQ(humanSkeleton.m_Count, 54u);
    // The 54 human nodes plus the extra root and the prop.
    EXPECT_EQ(avatarSkeleton.m_Count, 56u);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        mass += human.m_HumanBoneMass[bone];
        EXPECT_GE(human.m_HumanBoneIndex[bone], 0);
    }
    EXPECT_NEAR(mass, 1.0f, 1e-6f);
    // Records which axis types occur. The remainder keeps the index inside the four entries, and
    // all four have to be seen, so the fixture exercises each of them.
    bool axisTypes[4] = {};
    for (uint32_t i = 0; i < humanSkeleton.m_AxesCount; ++i)
        axisTypes[humanSkeleton.m_AxesArray[i].m_Type % 4] = true;
    EXPECT_TRUE(axisTypes[0] && axisTypes[1] && axisTypes[2] && axisTypes[3]);
    // Human node i is avatar node i + 1 under the extra root; the prop is no human node.
    ASSERT_EQ(constant.m_HumanSkeletonIndexCount, 54u);
    ASSERT_EQ(constant.m_HumanSkeletonReverseIndexCount, 56u);
    EXPECT_EQ(constant.m_HumanSkeletonIndexArray[0], 1);
    // The last human node, 53, sits at avatar node 54; avatar node 55 is the prop.
    EXPECT_EQ(constant.m_HumanSkeletonIndexArray[53], 54);
    // The reverse array has one entry per avatar node and holds -1 where no human node
    // corresponds: here the extra root at 0 and, below, the prop at 55.
    EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[0], -1);
    EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[1], 0);
    EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[55], -1);
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[0], 24);
    EXPECT_TRUE(constant.m_RootMotionSkeletonIndexArray.IsNull());
    const char* error = nullptr;
    EXPECT_TRUE(ValidateAvatarConstant(constant, error)) << error;

    // A generic rig gets the root motion skeleton's index array instead.
    const AvatarConstant& generic = *animationbaker::BuildGenericAvatar(allocator);
    // The generic rig's four entries map each node to itself, so entry 3 is 3, and its human
    // arrays stay empty.
    ASSERT_EQ(generic.m_RootMotionSkeletonIndexCount, 4u);
    EXPECT_EQ(generic.m_RootMotionSkeletonIndexArray[3], 3);
    EXPECT_EQ(generic.m_HumanSkeletonIndexCount, 0u);
    EXPECT_TRUE(ValidateAvatarConstant(generic, error)) << error;
}

TEST(AvatarConstant, OlderVersionsAreRepairedOnRead)
{
    for (const animationbaker::OldAvatarFixture& fixture : animationbaker::BakeOldAvatarFixtures())
    {
        SCOPED_TRACE(fixture.name);
        // Each fixture is stored in both byte orders. The repair has to work on values already
        // swapped to the host's order, so both reads must end in the same constant.
        for (bool swapped : {false, true})
        {
            memory::ChainedAllocator allocator;
            bool clean = false;
            const AvatarConstant& constant =
                *ReadConverting(swapped ? fixture.swapped : fixture.native, fixture.tree, swapped, allocator, clean);
            EXPECT_TRUE(clean);
            const char* error = nullptr;
            EXPECT_TRUE(ValidateAvatarConstant(constant, error)) << error;
            ASSERT_FALSE(constant.m_AvatarSkeleton.IsNull());
            const Skeleton& avatar = *constant.m_AvatarSkeleton;
            // Version 1 lacks the root motion data, while the other fixtures lack the reverse
            // index array; each branch checks the part that the read had to make up.
            if (fixture.version == 1)
            {
                // Root motion on bone 3 of the ten-node rig, read under the old skeleton name:
                // evaluated on a copy of the whole avatar skeleton, entry i = i.
                EXPECT_EQ(constant.m_RootMotionBoneIndex, 3);
                ASSERT_EQ(avatar.m_Count, 10u);
                ASSERT_FALSE(constant.m_RootMotionSkeleton.IsNull());
                const Skeleton& rootMotion = *constant.m_RootMotionSkeleton;
                ASSERT_EQ(rootMotion.m_Count, 10u);
                ASSERT_EQ(constant.m_RootMotionSkeletonIndexCount, 10u);
                for (uint32_t i = 0; i < 10; ++i)
                {
                    EXPECT_EQ(constant.m_RootMotionSkeletonIndexArray[i], int32_t(i));
                    EXPECT_EQ(rootMotion.m_ID[i], avatar.m_ID[i]);
                    EXPECT_EQ(rootMotion.m_Node[i].m_ParentId, avatar.m_Node[i].m_ParentId);
                }
                ASSERT_FALSE(constant.m_RootMotionSkeletonPose.IsNull());
                EXPECT_EQ(constant.m_RootMotionSkeletonPose->m_Count, 10u);
                // One translation stands as a sample that the pose was copied from the avatar's
                // pose and not merely allocated at the right size.
                EXPECT_EQ(constant.m_RootMotionSkeletonPose->m_X[4].t, constant.m_AvatarSkeletonPose->m_X[4].t);
            }
            else
            {
                // The reverse array stored empty is rebuilt from the forward one.
                ASSERT_EQ(constant.m_HumanSkeletonReverseIndexCount, 56u);
                EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[0], -1);
                // Forward entry 53 holds 54, so the rebuilt reverse entry 54 has to hold 53; nodes
                // that no forward entry names keep -1.
                EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[54], 53);
                EXPECT_EQ(constant.m_HumanSkeletonReverseIndexArray[55], -1);
            }
        }
    }
}

TEST(AvatarConstant, CurrentVersionReadsWithoutRepair)
{
    for (const animationbaker::Fixture& fixture : animationbaker::BakeAvatarFixtures())
    {
        SCOPED_TRACE(fixture.name);
        memory::ChainedAllocator allocator;
        // A default constant serves only to describe the current layout: the tree built from it is
        // the one that the fixture's bytes are read with.
        AvatarConstant probe;
        TypeTree tree;
        BuildTree(probe, tree);
        bool clean = false;
        const AvatarConstant& constant = *ReadConverting(fixture.native, tree, false, allocator, clean);
        EXPECT_TRUE(clean);
        const AvatarConstant& built = fixture.name == "AvatarConstant.Generic" ? *animationbaker::BuildGenericAvatar(allocator)
                                                                              : *animationbaker::BuildHumanoidAvatar(allocator);
        // Equal counts show that the read neither added nor dropped anything: a repair that ran on
        // current data would, for instance, give the generic rig a different root motion array.
        EXPECT_EQ(constant.m_RootMotionSkeletonIndexCount, built.m_RootMotionSkeletonIndexCount);
        EXPECT_EQ(constant.m_HumanSkeletonReverseIndexCount, built.m_HumanSkeletonReverseIndexCount);
        EXPECT_EQ(NodeCountOf(constant.m_RootMotionSkeleton), NodeCountOf(built.m_RootMotionSkeleton));
        const char* error = nullptr;
        EXPECT_TRUE(ValidateAvatarConstant(constant, error)) << error;
    }
}

TEST(AvatarConstant, ValidationRefusesIndicesOutsideTheirArrays)
{
    struct Case
    {
        const char* name;
        std::function<void(AvatarConstant&)> corrupt;
    };
    // Most rows use the first value that is out of range, so an off-by-one in a bound would let
    // them pass: 54 for the 54 human nodes, 56 for the 56 avatar nodes, and -2 because -1 means no
    // bone. The count rows are one short, 53 and 55. The last row breaks the rule that a parent
    // comes before its child, with node 3 naming node 9.
    const Case cases[] = {
        {"human bone past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[5] = 54; }},
        {"finger bone below -1", [](AvatarConstant& c) { c.m_Human->m_RightHand->m_HandBoneIndex[3] = -2; }},
        {"collider past the colliders", [](AvatarConstant& c) { c.m_Human->m_ColliderIndex[10] = 2; }},
        {"forward index past the avatar skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[7] = 56; }},
        {"reverse index past the human skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[7] = 54; }},
        {"forward array shorter than the human skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonIndexCount = 53; }},
        {"pose shorter than its skeleton", [](AvatarConstant& c) { c.m_AvatarSkeletonPose->m_Count = 55; }},
        {"root motion bone past the skeleton", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 56; }},
        {"skeleton with a parent after its child", [](AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[3].m_ParentId = 9; }},
    };
    for (const Case& c : cases)
    {
        // A new rig for every row keeps the damage of one case from causing the refusal of the
        // next.
        memory::ChainedAllocator allocator;
        AvatarConstant& constant = *animationbaker::BuildHumanoidAvatar(allocator);
        c.corrupt(constant);
        const char* error = nullptr;
        EXPECT_FALSE(ValidateAvatarConstant(constant, error)) << c.name;
        // The named check has to agree with the plain validation on the same damaged constant.
        EXPECT_FALSE(CheckAvatarConstant(constant, c.name)) << c.name;
    }
}

TEST(AvatarConstant, OldVersionWithForwardIndicesOutsideIsRefusedNotRepaired)
{
    // A version-2 constant whose forward array points past the avatar skeleton would have the
    // rebuild write outside the reverse array; it is left for the check to refuse.
    std::vector<animationbaker::OldAvatarFixture> fixtures = animationbaker::BakeOldAvatarFixtures();
    // The fixture is taken by its position in the list, so the order in which the fixtures are
    // baked matters here.
    animationbaker::OldAvatarFixture& fixture = fixtures[1];
    memory::ChainedAllocator allocator;
    AvatarConstant& source = *animationbaker::BuildHumanoidAvatar(allocator);
    // The search pattern below starts with this count; if the rig changes size, the pattern has to
    // change with it.
    ASSERT_EQ(source.m_HumanSkeletonIndexCount, 54u);
    // Find the stored forward array by its count and first entries and push one entry out.
    const int32_t pattern[4] = {54, 1, 2, 3};
    bool patched = false;
    // The search steps by four bytes because the count and the indices are four-byte integers, and
    // the bound leaves room for the whole 16-byte pattern.
    for (size_t at = 0; at + 16 <= fixture.native.size() && !patched; at += 4)
        if (std::memcmp(fixture.native.data() + at, pattern, 16) == 0)
        {
            const int32_t outside = 1000;
            // The count lies at the match and entry 0 four bytes later, so offset 8 is entry 1: it
            // goes from 2 to 1000, far beyond the 56 avatar nodes.
            std::memcpy(fixture.native.data() + at + 8, &outside, 4);
            patched = true;
        }
    // Without a match the fixture would be unchanged and the test would be reading a good
    // constant.
    ASSERT_TRUE(patched);
    bool clean = false;
    const AvatarConstant& constant = *ReadConverting(fixture.native, fixture.tree, false, allocator, clean);
    // The reverse array keeps its stored count of zero, which shows that the rebuild was given up
    // before writing anything.
    EXPECT_EQ(constant.m_HumanSkeletonReverseIndexCount, 0u);
    const char* error = nullptr;
    EXPECT_FALSE(ValidateAvatarConstant(constant, error));
}
} // namespace
