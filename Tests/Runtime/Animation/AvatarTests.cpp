/*
 * Checks how an avatar is loaded, repaired and announced to its users, and how a skeleton is
 * matched against a transform hierarchy. The avatar tests lay out a stored record by hand, turn it
 * into bytes, read those into a real Avatar and compare the constant, the name table or the
 * rewritten bytes. Constants come from the fixture's allocator, while the avatars are engine
 * objects that the fixture destroys itself. The message handler collects receivers in one
 * file-wide list, so a test must empty it before the action it measures. The root search tests
 * need no avatar: they score named game objects against a three-node skeleton.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatars/Avatar.h"
#include "Runtime/Animation/Avatars/AvatarRootSearch.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Tests/Runtime/Animation/StoredAssetSupport.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// The engine's classes; each test makes its own message handler.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// Runs the full init, update and finish sequence, so the result compares with finished hashes and
// not with the running state AppendPathHash passes on. The terminating zero is not hashed.
uint32_t Crc(const char* text)
{
    return CRC32Finish(CRC32Update(CRC32Init(), text, std::strlen(text)));
}

// The avatar's stored fields laid out by hand, to read a chosen constant and name table from.
struct StoredAvatar
{
    core::string m_Name;
    uint32_t m_AvatarSize = 0;
    // Borrowed, and dereferenced unchecked by Transfer, so it must be set before the record is
    // written.
    veltrin::AvatarConstant* m_Avatar = nullptr;
    std::map<uint32_t, core::string> m_TOS;

    // The order of these calls is the byte layout. The name table has to stay last, because the
    // repeated-identifier test finds its final entry by counting back from the end.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        transfer.Transfer(*m_Avatar, "m_Avatar");
        transfer.Transfer(m_TOS, "m_TOS");
    }
};

// Takes the hand-made record and a real Avatar alike under the same root name, which is what makes
// their bytes directly comparable.
template <class T>
dynamic_array<uint8_t> Write(T& record, veltrin::memory::Allocator& allocator)
{
    return WriteStoredRoot(record, "Avatar", allocator);
}

bool Read(const dynamic_array<uint8_t>& bytes, Avatar& avatar)
{
    return ReadStoredRoot(bytes, avatar, "Avatar");
}

// File-wide because the handler is a plain function with no fixture to reach. Receivers are
// appended without removing repeats, so a double notification shows as an extra entry.
std::vector<InstanceID> s_Modified;
void ReceiveModify(Object& receiver, int32_t, MessagePayload&)
{
    s_Modified.push_back(receiver.GetInstanceID());
}

class AvatarTest : public GameObjectTest
{
protected:
    // Handles the message for the Animator class, which is why the tests create their recording
    // components with that class ID.
    void RegisterHandlers() override { RegisterClassMessageHandler(Animator::kClassID, kOnDidModifyAvatar, &ReceiveModify, 0); }
    void TearDown() override
    {
        // Destroying an avatar notifies its users, so the list is cleared after this loop;
        // otherwise those entries would carry over into the next test.
        for (Avatar* avatar : m_Avatars)
            DestroySingleObject(avatar);
        s_Modified.clear();
        GameObjectTest::TearDown();
    }
    Avatar& MakeAvatar()
    {
        auto* avatar = static_cast<Avatar*>(ProduceObject(Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(avatar, nullptr);
        m_Avatars.push_back(avatar);
        return *avatar;
    }
    // The constant is borrowed for the length of the call. The names travel through a map, so they
    // are written in ascending key order and cannot contain a repeated key.
    dynamic_array<uint8_t> Stored(veltrin::AvatarConstant& constant, uint32_t size, std::map<uint32_t, core::string> names)
    {
        StoredAvatar stored;
        stored.m_Name = "Rig";
        stored.m_AvatarSize = size;
        stored.m_Avatar = &constant;
        stored.m_TOS = std::move(names);
        return Write(stored, m_Allocator);
    }
    veltrin::memory::ChainedAllocator m_Allocator;
    std::vector<Avatar*> m_Avatars;
};
} // namespace

TEST_F(AvatarTest, ReadsItsConstantWhateverTheStoredSizeAndWritesItBack)
{
    veltrin::AvatarConstant& humanoid = *animationbaker::BuildHumanoidAvatar(m_Allocator);
    // The stored size is varied independently of the constant, from zero to far too large, and
    // must not affect what is read.
    for (uint32_t size : {0u, 64u, 1u << 20})
    {
        const dynamic_array<uint8_t> bytes = Stored(humanoid, size, {{Crc("Hips"), "Hips"}, {Crc("Spine"), "Spine"}});
        Avatar& avatar = MakeAvatar();
        ASSERT_TRUE(Read(bytes, avatar)) << size;
        ASSERT_NE(avatar.GetAvatarConstant(), nullptr);
        EXPECT_TRUE(avatar.IsHuman());
        EXPECT_EQ(avatar.GetAvatarConstant()->m_AvatarSkeleton->m_Count, humanoid.m_AvatarSkeleton->m_Count);
        EXPECT_EQ(avatar.GetNameTable().at(Crc("Spine")), "Spine");
        EXPECT_STREQ(avatar.GetName(), "Rig");
        veltrin::memory::ChainedAllocator scratch;
        const dynamic_array<uint8_t> again = Write(avatar, scratch);
        // Comparing sizes first keeps memcmp within both arrays. The bytes include the size field,
        // so a stored 64 has to come back out as 64.
        EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0) << size;
    }
}

TEST_F(AvatarTest, RepeatedNameIdentifiersKeepTheFirstText)
{
    veltrin::AvatarConstant& generic = *animationbaker::BuildGenericAvatar(m_Allocator);
    // Keys 1 and 2 are written first because a map could not supply the duplicate; it has to be
    // made in the bytes. Texts of four characters keep the last entry at 4 + 4 + 4 = 12 bytes with
    // no padding.
    dynamic_array<uint8_t> bytes = Stored(generic, 0, {{1u, "abcd"}, {2u, "efgh"}});
    // The last entry is its key, a length of 4 and four bytes: make its key the first one's.
    const uint32_t one = 1;
    // Twelve bytes from the end is the second entry's key. The stream now holds 1 \"abcd\"
    // followed by 1 \"efgh\", and the later text must lose.
    std::memcpy(bytes.data() + bytes.size() - 12, &one, 4);
    Avatar& avatar = MakeAvatar();
    ASSERT_TRUE(Read(bytes, avatar));
    ASSERT_EQ(avatar.GetNameTable().size(), 1u);
    EXPECT_EQ(avatar.GetNameTable().at(1u), "abcd");
    // A generic rig reads back with an empty human and is no humanoid; neither is an empty avatar.
    EXPECT_FALSE(avatar.IsHuman());
    EXPECT_FALSE(MakeAvatar().IsHuman());
    EXPECT_EQ(MakeAvatar().GetAvatarConstant(), nullptr);
}

TEST_F(AvatarTest, ACutShortStreamLeavesNoConstantToEvaluate)
{
    veltrin::AvatarConstant& humanoid = *animationbaker::BuildHumanoidAvatar(m_Allocator);
    dynamic_array<uint8_t> bytes = Stored(humanoid, 0, {});
    // With no names stored, the constant makes up the bulk of the stream, so halving it cuts
    // through the constant and not the table behind it.
    bytes.resize_uninitialized(bytes.size() / 2);
    Avatar& avatar = MakeAvatar();
    EXPECT_FALSE(Read(bytes, avatar));
    EXPECT_EQ(avatar.GetAvatarConstant(), nullptr);
    EXPECT_FALSE(avatar.IsHuman());
    // Passes by returning: the consistency check has to cope with an avatar that has no constant.
    avatar.CheckConsistency();
}

TEST_F(AvatarTest, ReloadAndDestructionNotifyEveryUserOnce)
{
    Avatar& avatar = MakeAvatar();
    // Two animators use the avatar; every load, the first and each reload, tells each of them once.
    RecordingComponent& first = MakeComponent(Animator::kClassID);
    RecordingComponent& second = MakeComponent(Animator::kClassID);
    // Each list ties one component to the avatar as a user; linking both is what makes the
    // avatar's messages reach them.
    ObjectUserList firstList(first), secondList(second);
    avatar.LinkUser(firstList);
    avatar.LinkUser(secondList);
    // The order in which users are told is not part of the contract, so both sides are sorted.
    // Comparing whole vectors still catches a missing or repeated receiver.
    std::vector<InstanceID> want{first.GetInstanceID(), second.GetInstanceID()};
    std::sort(want.begin(), want.end());
    for (int load = 0; load < 2; ++load)
    {
        s_Modified.clear();
        avatar.InitializeAfterLoad(0);
        std::vector<InstanceID> got = s_Modified;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << load;
    }
    s_Modified.clear();
    // The fixture must forget the avatar before it is destroyed by hand, or TearDown would destroy
    // it a second time. Clearing everything is fine as this test made just one.
    m_Avatars.clear();
    DestroySingleObject(&avatar);
    EXPECT_EQ(s_Modified.size(), 2u);
    // Destruction also has to unlink the avatar from its users, so that no list keeps an entry for
    // a dead object.
    EXPECT_TRUE(firstList.IsEmpty());
}

TEST_F(AvatarTest, ConsistencyRebuildsOnlyAMismatchedIndexArray)
{
    veltrin::AvatarConstant& humanoid = *animationbaker::BuildHumanoidAvatar(m_Allocator);
    Avatar& avatar = MakeAvatar();
    ASSERT_TRUE(Read(Stored(humanoid, 0, {}), avatar));
    const veltrin::AvatarConstant& read = *avatar.GetAvatarConstant();
    // The address serves as the evidence: if the array already matches, the check must leave it in
    // place and not build an equal copy.
    const int32_t* before = read.m_HumanSkeletonIndexArray.Get();
    avatar.CheckConsistency();
    EXPECT_EQ(read.m_HumanSkeletonIndexArray.Get(), before);

    // A stored constant without the array gets one mapping each human node to its avatar node.
    humanoid.m_HumanSkeletonIndexCount = 0;
    // Count and pointer are reset together so that the written record describes a consistently
    // empty array.
    humanoid.m_HumanSkeletonIndexArray = nullptr;
    Avatar& stripped = MakeAvatar();
    ASSERT_TRUE(Read(Stored(humanoid, 0, {}), stripped));
    ASSERT_NE(stripped.GetAvatarConstant(), nullptr);
    stripped.CheckConsistency();
    const veltrin::AvatarConstant& rebuilt = *stripped.GetAvatarConstant();
    const veltrin::Skeleton& human = *rebuilt.m_Human->m_Skeleton;
    ASSERT_EQ(rebuilt.m_HumanSkeletonIndexCount, human.m_Count);
    // Nodes are compared by ID because the two skeletons number their nodes separately: entry i
    // holds the avatar node whose ID equals that of human node i.
    for (uint32_t i = 0; i < human.m_Count; ++i)
        EXPECT_EQ(rebuilt.m_AvatarSkeleton->m_ID[rebuilt.m_HumanSkeletonIndexArray[i]], human.m_ID[i]);
}

TEST(AvatarPathHash, ChildrenContinueTheirParentsPath)
{
    // Starting from the initial state adds no separator, so the first name hashes as plain
    // \"Hips\" and not \"/Hips\".
    const uint32_t hips = animation::AppendPathHash(CRC32Init(), "Hips");
    EXPECT_EQ(CRC32Finish(hips), Crc("Hips"));
    // Continues from the unfinished state; the slash is added here. Passing on a finished value
    // instead would break the chain.
    const uint32_t spine = animation::AppendPathHash(hips, "Spine");
    EXPECT_EQ(CRC32Finish(spine), Crc("Hips/Spine"));
    EXPECT_EQ(CRC32Finish(animation::AppendPathHash(spine, "Chest")), Crc("Hips/Spine/Chest"));
}

namespace
{
class RootSearchTest : public GameObjectTest
{
protected:
    // Root, Hips under it, Spine under Hips: path ids "", "Hips", "Hips/Spine".
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Skeleton = veltrin::skeleton::CreateSkeleton(3, 0, m_Allocator);
        // A parent of -1 marks the root, and each other node names a parent that comes before it.
        const int32_t parents[] = {-1, 0, 1};
        const uint32_t ids[] = {0u, Crc("Hips"), Crc("Hips/Spine")};
        for (uint32_t i = 0; i < 3; ++i)
        {
            m_Skeleton->m_Node[i].m_ParentId = parents[i];
            m_Skeleton->m_ID[i] = ids[i];
        }
    }
    Transform& T(GameObject& gameObject) { return gameObject.GetTransform(); }
    veltrin::memory::ChainedAllocator m_Allocator;
    veltrin::Skeleton* m_Skeleton = nullptr;
};
} // namespace

TEST_F(RootSearchTest, ScoresPathsAndPicksTheBestTransform)
{
    GameObject& top = MakeNode("Character", nullptr);
    // Made ahead of Rig, so a search that settled for the first partial match would wrongly return
    // it.
    GameObject& decoy = MakeNode("Decoy", &top);
    MakeNode("Hips", &decoy);
    GameObject& rig = MakeNode("Rig", &top);
    MakeNode("Other", &rig);
    GameObject& hips = MakeNode("Hips", &rig);
    MakeNode("Spine", &hips);
    // Decoy scores 1 (Hips without Spine), Rig 2 with its children in another order than the
    // skeleton's; whatever Rig itself is named.
    EXPECT_EQ(animation::FindAvatarRoot(*m_Skeleton, nullptr, T(top), true), &T(rig));
    // Starting at Decoy leaves Rig out of reach, so a score of 1 is enough to win.
    EXPECT_EQ(animation::FindAvatarRoot(*m_Skeleton, nullptr, T(decoy), true), &T(decoy));
    GameObject& lonely = MakeNode("Lonely", nullptr);
    MakeNode("Arm", &lonely);
    // No descendant matches a skeleton path, and a score of zero gives no root instead of the
    // starting transform.
    EXPECT_EQ(animation::FindAvatarRoot(*m_Skeleton, nullptr, T(lonely), true), nullptr);
}

TEST_F(RootSearchTest, TiesGoToTheEarlierTransformAndNamesCountEveryMatch)
{
    GameObject& top = MakeNode("Character", nullptr);
    GameObject& first = MakeNode("A", &top);
    GameObject& hips1 = MakeNode("Hips", &first);
    MakeNode("Spine", &hips1);
    GameObject& second = MakeNode("B", &top);
    GameObject& hips2 = MakeNode("Hips", &second);
    MakeNode("Spine", &hips2);
    // A and B both score 2, for Hips and Hips/Spine, so the one met first is returned.
    EXPECT_EQ(animation::FindAvatarRoot(*m_Skeleton, nullptr, T(top), true), &T(first));

    // By names: a child named like two skeleton nodes counts twice.
    const uint32_t names[] = {Crc("Root"), Crc("Hips"), Crc("Hips")};
    GameObject& other = MakeNode("Other", nullptr);
    MakeNode("Spine", &other);
    GameObject& named = MakeNode("Named", &other);
    MakeNode("Hips", &named);
    // Named scores 2, as its one child equals the second and third names. Other gains nothing from
    // its Spine child, since that name is not in the list.
    EXPECT_EQ(animation::FindAvatarRoot(*m_Skeleton, names, T(other), false), &T(named));
}
