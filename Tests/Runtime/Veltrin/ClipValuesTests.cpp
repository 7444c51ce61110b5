/*
 * Checks how sampled clip curves become a value array, and how value arrays and skeleton poses
 * turn into each other. The tests describe the slots with a small hand-built value constant,
 * create arrays and masks from it, and give each slot the number of the first curve it reads, or
 * -1 for none. Stored start, stop and reference values come from a clip constant in a shared
 * fixture. The loop blend test needs that start and stop filled before it applies the offset. Many
 * inputs are numbers a float holds exactly, so those results are compared for equality, and
 * tolerances serve results that pass through sine and cosine.
 */
#include "Runtime/Veltrin/ClipValues.h"
#include "Runtime/Veltrin/MuscleClipTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace clip_values_tests
{
using namespace veltrin;
using namespace veltrin::animation;

namespace
{
const float kHalfSqrt2 = 0.70710678f;

// Compares components, not rotations: q and -q turn a vector the same way but fail here, so the
// checks also pin the sign of a quaternion. Callers pass a wider tolerance where a result depends
// on sine and cosine.
void ExpectNear(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// A value constant over the given kinds, each value at the next index of its kind.
struct Constant
{
    // The constant refers to this vector's storage. Nothing may be pushed after the constructor
    // has run, and a copied Constant would not refer to its own entries.
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;
    // The first field of the entries counts up from 1 over the whole list, while the last counts
    // within a kind: position, position, quaternion gives 1, 2, 3 and 0, 1, 0.
    explicit Constant(std::vector<uint32_t> types)
    {
        // One counter per kind, indexed by the kind's own number, so kinds have to be below 16.
        uint32_t next[16] = {};
        for (uint32_t type : types)
            entries.push_back(ValueConstant{uint32_t(entries.size() + 1), 0, type, next[type]++});
        constant.m_Count = uint32_t(entries.size());
        // Taken after the loop, because a push may move the vector's storage and leave an earlier
        // pointer dangling.
        constant.m_ValueArray = entries.data();
    }
};

// Rotation about one coordinate axis, angle in radians. A character other than 'x' or 'y' gives
// the z axis.
float4 Axis(char axis, float radians)
{
    // A unit quaternion carries the half angle: a quarter turn about x has sine and cosine of 45
    // degrees, so it is (0.7071, 0, 0, 0.7071).
    const float s = std::sin(radians * 0.5f), c = std::cos(radians * 0.5f);
    return axis == 'x' ? float4(s, 0, 0, c) : axis == 'y' ? float4(0, s, 0, c) : float4(0, 0, s, c);
}
} // namespace

TEST(VeltrinClipValues, EulerAnglesComposeInTheirOrder)
{
    // With zero angles the order cannot matter, so the six orders must agree on the identity.
    for (int32_t order = 0; order < 6; ++order)
        ExpectNear(EulerToQuaternion(float4(0, 0, 0, 0), order), float4(0, 0, 0, 1));
    // Angles go in as degrees, x, y and z in the first three components. With a single angle set,
    // the two other rotations are the identity, so these lines check axis and sign apart from the
    // order.
    ExpectNear(EulerToQuaternion(float4(90, 0, 0, 0), 0), float4(kHalfSqrt2, 0, 0, kHalfSqrt2), 1e-4f);
    ExpectNear(EulerToQuaternion(float4(0, 90, 0, 0), 0), float4(0, kHalfSqrt2, 0, kHalfSqrt2), 1e-4f);
    ExpectNear(EulerToQuaternion(float4(0, 0, -90, 0), 0), float4(0, 0, -kHalfSqrt2, kHalfSqrt2), 1e-4f);
    // Angles are not brought into one turn: a whole turn more gives the negated quaternion.
    ExpectNear(EulerToQuaternion(float4(450, 0, 0, 0), 0), float4(-kHalfSqrt2, 0, 0, -kHalfSqrt2), 1e-4f);

    // Each order against the product of the three axis rotations, leftmost applied last.
    const char* products[6] = {"zyx", "yzx", "xzy", "zxy", "yxz", "xyz"};
    // Three different angles, none of them zero and one negative, so that swapping two axes
    // changes the product.
    const float4 degrees(20.0f, -35.0f, 50.0f, 0.0f);
    const float radians[3] = {degrees.x * 0.017453292f, degrees.y * 0.017453292f, degrees.z * 0.017453292f};
    for (int32_t order = 0; order < 6; ++order)
    {
        // Starts at the identity and multiplies on the right. For "zyx" this gives z * y * x, so x
        // acts on a vector first and z last, and the letter minus 'x' picks the angle 0, 1 or 2.
        float4 expected(0, 0, 0, 1);
        for (const char* axis = products[order]; *axis != '\0'; ++axis)
            expected = qmul(expected, Axis(*axis, radians[*axis - 'x']));
        // The fixed sine and cosine are good to about 1e-3.
        ExpectNear(EulerToQuaternion(degrees, order), expected, 3e-3f);
    }
}

// One call fills slots bound to curves, slots bound to nothing and slots of a kind that has no
// indices at all. The expected values differ from slot to slot, so a value written to the wrong
// place shows up.
TEST(VeltrinClipValues, SampledCurvesFillEveryKind)
{
    memory::ChainedAllocator allocator;
    Constant c({kPositionType, kPositionType, kQuaternionType, kQuaternionType, kQuaternionType, kScaleType, kFloatType,
                kFloatType, kInt32Type, kInt32Type, kInt32Type, kInt32Type, kBoolType});
    ValueArray* defaults = CreateValueArray(&c.constant, allocator);
    // Defaults are set on the slots that no curve drives, with values that occur nowhere in the
    // curves, so a result can be traced to its source.
    defaults->m_PositionValues[1] = float4(-1, -2, -3, 0);
    defaults->m_QuaternionValues[2] = float4(0, 1, 0, 0);
    defaults->m_FloatValues[1] = -5.0f;
    defaults->m_IntValues[3] = 77;

    // An index names the first of consecutive curves: position 0 reads curves 0 to 2, quaternion 3
    // reads 3 to 6, Euler 7 reads 7 to 9, scale 10 reads 10 to 12. An index of -1 means no curve.
    const int16_t positions[] = {0, -1};
    const int16_t quaternions[] = {3, -1, -1};
    // A rotation is driven by a quaternion or by Euler angles. Slot 0 has a quaternion index, slot
    // 1 an Euler index, and slot 2 has neither and falls back to the default.
    const int16_t eulers[] = {-1, 7, -1};
    const int16_t orders[] = {0, 0, 0};
    const int16_t scales[] = {10};
    const int16_t floats[] = {13, -1};
    const int16_t ints[] = {14, 15, 16, -1};
    // Object references eight bytes apart.
    const int32_t table[] = {11, 0, 22, 0, 33, 0, 44, 0};
    ClipValueIndices indices;
    indices.positionIndices = positions;
    indices.quaternionIndices = quaternions;
    indices.eulerIndices = eulers;
    indices.eulerOrders = orders;
    indices.scaleIndices = scales;
    indices.floatIndices = floats;
    indices.intIndices = ints;
    indices.intTable = table;
    // Counts references, not ints: the table holds eight ints, but at a distance of eight bytes
    // these are four entries, 11, 22, 33 and 44.
    indices.intTableCount = 4;
    // The last three curves drive the ints as positions in the table: 2.7 drops its fraction, 4.0
    // is one past the last entry and -1.0 lies below the first.
    const float curves[17] = {1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f, 90, 0, 0, 2, 3, 4, 6.5f, 2.7f, 4.0f, -1.0f};

    // The flag decides the mask of unbound slots and nothing else, so the values are expected to
    // be the same in both passes.
    for (bool unboundMask : {false, true})
    {
        ValueArray* output = CreateValueArray(&c.constant, allocator);
        ValueArrayMask* mask = CreateValueArrayMask(&c.constant, allocator);
        // The indices have no member for bools, so the value set here has to survive the call.
        output->m_BoolValues[0] = true;
        ValuesFromClipOutput(*defaults, curves, indices, 8, *output, *mask, unboundMask);
        const uint8_t unbound = unboundMask ? 1 : 0;
        EXPECT_EQ(output->m_PositionValues[0], float4(1, 2, 3, 0));
        EXPECT_EQ(output->m_PositionValues[1], float4(-1, -2, -3, 0));
        EXPECT_EQ(output->m_QuaternionValues[0], float4(0.5f, 0.5f, 0.5f, 0.5f));
        ExpectNear(output->m_QuaternionValues[1], float4(kHalfSqrt2, 0, 0, kHalfSqrt2), 1e-4f);
        EXPECT_EQ(output->m_QuaternionValues[2], float4(0, 1, 0, 0));
        // Three curves fill x, y and z. The fourth component is 1 for a scale and 0 for a
        // position.
        EXPECT_EQ(output->m_ScaleValues[0], float4(2, 3, 4, 1));
        EXPECT_EQ(output->m_FloatValues[0], 6.5f);
        EXPECT_EQ(output->m_FloatValues[1], -5.0f);
        // 2.7 reads entry 2; past the table or below it, no object.
        EXPECT_EQ(output->m_IntValues[0], 33);
        EXPECT_EQ(output->m_IntValues[1], 0);
        EXPECT_EQ(output->m_IntValues[2], 0);
        EXPECT_EQ(output->m_IntValues[3], 77);
        EXPECT_TRUE(output->m_BoolValues[0]);
        // Rows are position, quaternion, scale, float and int. Bound slots give 1 in both passes,
        // even where an int found no object, and the last slot of the four longer rows follows the
        // flag.
        const uint8_t expectedMask[][4] = {
            {1, unbound}, {1, 1, unbound}, {1}, {1, unbound}, {1, 1, 1, unbound},
        };
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(mask->m_PositionValues[i], expectedMask[0][i]) << unboundMask;
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(mask->m_QuaternionValues[i], expectedMask[1][i]) << unboundMask;
        EXPECT_EQ(mask->m_ScaleValues[0], expectedMask[2][0]);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(mask->m_FloatValues[i], expectedMask[3][i]) << unboundMask;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(mask->m_IntValues[i], expectedMask[4][i]) << unboundMask;
    }
}

namespace
{
// A clip constant storing pairs for curves 0 to 10, optionally with a reference pose, and values
// over one position, two quaternions (by quaternion and by Euler curves), one scale and two floats.
struct StartStopFixture
{
    // Members are initialised in the order they are declared: the arrays and the mask below need
    // both the allocator and the value constant, so these two have to stay first.
    memory::ChainedAllocator allocator;
    Constant c{{kPositionType, kQuaternionType, kQuaternionType, kScaleType, kFloatType, kFloatType}};
    ClipMuscleConstant* constant = memory::New<ClipMuscleConstant>(allocator);
    const int16_t positions[1] = {0};
    const int16_t quaternions[2] = {3, -1};
    const int16_t eulers[2] = {-1, 7};
    const int16_t orders[2] = {0, 0};
    const int16_t scales[1] = {10};
    const int16_t floats[2] = {13, -1};
    // The constructor points this at the member arrays above, so the fixture must stay where it
    // was built; a copy would still read the arrays of the first one.
    ClipValueIndices indices;
    ValueArray* start = CreateValueArray(&c.constant, allocator);
    ValueArray* stop = CreateValueArray(&c.constant, allocator);
    ValueArray* reference = CreateValueArray(&c.constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(&c.constant, allocator);

    explicit StartStopFixture(bool withReference)
    {
        indices.positionIndices = positions;
        indices.quaternionIndices = quaternions;
        indices.eulerIndices = eulers;
        indices.eulerOrders = orders;
        indices.scaleIndices = scales;
        indices.floatIndices = floats;
        // Indexed by curve: 0 to 2 position, 3 to 6 quaternion, 7 to 9 Euler degrees, 10 to 12
        // scale, 13 float. The start pose is thus zero position, identity rotations, unit scale
        // and a float of 1.
        const float starts[14] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
        const float stops[14] = {4, 0, -4, 0, 1, 0, 0, 90, 0, 0, 2, 2, 2, 3};
        bool ok = false;
        ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, 14, ok);
        for (int i = 0; i < 14; ++i)
            deltas[i] = ValueDelta{starts[i], stops[i]};
        constant->m_ValueArrayDeltaCount = 14;
        constant->m_ValueArrayDelta = deltas;
        if (withReference)
        {
            float* pose = memory::NewArray<float>(allocator, 14, ok);
            // Same curve layout as the pairs, with other numbers, so a reference taken from the
            // start values by mistake would be noticed.
            const float values[14] = {7, 8, 9, 0, 0, 1, 0, 0, 90, 0, 5, 5, 5, -2};
            for (int i = 0; i < 14; ++i)
                pose[i] = values[i];
            constant->m_ValueArrayReferencePoseCount = 14;
            constant->m_ValueArrayReferencePose = pose;
        }
        // Every slot is selected, so a slot that keeps its old value does so because it has no
        // curve, not because the mask left it out.
        SetValueArrayMask(*mask, true);
        mask->m_FloatValues[1] = 1;
        // Float 1 has index -1. The mark of -9 shows whether it was written in one of the three
        // arrays.
        for (ValueArray* values : {start, stop, reference})
            values->m_FloatValues[1] = -9.0f;
    }
};
} // namespace

// Runs the same stored pairs with and without a reference pose. Start and stop must not depend on
// it; without one, the reference array receives the start values.
TEST(VeltrinClipValues, StoredStartStopAndReferenceValues)
{
    for (bool withReference : {false, true})
    {
        StartStopFixture f(withReference);
        ValuesFromClipStartStop(*f.constant, f.indices, *f.mask, *f.start, *f.stop, *f.reference);
        const std::string trace = withReference ? "with a reference pose" : "without one";
        EXPECT_EQ(f.start->m_PositionValues[0], float4(0, 0, 0, 0)) << trace;
        EXPECT_EQ(f.stop->m_PositionValues[0], float4(4, 0, -4, 0)) << trace;
        EXPECT_EQ(f.start->m_QuaternionValues[0], float4(0, 0, 0, 1)) << trace;
        EXPECT_EQ(f.stop->m_QuaternionValues[0], float4(0, 1, 0, 0)) << trace;
        ExpectNear(f.start->m_QuaternionValues[1], float4(0, 0, 0, 1));
        ExpectNear(f.stop->m_QuaternionValues[1], float4(kHalfSqrt2, 0, 0, kHalfSqrt2), 1e-4f);
        EXPECT_EQ(f.stop->m_ScaleValues[0], float4(2, 2, 2, 1)) << trace;
        EXPECT_EQ(f.stop->m_FloatValues[0], 3.0f) << trace;
        // An unbound value is left alone.
        EXPECT_EQ(f.stop->m_FloatValues[1], -9.0f) << trace;
        if (withReference)
        {
            EXPECT_EQ(f.reference->m_PositionValues[0], float4(7, 8, 9, 0));
            // Pose entries 3 to 6 are 0, 0, 1, 0. Entries 7 to 9 are 0, 90, 0, which makes the
            // second rotation a quarter turn about y.
            EXPECT_EQ(f.reference->m_QuaternionValues[0], float4(0, 0, 1, 0));
            ExpectNear(f.reference->m_QuaternionValues[1], float4(0, kHalfSqrt2, 0, kHalfSqrt2), 1e-4f);
            EXPECT_EQ(f.reference->m_ScaleValues[0], float4(5, 5, 5, 1));
            EXPECT_EQ(f.reference->m_FloatValues[0], -2.0f);
        }
        else
        {
            EXPECT_EQ(f.reference->m_PositionValues[0], f.start->m_PositionValues[0]);
            EXPECT_EQ(f.reference->m_QuaternionValues[0], f.start->m_QuaternionValues[0]);
            EXPECT_EQ(f.reference->m_QuaternionValues[1], f.start->m_QuaternionValues[1]);
            EXPECT_EQ(f.reference->m_ScaleValues[0], float4(1, 1, 1, 1));
            EXPECT_EQ(f.reference->m_FloatValues[0], 1.0f);
        }
    }

    // Masked-out entries keep what they held; the mask itself is not changed.
    StartStopFixture f(false);
    // Now a single slot is selected, the rotation driven by Euler curves, to show that the mask is
    // applied per slot and not per kind.
    ClearValueArrayMask(*f.mask);
    f.mask->m_QuaternionValues[1] = 1;
    f.stop->m_PositionValues[0] = float4(9, 9, 9, 0);
    ValuesFromClipStartStop(*f.constant, f.indices, *f.mask, *f.start, *f.stop, *f.reference);
    EXPECT_EQ(f.stop->m_PositionValues[0], float4(9, 9, 9, 0));
    // The stored stop value is 3, so 0 shows that the slot still holds what it was created with.
    EXPECT_EQ(f.stop->m_FloatValues[0], 0.0f);
    ExpectNear(f.stop->m_QuaternionValues[1], float4(kHalfSqrt2, 0, 0, kHalfSqrt2), 1e-4f);
    EXPECT_EQ(f.mask->m_PositionValues[0], 0);
}

TEST(VeltrinClipValues, LoopBlendClosesTheLoopByTheCyclePosition)
{
    // A looping clip a quarter into its second cycle: start and stop from the stored values, then
    // each written value moves by a quarter of start minus stop.
    StartStopFixture f(false);
    float u = 0.0f, cycles = 0.0f;
    // One second long and starting at 0, the clip at 1.25 has finished one cycle and is 0.25 into
    // the next. Both numbers are exact in binary, so equality can be asked for.
    ClipCycleTime(true, false, 1.25f, 0.0f, 1.0f, 0.0f, 1.0f, u, cycles);
    ASSERT_EQ(u, 0.25f);
    ValuesFromClipStartStop(*f.constant, f.indices, *f.mask, *f.start, *f.stop, *f.reference);
    ValueArray* output = CreateValueArray(&f.c.constant, f.allocator);
    output->m_PositionValues[0] = float4(1, 2, 3, 0);
    output->m_FloatValues[0] = 2.0f;
    output->m_ScaleValues[0] = float4(1, 1, 1, 1);
    // Start and stop have to be filled by now, since the offset is made from their difference. The
    // scale's fourth component stays 1.
    AddValueArrayOffset(*f.start, *f.stop, *output, *f.mask, u);
    // (1, 2, 3) + 0.25 (0 - 4, 0, 0 + 4); 2 + 0.25 (1 - 3); 1 + 0.25 (1 - 2).
    EXPECT_EQ(output->m_PositionValues[0], float4(0, 2, 4, 0));
    EXPECT_EQ(output->m_FloatValues[0], 1.5f);
    EXPECT_EQ(output->m_ScaleValues[0], float4(0.75f, 0.75f, 0.75f, 1));
}

TEST(VeltrinClipValues, SkeletonTransformsToAndFromValues)
{
    // Nodes 1 and 3 under 0, 2 under 1; node i uses entry 3 - i of the indices and of the default
    // pose. Entry 0 (node 3) and entry 2 (node 1) have no rotation value.
    memory::ChainedAllocator allocator;
    Skeleton* skeleton = skeleton::CreateSkeleton(4, 0, allocator);
    const int32_t parents[4] = {-1, 0, 1, 0};
    for (int32_t i = 0; i < 4; ++i)
        skeleton->m_Node[i].m_ParentId = parents[i];
    // The map is its own inverse here, but node and entry numbers differ for every node, so using
    // one in place of the other gives a wrong result.
    const int32_t nodeMap[4] = {3, 2, 1, 0};
    NodeValueIndices entries[4];
    // Position and scale use the entry's own number; the rotation does too, except in entries 0
    // and 2, which have none.
    for (uint32_t n = 0; n < 4; ++n)
        entries[n] = NodeValueIndices{n, n == 0 || n == 2 ? NodeValueIndices::kNoValue : n, n};
    Constant c({kPositionType, kPositionType, kPositionType, kPositionType, kQuaternionType, kQuaternionType, kQuaternionType,
                kQuaternionType, kScaleType, kScaleType, kScaleType, kScaleType});
    ValueArray* values = CreateValueArray(&c.constant, allocator);
    for (uint32_t i = 0; i < 4; ++i)
    {
        values->m_PositionValues[i] = float4(float(i), 0, 0, 0);
        values->m_QuaternionValues[i] = Axis('y', 0.1f * float(i + 1));
        values->m_ScaleValues[i] = float4(float(i + 2), 1, 1, 1);
    }
    SkeletonPose* defaults = skeleton::CreateSkeletonPose(4, allocator);
    // Default rotations turn about x and the stored ones about y, so the two sources cannot be
    // confused.
    for (uint32_t n = 0; n < 4; ++n)
        defaults->m_X[n].q = Axis('x', 0.5f * float(n + 1));

    struct Case
    {
        // The walk starts at node a and follows parents up to b, which is left out; -1 for b goes
        // through the root. From 2 to 0 it writes nodes 2 and 1, and with a equal to b, nothing.
        int32_t a, b;
        bool written[4];
    };
    const Case cases[] = {
        {2, -1, {true, true, true, false}},
        {2, 0, {false, true, true, false}},
        {3, -1, {true, false, false, true}},
        {1, 1, {false, false, false, false}},
        {-1, -1, {false, false, false, false}},
    };
    for (const Case& k : cases)
    {
        SkeletonPose* output = skeleton::CreateSkeletonPose(4, allocator);
        // A translation no value holds, to mark the nodes the walk did not reach.
        for (uint32_t i = 0; i < 4; ++i)
            output->m_X[i].t = float4(-7, -7, -7, 0);
        ValuesToPoseChain(*skeleton, *defaults, *values, entries, nodeMap, *output, k.a, k.b);
        for (int32_t node = 0; node < 4; ++node)
        {
            const uint32_t n = uint32_t(nodeMap[node]);
            if (!k.written[node])
            {
                EXPECT_EQ(output->m_X[node].t, float4(-7, -7, -7, 0)) << k.a << " " << k.b << " node " << node;
                continue;
            }
            EXPECT_EQ(output->m_X[node].t, values->m_PositionValues[n]) << node;
            EXPECT_EQ(output->m_X[node].s, values->m_ScaleValues[n]) << node;
            // The fallback is read from the default pose by entry number, not by node number: node
            // 1 takes the default rotation at 2.
            EXPECT_EQ(output->m_X[node].q, entries[n].rotationIndex == NodeValueIndices::kNoValue
                                               ? defaults->m_X[n].q
                                               : values->m_QuaternionValues[n])
                << node;
        }
    }

    // A pose into values: whole by node index, or along a chain through the map; slots without a
    // value are skipped.
    SkeletonPose* pose = skeleton::CreateSkeletonPose(4, allocator);
    for (uint32_t i = 0; i < 4; ++i)
    {
        pose->m_X[i].t = float4(10.0f + float(i), 0, 0, 0);
        pose->m_X[i].q = Axis('z', 0.2f * float(i + 1));
        pose->m_X[i].s = float4(1, float(i + 5), 1, 1);
    }
    ValueArray* whole = CreateValueArray(&c.constant, allocator);
    // No map is passed here, so node i goes to entry i. Entries 0 and 2 have no rotation and keep
    // the identity they were created with.
    PoseToValues(*skeleton, *pose, entries, *whole);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(whole->m_PositionValues[i], pose->m_X[i].t);
        EXPECT_EQ(whole->m_ScaleValues[i], pose->m_X[i].s);
        EXPECT_EQ(whole->m_QuaternionValues[i], i == 0 || i == 2 ? float4(0, 0, 0, 1) : pose->m_X[i].q) << i;
    }
    ValueArray* chain = CreateValueArray(&c.constant, allocator);
    // Node 0 ends the walk and is not stored, so its entry 3 stays untouched, as does entry 0 of
    // node 3, which is not on the chain.
    PoseToValuesChain(*skeleton, *pose, entries, nodeMap, *chain, 2, 0);
    // Nodes 2 and 1 land in entries 1 and 2; entries 0 and 3 stay at their defaults.
    EXPECT_EQ(chain->m_PositionValues[1], pose->m_X[2].t);
    EXPECT_EQ(chain->m_QuaternionValues[1], pose->m_X[2].q);
    EXPECT_EQ(chain->m_PositionValues[2], pose->m_X[1].t);
    EXPECT_EQ(chain->m_QuaternionValues[2], float4(0, 0, 0, 1));
    EXPECT_EQ(chain->m_ScaleValues[2], pose->m_X[1].s);
    EXPECT_EQ(chain->m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_EQ(chain->m_PositionValues[3], float4(0, 0, 0, 0));
}
} // namespace clip_values_tests
