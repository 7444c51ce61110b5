#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/AnimationBaker/ClipFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
std::vector<std::pair<AnimationClip*, ClipStateListNode*>> s_HookCalls;
void RecordHook(AnimationClip* clip, ClipStateListNode& states)
{
    s_HookCalls.push_back({clip, &states});
}

std::vector<InstanceID> s_Deleted;
void ReceiveDelete(Object& receiver, int32_t, MessagePayload&)
{
    s_Deleted.push_back(receiver.GetInstanceID());
}

class ClipTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override { RegisterClassMessageHandler(kMeshFilterId, kOnDidDeleteMotion, &ReceiveDelete, 0); }
    void TearDown() override
    {
        SetClipChangedHook(nullptr);
        s_HookCalls.clear();
        s_Deleted.clear();
        GameObjectTest::TearDown();
    }
    AnimationClip& MakeClip()
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(clip, nullptr);
        return *clip;
    }
};

AnimationCurveQuat::Keyframe RotationKey(float time, Quaternionf value)
{
    AnimationCurveQuat::Keyframe key;
    key.time = time;
    key.value = value;
    key.inSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    return key;
}

Quaternionf Normalized(float x, float y, float z, float w)
{
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternionf(x / n, y / n, z / n, w / n);
}

// A clip with something in every field the stored form has.
void FillClip(AnimationClip& clip)
{
    clip.SetName("Swing");
    QuaternionCurve rotation;
    rotation.path = "Body/Wheel";
    const AnimationCurveQuat::Keyframe keys[] = {RotationKey(0.0f, Normalized(0, 0, 0, 1)),
                                                 RotationKey(0.5f, Normalized(0.3f, 0.1f, -0.2f, 0.9f))};
    rotation.curve.Assign(keys, keys + 2);
    clip.GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.path = "Body";
    AnimationCurveVec3::Keyframe vkey;
    vkey.time = 0.25f;
    vkey.value = Vector3f(1.0f, 2.0f, 3.0f);
    vkey.inSlope = Vector3f(0.0f, 0.0f, 0.0f);
    vkey.outSlope = Vector3f(0.0f, 0.0f, 0.0f);
    position.curve.Assign(&vkey, &vkey + 1);
    clip.GetPositionCurves().push_back(position);
    clip.GetScaleCurves().push_back(position);
    FloatCurve value;
    value.attribute = "m_Depth";
    value.path = "Body";
    value.classID = 20;
    Keyframe fkey;
    fkey.time = 1.0f;
    fkey.value = 4.0f;
    fkey.inSlope = 0.0f;
    fkey.outSlope = 0.0f;
    value.curve.Assign(&fkey, &fkey + 1);
    clip.GetFloatCurves().push_back(value);
    PPtrCurve reference;
    reference.attribute = "m_Sprite";
    reference.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(0)});
    clip.GetPPtrCurves().push_back(reference);
    AnimationEvent event;
    event.time = 0.75f;
    event.functionName = "Hit";
    event.intParameter = 7;
    clip.GetEvents().push_back(event);
    clip.GetGenericBindings().push_back(GenericBinding{11, 2, 0, 4, 0, 0});
    clip.SetBounds(AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)));
}

dynamic_array<uint8_t> Write(AnimationClip& clip, uint32_t options = kNoTransferOptions)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(options, BinaryWriteTransfer::kCurrentTargetPlatform, &clip.GetRuntimeAllocator());
    transfer.Begin(sink);
    transfer.TransferRoot(clip, "AnimationClip");
    EXPECT_TRUE(transfer.Finish());
    return data;
}

TypeTree Tree(AnimationClip& clip)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    transfer.TransferRoot(clip, "AnimationClip");
    return tree;
}

// kind 0 native, 1 byte-swapped, 2 converting read over the tree.
bool Read(const dynamic_array<uint8_t>& bytes, int kind, AnimationClip& clip, const TypeTree* tree = nullptr)
{
    MemoryCacheReader source(bytes);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemAnimation, &clip.GetRuntimeAllocator());
        transfer.Init(source, 0, bytes.size());
        transfer.TransferRoot(clip, "AnimationClip");
        return !transfer.IsCorrupted() && transfer.GetCachedReader().End() == bytes.size();
    }
    if (kind == 1)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemAnimation, &clip.GetRuntimeAllocator());
        transfer.Init(source, 0, bytes.size());
        transfer.TransferRoot(clip, "AnimationClip");
        return !transfer.IsCorrupted() && transfer.GetCachedReader().End() == bytes.size();
    }
    TypeTreeConvertingRead transfer(kNoTransferOptions, kMemAnimation, &clip.GetRuntimeAllocator());
    transfer.Init(source, 0, bytes.size(), tree->Root());
    transfer.TransferRoot(clip, "AnimationClip");
    return !transfer.IsCorrupted();
}
} // namespace

TEST_F(ClipTest, TimeRangeCoversCurvesAndEventsAndIsTheUnitRangeWhenEmpty)
{
    AnimationClip& clip = MakeClip();
    clip.InvalidateTimeRange();
    EXPECT_EQ(clip.GetClipTimeRange(), (std::pair<float, float>{0.0f, 1.0f}));

    PPtrCurve reference;
    reference.curve.push_back(PPtrKeyframe{2.0f, PPtr<Object>(0)});
    clip.GetPPtrCurves().push_back(reference);
    // Cached until the next change.
    EXPECT_EQ(clip.GetClipTimeRange(), (std::pair<float, float>{0.0f, 1.0f}));
    clip.InitializeAfterLoad(0);
    EXPECT_EQ(clip.GetClipTimeRange(), (std::pair<float, float>{2.0f, 2.0f + 1.0f / 60.0f}));

    FillClip(clip);
    clip.InvalidateTimeRange();
    EXPECT_EQ(clip.GetClipTimeRange(), (std::pair<float, float>{0.0f, 2.0f + 1.0f / 60.0f}));
    DestroySingleObject(&clip);
}

TEST_F(ClipTest, ChangesReachStatesThroughTheHookAndDestructionTellsUsersOnce)
{
    AnimationClip& clip = MakeClip();
    SetClipChangedHook(&RecordHook);
    RecordingComponent& user = MakeComponent(kMeshFilterId);
    ObjectUserList userList(user);
    clip.LinkUser(userList);
    ClipStateListNode state;
    ClipStateListNode& head = clip.GetStateList();
    state.previous = &head;
    state.next = &head;
    head.next = &state;
    head.previous = &state;

    clip.InitializeAfterLoad(0);
    clip.ClearClipCurves();
    ASSERT_EQ(s_HookCalls.size(), 2u);
    EXPECT_EQ(s_HookCalls[0].first, &clip);
    EXPECT_EQ(s_HookCalls[0].second, &head);

    DestroySingleObject(&clip);
    ASSERT_EQ(s_HookCalls.size(), 3u);
    EXPECT_EQ(s_HookCalls[2].first, nullptr);
    EXPECT_EQ(state.previous, nullptr);
    EXPECT_EQ(state.next, nullptr);
    EXPECT_EQ(s_Deleted, (std::vector<InstanceID>{user.GetInstanceID()}));
    EXPECT_TRUE(userList.IsEmpty());
}

TEST_F(ClipTest, EventsFireBetweenTwoTimes)
{
    AnimationClip& clip = MakeClip();
    for (float t : {0.1f, 0.2f, 0.5f, 0.95f})
    {
        AnimationEvent event;
        event.time = t;
        clip.GetEvents().push_back(event);
    }
    struct Case
    {
        bool reverse;
        float from, to;
        std::vector<float> fired;
    };
    const Case cases[] = {
        {false, 0.5f, 0.5f, {}},
        {false, 0.2f, 0.5f, {0.5f}},
        {false, 0.9f, 0.1f, {0.95f}},
        {true, 0.5f, 0.2f, {0.2f}},
        {true, 0.2f, 0.9f, {0.1f, 0.95f}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> fired;
        clip.FireClipEvents(
            &fired,
            [](const AnimationEvent& e, void* r) {
                static_cast<std::vector<float>*>(r)->push_back(e.time);
                return true;
            },
            c.reverse, c.from, c.to);
        EXPECT_EQ(fired, c.fired) << c.from << " to " << c.to;
    }
    // A receiver that answers false ends the walk at once, in either direction.
    for (const bool reverse : {false, true})
    {
        std::vector<float> fired;
        clip.FireClipEvents(
            &fired,
            [](const AnimationEvent& e, void* r) {
                static_cast<std::vector<float>*>(r)->push_back(e.time);
                return false;
            },
            reverse, reverse ? 1e9f : -1.0f, reverse ? -1.0f : 1e9f);
        EXPECT_EQ(fired.size(), 1u) << reverse;
    }
    DestroySingleObject(&clip);
}

// The rotation code keeps each component within one step of its 9- or 10-bit grid over
// [-1/sqrt2, 1/sqrt2]; the dropped largest component follows from the others.
TEST_F(ClipTest, CompressedRotationsComeBackWithinTheirPrecision)
{
    AnimationClip& clip = MakeClip();
    FillClip(clip);
    const QuaternionCurve original = clip.GetRotationCurves()[0];
    std::vector<CompressedAnimationCurve> records;
    clip.CompressRotationCurvesForWrite(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_Values.m_NumItems, 2u);
    clip.DecompressRotationCurves(records);
    const QuaternionCurve& decoded = clip.GetRotationCurves()[0];
    ASSERT_EQ(decoded.curve.GetKeyCount(), original.curve.GetKeyCount());
    EXPECT_EQ(decoded.path, original.path);
    const float step = std::sqrt(2.0f) / 511.0f;
    for (int i = 0; i < decoded.curve.GetKeyCount(); ++i)
    {
        const Quaternionf a = original.curve.GetKey(i).value;
        const Quaternionf b = decoded.curve.GetKey(i).value;
        // q and -q are the same rotation.
        const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * b.x, a.x, step) << i;
        EXPECT_NEAR(sign * b.y, a.y, step) << i;
        EXPECT_NEAR(sign * b.z, a.z, step) << i;
        EXPECT_NEAR(sign * b.w, a.w, step) << i;
        EXPECT_NEAR(decoded.curve.GetKey(i).time, original.curve.GetKey(i).time, 0.005f);
    }
    DestroySingleObject(&clip);
}

TEST_F(ClipTest, NegativeKeysLogOncePerCompressedWrite)
{
    AnimationClip& clip = MakeClip();
    FillClip(clip);
    for (QuaternionCurve* curve : {&clip.GetRotationCurves()[0]})
        curve->curve.GetKey(0).time = -0.5f;
    clip.GetRotationCurves().push_back(clip.GetRotationCurves()[0]);
    LogCapture log;
    std::vector<CompressedAnimationCurve> records;
    clip.CompressRotationCurvesForWrite(records);
    size_t count = 0;
    for (const LogCapture::Print& print : log.Prints())
        count += print.text.find("contains negative time keys") != std::string::npos;
    EXPECT_EQ(count, 1u);
    DestroySingleObject(&clip);
}

// Every clip fixture read in each kind writes its own bytes again; a compressed clip keeps its
// rotation curves as keys and encodes them back to the same records.
TEST_F(ClipTest, FixturesRoundTripByteForByteInEveryKind)
{
    for (const animationbaker::Fixture& fixture : animationbaker::BakeClipFixtures())
    {
        if (fixture.name.find("Version") != std::string::npos)
            continue;
        AnimationClip& probe = MakeClip();
        const TypeTree tree = Tree(probe);
        for (int kind = 0; kind < 3; ++kind)
        {
            AnimationClip& copy = MakeClip();
            ASSERT_TRUE(Read(kind == 1 ? fixture.swapped : fixture.native, kind, copy, &tree)) << fixture.name << kind;
            // Binding groups of a muscle clip are rebuilt by the converting read only, after the
            // stored bindings.
            if (fixture.name == "AnimationClip.MuscleClip")
            {
                dynamic_array<GenericBinding>& bindings = copy.GetGenericBindings();
                ASSERT_EQ(bindings.size(), kind == 2 ? 3u : 1u);
                if (kind == 2)
                {
                    EXPECT_EQ(bindings[1].path, Crc32("Body"));
                    EXPECT_EQ(bindings[1].attribute, 1u);
                    EXPECT_EQ(bindings[1].classID, 4);
                    EXPECT_EQ(bindings[2].attribute, Crc32("Speed"));
                    EXPECT_EQ(bindings[2].classID, 95);
                    bindings.resize(1);
                }
            }
            const dynamic_array<uint8_t> again = Write(copy);
            ASSERT_EQ(again.size(), fixture.native.size()) << fixture.name << kind;
            EXPECT_EQ(std::memcmp(again.data(), fixture.native.data(), again.size()), 0) << fixture.name << kind;
            DestroySingleObject(&copy);
        }
        DestroySingleObject(&probe);
    }
}

TEST_F(ClipTest, CompressedClipsStoreRecordsAndReadBackKeys)
{
    AnimationClip& clip = MakeClip();
    animationbaker::FillFixtureClip("Compressed", clip);
    const dynamic_array<uint8_t> compressed = Write(clip);
    clip.SetCompressed(false);
    const dynamic_array<uint8_t> plain = Write(clip);
    // Rotation keys take 52 bytes each as keys, 4 packed.
    EXPECT_LT(compressed.size(), plain.size());
    AnimationClip& copy = MakeClip();
    ASSERT_TRUE(Read(compressed, 0, copy));
    ASSERT_EQ(copy.GetRotationCurves().size(), 2u);
    EXPECT_EQ(copy.GetRotationCurves()[1].path, "Body");
    EXPECT_EQ(copy.GetRotationCurves()[0].curve.GetKeyCount(), 3);
    // With the option a compressed clip stores no records and a read leaves its curves alone.
    clip.SetCompressed(true);
    dynamic_array<uint8_t> omitted;
    {
        MemoryCacheWriter sink(omitted);
        BinaryWriteTransfer transfer(0x2000000, BinaryWriteTransfer::kCurrentTargetPlatform, &clip.GetRuntimeAllocator());
        transfer.Begin(sink);
        transfer.TransferRoot(clip, "AnimationClip");
        ASSERT_TRUE(transfer.Finish());
    }
    EXPECT_LT(omitted.size(), compressed.size());
    AnimationClip& kept = MakeClip();
    animationbaker::FillFixtureClip("Position", kept);
    kept.GetRotationCurves().push_back(clip.GetRotationCurves()[0]);
    {
        MemoryCacheReader source(omitted);
        BinaryReadTransfer transfer(0x2000000, kMemAnimation, &kept.GetRuntimeAllocator());
        transfer.Init(source, 0, omitted.size());
        transfer.TransferRoot(kept, "AnimationClip");
        ASSERT_FALSE(transfer.IsCorrupted());
        EXPECT_EQ(transfer.GetCachedReader().End(), omitted.size());
    }
    EXPECT_TRUE(kept.IsCompressed());
    ASSERT_EQ(kept.GetRotationCurves().size(), 1u);
    EXPECT_EQ(kept.GetRotationCurves()[0].path, "Body/Wheel");
    DestroySingleObject(&kept);
    DestroySingleObject(&copy);
    DestroySingleObject(&clip);
}

TEST_F(ClipTest, OlderRecordsConvertTheirCurvesAndAnimationType)
{
    for (const animationbaker::OldClipFixture& fixture : animationbaker::BakeOldClipFixtures())
    {
        const bool four = fixture.name.find("Version4") != std::string::npos;
        AnimationClip& clip = MakeClip();
        ASSERT_TRUE(Read(fixture.native, 2, clip, &fixture.tree)) << fixture.name;
        ASSERT_EQ(clip.GetFloatCurves().size(), 2u);
        EXPECT_EQ(clip.GetFloatCurves()[0].attribute, four ? "RootQ.w" : "MotionQ.w");
        EXPECT_EQ(clip.GetFloatCurves()[1].attribute, "motionQ.w");
        // Version 4 stored animation type 2 beside a stored legacy flag; version 5 has no type.
        EXPECT_EQ(clip.IsLegacyClip(), !four);
        EXPECT_EQ(clip.IsCompressed(), !four);
        EXPECT_EQ(clip.GetSampleRate(), 30.0f);
        DestroySingleObject(&clip);
    }
}

TEST_F(ClipTest, TheMuscleClipAnswersTheQueriesAndDefaultsWhenAbsent)
{
    AnimationClip& clip = MakeClip();
    EXPECT_EQ(clip.GetDuration(), 0.0f);
    EXPECT_FALSE(clip.IsTimeLooped());
    EXPECT_EQ(clip.GetMuscleClip(), nullptr);
    // Writing a clip without one attaches the default constant.
    const dynamic_array<uint8_t> written = Write(clip);
    const veltrin::animation::ClipMuscleConstant* defaults = clip.GetMuscleClipPointer();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(clip.GetMuscleClip(), nullptr);
    EXPECT_EQ(defaults->m_StopTime, 1.0f);
    EXPECT_EQ(defaults->m_IndexArray[154], -1);
    EXPECT_TRUE(defaults->m_KeepOriginalPositionY);
    EXPECT_FALSE(defaults->m_Mirror);
    EXPECT_TRUE(defaults->m_Clip.IsNull() == false);

    AnimationClip& muscle = MakeClip();
    animationbaker::FillFixtureClip("MuscleClip", muscle);
    AnimationClip& copy = MakeClip();
    ASSERT_TRUE(Read(Write(muscle), 0, copy));
    EXPECT_EQ(copy.GetDuration(), 2.0f);
    EXPECT_TRUE(copy.IsTimeLooped());
    EXPECT_EQ(copy.GetLinearVelocity(), Vector3f(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(copy.GetAngularSpeed(), 0.25f);
    EXPECT_FLOAT_EQ(copy.GetPerceivedSpeed(), float(std::sqrt(1.25) * (1.0 + 0.125 * 0.125)));
    copy.ReleaseClipRuntimeData();
    EXPECT_EQ(copy.GetDuration(), 0.0f);
    EXPECT_EQ(copy.GetRuntimeAllocator().GetBlockCount(), 0u);
    DestroySingleObject(&copy);
    DestroySingleObject(&muscle);
    DestroySingleObject(&clip);
}

// A stored muscle clip whose index array leaves the curves, the start and stop values or the
// reference pose, or whose curves fail their own check, is refused at read with the reason: the
// players get no muscle clip, and the stored form writes back as it was read.
TEST_F(ClipTest, AMuscleClipWhoseIndicesLeaveTheirArraysIsRefusedAtRead)
{
    using veltrin::animation::ClipMuscleConstant;
    static float shortReference[2] = {0.0f, 0.0f};
    struct Case
    {
        const char* name;
        void (*damage)(ClipMuscleConstant&);
        const char* reason;
    };
    const Case cases[] = {
        {"intact", [](ClipMuscleConstant&) {}, nullptr},
        {"a flipped bit in a root slot's index", [](ClipMuscleConstant& k) { k.m_IndexArray[7] ^= 1 << 24; },
         "its index array names a curve the clip does not have"},
        {"an index one past the curves", [](ClipMuscleConstant& k) { k.m_IndexArray[60] = 21; },
         "its index array names a curve the clip does not have"},
        {"a negative index other than none", [](ClipMuscleConstant& k) { k.m_IndexArray[14] = -2; },
         "its index array names a curve the clip does not have"},
        {"one start and stop value short", [](ClipMuscleConstant& k) { k.m_ValueArrayDeltaCount = 20; },
         "its index array names a curve without stored start and stop values"},
        {"a reference pose shorter than the indices",
         [](ClipMuscleConstant& k) {
             k.m_ValueArrayReferencePose = shortReference;
             k.m_ValueArrayReferencePoseCount = 2;
         },
         "its index array names a curve outside its reference pose"},
        {"dense samples short of the frames", [](ClipMuscleConstant& k) { k.m_Clip->m_DenseClip.m_SampleCount -= 1; },
         "its dense samples do not cover every frame"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip& source = MakeClip();
        animationbaker::FillWalkClip(source, true);
        ASSERT_EQ(veltrin::animation::GetClipCurveCount(*source.GetMuscleClip()->m_Clip), 21u);
        c.damage(*source.GetMuscleClipPointer());
        const dynamic_array<uint8_t> bytes = Write(source);
        AnimationClip& copy = MakeClip();
        LogCapture log;
        ASSERT_TRUE(Read(bytes, 0, copy));
        if (c.reason == nullptr)
        {
            EXPECT_NE(copy.GetMuscleClip(), nullptr);
            EXPECT_EQ(log.Text(), "");
        }
        else
        {
            EXPECT_EQ(copy.GetMuscleClip(), nullptr);
            EXPECT_NE(copy.GetMuscleClipPointer(), nullptr);
            EXPECT_TRUE(Contains(log.Text(), std::string("The animation clip 'Walk' cannot be used: ") + c.reason))
                << log.Text();
        }
        const dynamic_array<uint8_t> again = Write(copy);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
        DestroySingleObject(&copy);
        DestroySingleObject(&source);
    }
}

// The stored size reserves one block up front, but never more than the stream could describe.
TEST_F(ClipTest, TheStoredMuscleClipSizeReservesWithinTheStream)
{
    struct Case
    {
        uint32_t storedSize;
        size_t blocks;
        size_t reservedAtLeast;
        size_t reservedAtMost;
    };
    const Case cases[] = {
        {5000, 1, 5000, 5000},
        {0, 1, 4096, 4096},
        {0xFFFFFFFFu, 1, 1, 64 * 1024},
    };
    for (const Case& c : cases)
    {
        AnimationClip& source = MakeClip();
        source.SetMuscleClipSize(c.storedSize);
        const dynamic_array<uint8_t> bytes = Write(source);
        AnimationClip& copy = MakeClip();
        ASSERT_TRUE(Read(bytes, 0, copy)) << c.storedSize;
        EXPECT_EQ(copy.GetMuscleClipSize(), c.storedSize);
        EXPECT_EQ(copy.GetRuntimeAllocator().GetBlockCount(), c.blocks) << c.storedSize;
        EXPECT_GE(copy.GetRuntimeAllocator().GetReservedBytes(), c.reservedAtLeast) << c.storedSize;
        EXPECT_LE(copy.GetRuntimeAllocator().GetReservedBytes(), c.reservedAtMost) << c.storedSize;
        DestroySingleObject(&copy);
        DestroySingleObject(&source);
    }
}

// Muscle clips stored at version 1 had no loop-time flag: the loop blend stands for it.
TEST_F(ClipTest, VersionOneMuscleClipsTakeLoopTimeFromLoopBlend)
{
    AnimationClip& source = MakeClip();
    Write(source);
    source.GetMuscleClipPointer()->m_LoopBlend = true;
    const dynamic_array<uint8_t> bytes = Write(source);
    for (int version : {1, 2})
    {
        TypeTree tree = Tree(source);
        const TypeTreeIterator node = tree.FindByPath(tree.Root(), "m_MuscleClip");
        ASSERT_FALSE(node.IsNull());
        tree.EditNode(node).m_Version = int16_t(version);
        AnimationClip& copy = MakeClip();
        ASSERT_TRUE(Read(bytes, 2, copy, &tree));
        ASSERT_NE(copy.GetMuscleClipPointer(), nullptr);
        EXPECT_EQ(copy.GetMuscleClipPointer()->m_LoopTime, version == 1) << version;
        DestroySingleObject(&copy);
    }
    DestroySingleObject(&source);
}

// The remap kind visits every object reference of the record, in stored order, and writes the
// answers back; nothing else is visited.
TEST_F(ClipTest, RemappingVisitsEveryReferenceInOrder)
{
    AnimationClip& clip = MakeClip();
    FloatCurve value;
    value.script.SetInstanceID(1);
    clip.GetFloatCurves().push_back(value);
    PPtrCurve reference;
    reference.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(2)});
    reference.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(3)});
    reference.script.SetInstanceID(4);
    clip.GetPPtrCurves().push_back(reference);
    clip.GetGenericBindings().push_back(GenericBinding{0, 0, 5, 114, 0, 0});
    clip.GetPPtrCurveMapping().push_back(PPtr<Object>(6));
    AnimationEvent event;
    event.objectReferenceParameter.SetInstanceID(7);
    clip.GetEvents().push_back(event);
    struct Shift : GenerateIDFunctor
    {
        std::vector<InstanceID> seen;
        InstanceID VisitInstanceID(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id + 100;
        }
    } shift;
    InstanceIdRemapTransfer transfer(shift, true);
    transfer.TransferRoot(clip, "AnimationClip");
    EXPECT_EQ(shift.seen, (std::vector<InstanceID>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(clip.GetFloatCurves()[0].script.GetInstanceID(), 101);
    EXPECT_EQ(clip.GetPPtrCurves()[0].curve[1].value.GetInstanceID(), 103);
    EXPECT_EQ(clip.GetGenericBindings()[0].script, 105);
    EXPECT_EQ(clip.GetPPtrCurveMapping()[0].GetInstanceID(), 106);
    EXPECT_EQ(clip.GetEvents()[0].objectReferenceParameter.GetInstanceID(), 107);
    DestroySingleObject(&clip);
}
