/*
 * Builds small skeleton, controller and clip records in code and turns them into bytes in both
 * byte orders. Builders take their memory from the caller's allocator and abort when it runs out,
 * so a returned record is complete and lives as long as that allocator. Stored forms are written
 * natively, then a walk over the record's type tree reverses each multi-byte value to make the
 * swapped copy. Relocatable images skip the tree: the image writer runs twice, the second time
 * with the swap option. The Hermite evaluator and the key stream builder describe the same curves,
 * one by direct evaluation and one as cubic coefficients.
 */
#include "Tools/AnimationBaker/AnimationBaker.h"

#include "Tools/AnimationBaker/AvatarFixtures.h"
#include "Tools/AnimationBaker/BakerRecords.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include "Runtime/Utilities/Hash.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace animationbaker
{
using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Copies the bits of the float, so the word stream can hold floats and counts side by side. memcpy
// avoids the aliasing problem of reading a float through an integer pointer.
uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}
}

// Keys must be sorted by time, since the search and both end tests rely on it. An empty curve
// gives 0, and a curve of one key gives that key's value at every ordinary time, because one of
// the two end tests catches it.
float EvaluateHermite(const HermiteCurve& curve, float time)
{
    if (curve.empty())
        return 0.0f;
    if (time <= curve.front().time)
        return curve.front().value;
    if (time >= curve.back().time)
        return curve.back().value;
    // The last key at or before the time.
    size_t lo = 0, hi = curve.size() - 1;
    // The end tests leave front.time < time < back.time, and the loop keeps curve[lo].time <= time
    // < curve[hi].time until the two are neighbours. That strict upper bound is also what makes dt
    // below greater than zero, even when several keys share a time.
    while (hi - lo > 1)
    {
        const size_t mid = (lo + hi) / 2;
        if (curve[mid].time <= time)
            lo = mid;
        else
            hi = mid;
    }
    const HermiteKey& k0 = curve[lo];
    const HermiteKey& k1 = curve[lo + 1];
    const float dt = k1.time - k0.time;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // The Hermite basis works on s in 0..1, so slopes per unit of time are scaled by dt. For the
    // first fixture curve at 0.25, dt is 0.5 and s is 0.5, the weights are 0.5, 0.125, 0.5 and
    // -0.125, and the result is 0.0625 + 0.3 - 0.05 = 0.3125.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outSlope + h01 * k1.value + h11 * dt * k1.inSlope;
}

// Each frame is a time word, a key count word and five words per key: curve index, then the cubic,
// square, linear and constant coefficients. The fixture curves have 9 keys at 5 distinct times,
// which gives 5 * 2 + 9 * 5 + 7 = 62 words, the last 7 being the closing frame.
std::vector<uint32_t> BuildKeyStream(const std::vector<HermiteCurve>& curves)
{
    std::vector<float> times;
    for (const HermiteCurve& curve : curves)
        for (const HermiteKey& key : curve)
            times.push_back(key.time);
    std::sort(times.begin(), times.end());
    // unique removes only neighbouring equals, so the sort has to come first. Keys of different
    // curves share a frame only when their times are exactly equal.
    times.erase(std::unique(times.begin(), times.end()), times.end());

    std::vector<uint32_t> words;
    for (float time : times)
    {
        const size_t header = words.size();
        words.push_back(FloatWord(time));
        // Placeholder for the key count, patched once the curves have been scanned. The header is
        // remembered as an index because push_back may move the storage.
        words.push_back(0);
        uint32_t keys = 0;
        for (size_t c = 0; c < curves.size(); ++c)
        {
            const HermiteCurve& curve = curves[c];
            for (size_t i = 0; i < curve.size(); ++i)
            {
                // An exact float comparison is enough here, because the time was copied unchanged
                // from one of these keys.
                if (curve[i].time != time)
                    continue;
                // Defaults for the last key of a curve: with no following key there is no slope to
                // divide out, and the segment stays constant at the key's value.
                float a = 0, b = 0, cc = 0, d = curve[i].value;
                if (i + 1 < curve.size())
                {
                    const HermiteKey& k0 = curve[i];
                    const HermiteKey& k1 = curve[i + 1];
                    const float dt = k1.time - k0.time;
                    const float slope = (k1.value - k0.value) / dt;
                    cc = k0.outSlope;
                    // The coefficients are in time since the key, not in the 0..1 fraction that
                    // EvaluateHermite uses, hence the divisions by dt. The first fixture segment
                    // has slope 1.2, so cc = 1, b = (3.6 - 2 - 0.8) / 0.5 = 1.6 and a = (1 + 0.8 -
                    // 2.4) / 0.25 = -2.4. At 0.25 this gives -0.0375 + 0.1 + 0.25 = 0.3125, the
                    // evaluator's answer. Neighbouring keys of one curve need different times, or
                    // dt is zero.
                    b = (3 * slope - 2 * k0.outSlope - k1.inSlope) / dt;
                    a = (k0.outSlope + k1.inSlope - 2 * slope) / (dt * dt);
                }
                words.push_back(uint32_t(c));
                words.push_back(FloatWord(a));
                words.push_back(FloatWord(b));
                words.push_back(FloatWord(cc));
                words.push_back(FloatWord(d));
                ++keys;
            }
        }
        words[header + 1] = keys;
        if (keys == 0)
            words.resize(header);
    }
    // The final frame, which no sampling time reaches.
    words.push_back(FloatWord(std::numeric_limits<float>::infinity()));
    // The closing frame has the same shape as the others: one key, for curve 0, with four zero
    // coefficients. It is written even when there are no curves.
    words.push_back(1);
    words.push_back(0);
    for (int i = 0; i < 4; ++i)
        words.push_back(0);
    return words;
}

Skeleton* BuildChainSkeleton(memory::Allocator& allocator)
{
    // Three nodes but one axes entry, so just one node below can refer to an axes index.
    Skeleton* skeleton = skeleton::CreateSkeleton(3, 1, allocator);
    if (skeleton == nullptr)
        Exhausted();
    const char* names[] = {"Root", "Root/Spine", "Root/Spine/Head"};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Parents come out as -1, 0 and 1, a straight chain from the root. Only the spine, node 1,
        // points at axes entry 0; the others store -1 for none.
        skeleton->m_Node[i].m_ParentId = i - 1;
        skeleton->m_Node[i].m_AxesId = i == 1 ? 0 : -1;
        // The ID is the hash of the whole path, not of the last name. The upper layer's skeleton
        // mask in BuildController uses the same path hashes, so a renamed path must change in both
        // places.
        skeleton->m_ID[i] = Crc(names[i]);
    }
    skeleton::Axes& axes = skeleton->m_AxesArray[0];
    // A unit quaternion in x, y, z, w order: the sine and cosine of 22.5 degrees, a turn of 45
    // degrees about z.
    axes.m_PreQ = float4(0.0f, 0.0f, 0.38268343f, 0.92387953f);
    axes.m_Sgn = float4(1.0f, -1.0f, 1.0f, 1.0f);
    axes.m_Limit.m_Min = float4(-0.5f, -0.25f, -1.0f, 0.0f);
    axes.m_Limit.m_Max = float4(0.5f, 0.25f, 1.0f, 0.0f);
    axes.m_Length = 0.75f;
    axes.m_Type = 1;
    return skeleton;
}

// Records are built from the leaves up, because each parent takes pointers to finished children.
// Indices tie the rest together: states are addressed by position in the machine's state array,
// and blend tree nodes by position in the tree's node array.
ControllerConstant* BuildController(memory::Allocator& allocator)
{
    // Parameters: "Speed" (float), "Jump" (trigger), "Grounded" (bool), "Mode" (int).
    ValueArrayConstant* values = Record<ValueArrayConstant>(allocator);
    // The last number of each entry is its slot within the array of its own type, not its position
    // in this list. The trigger and the bool share the bool slots, 0 for "Jump" and 1 for
    // "Grounded", while "Speed" and "Mode" each take slot 0 of their own arrays.
    Fill(allocator, values->m_Count, values->m_ValueArray,
         std::vector<ValueConstant>{{Crc("Speed"), 0, kFloatType, 0},
                                    {Crc("Jump"), 0, kTriggerType, 0},
                                    {Crc("Grounded"), 0, kBoolType, 1},
                                    {Crc("Mode"), 0, kInt32Type, 0}},
         4);
    // The default array is created from the value list, so the list has to be filled first. The
    // writes below set "Speed" to 0.5, "Grounded" to true and "Mode" to 2.
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (defaults == nullptr)
        Exhausted();
    defaults->m_FloatValues[0] = 0.5f;
    defaults->m_BoolValues[1] = true;
    defaults->m_IntValues[0] = 2;

    auto condition = [&](uint32_t mode, const char* parameter, float threshold) {
        ConditionConstant* c = Record<ConditionConstant>(allocator);
        c->m_ConditionMode = mode;
        c->m_EventID = Crc(parameter);
        c->m_EventThreshold = threshold;
        return c;
    };
    // The destination is a state index, 0 for locomotion and 1 for jump, except in the any-state
    // transition, which passes kSelectorStateEncodeKey. Exit time is set only for transitions into
    // state 0, which here means the one leaving jump.
    auto transition = [&](uint32_t destination, std::vector<ConditionConstant*> conditions) {
        TransitionConstant* t = Record<TransitionConstant>(allocator);
        FillPointers(allocator, t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
        t->m_DestinationState = destination;
        t->m_TransitionDuration = 0.25f;
        t->m_HasExitTime = destination == 0;
        t->m_InterruptionSource = kInterruptionSourceDestination;
        return t;
    };

    // A 1D blend tree over "Speed": a root with two leaves.
    BlendTreeNodeConstant* root = Record<BlendTreeNodeConstant>(allocator);
    root->m_BlendType = kBlendTreeSimple1D;
    root->m_BlendEventID = Crc("Speed");
    // Children are positions in the tree's node array, so the root has to be stored first and the
    // two leaves right after it. The thresholds below run parallel to this list: child 1 at 0 and
    // child 2 at 1.
    Fill(allocator, root->m_ChildCount, root->m_ChildIndices, std::vector<uint32_t>{1, 2}, 4);
    root->m_Blend1dData = Record<Blend1dDataConstant>(allocator);
    Fill(allocator, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, std::vector<float>{0.0f, 1.0f}, 4);
    root->m_Blend2dData = Record<Blend2dDataConstant>(allocator);
    root->m_BlendDirectData = Record<BlendDirectDataConstant>(allocator);
    std::vector<BlendTreeNodeConstant*> nodes{root};
    for (uint32_t clip = 0; clip < 2; ++clip)
    {
        BlendTreeNodeConstant* leaf = Record<BlendTreeNodeConstant>(allocator);
        leaf->m_ClipID = clip;
        leaf->m_Duration = 1.0f;
        // Leaves receive these records as well, left as Record created them, so the three data
        // pointers of every node in this tree are set.
        leaf->m_Blend1dData = Record<Blend1dDataConstant>(allocator);
        leaf->m_Blend2dData = Record<Blend2dDataConstant>(allocator);
        leaf->m_BlendDirectData = Record<BlendDirectDataConstant>(allocator);
        nodes.push_back(leaf);
    }
    BlendTreeConstant* tree = Record<BlendTreeConstant>(allocator);
    FillPointers(allocator, tree->m_NodeCount, tree->m_NodeArray, nodes);

    StateConstant* locomotion = Record<StateConstant>(allocator);
    locomotion->m_NameID = Crc("Locomotion");
    locomotion->m_FullPathID = Crc("Base Layer.Locomotion");
    locomotion->m_Loop = true;
    locomotion->m_CycleOffset = 0.25f;
    // The index points into the state's own blend tree array, filled on the next line. The jump
    // state stores -1 instead and adds no tree. Each state has one entry, the same number as the
    // machine's m_MotionSetCount.
    Fill(allocator, locomotion->m_BlendTreeCount, locomotion->m_BlendTreeConstantIndexArray, std::vector<int32_t>{0}, 4);
    FillPointers(allocator, locomotion->m_BlendTreeConstantCount, locomotion->m_BlendTreeConstantArray, std::vector<BlendTreeConstant*>{tree});
    FillPointers(allocator, locomotion->m_TransitionConstantCount, locomotion->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{transition(1, {condition(1, "Jump", 0.0f)})});

    StateConstant* jump = Record<StateConstant>(allocator);
    jump->m_NameID = Crc("Jump");
    jump->m_FullPathID = Crc("Base Layer.Jump");
    jump->m_Speed = 1.5f;
    Fill(allocator, jump->m_BlendTreeCount, jump->m_BlendTreeConstantIndexArray, std::vector<int32_t>{-1}, 4);
    FillPointers(allocator, jump->m_TransitionConstantCount, jump->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{transition(0, {condition(3, "Speed", 0.1f), condition(1, "Grounded", 0.0f)})});

    SelectorTransitionConstant* entry = Record<SelectorTransitionConstant>(allocator);
    entry->m_Destination = 0;
    SelectorStateConstant* selector = Record<SelectorStateConstant>(allocator);
    selector->m_FullPathID = Crc("Base Layer");
    selector->m_IsEntry = true;
    FillPointers(allocator, selector->m_TransitionConstantCount, selector->m_TransitionConstantArray,
                 std::vector<SelectorTransitionConstant*>{entry});

    StateMachineConstant* machine = Record<StateMachineConstant>(allocator);
    FillPointers(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, std::vector<StateConstant*>{locomotion, jump});
    // The any-state transition has no conditions, and its destination is the selector key rather
    // than one of the two state indices. The one selector in turn has an entry transition to state
    // 0, locomotion.
    FillPointers(allocator, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                 std::vector<TransitionConstant*>{transition(kSelectorStateEncodeKey, {})});
    FillPointers(allocator, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray,
                 std::vector<SelectorStateConstant*>{selector});
    machine->m_MotionSetCount = 1;

    LayerConstant* base = Record<LayerConstant>(allocator);
    base->m_DefaultWeight = 1.0f;
    // Sets 32 + 32 + 6 = 70 mask bits.
    base->m_BodyMask = HumanPoseMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0x3Fu};
    LayerConstant* upper = Record<LayerConstant>(allocator);
    upper->m_LayerBlendingMode = kLayerBlendingModeAdditive;
    upper->m_DefaultWeight = 0.5f;
    upper->m_IKPass = false;
    upper->m_SkeletonMask = Record<SkeletonMask>(allocator);
    // Weights are keyed by path hash: the spine counts fully, the head by half, and the root is
    // not listed. The base layer gets no skeleton mask here.
    Fill(allocator, upper->m_SkeletonMask->m_Count, upper->m_SkeletonMask->m_Data,
         std::vector<SkeletonMaskElement>{{Crc("Root/Spine"), 1.0f}, {Crc("Root/Spine/Head"), 0.5f}}, 4);

    ControllerConstant* controller = Record<ControllerConstant>(allocator);
    // The order matters to BakeImages, which sets the weight of layer 1, the additive one, and the
    // state of machine 0. Two layers are stored but only one state machine.
    FillPointers(allocator, controller->m_LayerCount, controller->m_LayerArray, std::vector<LayerConstant*>{base, upper});
    FillPointers(allocator, controller->m_StateMachineCount, controller->m_StateMachineArray, std::vector<StateMachineConstant*>{machine});
    controller->m_Values = values;
    controller->m_DefaultValues = defaults;
    return controller;
}

// The three kinds of curve are filled independently, and any of them may be empty. Every row of
// denseFrames must be as long as the first, because the curve count is taken from that row and the
// lengths are not checked.
Clip* BuildClip(const std::vector<HermiteCurve>& streamed, const std::vector<std::vector<float>>& denseFrames, float sampleRate,
                float beginTime, const std::vector<float>& constants, memory::Allocator& allocator)
{
    Clip* clip = Record<Clip>(allocator);
    Fill(allocator, clip->m_StreamedClip.m_DataCount, clip->m_StreamedClip.data, BuildKeyStream(streamed), 4);
    clip->m_StreamedClip.curveCount = uint32_t(streamed.size());
    DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = int32_t(denseFrames.size());
    dense.m_CurveCount = denseFrames.empty() ? 0 : uint32_t(denseFrames[0].size());
    dense.m_SampleRate = sampleRate;
    dense.m_BeginTime = beginTime;
    std::vector<float> samples;
    for (const std::vector<float>& frame : denseFrames)
        samples.insert(samples.end(), frame.begin(), frame.end());
    Fill(allocator, dense.m_SampleCount, dense.m_SampleArray, samples, 4);
    Fill(allocator, clip->m_ConstantClip.m_Count, clip->m_ConstantClip.data, constants, 4);

    // The count is read from the clip itself, so this has to follow the filling of all three
    // parts. Each curve then gets one float binding with a consecutive ID from 0x1000 and its own
    // number as the slot.
    const uint32_t total = GetClipCurveCount(*clip);
    std::vector<ValueConstant> bindings;
    for (uint32_t i = 0; i < total; ++i)
        bindings.push_back(ValueConstant{0x1000u + i, 0, kFloatType, i});
    clip->m_Binding = Record<ValueArrayConstant>(allocator);
    Fill(allocator, clip->m_Binding->m_Count, clip->m_Binding->m_ValueArray, bindings, 4);
    return clip;
}

std::vector<HermiteCurve> FixtureStreamedCurves()
{
    // Each key reads time, value, incoming slope, outgoing slope. All three curves have keys at 0
    // and 1, but only the third has keys at 0.25 and 0.75 and only the first at 0.5, so the stream
    // has frames that carry a single key.
    return {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.6f, 0.8f, 0.8f}, {1.0f, 1.0f, 0.0f, 0.0f}},
        {{0.0f, 2.0f, 0.0f, -1.0f}, {1.0f, -1.0f, 0.5f, 0.5f}},
        {{0.0f, 5.0f, 0.0f, 0.0f}, {0.25f, 4.0f, -2.0f, -2.0f}, {0.75f, 3.0f, 1.0f, 1.0f}, {1.0f, 3.5f, 0.0f, 0.0f}},
    };
}

Clip* BuildFixtureClip(memory::Allocator& allocator)
{
    // Three streamed, two dense and two constant curves. Four dense frames at 4 per second from
    // time 0 lie at 0, 0.25, 0.5 and 0.75.
    return BuildClip(FixtureStreamedCurves(), {{0.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 30.0f}, {3.0f, 40.0f}}, 4.0f, 0.0f,
                     {7.0f, -7.0f}, allocator);
}

namespace
{
// A cursor over the stored bytes that moves in step with the type tree. Input and output must be
// separate buffers of the same size, since a leaf is read back to front while it is written front
// to back. Once ok is false the walk stops and the output is only partly reversed.
struct Swapper
{
    const uint8_t* in;
    uint8_t* out;
    size_t size;
    size_t position = 0;
    bool ok = true;

    void Leaf(int32_t width)
    {
        // A leaf without a positive size in the tree cannot be stepped over, so it counts as a
        // mismatch, just like one that would run past the end.
        if (width <= 0 || position + size_t(width) > size)
        {
            ok = false;
            return;
        }
        for (int32_t i = 0; i < width; ++i)
            out[position + i] = in[position + width - 1 - i];
        position += size_t(width);
    }

    void Node(const TypeTreeIterator& node)
    {
        if (!ok)
            return;
        const TypeTreeNode& record = node.GetNode();
        TypeTreeIterator child = node.FirstChild();
        if (record.m_IsArray != 0)
        {
            // "size", then the element for each stored entry.
            if (position + 4 > size)
            {
                ok = false;
                return;
            }
            int32_t count;
            // The count is taken from the native input, since the output will hold it reversed.
            // The array's first child describes the count and its sibling the element, which is
            // walked once per entry.
            std::memcpy(&count, in + position, 4);
            Leaf(4);
            const TypeTreeIterator element = child.NextSibling();
            if (count < 0 || element.IsNull())
            {
                // With no element type in the tree, only an empty array can be followed.
                ok = count == 0;
                return;
            }
            for (int32_t i = 0; i < count && ok; ++i)
                Node(element);
        }
        else if (child.IsNull())
        {
            // Single bytes have no order to reverse and are copied across.
            if (record.m_ByteSize == 1)
            {
                if (position + 1 > size)
                    ok = false;
                else
                    {
                    out[position] = in[position];
                    ++position;
                }
            }
            else
            {
                Leaf(record.m_ByteSize);
            }
        }
        else
        {
            for (; !child.IsNull() && ok; child = child.NextSibling())
                Node(child);
        }
        // Padding follows the whole node, measured from the start of the data: position 5 moves to
        // 8, and 8 stays. The skipped bytes are not written here; they keep what SwapStoredBytes
        // copied in beforehand.
        if ((record.m_MetaFlag & kAlignBytesFlag) != 0)
            position = (position + 3) & ~size_t(3);
    }
};
}

bool SwapStoredBytes(const TypeTree& tree, const dynamic_array<uint8_t>& native, dynamic_array<uint8_t>& swapped)
{
    // Starting from a full copy gives the output its size and its padding bytes. The two arrays
    // must be different objects.
    swapped.assign(native.data(), native.data() + native.size());
    Swapper swapper{native.data(), swapped.data(), native.size()};
    swapper.Node(tree.Root());
    // Leftover bytes count as a failure too, as does final padding that steps past the end.
    return swapper.ok && swapper.position == native.size();
}

namespace
{
template <class T>
Fixture Bake(const char* name, T& record, memory::Allocator& allocator)
{
    Fixture fixture;
    fixture.name = name;
    fixture.native = WriteStored(record, allocator);
    TypeTree tree;
    BuildStoredTree(record, tree);
    if (!SwapStoredBytes(tree, fixture.native, fixture.swapped))
        std::abort();
    return fixture;
}
}

std::vector<Fixture> BakeFixtures()
{
    // The records need to last only until this function returns, because the fixtures hold their
    // own bytes.
    memory::ChainedAllocator allocator;
    std::vector<Fixture> fixtures;
    fixtures.push_back(Bake("Skeleton", *BuildChainSkeleton(allocator), allocator));
    fixtures.push_back(Bake("ControllerConstant", *BuildController(allocator), allocator));
    fixtures.push_back(Bake("LayeredController", *BuildLayeredController(allocator), allocator));
    fixtures.push_back(Bake("Clip", *BuildFixtureClip(allocator), allocator));
    for (Fixture& avatar : BakeAvatarFixtures())
        fixtures.push_back(std::move(avatar));
    return fixtures;
}
std::vector<Fixture> BakeImages()
{
    memory::ChainedAllocator allocator;
    ControllerConstant* controller = BuildController(allocator);
    Skeleton* skeleton = BuildChainSkeleton(allocator);
    SkeletonPose* pose = skeleton::CreateSkeletonPose(skeleton->m_Count, allocator);
    if (pose == nullptr)
        Exhausted();
    pose->m_X[1].t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    // Used for the second write of each image below; the first write takes the default options.
    const BlobImageOptions swapped{kSwapEndianess, BinaryWriteTransfer::kCurrentTargetPlatform, false};
    AvatarMemory memory;
    memory.m_Pivot = float4(0.25f, 0.0f, -0.5f, 0.0f);
    memory.m_AvatarX.t = float4(1.0f, 0.0f, 2.0f, 0.0f);
    ControllerMemory* controllerMemory = CreateControllerMemory(*controller, allocator);
    if (controllerMemory == nullptr)
        Exhausted();
    // These indices depend on BuildController, which makes two layers and one state machine.
    controllerMemory->m_LayerWeights[1] = 0.75f;
    controllerMemory->m_StateMachineMemory[0]->m_InTransition = true;
    // Sized up front, so a further image needs a larger count as well as its own block.
    std::vector<Fixture> images(5);
    images[0].name = "ValueArray";
    WriteValueArrayImage(*controller->m_DefaultValues, images[0].native);
    WriteValueArrayImage(*controller->m_DefaultValues, images[0].swapped, swapped);
    images[1].name = "Skeleton";
    WriteSkeletonImage(*skeleton, images[1].native);
    WriteSkeletonImage(*skeleton, images[1].swapped, swapped);
    images[2].name = "SkeletonPose";
    WriteSkeletonPoseImage(*pose, images[2].native);
    WriteSkeletonPoseImage(*pose, images[2].swapped, swapped);
    images[3].name = "AvatarMemory";
    WriteAvatarMemoryImage(memory, images[3].native);
    WriteAvatarMemoryImage(memory, images[3].swapped, swapped);
    images[4].name = "ControllerMemory";
    WriteControllerMemoryImage(*controllerMemory, images[4].native);
    WriteControllerMemoryImage(*controllerMemory, images[4].swapped, swapped);
    return images;
}
} // namespace animationbaker
