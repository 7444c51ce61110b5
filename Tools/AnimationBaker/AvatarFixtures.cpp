/*
 * Builds a humanoid and a generic avatar from generated node lists and bakes them in the current
 * layout and in two older ones. A list of names and parent indices becomes a skeleton, to which
 * poses, name hashes and, for the humanoid, a human description are added. Node order is the
 * shared contract: parents precede children, and bone tables, poses and name IDs all refer to
 * nodes by position. Records live in the caller's allocator, while the baked fixtures hold bytes
 * of their own.
 */
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Veltrin/Human/HumanNames.h"

#include <cstdlib>
#include <cstring>

namespace animationbaker
{
using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Being noreturn, it lets the code after each allocation check use the pointer without another
// branch.
[[noreturn]] void Exhausted()
{
    std::abort();
}

// Hashes the characters without the terminating zero, so equal names give equal IDs in the human
// and the avatar skeleton.
uint32_t Crc(const std::string& text)
{
    return CRC32Finish(CRC32Update(CRC32Init(), text.data(), text.size()));
}

struct NodeSpec
{
    std::string name;
    int32_t parent;
};

// Human bone b's parent bone (-1 for the hips).
constexpr int32_t kBoneParent[human::kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8, 8, 11, 12, 13,
                                                          14, 15, 16, 5, 6, 10, 10, 10};

// The human skeleton's nodes: the bones in their own order (every parent bone has the lower
// number), then each hand's fingers, three phalanges each. boneNode and fingerNode receive each
// bone's node.
std::vector<NodeSpec> HumanNodes(int32_t boneNode[human::kHumanBoneCount], int32_t fingerNode[2][human::kHandBoneCount])
{
    std::vector<NodeSpec> nodes;
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        boneNode[bone] = int32_t(nodes.size());
        const int32_t parent = kBoneParent[bone];
        // The parent's entry in boneNode must already be set, which is why the table needs parents
        // with lower numbers. As one node is added per bone, boneNode[bone] equals bone here.
        nodes.push_back({human::GetBoneName(bone), parent < 0 ? -1 : boneNode[parent]});
    }
    for (int32_t side = 0; side < 2; ++side)
    {
        // Bones 17 and 18 are the ends of the two arm chains in the parent table, left and right.
        const int32_t hand = boneNode[side == 0 ? 17 : 18];
        for (int32_t finger = 0; finger < human::kFingerCount; ++finger)
            for (int32_t phalange = 0; phalange < human::kPhalangeCount; ++phalange)
            {
                // Fingers are stored one after another, so finger 2, phalange 1 is index 2 * 3 + 1
                // = 7 and hangs from index 6. The first phalange of each finger hangs from the
                // hand.
                const int32_t index = finger * human::kPhalangeCount + phalange;
                fingerNode[side][index] = int32_t(nodes.size());
                nodes.push_back({std::string(side == 0 ? "LeftHand." : "RightHand.") + human::GetFingerName(finger) + "." +
                                     human::GetPhalangeName(phalange),
                                 phalange == 0 ? hand : fingerNode[side][index - 1]});
            }
    }
    return nodes;
}

// With axes, node i uses axes entry i. Without them no entries are created and each node stores
// -1. The parent indices are copied as given, so the list must already be consistent.
Skeleton* MakeSkeleton(const std::vector<NodeSpec>& nodes, bool withAxes, memory::Allocator& allocator)
{
    const uint32_t count = uint32_t(nodes.size());
    Skeleton* skeleton = skeleton::CreateSkeleton(count, withAxes ? count : 0, allocator);
    if (skeleton == nullptr)
        Exhausted();
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = nodes[i].parent;
        skeleton->m_Node[i].m_AxesId = withAxes ? int32_t(i) : -1;
        skeleton->m_ID[i] = Crc(nodes[i].name);
        if (!withAxes)
            continue;
        skeleton::Axes& axes = skeleton->m_AxesArray[i];
        // Type and length vary with the node number, so entries can be told apart: node 7 gets
        // type 3 and length 0.17.
        axes.m_Type = i % 4;
        axes.m_Limit.m_Min = float4(-0.5f, -0.75f, -1.0f, 0.0f);
        axes.m_Limit.m_Max = float4(0.5f, 0.75f, 1.0f, 0.0f);
        axes.m_Length = 0.1f + 0.01f * float(i);
    }
    return skeleton;
}

// Each node a little above its parent, turned a little about y.
SkeletonPose* MakePose(uint32_t count, memory::Allocator& allocator)
{
    SkeletonPose* pose = skeleton::CreateSkeletonPose(count, allocator);
    if (pose == nullptr)
        Exhausted();
    for (uint32_t i = 0; i < count; ++i)
    {
        pose->m_X[i].t = float4(0.01f * float(i % 3), 0.1f, 0.0f, 0.0f);
        // Normalizing turns (0, y, 0, 1) into a unit quaternion. Node 7 has y = 0.1, a turn of
        // about 11.4 degrees, while every fifth node from 0 is not turned at all.
        pose->m_X[i].q = normalize4(float4(0.0f, 0.05f * float(i % 5), 0.0f, 1.0f));
    }
    return pose;
}

// Putting "Root" in front moves every human node up by one, so each parent index grows by one too.
// The hips' -1 thereby becomes 0, the new root, and a right hand at node 18 becomes parent 19 for
// "Prop".
std::vector<NodeSpec> AvatarNodes(const std::vector<NodeSpec>& human, int32_t rightHandNode)
{
    std::vector<NodeSpec> nodes{{"Root", -1}};
    for (const NodeSpec& node : human)
        nodes.push_back({node.name, node.parent + 1});
    nodes.push_back({"Prop", rightHandNode + 1});
    return nodes;
}

// Needs the avatar skeleton to be set. The hashes are copied into an array of their own, in node
// order, so entry i names node i.
void FillNameIDs(AvatarConstant& constant, memory::Allocator& allocator)
{
    const Skeleton& skeleton = *constant.m_AvatarSkeleton;
    bool ok;
    uint32_t* ids = memory::NewArray<uint32_t>(allocator, skeleton.m_Count, ok, 4);
    if (!ok)
        Exhausted();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        ids[i] = skeleton.m_ID[i];
    constant.m_SkeletonNameIDCount = skeleton.m_Count;
    constant.m_SkeletonNameIDArray = ids;
}
} // namespace

Skeleton* BuildHumanSkeleton(memory::Allocator& allocator)
{
    int32_t bones[human::kHumanBoneCount];
    int32_t fingers[2][human::kHandBoneCount];
    // The two index tables are required by HumanNodes but not needed here.
    return MakeSkeleton(HumanNodes(bones, fingers), true, allocator);
}

// Uses the same node list as BuildHumanSkeleton, so node indices agree between the two. All direct
// allocations are checked together before the first one is used.
human::Human* BuildHuman(memory::Allocator& allocator)
{
    int32_t bones[human::kHumanBoneCount];
    int32_t fingers[2][human::kHandBoneCount];
    const std::vector<NodeSpec> nodes = HumanNodes(bones, fingers);
    human::Human* human = memory::New<human::Human>(allocator, 16);
    human::Hand* left = memory::New<human::Hand>(allocator);
    human::Hand* right = memory::New<human::Hand>(allocator);
    bool handlesOk, collidersOk;
    human::Handle* handles = memory::NewArray<human::Handle>(allocator, 1, handlesOk, 16);
    human::Collider* colliders = memory::NewArray<human::Collider>(allocator, 2, collidersOk, 16);
    if (human == nullptr || left == nullptr || right == nullptr || !handlesOk || !collidersOk)
        Exhausted();
    human->m_Skeleton = MakeSkeleton(nodes, true, allocator);
    human->m_SkeletonPose = MakePose(uint32_t(nodes.size()), allocator);
    // The bone and hand tables store node positions in the human skeleton, not in the avatar
    // skeleton, where the same nodes lie one higher.
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
        human->m_HumanBoneIndex[bone] = bones[bone];
    for (uint32_t i = 0; i < human::kHandBoneCount; ++i)
    {
        left->m_HandBoneIndex[i] = fingers[0][i];
        right->m_HandBoneIndex[i] = fingers[1][i];
    }
    human->m_LeftHand = left;
    human->m_RightHand = right;
    handles[0].m_X.t = float4(0.0f, 0.05f, 0.0f, 0.0f);
    // Human bone 18, the right hand.
    handles[0].m_ParentHumanIndex = 18;
    handles[0].m_ID = 1;
    human->m_HandlesCount = 1;
    human->m_Handles = handles;
    colliders[0].m_Type = 2;
    colliders[0].m_XMotionType = 1;
    colliders[0].m_MaxLimitX = 0.5f;
    colliders[1].m_MinLimitX = -0.25f;
    human->m_ColliderCount = 2;
    human->m_ColliderArray = colliders;
    // Bone 0 refers to collider 0 and bone 10 to collider 1; the other bones keep the index they
    // were created with.
    human->m_ColliderIndex[0] = 0;
    human->m_ColliderIndex[10] = 1;
    human->m_Scale = 1.25f;
    human->m_FeetSpacing = 0.1f;
    human->m_HasLeftHand = true;
    human->m_HasRightHand = true;
    human->m_HasTDoF = true;
    return human;
}

Skeleton* BuildHumanoidAvatarSkeleton(memory::Allocator& allocator)
{
    int32_t bones[human::kHumanBoneCount];
    int32_t fingers[2][human::kHandBoneCount];
    const std::vector<NodeSpec> nodes = HumanNodes(bones, fingers);
    // No axes here; those belong to the human's own skeleton. bones[18] is the right hand's node
    // before the shift that AvatarNodes applies.
    return MakeSkeleton(AvatarNodes(nodes, bones[18]), false, allocator);
}

AvatarConstant* BuildHumanoidAvatar(memory::Allocator& allocator)
{
    Skeleton* skeleton = BuildHumanoidAvatarSkeleton(allocator);
    // Both poses have the same contents but are separate records, each sized to the avatar
    // skeleton, which includes the root and the prop.
    SkeletonPose* pose = MakePose(skeleton->m_Count, allocator);
    SkeletonPose* defaultPose = MakePose(skeleton->m_Count, allocator);
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, defaultPose, BuildHuman(allocator), nullptr, -1, xform(), allocator);
    if (constant == nullptr)
        Exhausted();
    FillNameIDs(*constant, allocator);
    return constant;
}

// A single chain in which each bone hangs from the one before, with no human part.
AvatarConstant* BuildGenericAvatar(memory::Allocator& allocator)
{
    std::vector<NodeSpec> nodes;
    for (uint32_t i = 0; i < kGenericRigNodeCount; ++i)
        nodes.push_back({"Bone" + std::to_string(i), int32_t(i) - 1});
    Skeleton* skeleton = MakeSkeleton(nodes, false, allocator);
    // The root motion skeleton is the start of the chain up to and including the root motion bone.
    // Cutting a prefix keeps the parent indices valid, since each parent lies earlier in the list.
    Skeleton* rootMotion = MakeSkeleton(std::vector<NodeSpec>(nodes.begin(), nodes.begin() + kGenericRootMotionBone + 1), false, allocator);
    xform boneX;
    boneX.t = float4(0.0f, 0.3f, 0.0f, 0.0f);
    AvatarConstant* constant = CreateAvatarConstant(skeleton, MakePose(skeleton->m_Count, allocator), MakePose(skeleton->m_Count, allocator),
                                                    nullptr, rootMotion, kGenericRootMotionBone, boneX, allocator);
    if (constant == nullptr)
        Exhausted();
    // CreateAvatarConstant takes no pose for the root motion skeleton, so it is added here, sized
    // to that shorter skeleton.
    constant->m_RootMotionSkeletonPose = MakePose(rootMotion->m_Count, allocator);
    FillNameIDs(*constant, allocator);
    return constant;
}

namespace
{
// An avatar constant in an older layout: version 1 kept the avatar skeleton and its pose under
// their old names and had neither the reverse index array nor the root motion skeleton; version 2
// had every field but wrote the reverse index array empty.
struct OldAvatarRecord
{
    // Set before writing: it selects the field names and the optional fields below. The same
    // Transfer serves both the bytes and the type tree, so the two stay in step, and the order of
    // the calls is the stored order.
    int version = 1;
    AvatarConstant* constant = nullptr;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AvatarConstant& c = *constant;
        transfer.SetVersion(version);
        transfer.Transfer(c.m_AvatarSkeleton, version <= 1 ? "m_Skeleton" : "m_AvatarSkeleton");
        transfer.Transfer(c.m_AvatarSkeletonPose, version <= 1 ? "m_SkeletonPose" : "m_AvatarSkeletonPose");
        transfer.Transfer(c.m_DefaultPose, "m_DefaultPose");
        TransferBlobArray(transfer, c.m_SkeletonNameIDCount, c.m_SkeletonNameIDArray, "m_SkeletonNameIDArray", 4);
        transfer.Transfer(c.m_Human, "m_Human");
        TransferBlobArray(transfer, c.m_HumanSkeletonIndexCount, c.m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray", 4);
        if (version >= 2)
        {
            // Local empties stand in for the constant's own reverse index array, so the field
            // appears in the layout with no entries and the constant is not changed.
            uint32_t empty = 0;
            OffsetPtr<int32_t> none;
            TransferBlobArray(transfer, empty, none, "m_HumanSkeletonReverseIndexArray", 4);
        }
        transfer.Transfer(c.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(c.m_RootMotionBoneX, "m_RootMotionBoneX");
        if (version >= 2)
        {
            transfer.Transfer(c.m_RootMotionSkeleton, "m_RootMotionSkeleton");
            transfer.Transfer(c.m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
            TransferBlobArray(transfer, c.m_RootMotionSkeletonIndexCount, c.m_RootMotionSkeletonIndexArray,
                              "m_RootMotionSkeletonIndexArray", 4);
        }
        transfer.Align();
    }
};
} // namespace

std::vector<OldAvatarFixture> BakeOldAvatarFixtures()
{
    std::vector<OldAvatarFixture> fixtures;
    for (int version : {1, 2})
    {
        memory::ChainedAllocator allocator;
        OldAvatarRecord record;
        record.version = version;
        // Version 1 is baked from the generic rig, whose root motion skeleton that layout leaves
        // out, and version 2 from the humanoid one.
        record.constant = version == 1 ? BuildGenericAvatar(allocator) : BuildHumanoidAvatar(allocator);
        OldAvatarFixture fixture;
        fixture.name = "AvatarConstant.Version" + std::to_string(version);
        fixture.version = version;
        fixture.native = WriteStored(record, allocator);
        // The tree is kept in the fixture, as it describes the old layout and not the current one.
        BuildStoredTree(record, fixture.tree);
        if (!SwapStoredBytes(fixture.tree, fixture.native, fixture.swapped))
            Exhausted();
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}

std::vector<Fixture> BakeAvatarFixtures()
{
    memory::ChainedAllocator allocator;
    std::vector<Fixture> fixtures;
    // Both avatars are built before the loop and stay in the allocator until the function returns.
    const struct
    {
        const char* name;
        AvatarConstant* constant;
    } avatars[] = {{"AvatarConstant.Generic", BuildGenericAvatar(allocator)},
                   {"AvatarConstant.Humanoid", BuildHumanoidAvatar(allocator)}};
    for (const auto& avatar : avatars)
    {
        Fixture fixture;
        fixture.name = avatar.name;
        fixture.native = WriteStored(*avatar.constant, allocator);
        TypeTree tree;
        BuildStoredTree(*avatar.constant, tree);
        if (!SwapStoredBytes(tree, fixture.native, fixture.swapped))
            Exhausted();
        fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}
} // namespace animationbaker
