/*
 * Tests building value arrays, masks and weights from a constant, then copying, accumulating and
 * layering them, and finally a name table's ids. A small helper owns the entries and the constant
 * pointing at them, and the creation calls size their storage from it. Accumulation runs in a
 * fixed order: the weighted inputs first, with one mask and one weight set shared between the
 * calls, then a finishing call that brings in the defaults. Layering instead blends straight into
 * an output that already holds values.
 */
#include "Runtime/Veltrin/ValueArray.h"
#include "Runtime/Veltrin/ValueNames.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace veltrin;

namespace
{
// A constant over the given kinds, each value at the next index of its kind.
struct Constant
{
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;
    explicit Constant(std::vector<uint32_t> types)
    {
        uint32_t next[16] = {};
        for (uint32_t type : types)
        {
            // Triggers share the bool counter, so a trigger followed by a bool gets indices 0 and
            // 1 and the two add up to a bool count of 2. Types of 16 or more take index 0, which
            // keeps the counter look-up inside its 16 slots.
            const uint32_t kind = type == kTriggerType ? kBoolType : type;
            entries.push_back(ValueConstant{uint32_t(entries.size() + 100), 0, type, type < 16 ? next[kind]++ : 0});
        }
        constant.m_Count = uint32_t(entries.size());
        // Taken after the last push_back, because growth can move the storage. Later edits to an
        // entry show through the constant, but resizing entries could leave this pointer dangling.
        constant.m_ValueArray = entries.data();
    }
};
}

TEST(VeltrinValueArrayTests, CreationFromAConstant)
{
    memory::ChainedAllocator allocator;
    Constant c({kTriggerType, kBoolType, kInt32Type, kFloatType, kPositionType, kQuaternionType, kScaleType, 2, 5, kLastType});
    ValueArray* values = CreateValueArray(&c.constant, allocator);
    EXPECT_EQ(values->m_BoolCount, 2u);
    EXPECT_EQ(values->m_IntCount, 1u);
    EXPECT_EQ(values->m_FloatCount, 1u);
    EXPECT_EQ(values->m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_EQ(values->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(values->m_ScaleValues[0], float4(1, 1, 1, 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_PositionValues.Get()) % 16, 0u);
    // Masks and weights have no bool part.
    ValueArrayMask* mask = CreateValueArrayMask(&c.constant, allocator);
    ValueArrayWeight* weights = CreateValueArrayWeight(&c.constant, allocator);
    EXPECT_EQ(mask->m_BoolCount, 0u);
    EXPECT_TRUE(mask->m_BoolValues.IsNull());
    EXPECT_EQ(weights->m_BoolCount, 0u);
    EXPECT_EQ(mask->m_IntCount, 1u);

    // A null constant still yields an array object, with zero counts and null storage.
    ValueArray* none = CreateValueArray(nullptr, allocator);
    EXPECT_EQ(none->m_BoolCount + none->m_IntCount + none->m_FloatCount + none->m_ScaleCount, 0u);
    EXPECT_TRUE(none->m_ScaleValues.IsNull());

    // Look-up by id: the first of two equal ids; copies by map skip kinds without storage.
    c.entries[3].m_ID = c.entries[2].m_ID;
    // Entries 2 and 3 now both carry id 102, and the lower index wins. Ids start at 100, so 1 is
    // never found.
    EXPECT_EQ(FindValueIndex(&c.constant, c.entries[2].m_ID), 2);
    EXPECT_EQ(FindValueIndex(&c.constant, 1), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 1), -1);
    ValueArray* other = CreateValueArray(&c.constant, allocator);
    other->m_FloatValues[0] = 4.0f;
    std::vector<int32_t> map(c.entries.size());
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = int32_t(i);
    // The source pair comes before the destination pair: the 4.0 set in other must arrive in
    // values. The map is the identity, with one slot for each entry.
    CopyValuesByDestinationMap(c.constant, *other, c.constant, *values, map.data());
    EXPECT_EQ(values->m_FloatValues[0], 4.0f);
}

TEST(VeltrinValueArrayTests, AccumulationAndLayers)
{
    memory::ChainedAllocator allocator;
    Constant c({kInt32Type, kFloatType, kQuaternionType, kBoolType});
    auto make = [&](int32_t i, float f) {
        ValueArray* v = CreateValueArray(&c.constant, allocator);
        v->m_IntValues[0] = i;
        v->m_FloatValues[0] = f;
        v->m_BoolValues[0] = true;
        return v;
    };
    ValueArrayMask* all = CreateValueArrayMask(&c.constant, allocator);
    SetValueArrayMask(*all, true);

    struct MixCase
    {
        float w0, w1;
        int32_t expectedInt;
        float expectedFloat;
    };
    // Equal weights keep the first int; sums below 1 take the rest from the defaults.
    const MixCase mixes[] = {{0.5f, 0.5f, 1, 15.0f}, {0.4f, 0.6f, 2, 16.0f}, {0.125f, 0.125f, 1, 0.25f * 15.0f + 0.75f * 100.0f}};
    for (const MixCase& m : mixes)
    {
        ValueArray* output = make(0, 0.0f);
        // The inputs all hold true, so a bool copied from any of them would show up in the final
        // check.
        output->m_BoolValues[0] = false;
        ValueArrayMask* written = CreateValueArrayMask(&c.constant, allocator);
        ValueArrayWeight* weights = CreateValueArrayWeight(&c.constant, allocator);
        AccumulateValueArray(*output, *weights, *written, *make(1, 10.0f), *all, m.w0);
        AccumulateValueArray(*output, *weights, *written, *make(2, 20.0f), *all, m.w1);
        FinishValueArrayAccumulation(*output, *written, *weights, make(7, 100.0f));
        EXPECT_EQ(output->m_IntValues[0], m.expectedInt) << m.w0;
        EXPECT_FLOAT_EQ(output->m_FloatValues[0], m.expectedFloat) << m.w0;
        EXPECT_NEAR(dot4(output->m_QuaternionValues[0], output->m_QuaternionValues[0]), 1.0f, 1e-6f);
        // Bools are never blended.
        EXPECT_FALSE(output->m_BoolValues[0]);
    }

    struct LayerCase
    {
        float w;
        bool additive;
        int32_t expectedInt;
        float expectedFloat;
    };
    // An int switches only above a weight of 0.5: at exactly 0.5 it stays 3, at 0.5001 it becomes
    // 8. The additive float keeps its full base, 2 + 0.5 * 8 = 6, where the plain blend gives 5.
    const LayerCase layers[] = {{0.5f, false, 3, 0.5f * 8 + 0.5f * 2}, {0.5001f, false, 8, 0.5001f * 8 + 0.4999f * 2},
                                {0.5f, true, 3, 2 + 0.5f * 8}, {1.0f, false, 8, 8.0f}};
    for (const LayerCase& l : layers)
    {
        ValueArray* output = make(3, 2.0f);
        ValueArrayMask* unwritten = CreateValueArrayMask(&c.constant, allocator);
        BlendValueArrayLayer(*make(0, 0.0f), *make(8, 8.0f), *all, l.additive, *output, *unwritten, l.w);
        EXPECT_EQ(output->m_IntValues[0], l.expectedInt) << l.w;
        EXPECT_FLOAT_EQ(output->m_FloatValues[0], l.expectedFloat) << l.w;
    }
}

TEST(VeltrinValueArrayTests, ValueNameIdsAreTheCrcOfTheirNames)
{
    const ValueNameEntry* table = GetValueNameTable();
    for (uint32_t i = 0; i < kValueNameCount; ++i)
    {
        const char* name = table[i].name;
        // An assert rather than an expect, so that strlen below never receives a null name.
        ASSERT_NE(name, nullptr);
        const uint32_t expected = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
        EXPECT_EQ(GetValueNameId(i), expected) << name;
    }
    // The loop above would still pass if table rows were reordered, so these checks tie names to
    // their index constants.
    EXPECT_STREQ(table[kGravityWeightValueName].name, "GravityWeight");
    EXPECT_STREQ(table[0].name, "T");
    EXPECT_STREQ(table[kDynamicCurveValueName].name, "DynamicCurve");

    // Each thread writes its own slot, and both are joined before the slots are read, so no lock
    // is needed.
    const ValueNameEntry* seen[2] = {};
    std::thread a([&] { seen[0] = GetValueNameTable(); });
    std::thread b([&] { seen[1] = GetValueNameTable(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], table);
    EXPECT_EQ(seen[1], table);
}
