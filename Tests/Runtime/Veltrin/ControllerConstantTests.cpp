/*
 * Checks that controller data stored in older layouts converts to the current records, and that
 * damaged controllers and clips are refused. Small records describe an older layout under a
 * current type name. Each is written, then read back with its own type tree through the converting
 * read, so the fields it lacks show what the current record supplies. Other tests look at the
 * stored bytes, or break a freshly built controller in one place at a time and expect validation
 * to fail. Records live in an allocator local to the test or loop pass and are used only within
 * it.
 */
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Clip.h"
#include "Tests/Runtime/Veltrin/VeltrinTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;
using namespace veltrintest;

namespace
{
// Older stored layouts, written under the current type names.
struct OldTransition
{
    // No conditions are stored. The record also lacks the exit time and the ordered interruption
    // flag, whose values after conversion are what the test looks at.
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 3;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray", 8);
        TRANSFER(m_DestinationState);
    }
};

// Has the event but no condition mode, so the mode read back cannot come from the data.
struct OldCondition
{
    uint32_t m_EventID = 42;
    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_EventID);
    }
};

// Has no IK pass flag. The weight of 0.75 is there to show that a stored field still comes
// through.
struct OldLayer
{
    uint32_t m_StateMachineIndex = 0;
    float m_DefaultWeight = 0.75f;
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateMachineIndex);
        TRANSFER(m_DefaultWeight);
    }
};

// A state without "m_Speed", of a given version, with one blend tree whose node names a clip id,
// and, for versions 2 and older, its leaf infos.
struct OldState
{
    // Kept per object, so one type can stand for three stored versions. It is not written as a
    // field.
    int version = 1;
    float m_CycleOffset = 0.5f;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_LeafCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Building the type tree and writing the bytes both depend on this value, so it must be
        // set before the conversion and not change in between.
        transfer.SetVersion(version);
        TransferBlobArray(transfer, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray", 8);
        TRANSFER(m_CycleOffset);
        // A version 3 record has no leaf infos, even if the object holds some, so its clip ids
        // have nothing to be mapped through.
        if (version <= 2)
            TransferBlobArray(transfer, m_LeafCount, m_LeafInfoArray, "m_LeafInfoArray", 8);
    }
};

// Keeps the thresholds and their count in the node itself, where the current record has them in a
// separate 1D blend record.
struct OldBlendNode
{
    uint32_t m_BlendType = 0;
    uint32_t m_Count = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(m_BlendType);
        TransferBlobArray(transfer, m_Count, m_ChildThresholdArray, "m_ChildThresholdArray", 4);
    }
};

// Copies the values into a block from the allocator and sets count and pointer together, so the
// two agree. Copying one by one also works for a vector of bools, which has no plain array to copy
// from. Nothing here frees the block.
template <class T>
void FillArray(memory::Allocator& allocator, uint32_t& count, OffsetPtr<T>& data, const std::vector<T>& values)
{
    bool ok;
    T* block = memory::NewArray<T>(allocator, values.size(), ok);
    for (size_t i = 0; i < values.size(); ++i)
        block[i] = values[i];
    count = uint32_t(values.size());
    data = block;
}

// Writes the old record, then reads it through the converting read into the current one.
template <class Current, class Old>
Current* Convert(Old& old, memory::Allocator& allocator)
{
    // The tree is built from the old object, because the reader has to know the layout the bytes
    // were written in, not the current one.
    TypeTree tree;
    BuildTree(old, tree);
    const dynamic_array<uint8_t> bytes = Write(old, allocator);
    // Starts as false, so a read that never reports success fails the check below.
    bool clean = false;
    Current* current = Read<Current>(bytes, kConvertingRead, allocator, clean, &tree);
    EXPECT_TRUE(clean);
    return current;
}
}

TEST(VeltrinControllerConstantTests, ConvertedOldDataTakesTheDefaults)
{
    memory::ChainedAllocator allocator;
    OldTransition oldTransition;
    TransitionConstant* transition = Convert<TransitionConstant>(oldTransition, allocator);
    EXPECT_EQ(transition->m_DestinationState, 3u);
    uint32_t exitBits;
    // Compares the bit pattern, which is that of 0.9f, so a default that is merely close does not
    // pass. Copying the bytes avoids reading a float through an integer pointer.
    std::memcpy(&exitBits, &transition->m_ExitTime, 4);
    EXPECT_EQ(exitBits, 0x3F666666u);
    EXPECT_TRUE(transition->m_OrderedInterruption);

    OldCondition oldCondition;
    ConditionConstant* condition = Convert<ConditionConstant>(oldCondition, allocator);
    EXPECT_EQ(condition->m_EventID, 42u);
    EXPECT_EQ(condition->m_ConditionMode, 1u);

    OldLayer oldLayer;
    LayerConstant* layer = Convert<LayerConstant>(oldLayer, allocator);
    EXPECT_EQ(layer->m_DefaultWeight, 0.75f);
    EXPECT_TRUE(layer->m_IKPass);
}

TEST(VeltrinControllerConstantTests, StateVersionsConvert)
{
    struct Case
    {
        int version;
        float cycleOffset;
        uint32_t clipId;
    };
    // Version 1 loses its cycle offset; versions 1 and 2 map the node's clip id through the leaf
    // infos (the later leaf info that holds it wins); version 3 keeps both as stored.
    const Case cases[] = {{1, 0.0f, 11}, {2, 0.5f, 11}, {3, 0.5f, 500}};
    // Each version gets its own allocator and its own records, so nothing converted in one pass is
    // seen by the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        memory::ChainedAllocator allocator;
        OldState old;
        old.version = c.version;
        BlendTreeNodeConstant* node = memory::New<BlendTreeNodeConstant>(allocator);
        // The same id is stored for all three versions; what it becomes depends on the version
        // alone.
        node->m_ClipID = 500;
        BlendTreeConstant* tree = memory::New<BlendTreeConstant>(allocator);
        bool ok;
        OffsetPtr<BlendTreeNodeConstant>* nodes = memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, 1, ok);
        nodes[0] = node;
        tree->m_NodeCount = 1;
        tree->m_NodeArray = nodes;
        OffsetPtr<BlendTreeConstant>* trees = memory::NewArray<OffsetPtr<BlendTreeConstant>>(allocator, 1, ok);
        trees[0] = tree;
        old.m_BlendTreeConstantCount = 1;
        old.m_BlendTreeConstantArray = trees;
        LeafInfoConstant* leaves = memory::NewArray<LeafInfoConstant>(allocator, 2, ok);
        // Id 500 stands first in one leaf info and second in the other, so the result tells which
        // of them was used.
        FillArray(allocator, leaves[0].m_Count, leaves[0].m_IDArray, std::vector<uint32_t>{500, 7});
        FillArray(allocator, leaves[1].m_Count, leaves[1].m_IDArray, std::vector<uint32_t>{9, 500});
        // In the second leaf info, id 500 is at position 1, and 1 + 10 gives the expected 11.
        leaves[1].m_IndexOffset = 10;
        old.m_LeafCount = 2;
        old.m_LeafInfoArray = leaves;

        StateConstant* state = Convert<StateConstant>(old, allocator);
        // Neither the speed nor the foot IK flag is in the old record, whatever its version, so
        // these two checks hold for all three cases.
        EXPECT_EQ(state->m_Speed, 1.0f);
        EXPECT_TRUE(state->m_IKOnFeet);
        EXPECT_EQ(state->m_CycleOffset, c.cycleOffset);
        ASSERT_EQ(state->m_BlendTreeConstantCount, 1u);
        EXPECT_EQ(state->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID, c.clipId);
        // The index array takes the leaf infos' count and names no blend tree where none was stored.
        EXPECT_EQ(state->m_BlendTreeCount, c.version <= 2 ? 2u : 0u);
        for (uint32_t i = 0; i < state->m_BlendTreeCount; ++i)
            EXPECT_EQ(state->m_BlendTreeConstantIndexArray[i], -1);
    }
}

// The thresholds move from the node into the 1D blend record, which conversion has to create since
// the old node has none.
TEST(VeltrinControllerConstantTests, VersionOneBlendNodeKeepsItsThresholds)
{
    memory::ChainedAllocator allocator;
    OldBlendNode old;
    FillArray(allocator, old.m_Count, old.m_ChildThresholdArray, std::vector<float>{0.0f, 0.5f, 1.0f});
    BlendTreeNodeConstant* node = Convert<BlendTreeNodeConstant>(old, allocator);
    ASSERT_FALSE(node->m_Blend1dData.IsNull());
    ASSERT_EQ(node->m_Blend1dData->m_ChildCount, 3u);
    EXPECT_EQ(node->m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
    // The old node stores neither id, and both read back with all bits set rather than as 0.
    EXPECT_EQ(node->m_BlendEventID, 0xFFFFFFFFu);
    EXPECT_EQ(node->m_ClipID, 0xFFFFFFFFu);
}

TEST(VeltrinControllerConstantTests, StoredFormDetails)
{
    memory::ChainedAllocator allocator;
    // A null skeleton mask is written as an empty mask, and reads back as one.
    LayerConstant layer;
    const dynamic_array<uint8_t> bytes = Write(layer, allocator);
    // Checks the object that was written, not the copy: writing fills in the missing mask on the
    // source itself.
    ASSERT_FALSE(layer.m_SkeletonMask.IsNull());
    EXPECT_EQ(layer.m_SkeletonMask->m_Count, 0u);
    bool clean = false;
    LayerConstant* again = Read<LayerConstant>(bytes, kBinaryRead, allocator, clean);
    EXPECT_TRUE(clean);
    ASSERT_FALSE(again->m_SkeletonMask.IsNull());
    EXPECT_TRUE(again->m_SkeletonMask->m_Data.IsNull());

    // Three bools are followed by one zero byte before the int array's count.
    ValueArray values;
    FillArray(allocator, values.m_BoolCount, values.m_BoolValues, std::vector<bool>{true, false, true});
    FillArray(allocator, values.m_IntCount, values.m_IntValues, std::vector<int32_t>{9});
    const dynamic_array<uint8_t> stored = Write(values, allocator);
    // Four bytes of bool count, three bools, one zero byte, four bytes of int count and four for
    // the single int make 16, so the reads below stay inside the buffer.
    ASSERT_GE(stored.size(), 16u);
    EXPECT_EQ(stored[7], 0);
    uint32_t intCount;
    std::memcpy(&intCount, stored.data() + 8, 4);
    EXPECT_EQ(intCount, 1u);
    // Every node stores all three data records, empty where its type does not use them.
    BlendTreeNodeConstant node;
    // The terms add up to 64 bytes for a node with nothing set. A field added to the stored form
    // changes this sum.
    EXPECT_EQ(Write(node, allocator).size(), 12u + 4u + 4u + 20u + 8u + 12u + 4u);
}

TEST(VeltrinControllerConstantTests, ValidationRefusesBadIndices)
{
    using Damage = std::function<void(ControllerConstant&)>;
    // These helpers return references into the controller, so the damage reaches the object that
    // is validated. They are captured by reference and must outlive the list below.
    auto machine = [](ControllerConstant& c) -> StateMachineConstant& { return *c.m_StateMachineArray[0]; };
    auto state = [&](ControllerConstant& c) -> StateConstant& { return *machine(c).m_StateConstantArray[0]; };
    auto node = [&](ControllerConstant& c) -> BlendTreeNodeConstant& {
        return *state(c).m_BlendTreeConstantArray[0]->m_NodeArray[0];
    };
    // Each entry changes one field and leaves the rest as built, so a refusal can be put down to
    // that field. They cover layers, states, transitions, blend trees and values, and end with a
    // null state machine.
    const Damage damages[] = {
        [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineIndex = 1; },
        [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineMotionSetIndex = 1; },
        [&](ControllerConstant& c) { machine(c).m_DefaultState = 2; },
        [&](ControllerConstant& c) { state(c).m_TransitionConstantArray[0]->m_DestinationState = 2; },
        [&](ControllerConstant& c) { machine(c).m_AnyStateTransitionConstantArray[0]->m_DestinationState = kSelectorStateEncodeKey + 1; },
        [&](ControllerConstant& c) { machine(c).m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 5; },
        [&](ControllerConstant& c) { state(c).m_BlendTreeConstantIndexArray[0] = 1; },
        [&](ControllerConstant& c) { node(c).m_ChildIndices[1] = 3; },
        [&](ControllerConstant& c) { node(c).m_Blend1dData->m_ChildCount = 1; },
        [&](ControllerConstant& c) { node(c).m_BlendType = 9; },
        [](ControllerConstant& c) { c.m_Values->m_ValueArray[2].m_Index = 0; },
        [](ControllerConstant& c) { c.m_Values->m_ValueArray[3].m_Index = 1; },
        [](ControllerConstant& c) { c.m_StateMachineArray[0] = nullptr; },
    };
    const char* error = nullptr;
    {
        // The undamaged controller has to pass first; otherwise the refusals below would prove
        // nothing about the damage.
        memory::ChainedAllocator allocator;
        EXPECT_TRUE(ValidateControllerConstant(*animationbaker::BuildController(allocator), error)) << error;
    }
    for (size_t i = 0; i < sizeof(damages) / sizeof(damages[0]); ++i)
    {
        // Built anew for each entry, since a controller that kept earlier damage would be refused
        // whatever the current entry does.
        memory::ChainedAllocator allocator;
        ControllerConstant* constant = animationbaker::BuildController(allocator);
        damages[i](*constant);
        // Prints the position in the list, which is how a failing entry is found.
        EXPECT_FALSE(ValidateControllerConstant(*constant, error)) << i;
    }
}

// Both checks take a name with the data and, on refusal, must put it into the log so the asset can
// be found.
TEST(VeltrinControllerConstantTests, RefusedAssetsAreNamedInTheError)
{
    memory::ChainedAllocator allocator;
    ControllerConstant* constant = animationbaker::BuildController(allocator);
    Clip* clip = animationbaker::BuildFixtureClip(allocator);
    LogCapture log;
    EXPECT_TRUE(CheckControllerConstant(*constant, "Hero"));
    EXPECT_TRUE(CheckClip(*clip, "Run"));
    // Has to come before the damage: accepted data must log nothing, and the same capture is read
    // again after the refusals.
    EXPECT_EQ(log.Text(), "");
    constant->m_LayerArray[0]->m_StateMachineIndex = 4;
    clip->m_StreamedClip.data[2] = 99;
    EXPECT_FALSE(CheckControllerConstant(*constant, "Hero"));
    EXPECT_FALSE(CheckClip(*clip, "Run"));
    // The quotes are part of the search, so the name has to appear quoted in the message.
    EXPECT_NE(log.Text().find("'Hero'"), std::string::npos);
    EXPECT_NE(log.Text().find("'Run'"), std::string::npos);
}
