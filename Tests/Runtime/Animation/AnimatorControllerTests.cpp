/*
 * Checks how an AnimatorController is read from stored bytes, written back, bound to its clips and
 * linked to its users. Each test fills a stand-alone stored record, serializes it under the same
 * root name the controller uses, and reads those bytes into a freshly produced controller. Tests
 * that need clip bindings then call InitializeAfterLoad, which comes after a read. The fixture
 * owns the produced objects and destroys them at the end, while a file-level list collects the ids
 * of components that were told their controller changed.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Tests/Runtime/Animation/StoredControllerSupport.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
// GoogleTest takes ownership of the environment. Registering it from a static initializer puts it
// in place before the tests run, and the variable itself is never read, hence the attribute.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);


// Takes both the stored record and a live controller, so the bytes of the two can be compared
// directly.
template <class T>
dynamic_array<uint8_t> Write(T& record, veltrin::memory::Allocator& allocator)
{
    return WriteStoredRoot(record, "AnimatorController", allocator);
}

bool Read(const dynamic_array<uint8_t>& bytes, AnimatorController& controller)
{
    return ReadStoredRoot(bytes, controller, "AnimatorController");
}

// Kept at file level because the handler below is a free function with no access to the fixture.
// It must be emptied between tests and before a second round of messages is counted.
std::vector<InstanceID> s_Modified;
void ReceiveModify(Object& receiver, int32_t, MessagePayload&)
{
    s_Modified.push_back(receiver.GetInstanceID());
}

class AnimatorControllerTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override
    {
        // Makes mesh filter components act as the recording users; the controller's own handlers
        // are also needed, since they turn a clip's message into the one recorded here.
        RegisterClassMessageHandler(kMeshFilterId, kOnDidModifyAnimatorController, &ReceiveModify, 0);
        AnimatorController::RegisterMessageHandlers();
    }
    void TearDown() override
    {
        // Objects go before the base fixture is torn down. The list of ids is cleared only
        // afterwards, because destroying a controller can still notify its users and append to it.
        for (Object* object : m_Assets)
            DestroySingleObject(object);
        s_Modified.clear();
        GameObjectTest::TearDown();
    }
    template <class T>
    T& Make()
    {
        auto* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(object, nullptr);
        m_Assets.push_back(object);
        return *object;
    }
    // Builds the bytes of a controller with the given size field, name table and clips; the
    // constant, name and behaviour ranges are the same for every caller.
    dynamic_array<uint8_t> Stored(uint32_t size, std::map<uint32_t, core::string> names,
                                  std::vector<PPtr<AnimationClip>> clips = {})
    {
        StoredController stored;
        stored.m_Name = "Locomotion";
        stored.m_ControllerSize = size;
        stored.m_Controller = animationbaker::BuildController(m_Allocator);
        stored.m_TOS = std::move(names);
        stored.m_AnimationClips = std::move(clips);
        stored.m_Description.m_StateMachineBehaviourRanges.push_back({StateKey{7, 0}, StateRange{0, 1}});
        // Stored out of key order: read back as stored.
        stored.m_Description.m_StateMachineBehaviourRanges.push_back({StateKey{3, 0}, StateRange{1, 1}});
        stored.m_Description.m_StateMachineBehaviourIndices = {1, 0};
        return Write(stored, m_Allocator);
    }
    veltrin::memory::ChainedAllocator m_Allocator;
    // Owned by the fixture. A test that destroys one of these itself must first take it out, or
    // TearDown would destroy it again.
    std::vector<Object*> m_Assets;
};
} // namespace

TEST_F(AnimatorControllerTest, ReadsItsConstantWhateverTheStoredSizeAndWritesItBack)
{
    // The size field is only carried along: 0, 64 and 1048576 must all yield the same constant and
    // come back unchanged.
    for (uint32_t size : {0u, 64u, 1u << 20})
    {
        const dynamic_array<uint8_t> bytes = Stored(size, {{5u, "Run"}, {9u, "Walk"}});
        AnimatorController& controller = Make<AnimatorController>();
        ASSERT_TRUE(Read(bytes, controller)) << size;
        ASSERT_NE(controller.GetAsset(), nullptr) << size;
        EXPECT_EQ(controller.GetAsset()->m_LayerCount, animationbaker::BuildController(m_Allocator)->m_LayerCount);
        EXPECT_EQ(controller.GetControllerSize(), size);
        EXPECT_STREQ(controller.GetName(), "Locomotion");
        EXPECT_EQ(controller.StringFromID(9u), "Walk");
        // Id 6 lies between the stored 5 and 9, so a lookup that settled for a neighbouring key
        // would show up here.
        EXPECT_EQ(controller.StringFromID(6u), "");
        const StateMachineBehaviourRanges& ranges = controller.GetBehaviourDescription().m_StateMachineBehaviourRanges;
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0].first.m_StateID, 7u);
        EXPECT_EQ(ranges[1].second.m_StartIndex, 1u);
        veltrin::memory::ChainedAllocator scratch;
        const dynamic_array<uint8_t> again = Write(controller, scratch);
        // Sizes are compared first so that memcmp never runs past the shorter buffer.
        EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0) << size;
    }
}

TEST_F(AnimatorControllerTest, RepeatedNameIdsKeepTheFirstTextAndAnEmptyAssetWritesAnEmptyConstant)
{
    dynamic_array<uint8_t> bytes = Stored(0, {{1u, "abcd"}, {2u, "efgh"}});
    // The table's last entry ends 12 bytes before the lists that follow it (clips, ranges, indices,
    // behaviours: 4 + 4 + 16 * 2 + 4 + 4 * 2 + 4 bytes): its key, a length of 4 and four bytes.
    const size_t tail = 4 + 4 + 32 + 4 + 8 + 4;
    const uint32_t one = 1;
    // The tail is 56 bytes, so the key sits 68 bytes before the end. Overwriting it turns the
    // entry {2, "efgh"} into {1, "efgh"}, a duplicate that a std::map could not have supplied.
    std::memcpy(bytes.data() + bytes.size() - tail - 12, &one, 4);
    AnimatorController& controller = Make<AnimatorController>();
    ASSERT_TRUE(Read(bytes, controller));
    ASSERT_EQ(controller.GetNameTable().size(), 1u);
    EXPECT_EQ(controller.StringFromID(1u), "abcd");

    AnimatorController& empty = Make<AnimatorController>();
    EXPECT_EQ(empty.GetAsset(), nullptr);
    veltrin::memory::ChainedAllocator scratch;
    const dynamic_array<uint8_t> written = Write(empty, scratch);
    AnimatorController& readBack = Make<AnimatorController>();
    ASSERT_TRUE(Read(written, readBack));
    ASSERT_NE(readBack.GetAsset(), nullptr);
    EXPECT_EQ(readBack.GetAsset()->m_LayerCount, 0u);
}

TEST_F(AnimatorControllerTest, ACutShortStreamLeavesNoConstantToEvaluate)
{
    dynamic_array<uint8_t> bytes = Stored(0, {});
    // Half the bytes make the read fail partway; initializing afterwards must cope with the null
    // constant and create no bindings.
    bytes.resize_uninitialized(bytes.size() / 2);
    AnimatorController& controller = Make<AnimatorController>();
    EXPECT_FALSE(Read(bytes, controller));
    EXPECT_EQ(controller.GetAsset(), nullptr);
    controller.InitializeAfterLoad(0);
    EXPECT_EQ(controller.GetAnimationSetBindings(), nullptr);
}

TEST_F(AnimatorControllerTest, ClipsLinkOnceAndTheirChangesReachEveryUser)
{
    AnimationClip& clip = Make<AnimationClip>();
    // A resolving clip and a missing one.
    const dynamic_array<uint8_t> bytes =
        Stored(0, {}, {PPtr<AnimationClip>(clip.GetInstanceID()), PPtr<AnimationClip>(987654)});
    AnimatorController& controller = Make<AnimatorController>();
    ASSERT_TRUE(Read(bytes, controller));
    controller.InitializeAfterLoad(0);
    const ClipSetBindings* bindings = controller.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    // Only the clip that resolves is linked, although the clip list keeps both entries, as the
    // size check of 2 further down shows.
    EXPECT_EQ(controller.GetClipDependencies().GetSize(), 1);
    controller.InitializeAfterLoad(0);
    EXPECT_EQ(controller.GetAnimationSetBindings(), bindings) << "bound once";
    EXPECT_EQ(controller.GetClipDependencies().GetSize(), 1);

    // The copy is the caller's own.
    RuntimeAnimatorController::Clips copy = controller.GetAnimationClips();
    copy.clear();
    EXPECT_EQ(controller.GetAnimationClipsNoCopy().size(), 2u);

    RecordingComponent& first = MakeComponent(kMeshFilterId);
    RecordingComponent& second = MakeComponent(kMeshFilterId);
    ObjectUserList firstList(first), secondList(second);
    controller.LinkUser(firstList);
    controller.LinkUser(secondList);
    MessagePayload data;
    // Sent to the clip's users, this reaches the controller, which passes it on to both components
    // as a modification.
    clip.GetUsers().SendMessage(kOnDidDeleteMotion, data);
    std::vector<InstanceID> got = s_Modified;
    // Sorting leaves delivery order open, while comparing whole vectors still catches a user
    // notified twice.
    std::sort(got.begin(), got.end());
    std::vector<InstanceID> want{first.GetInstanceID(), second.GetInstanceID()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // Destroying the asset tells both users and leaves every link.
    s_Modified.clear();
    // Removed from the fixture's list before being destroyed; the clip stays there and outlives
    // the controller, so its user list can still be inspected.
    std::erase(m_Assets, static_cast<Object*>(&controller));
    DestroySingleObject(&controller);
    EXPECT_EQ(s_Modified.size(), 2u);
    EXPECT_TRUE(firstList.IsEmpty());
    EXPECT_TRUE(clip.GetUsers().IsEmpty());
}
