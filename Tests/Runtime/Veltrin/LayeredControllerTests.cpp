/*
 * Checks a baked controller with three layers in its contents, its evaluation and its stored
 * forms. The first test confirms that the fixture contains the features worth testing, so that the
 * others have something to exercise. The second sets parameters by name in a value array and
 * evaluates the blend trees of single states without running the state machine. The last reads
 * older stored forms in both byte orders and expects the bytes of the current controller when they
 * are written again.
 */
#include "Runtime/Veltrin/BlendTree.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/StateMachine.h"
#include "Tests/Runtime/Veltrin/VeltrinTestSupport.h"
#include "Tools/AnimationBaker/BakerRecords.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace veltrin;
using namespace veltrin::animation;
using namespace veltrintest;
using animationbaker::Crc;

// The values must have been created for the same controller, since the slot comes from its
// description. A failed ASSERT leaves only this helper and not the calling test, and it requires
// the helper to return void.
void SetFloat(const ControllerConstant& controller, ValueArray& values, const char* name, float value)
{
    const int32_t index = FindValueIndex(controller.m_Values.Get(), Crc(name));
    ASSERT_GE(index, 0) << name;
    // There are two indices: the one found by name selects the description, and its m_Index
    // selects the slot among the float values.
    values.m_FloatValues[controller.m_Values->m_ValueArray[uint32_t(index)].m_Index] = value;
}

TEST(VeltrinLayeredControllerTests, FixtureIsValidAndCoversTheLayerKinds)
{
    memory::ChainedAllocator allocator;
    const ControllerConstant& controller = *animationbaker::BuildLayeredController(allocator);
    const char* error = nullptr;
    // Validation ends the test on failure, because the loops below follow the controller's counts
    // and arrays unchecked.
    ASSERT_TRUE(ValidateControllerConstant(controller, error)) << error;
    ASSERT_EQ(controller.m_LayerCount, 3u);
    EXPECT_EQ(controller.m_LayerArray[1]->m_LayerBlendingMode, kLayerBlendingModeAdditive);
    // Layer 2 names state machine 0 but motion set 1, so it shares the states of that machine and
    // takes its motions from another set.
    EXPECT_EQ(controller.m_LayerArray[2]->m_StateMachineIndex, 0u);
    EXPECT_EQ(controller.m_LayerArray[2]->m_StateMachineMotionSetIndex, 1u);
    EXPECT_TRUE(controller.m_LayerArray[2]->m_SyncedLayerAffectsTiming);

    // Every condition mode that can hold, every blend type, both selector kinds, and any-state
    // transitions into a state and into a selector.
    std::vector<bool> modes(8), types(5), selectorKinds(2);
    const StateMachineConstant& machine = *controller.m_StateMachineArray[0];
    // Marks the condition modes a transition uses; a mode must be below 8 to fit the vector.
    auto visit = [&](const TransitionConstant& t) {
        for (uint32_t c = 0; c < t.m_ConditionConstantCount; ++c)
            modes[t.m_ConditionConstantArray[c]->m_ConditionMode] = true;
    };
    for (uint32_t m = 0; m < controller.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& sm = *controller.m_StateMachineArray[m];
        for (uint32_t s = 0; s < sm.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *sm.m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
                visit(*state.m_TransitionConstantArray[t]);
            for (uint32_t b = 0; b < state.m_BlendTreeConstantCount; ++b)
            {
                const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[b];
                // Nodes without children are leaves and do not blend, so their blend type is not
                // counted.
                for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
                    if (tree.m_NodeArray[n]->m_ChildCount != 0)
                        types[tree.m_NodeArray[n]->m_BlendType] = true;
            }
        }
        for (uint32_t s = 0; s < sm.m_SelectorStateConstantCount; ++s)
            selectorKinds[sm.m_SelectorStateConstantArray[s]->m_IsEntry ? 0 : 1] = true;
    }
    for (uint32_t t = 0; t < machine.m_AnyStateTransitionConstantCount; ++t)
        visit(*machine.m_AnyStateTransitionConstantArray[t]);
    for (uint32_t mode : {1, 2, 3, 4, 6, 7})
        EXPECT_TRUE(modes[mode]) << "condition mode " << mode;
    for (uint32_t type = 0; type < 5; ++type)
        EXPECT_TRUE(types[type]) << "blend type " << type;
    EXPECT_TRUE(selectorKinds[0] && selectorKinds[1]);
    ASSERT_EQ(machine.m_AnyStateTransitionConstantCount, 2u);
    // Destinations below the key are plain state indices. The second transition holds the key
    // itself, which encodes a selector at offset 0.
    EXPECT_LT(machine.m_AnyStateTransitionConstantArray[0]->m_DestinationState, kSelectorStateEncodeKey);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[1]->m_DestinationState, kSelectorStateEncodeKey);
}

TEST(VeltrinLayeredControllerTests, StatesWeighTheirClips)
{
    memory::ChainedAllocator allocator;
    const ControllerConstant& controller = *animationbaker::BuildLayeredController(allocator);
    const StateMachineConstant& machine = *controller.m_StateMachineArray[0];
    ValueArray& values = *CreateValueArray(controller.m_Values.Get(), allocator);
    // The defaults are copied first because only five parameters are set below; the others have to
    // hold defined values too.
    CopyValueArray(*controller.m_DefaultValues, values);
    SetFloat(controller, values, "Speed", 1.5f);
    SetFloat(controller, values, "X", 0.5f);
    SetFloat(controller, values, "Y", 0.5f);
    SetFloat(controller, values, "W0", 0.8f);
    SetFloat(controller, values, "W1", 0.6f);
    // The workspaces are sized for the largest tree of the machine, so that one set can serve
    // every state in turn.
    uint32_t maxNodes = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        for (uint32_t b = 0; b < machine.m_StateConstantArray[s]->m_BlendTreeConstantCount; ++b)
            maxNodes = std::max(maxNodes, machine.m_StateConstantArray[s]->m_BlendTreeConstantArray[b]->m_NodeCount);
    BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(machine.m_MotionSetCount, maxNodes, allocator);
    ASSERT_NE(set, nullptr);

    struct Leaf
    {
        int32_t clip;
        float weight;
    };
    struct Case
    {
        uint32_t state;
        std::vector<Leaf> leaves;
    };
    const float third = 1.0f / 3.0f;
    // State 4 takes its weights from W0 and W1 divided by their sum: 0.8 / 1.4 = 0.5714 and 0.6 /
    // 1.4 = 0.4286. State 2 is checked separately below.
    const Case cases[] = {
        {0, {{1, 0.5f}, {2, 0.5f}}},
        {1, {{4, 0.5f}, {5, 0.5f}}},
        {3, {{1, third}, {2, third}, {3, third}}},
        {4, {{7, 0.8f / 1.4f}, {1, 0.6f / 1.4f}}},
        {5, {{8, 1.0f}}},
    };
    const BlendTreeInput input{controller.m_Values.Get(), &values};
    for (const Case& c : cases)
    {
        const BlendTreeConstant& tree = *GetStateBlendTree(*machine.m_StateConstantArray[c.state], 0);
        EvaluateBlendTree(tree, input, *set->outputs[0], *set->workspaces[0], BlendTreeClipList{});
        const BlendTreeOutput& output = *set->outputs[0];
        for (size_t l = 0; l < c.leaves.size(); ++l)
        {
            EXPECT_EQ(output.leaves[l].clipID, c.leaves[l].clip) << "state " << c.state << ", leaf " << l;
            EXPECT_NEAR(output.leaves[l].weight, c.leaves[l].weight, 1e-5f) << "state " << c.state << ", leaf " << l;
        }
        // A clip id of -1 ends the list, but a list that fills its whole capacity has no room for
        // that end mark.
        if (c.leaves.size() < output.leafCapacity)
        {
            EXPECT_EQ(output.leaves[c.leaves.size()].clipID, -1) << "state " << c.state;
        }
    }

    const BlendTreeConstant& strafe = *GetStateBlendTree(*machine.m_StateConstantArray[2], 0);
    EvaluateBlendTree(strafe, input, *set->outputs[0], *set->workspaces[0], BlendTreeClipList{});
    float sum = 0.0f, up = 0.0f, right = 0.0f;
    // The capacity is tested before the clip id, so a full list is not read past its end.
    for (uint32_t l = 0; l < set->outputs[0]->leafCapacity && set->outputs[0]->leaves[l].clipID != -1; ++l)
    {
        const BlendTreeLeaf& leaf = set->outputs[0]->leaves[l];
        sum += leaf.weight;
        up += leaf.clipID == 4 ? leaf.weight : 0.0f;
        right += leaf.clipID == 5 ? leaf.weight : 0.0f;
    }
    // For the strafe tree only the properties are checked: the weights add up to 1, and with X and
    // Y both at 0.5 clips 4 and 5 each take part.
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_GT(up, 0.0f);
    EXPECT_GT(right, 0.0f);
}

TEST(VeltrinLayeredControllerTests, OldFormsReadAsTheCurrentController)
{
    for (const animationbaker::OldControllerFixture& fixture : animationbaker::BakeOldControllerFixtures())
    {
        SCOPED_TRACE(fixture.name);
        memory::ChainedAllocator allocator;
        // Built anew for each fixture, because the branch below changes it for one state version
        // only.
        ControllerConstant& expected = *animationbaker::BuildLayeredController(allocator);
        // Controllers stored with state version 1 are expected to read back with a cycle offset of
        // 0, so the reference is adjusted before it is written out.
        if (fixture.stateVersion == 1)
        {
            for (uint32_t m = 0; m < expected.m_StateMachineCount; ++m)
                for (uint32_t s = 0; s < expected.m_StateMachineArray[m]->m_StateConstantCount; ++s)
                    expected.m_StateMachineArray[m]->m_StateConstantArray[s]->m_CycleOffset = 0.0f;
        }
        const dynamic_array<uint8_t> current = Write(expected, allocator);
        for (bool swapped : {false, true})
        {
            // Starts as false, so the check passes only if the read itself reports success.
            bool clean = false;
            ControllerConstant* read =
                Read<ControllerConstant>(swapped ? fixture.swapped : fixture.native, kConvertingRead, allocator, clean, &fixture.tree, swapped);
            EXPECT_TRUE(clean);
            const char* error = nullptr;
            EXPECT_TRUE(ValidateControllerConstant(*read, error)) << error;
            // Comparing the written bytes covers all the data that gets stored, without a list of
            // members to keep up to date.
            EXPECT_TRUE(SameBytes(Write(*read, allocator), current)) << (swapped ? "swapped" : "native");
        }
    }
}
} // namespace
