#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConvertingRead.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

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
        clip.FireClipEvents(&fired, [](const AnimationEvent& e, void* r) { static_cast<std::vector<float>*>(r)->push_back(e.time); },
                            c.reverse, c.from, c.to);
        EXPECT_EQ(fired, c.fired) << c.from << " to " << c.to;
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
        const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        EXPECT_NEAR(dot, 1.0f, 2.0f * step) << i;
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

// Written, read back in each kind and written again, a clip gives the same bytes; a compressed
// clip keeps its rotation curves as keys.
TEST_F(ClipTest, StoredFormRoundTripsInEveryKind)
{
    for (bool compressed : {false, true})
    {
        AnimationClip& clip = MakeClip();
        FillClip(clip);
        clip.SetCompressed(compressed);
        const dynamic_array<uint8_t> native = Write(clip);
        const TypeTree tree = Tree(clip);
        dynamic_array<uint8_t> swapped;
        ASSERT_TRUE(animationbaker::SwapStoredBytes(tree, native, swapped));
        // A compressed clip writes what its decoded curves write.
        AnimationClip& reference = MakeClip();
        ASSERT_TRUE(Read(native, 0, reference));
        const dynamic_array<uint8_t> expected = Write(reference);
        for (int kind = 0; kind < 3; ++kind)
        {
            AnimationClip& copy = MakeClip();
            ASSERT_TRUE(Read(kind == 1 ? swapped : native, kind, copy, &tree)) << kind;
            const dynamic_array<uint8_t> again = Write(copy);
            ASSERT_EQ(again.size(), expected.size()) << kind;
            EXPECT_EQ(std::memcmp(again.data(), expected.data(), again.size()), 0) << kind;
            EXPECT_EQ(copy.GetRotationCurves().size(), 1u);
            EXPECT_EQ(copy.GetGenericBindings().size(), 1u);
            EXPECT_EQ(copy.GetEvents()[0].functionName, "Hit");
            DestroySingleObject(&copy);
        }
        if (!compressed)
        {
            ASSERT_EQ(expected.size(), native.size());
            EXPECT_EQ(std::memcmp(expected.data(), native.data(), native.size()), 0);
        }
        DestroySingleObject(&reference);
        DestroySingleObject(&clip);
    }
}
