/*
 * Builds a small two-state machine by hand, evaluates it step by step and checks the playable
 * nodes that appear under a motion set's mixer. TwoStates supplies the constant data and the
 * fixture keeps a director manager alive around the test. Constants, parameters, machine memory
 * and workspace come from one allocator, the playable nodes from another. Each evaluation carries
 * on from the machine memory and mixer tree left by the step before, so the order of the
 * evaluations matters.
 */
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationMixerPlayable.h"
#include "Runtime/Animation/Playables/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Playables/StatePlayableGraph.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Copies the item pointers in list order into a new block, then sets count and array together, so
// {states[0], states[1]} gives count 2 with state 0 at index 0. Only pointers are stored: the
// items must live as long as the array, which callers get by using the same allocator for both.
template <class T>
void SetArray(memory::Allocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& array, std::initializer_list<T*> items)
{
    bool ok;
    OffsetPtr<T>* block = memory::NewArray<OffsetPtr<T>>(allocator, items.size(), ok, 8);
    uint32_t i = 0;
    for (T* item : items)
        block[i++] = item;
    count = i;
    array = block;
}

// Two states of one clip node each; state 0 goes to state 1 while the bool is set, in the duration
// given, and may be interrupted from its own list by going back to itself.
StateMachineConstant* TwoStates(memory::Allocator& allocator, float duration)
{
    StateMachineConstant* machine = memory::New<StateMachineConstant>(allocator);
    machine->m_MotionSetCount = 1;
    StateConstant* states[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        StateConstant* state = memory::New<StateConstant>(allocator);
        state->m_NameID = 10 + i;
        bool ok;
        int32_t* index = memory::NewArray<int32_t>(allocator, 1, ok, 4);
        state->m_BlendTreeCount = 1;
        state->m_BlendTreeConstantIndexArray = index;
        BlendTreeNodeConstant* leaf = memory::New<BlendTreeNodeConstant>(allocator);
        // The clip ID equals the state index, so each state's leaf names a different clip.
        leaf->m_ClipID = i;
        BlendTreeConstant* tree = memory::New<BlendTreeConstant>(allocator);
        SetArray<BlendTreeNodeConstant>(allocator, tree->m_NodeCount, tree->m_NodeArray, {leaf});
        SetArray<BlendTreeConstant>(allocator, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, {tree});
        states[i] = state;
    }
    SetArray<StateConstant>(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, {states[0], states[1]});
    ConditionConstant* condition = memory::New<ConditionConstant>(allocator);
    // Must match the 7 in the test's ValueConstant entry, which ties this condition to the bool
    // the test sets.
    condition->m_EventID = 7;
    TransitionConstant* go = memory::New<TransitionConstant>(allocator);
    go->m_DestinationState = 1;
    go->m_TransitionDuration = duration;
    go->m_InterruptionSource = kInterruptionSourceSource;
    SetArray<ConditionConstant>(allocator, go->m_ConditionConstantCount, go->m_ConditionConstantArray, {condition});
    // Only state 0 gets a transition; state 1 has no way out of its own.
    SetArray<TransitionConstant>(allocator, states[0]->m_TransitionConstantCount, states[0]->m_TransitionConstantArray, {go});
    return machine;
}

// Gives the evaluation a sender to call while no behaviours exist: the controller counts as active
// and every message goes unhandled.
class Sender final : public IStateMachineBehaviourSender
{
public:
    bool IsControllerActive() override { return true; }
    bool HasBehaviours() override { return false; }
    bool SendStateMachineMessage(uint32_t, int32_t, uint32_t) override { return false; }
};

class StatePlayableGraphTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the director manager goes while the base fixture is still up.
        DestroyDirectorManager();
        GameObjectTest::TearDown();
    }
};

TEST_F(StatePlayableGraphTest, StepsBuildPromoteAndFreezeAnimationNodes)
{
    memory::ChainedAllocator allocator;
    memory::VeltrinAllocator graphAllocator(kMemAnimation);
    StateMachineConstant& machine = *TwoStates(allocator, 0.0f);
    ValueConstant entry{7, 0, kBoolType, 0};
    ValueArrayConstant values;
    values.m_Count = 1;
    values.m_ValueArray = &entry;
    ValueArray* parameters = CreateValueArray(&values, allocator);
    uint8_t flags[1] = {};

    StateMachineMemory* memory = CreateStateMachineMemory(machine, allocator);
    StateMachineOutput* output = CreateStateMachineOutput(machine, allocator);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(machine, 1, allocator);
    workspace->m_ValuesConstant = &values;
    workspace->m_TriggerResetFlags = flags;
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(graphAllocator);
    // Two calls give the mixer two empty inputs: port 0 for the current state, port 1 for a
    // transition's destination.
    ConnectAnimationPlayables(nullptr, mixer, 0, -1);
    ConnectAnimationPlayables(nullptr, mixer, 0, -1);
    StatePlayable* mixers[1] = {AnimationStatePlayableGraph::ToState(mixer)};
    // The output keeps a pointer to this local array, as the workspace does to flags and values,
    // so they must outlive every evaluation below.
    output->m_MotionSetMixers = mixers;

    AnimationStatePlayableGraph graph;
    Sender sender;
    GotoStateInfo request;
    StateMachineInput input;
    input.m_DeltaTime = 0.1f;
    input.m_Values = parameters;
    const float motionSetWeights[1] = {1.0f};
    input.m_MotionSetWeights = motionSetWeights;
    input.m_GotoStateInfo = &request;
    input.m_EvaluationState = 2;
    input.m_BehaviourSender = &sender;
    // The same allocator that made the mixer, so one DestroyTree call at the end can free the
    // nodes the steps add as well.
    input.m_Allocator = &graphAllocator;
    input.m_Graph = &graph;

    EvaluateStateMachine(machine, input, *output, *memory, *workspace);
    auto* current = dynamic_cast<AnimationMixerPlayable*>(mixer->GetAnimationInput(0));
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetInputCount(), 1);
    auto* clip = dynamic_cast<AnimationClipPlayable*>(current->GetAnimationInput(0));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetPlayState(), 0);
    EXPECT_EQ(current->GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_FALSE(mixer->HasGraphChanged());

    // A zero-duration transition: the destination on port 1 at full weight, on port 0 a step later.
    parameters->m_BoolValues[0] = true;
    EvaluateStateMachine(machine, input, *output, *memory, *workspace);
    // The machine's state index is already 1 after this step, while the nodes still sit on their
    // transition ports until the next one.
    EXPECT_EQ(memory->m_CurrentStateIndex, 1);
    AnimationPlayable* next = mixer->GetAnimationInput(1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mixer->GetInputWeight(1), 1.0f);
    // Port 0 still holds the old state's clip here; the next step replaces that input, so clip and
    // current are not read after it.
    EXPECT_EQ(clip->GetEventMode(), kStateEventModeLeaving);
    EvaluateStateMachine(machine, input, *output, *memory, *workspace);
    // The same pointer as before: the destination node is moved from port 1 to port 0, not built
    // again.
    EXPECT_EQ(mixer->GetAnimationInput(0), next);
    EXPECT_EQ(mixer->GetAnimationInput(1), nullptr);

    // Interrupted in a long transition: port 0 becomes a pose node that captures.
    StateMachineConstant& slow = *TwoStates(allocator, 4.0f);
    // Unordered: the any-state transition may interrupt itself.
    slow.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_OrderedInterruption = false;
    // The any-state list points at the very transition state 0 holds, so the cleared ordering
    // flag, the condition and the 4.0 duration apply through both lists.
    SetArray<TransitionConstant>(allocator, slow.m_AnyStateTransitionConstantCount, slow.m_AnyStateTransitionConstantArray,
                                 {slow.m_StateConstantArray[0]->m_TransitionConstantArray[0].Get()});
    // Fresh memory starts this machine in state 0, while output, workspace and mixer are reused
    // because both machines have the same shape. The bool is still set, so the first step already
    // begins the transition and the second interrupts it.
    StateMachineMemory* slowMemory = CreateStateMachineMemory(slow, allocator);
    EvaluateStateMachine(slow, input, *output, *slowMemory, *workspace);
    ASSERT_TRUE(slowMemory->m_InTransition);
    EvaluateStateMachine(slow, input, *output, *slowMemory, *workspace);
    EXPECT_TRUE(output->m_Interrupted);
    auto* pose = dynamic_cast<AnimationPosePlayable*>(mixer->GetAnimationInput(0));
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->GetCapture());

    VisitPlayableGraph(mixer);
    mixer->DestroyTree(graphAllocator);
}
} // namespace
