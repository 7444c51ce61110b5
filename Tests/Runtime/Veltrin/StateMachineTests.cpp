/*
 * Steps state machines through EvaluateStateMachine and checks the memory, output, trigger marks
 * and playables that each step leaves behind. Machine builds the constant data by hand, Start
 * makes the records that depend on it, and Step wraps them in a new input, so the order is build,
 * Start, Step. FakeGraph stores what the step connects and sets, and FakeSender logs behaviour
 * messages and can end a step halfway. Values, reset flags and memory carry over from one step to
 * the next.
 */
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Runtime/Veltrin/StateMachine.h"
#include "Tools/AnimationBaker/BakerRecords.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;

// The playable graph as plain nodes: what the step connected, weighed and told each clip.
struct veltrin::animation::StatePlayable
{
    enum Kind
    {
        kMixer,
        kClip,
        kPose,
    } kind = kMixer;
    // Port i is inputs[i] with weights[i]; Make and Connect grow the two arrays together, so they
    // keep the same length.
    std::vector<StatePlayable*> inputs;
    std::vector<float> weights;
    uint32_t clipIndex = 0;
    int32_t eventMode = kStateEventModeUnassigned;
    StateClipTime time;
    BlendTreeClipSettings settings;
    // Destroying only sets this flag. The node stays in the graph's storage, so a test can still
    // read it afterwards.
    bool destroyed = false;
};

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Two seconds, so that mixing up normalised time and seconds shows: a normalised 0.45 must reach
// the clip as 0.9 s.
constexpr float kClipLength = 2.0f;

class FakeGraph final : public IStatePlayableGraph
{
public:
    // The returned reference stays valid as more nodes are made, because adding at the end of a
    // deque does not move its elements. Ports start empty with weight 0.
    StatePlayable& Make(StatePlayable::Kind kind, int32_t ports = 0)
    {
        StatePlayable& node = nodes.emplace_back();
        node.kind = kind;
        node.inputs.assign(size_t(ports), nullptr);
        node.weights.assign(size_t(ports), 0.0f);
        return node;
    }

    int32_t GetInputCount(const StatePlayable& p) override { return int32_t(p.inputs.size()); }
    // Gives null for an empty port and for one out of range, which Port and Clip rely on. The
    // weight accessors below need a port that exists.
    StatePlayable* GetInput(const StatePlayable& p, int32_t port) override
    {
        return port >= 0 && port < int32_t(p.inputs.size()) ? p.inputs[size_t(port)] : nullptr;
    }
    float GetInputWeight(const StatePlayable& p, int32_t port) override { return p.weights[size_t(port)]; }
    void SetInputWeight(StatePlayable& p, int32_t port, float weight) override { p.weights[size_t(port)] = weight; }
    StatePlayable* CreateStateMixer(const StateMachineInput&) override { return &Make(StatePlayable::kMixer); }
    StatePlayable* CreateClipPlayable(const StateMachineInput&, uint32_t clipIndex) override
    {
        StatePlayable& clip = Make(StatePlayable::kClip);
        clip.clipIndex = clipIndex;
        return &clip;
    }
    StatePlayable* CreatePosePlayable(const StateMachineInput&) override { return &Make(StatePlayable::kPose); }
    // Filling an existing port keeps its weight, so the motion set mixers' ports stay at 0 until a
    // weight is set. The port just past the end is appended with weight 1, which is how a state
    // mixer made without ports grows; a port further out is refused.
    bool Connect(StatePlayable& source, StatePlayable& destination, int32_t port) override
    {
        if (port < int32_t(destination.inputs.size()))
            destination.inputs[size_t(port)] = &source;
        else if (port == int32_t(destination.inputs.size()))
        {
            destination.inputs.push_back(&source);
            destination.weights.push_back(1.0f);
        }
        else
            return false;
        return true;
    }
    // Empties the port but keeps its weight and the port count, and leaves the source node itself
    // alone.
    void Disconnect(StatePlayable& destination, int32_t port) override { destination.inputs[size_t(port)] = nullptr; }
    void DestroyTree(StatePlayable& p, const StateMachineInput& input) override
    {
        for (StatePlayable* child : p.inputs)
            if (child != nullptr)
                DestroyTree(*child, input);
        p.destroyed = true;
    }
    bool PlaysClip(const StatePlayable& p) override { return p.kind == StatePlayable::kClip; }
    float GetClipLength(const StatePlayable&) override { return kClipLength; }
    int32_t GetEventMode(const StatePlayable& p) override { return p.eventMode; }
    // Mixers and poses ignore the mode, so theirs stays unassigned.
    void SetEventMode(StatePlayable& p, int32_t mode) override
    {
        if (p.kind == StatePlayable::kClip)
            p.eventMode = mode;
    }
    void SetClipTime(StatePlayable& p, const StateClipTime& time) override { p.time = time; }
    void SetClipSettings(StatePlayable& p, const BlendTreeClipSettings& settings) override { p.settings = settings; }

    std::deque<StatePlayable> nodes;
};

// Logs each message in the order sent. With stopOnMessage set, the first message also makes the
// controller inactive, which lets a test end a step in the middle.
class FakeSender final : public IStateMachineBehaviourSender
{
public:
    bool IsControllerActive() override { return active; }
    bool HasBehaviours() override { return true; }
    bool SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t message) override
    {
        // Logged before the stop, so the message that ended the step is in the list as well.
        messages.push_back({fullPathID, layerIndex, message});
        if (stopOnMessage)
            active = false;
        return true;
    }

    struct Message
    {
        uint32_t fullPathID;
        int32_t layer;
        uint32_t message;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messages;
    bool active = true;
    bool stopOnMessage = false;
};

// Parameter ids; each the value's index within its kind as listed.
enum Param : uint32_t
{
    kSpeedParam = 1, // float 0
    kBoolParam = 2,  // bool 0
    kTriggerA = 3,   // trigger, bool 1
    kTriggerB = 4,   // trigger, bool 2
    kIntParam = 5,   // int 0
    kFloatParam = 6, // float 1
    // The Machine constructor makes the ids 1 to 6, so looking this one up finds nothing.
    kMissingParam = 99,
};

// Writes a list the way the constants store it, as a count and a block of pointers to the items.
// The items themselves are not copied, so they must live as long as the constant. A second call on
// the same fields replaces the earlier list.
template <class T>
void SetArray(memory::Allocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& array, const std::vector<T*>& items)
{
    bool ok;
    OffsetPtr<T>* block = memory::NewArray<OffsetPtr<T>>(allocator, items.size(), ok, 8);
    for (size_t i = 0; i < items.size(); ++i)
        block[i] = items[i];
    count = uint32_t(items.size());
    array = block;
}

struct Condition
{
    uint32_t mode;
    uint32_t param;
    float threshold = 0.0f;
};

// Tests fill this by position, so the field order matters: {1, {}, 1.0f, true, 0.75f} means
// destination 1, no conditions, duration 1 and an exit time of 0.75.
struct TransitionSpec
{
    uint32_t destination;
    std::vector<Condition> conditions;
    float duration = 0.25f;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    InterruptionSource source = kInterruptionSourceNone;
    bool ordered = true;
    bool toSelf = false;
};

// A machine built by hand: states with one clip each (or none), transitions, selectors, and the
// records a controller would hand to every step.
class Machine
{
public:
    // Without clips the tree index of each motion set is -1 and the states play nothing, which is
    // enough for tests of the transition logic alone.
    explicit Machine(uint32_t stateCount, bool withClips = true, uint32_t motionSets = 1)
    {
        constant = memory::New<StateMachineConstant>(allocator);
        constant->m_MotionSetCount = motionSets;
        std::vector<StateConstant*> list;
        for (uint32_t i = 0; i < stateCount; ++i)
        {
            StateConstant* state = memory::New<StateConstant>(allocator);
            // The three ids of a state lie in separate ranges: 1002, 2002 and 3002 all name state
            // 2, and a lookup test can tell which one matched.
            state->m_NameID = 1000 + i;
            state->m_PathID = 2000 + i;
            state->m_FullPathID = 3000 + i;
            state->m_IKOnFeet = false;
            bool ok;
            int32_t* indices = memory::NewArray<int32_t>(allocator, motionSets, ok, 4);
            for (uint32_t k = 0; k < motionSets; ++k)
                indices[k] = withClips ? 0 : -1;
            state->m_BlendTreeCount = motionSets;
            state->m_BlendTreeConstantIndexArray = indices;
            if (withClips)
            {
                BlendTreeNodeConstant* leaf = memory::New<BlendTreeNodeConstant>(allocator);
                // The clip id equals the state index, so clipIndex on a port shows which state
                // plays there.
                leaf->m_ClipID = i;
                leaf->m_Duration = 1.0f;
                BlendTreeConstant* tree = memory::New<BlendTreeConstant>(allocator);
                SetArray<BlendTreeNodeConstant>(allocator, tree->m_NodeCount, tree->m_NodeArray, {leaf});
                SetArray<BlendTreeConstant>(allocator, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, {tree});
            }
            list.push_back(state);
        }
        SetArray<StateConstant>(allocator, constant->m_StateConstantCount, constant->m_StateConstantArray, list);

        const std::vector<uint32_t> kinds = {kFloatType, kBoolType, kTriggerType, kTriggerType, kInt32Type, kFloatType};
        bool ok;
        ValueConstant* entries = memory::NewArray<ValueConstant>(allocator, kinds.size(), ok, 4);
        // The index counts within the storage of a type. Triggers are stored with the bools, so
        // the bool has 0 and the triggers 1 and 2, and the second float has 1.
        const uint32_t indices[] = {0, 0, 1, 2, 0, 1};
        for (size_t i = 0; i < kinds.size(); ++i)
            entries[i] = ValueConstant{uint32_t(i + 1), 0, kinds[i], indices[i]};
        valuesConstant = memory::New<ValueArrayConstant>(allocator);
        valuesConstant->m_Count = uint32_t(kinds.size());
        valuesConstant->m_ValueArray = entries;
        values = CreateValueArray(valuesConstant, allocator);
        values->m_FloatValues[0] = 1.0f;
        // One flag for each bool value: the plain bool and the two triggers.
        resetFlags.assign(3, 0);
    }

    StateConstant& State(uint32_t i) { return *constant->m_StateConstantArray[i]; }

    TransitionConstant* MakeTransition(const TransitionSpec& spec)
    {
        TransitionConstant* t = memory::New<TransitionConstant>(allocator);
        t->m_DestinationState = spec.destination;
        t->m_TransitionDuration = spec.duration;
        t->m_HasExitTime = spec.hasExitTime;
        t->m_ExitTime = spec.exitTime;
        t->m_InterruptionSource = spec.source;
        t->m_OrderedInterruption = spec.ordered;
        t->m_CanTransitionToSelf = spec.toSelf;
        SetConditions(t->m_ConditionConstantCount, t->m_ConditionConstantArray, spec.conditions);
        return t;
    }

    void SetConditions(uint32_t& count, OffsetPtr<OffsetPtr<ConditionConstant>>& array, const std::vector<Condition>& conditions)
    {
        std::vector<ConditionConstant*> made;
        for (const Condition& c : conditions)
        {
            ConditionConstant* condition = memory::New<ConditionConstant>(allocator);
            condition->m_ConditionMode = c.mode;
            condition->m_EventID = c.param;
            condition->m_EventThreshold = c.threshold;
            made.push_back(condition);
        }
        SetArray<ConditionConstant>(allocator, count, array, made);
    }

    // The position in the list is the transition index that m_TransitionIndex reports later. A
    // call replaces the state's previous list.
    void SetTransitions(uint32_t state, const std::vector<TransitionSpec>& specs)
    {
        std::vector<TransitionConstant*> made;
        for (const TransitionSpec& spec : specs)
            made.push_back(MakeTransition(spec));
        SetArray<TransitionConstant>(allocator, State(state).m_TransitionConstantCount, State(state).m_TransitionConstantArray,
                                     made);
    }

    void SetAnyState(const std::vector<TransitionSpec>& specs)
    {
        std::vector<TransitionConstant*> made;
        for (const TransitionSpec& spec : specs)
            made.push_back(MakeTransition(spec));
        SetArray<TransitionConstant>(allocator, constant->m_AnyStateTransitionConstantCount,
                                     constant->m_AnyStateTransitionConstantArray, made);
    }

    struct SelectorSpec
    {
        bool entry;
        // Destination and conditions of each selector transition, in order.
        std::vector<std::pair<uint32_t, std::vector<Condition>>> transitions;
    };
    // Selector s gets the full path id 5000 + s, which the message checks expect, and is reached
    // through the destination kSelectorStateEncodeKey + s.
    void SetSelectors(const std::vector<SelectorSpec>& specs)
    {
        std::vector<SelectorStateConstant*> made;
        for (size_t s = 0; s < specs.size(); ++s)
        {
            SelectorStateConstant* selector = memory::New<SelectorStateConstant>(allocator);
            selector->m_IsEntry = specs[s].entry;
            selector->m_FullPathID = 5000 + uint32_t(s);
            std::vector<SelectorTransitionConstant*> transitions;
            for (const auto& [destination, conditions] : specs[s].transitions)
            {
                SelectorTransitionConstant* t = memory::New<SelectorTransitionConstant>(allocator);
                t->m_Destination = destination;
                SetConditions(t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
                transitions.push_back(t);
            }
            SetArray<SelectorTransitionConstant>(allocator, selector->m_TransitionConstantCount,
                                                 selector->m_TransitionConstantArray, transitions);
            made.push_back(selector);
        }
        SetArray<SelectorStateConstant>(allocator, constant->m_SelectorStateConstantCount,
                                        constant->m_SelectorStateConstantArray, made);
    }

    // The per-animator records, made once the constant is complete.
    void Start(uint32_t maxNodeCount = 1)
    {
        memory = CreateStateMachineMemory(*constant, allocator);
        output = CreateStateMachineOutput(*constant, allocator);
        workspace = CreateStateMachineWorkspace(*constant, maxNodeCount, allocator);
        // Each motion set mixer has two ports: port 0 plays the current state and port 1 the next
        // one during a transition. The vector must be complete before data() is taken below, as
        // growing it could move its storage.
        for (uint32_t i = 0; i < constant->m_MotionSetCount; ++i)
            mixers.push_back(&graph.Make(StatePlayable::kMixer, 2));
        output->m_MotionSetMixers = mixers.data();
        motionSetWeights.assign(constant->m_MotionSetCount, 1.0f);
    }

    // Memory, values, flags and the goto request persist between calls; only the input is new. An
    // evaluation state of 1 makes the clips enter as on a first evaluation, and 2 is an ordinary
    // later step.
    void Step(float dt, int32_t evaluationState = 2)
    {
        workspace->m_ValuesConstant = valuesConstant;
        workspace->m_TriggerResetFlags = resetFlags.data();
        StateMachineInput input;
        input.m_DeltaTime = dt;
        input.m_Speed = speed;
        input.m_Values = values;
        input.m_MotionSetWeights = motionSetWeights.data();
        input.m_GotoStateInfo = &request;
        input.m_EvaluationState = evaluationState;
        input.m_BehaviourSender = &sender;
        input.m_Allocator = &allocator;
        input.m_Graph = &graph;
        input.m_BlendTreeClips = clips;
        EvaluateStateMachine(*constant, input, *output, *memory, *workspace);
        stopped = IsEvaluationStopped(input);
    }

    StatePlayable* Port(int32_t port, uint32_t motionSet = 0) { return graph.GetInput(*mixers[motionSet], port); }
    // Clips sit one level below the port, under the state's mixer, so this returns the mixer's
    // first input, or null for an empty port. A frozen pose has no inputs, and calling this on its
    // port throws.
    StatePlayable* Clip(int32_t port) { return Port(port) != nullptr ? Port(port)->inputs.at(0) : nullptr; }
    float PortWeight(int32_t port) { return mixers[0]->weights[size_t(port)]; }

    // Puts the machine at rest in state 0 at normalised time t with one second per unit.
    void At(float t)
    {
        // The empty step sets up the first state without moving time; t is written afterwards, so
        // the next Step starts from it.
        Step(0.0f);
        memory->m_CurrentStatePreviousTime = t;
    }

    // Constants, values and records are all made from this allocator, so the raw pointers below
    // last as long as the Machine.
    memory::ChainedAllocator allocator;
    StateMachineConstant* constant = nullptr;
    ValueArrayConstant* valuesConstant = nullptr;
    ValueArray* values = nullptr;
    std::vector<uint8_t> resetFlags;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    std::vector<StatePlayable*> mixers;
    std::vector<float> motionSetWeights;
    GotoStateInfo request;
    BlendTreeClipList clips;
    FakeGraph graph;
    FakeSender sender;
    float speed = 1.0f;
    bool stopped = false;
};

TEST(StateMachine, ExitTimeCrossings)
{
    struct Case
    {
        float exitTime;
        float before, now;
        bool fired;
        float overshoot;
    };
    // Exit times up to 1 are met again on each cycle: 3.4 to 3.6 passes 3.5 for an exit time of
    // 0.5, with an overshoot of 3.6 - 3.5 = 0.1. Both 0 and 1 stand for the cycle boundary, so 0
    // does not fire between 2.2 and 2.4.
    const Case cases[] = {
        {0.75f, 0.7f, 1.2f, true, 0.45f}, // the fraction wraps from 0.7 to 0.2
        {1.0f, 0.9f, 1.1f, true, 0.1f},   {0.0f, 0.9f, 1.1f, true, 0.1f},  {0.0f, 2.2f, 2.4f, false, 0.0f},
        {0.5f, 0.2f, 0.4f, false, 0.0f},  {0.5f, 3.4f, 3.6f, true, 0.1f},  {2.5f, 2.4f, 2.6f, true, 0.1f},
        {2.5f, 3.4f, 3.6f, false, 0.0f}, // a late exit time is not wrapped: once only
    };
    Machine m(1, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.exitTime << " " << c.before << "->" << c.now);
        const TransitionConstant* t = m.MakeTransition({0, {}, 0.25f, true, c.exitTime});
        const TransitionTest test = EvaluateTransitionConditions(*t, c.before, c.now, m.valuesConstant, *m.values);
        EXPECT_EQ(test.fired, c.fired);
        if (c.fired)
        {
            EXPECT_NEAR(test.overshoot, c.overshoot, 1e-5f);
        }
    }
    // Neither exit time nor conditions: never.
    EXPECT_FALSE(EvaluateTransitionConditions(*m.MakeTransition({0, {}}), 0.0f, 5.0f, m.valuesConstant, *m.values).fired);
    // A crossed exit time still needs its conditions.
    const TransitionConstant* gated = m.MakeTransition({0, {{kConditionModeIf, kBoolParam}}, 0.25f, true, 0.5f});
    EXPECT_FALSE(EvaluateTransitionConditions(*gated, 0.4f, 0.6f, m.valuesConstant, *m.values).fired);
    m.values->m_BoolValues[0] = true;
    EXPECT_TRUE(EvaluateTransitionConditions(*gated, 0.4f, 0.6f, m.valuesConstant, *m.values).fired);
    // The condition still holds, but 0.6 to 0.7 does not pass 0.5, so the condition alone is not
    // enough.
    EXPECT_FALSE(EvaluateTransitionConditions(*gated, 0.6f, 0.7f, m.valuesConstant, *m.values).fired);
}

TEST(StateMachine, ConditionModesByValueType)
{
    Machine m(1, false);
    m.values->m_IntValues[0] = 3;
    m.values->m_FloatValues[1] = 0.5f;
    m.values->m_BoolValues[0] = true;
    m.values->m_BoolValues[1] = false;
    struct Case
    {
        uint32_t mode, param;
        float threshold;
        bool holds;
    };
    // A mode that does not fit the value's type does not hold, even where the numbers would agree:
    // Equals on the float 0.5, Greater than -1 on a bool and If on a float are all false. The same
    // goes for a parameter that cannot be found and for the bare mode numbers 5, 8 and 0.
    const Case cases[] = {
        {kConditionModeEquals, kIntParam, 3.0f, true},       {kConditionModeNotEqual, kIntParam, 3.0f, false},
        {kConditionModeGreater, kIntParam, 2.5f, true},      {kConditionModeLess, kIntParam, 2.5f, false},
        {kConditionModeGreater, kFloatParam, 0.25f, true},   {kConditionModeLess, kFloatParam, 0.25f, false},
        {kConditionModeIf, kBoolParam, 0.0f, true},          {kConditionModeIfNot, kBoolParam, 0.0f, false},
        {kConditionModeIfNot, kTriggerA, 0.0f, true},        {kConditionModeIf, kFloatParam, 0.0f, false},
        {kConditionModeEquals, kFloatParam, 0.5f, false},    {kConditionModeGreater, kBoolParam, -1.0f, false},
        {5, kIntParam, 3.0f, false},                         {8, kIntParam, 3.0f, false},
        {kConditionModeGreater, kMissingParam, -1.0f, false}, {0, kBoolParam, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.param;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, m.valuesConstant, *m.values), c.holds) << c.mode << " on " << c.param;
    }
}

TEST(StateMachine, ExitTimeTransitionStartsWithItsOvershoot)
{
    Machine m(2);
    m.SetTransitions(0, {{1, {}, 1.0f, true, 0.75f}});
    m.Start();
    m.At(0.7f);
    m.Step(0.5f); // 0.7 -> 1.2 crosses 0.75 by 0.45
    const StateMachineMemory& s = *m.memory;
    ASSERT_TRUE(s.m_InTransition);
    EXPECT_EQ(s.m_NextStateIndex, 1);
    EXPECT_EQ(s.m_TransitionIndex, 0);
    EXPECT_EQ(s.m_TransitionSourceStateIndex, 0);
    // The start time is the exit time that was crossed, not the 1.2 at which the step ended.
    EXPECT_FLOAT_EQ(s.m_TransitionStartTime, 0.75f);
    // The overshoot counts as transition progress and as the destination's head start.
    EXPECT_NEAR(s.m_TransitionTime, 0.45f, 1e-5f);
    EXPECT_NEAR(s.m_NextStatePreviousTime, 0.45f, 1e-5f);
    // A progress of 0.45 over a duration of 1 is the destination's weight, and the source keeps
    // the rest.
    EXPECT_NEAR(m.PortWeight(0), 0.55f, 1e-5f);
    EXPECT_NEAR(m.PortWeight(1), 0.45f, 1e-5f);
    EXPECT_EQ(m.request.m_TimeOverflow, 0.0f);
    // The destination's clip entered; its time is the state time on the clip.
    ASSERT_NE(m.Clip(1), nullptr);
    EXPECT_EQ(m.Clip(1)->clipIndex, 1u);
    EXPECT_EQ(m.Clip(1)->eventMode, kStateEventModeEntering);
    EXPECT_EQ(m.output->m_NextStateEventMode, kStateEventModeEntering);
    EXPECT_NEAR(m.Clip(1)->time.time, 0.45f * kClipLength, 1e-5f);
    // The previous time lies a full step before the current one, so it is negative on entry: (0.45
    // - 0.5) x 2 = -0.1 s.
    EXPECT_NEAR(m.Clip(1)->time.previousTime, (0.45f - 0.5f) * kClipLength, 1e-5f);
    EXPECT_EQ(m.Clip(0)->eventMode, kStateEventModePlaying);
    EXPECT_NEAR(m.Clip(0)->time.normalizedTime, 1.2f, 1e-5f);

    m.Step(0.6f); // completes: 0.45 + 0.6 >= 1
    EXPECT_FALSE(s.m_InTransition);
    EXPECT_EQ(s.m_CurrentStateIndex, 1);
    EXPECT_EQ(s.m_ExitStateIndex, 0);
    EXPECT_EQ(m.Clip(0)->eventMode, kStateEventModeLeaving);
    // Completing does not reset the time gathered during the transition: 0.45 + 0.6 = 1.05.
    EXPECT_NEAR(s.m_CurrentStatePreviousTime, 1.05f, 1e-5f);
}

TEST(StateMachine, UnfiredTransitionsLeaveProgressAlone)
{
    Machine m(2);
    // Unordered, so the candidate at index 1 may be tried although it comes after the running
    // transition at index 0.
    TransitionSpec running{1, {{kConditionModeIf, kBoolParam}}, 2.0f, true, 0.75f, kInterruptionSourceSource, false};
    TransitionSpec candidate{1, {{kConditionModeIf, kTriggerA}}, 1.0f, true, 0.5f};
    m.SetTransitions(0, {running, candidate});
    m.Start();
    m.At(0.7f);
    m.values->m_BoolValues[0] = true;
    m.Step(0.5f);
    ASSERT_NEAR(m.memory->m_TransitionTime, 0.45f / 2.0f, 1e-5f);
    m.values->m_BoolValues[0] = false;
    // 1.2 -> 1.8 crosses both exit times; neither transition may fire, and neither adds its
    // overshoot to the running transition.
    m.Step(0.6f);
    EXPECT_EQ(m.memory->m_TransitionIndex, 0);
    EXPECT_FALSE(m.output->m_Interrupted);
    // Only the step itself counts: 0.225 + 0.3 = 0.525. Passing 1.75 and 1.5 would otherwise bring
    // in overshoots of 0.05 and 0.3.
    EXPECT_NEAR(m.memory->m_TransitionTime, 0.225f + 0.6f / 2.0f, 1e-5f);
}

TEST(StateMachine, ZeroDurationTransitionCompletesInItsStep)
{
    Machine m(2);
    m.SetTransitions(0, {{1, {{kConditionModeIf, kBoolParam}}, 0.0f}});
    m.Start();
    m.At(0.2f);
    m.values->m_BoolValues[0] = true;
    m.Step(0.1f);
    const StateMachineMemory& s = *m.memory;
    EXPECT_FALSE(s.m_InTransition);
    EXPECT_EQ(s.m_CurrentStateIndex, 1);
    EXPECT_EQ(s.m_ExitStateIndex, 0);
    EXPECT_EQ(s.m_ExitStateSpeedModifier, 1.0f);
    // The state index already names the destination while its playable still sits on port 1; this
    // flag carries the move over to the next step. That way both clips get their event in the same
    // step, leaving on port 0 and entering on port 1.
    EXPECT_TRUE(s.m_PromotePending);
    // The event mode still speaks for the state on port 0, although m_CurrentStateIndex has moved
    // on.
    EXPECT_EQ(m.output->m_CurrentStateEventMode, kStateEventModeLeaving);
    // Kept by pointer, because the next step changes which port the clips sit on.
    StatePlayable* left = m.Clip(0);
    StatePlayable* entered = m.Clip(1);
    EXPECT_EQ(left->eventMode, kStateEventModeLeaving);
    EXPECT_EQ(entered->eventMode, kStateEventModeEntering);
    EXPECT_EQ(m.PortWeight(1), 1.0f);

    // The next step moves the destination's playable to port 0 and drops the source's.
    m.Step(0.1f);
    EXPECT_FALSE(s.m_PromotePending);
    EXPECT_EQ(m.Clip(0), entered);
    EXPECT_EQ(m.Port(1), nullptr);
    EXPECT_TRUE(left->destroyed);
    EXPECT_EQ(entered->eventMode, kStateEventModePlaying);
    EXPECT_EQ(m.PortWeight(0), 1.0f);
}

// State 0 lists four transitions; the one at index 2 is active (interruption source: its own
// state) when the conditions of the case are raised.
TEST(StateMachine, OrderedInterruptionTriesOnlyEarlierTransitions)
{
    struct Case
    {
        const char* name;
        uint32_t raised;
        InterruptionSource source;
        bool ordered;
        int32_t next;
    };
    // The last number is the expected next state, and 2 means that the running transition stands.
    // With the source state as interruption source, the any-state list counts as earlier than the
    // state's own transitions, and dropping the order also admits index 3. With no source nothing
    // interrupts, not even the any-state list.
    const Case cases[] = {
        {"earlier index", kTriggerA, kInterruptionSourceSource, true, 1},
        {"later index", kTriggerB, kInterruptionSourceSource, true, 2},
        {"any state", kBoolParam, kInterruptionSourceSource, true, 4},
        {"later index, unordered", kTriggerB, kInterruptionSourceSource, false, 3},
        {"no source", kTriggerA, kInterruptionSourceNone, true, 2},
        {"no source, any state", kBoolParam, kInterruptionSourceNone, true, 2},
        {"destination only", kTriggerA, kInterruptionSourceDestination, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m(5, false);
        // Index 2 is the one to interrupt, and its duration of 4 keeps it running through both
        // steps. Indices 0 and 1 come before it and index 3 after it.
        m.SetTransitions(0, {
                                {1, {{kConditionModeIf, kTriggerA}}},
                                {1, {{kConditionModeIf, kTriggerA}}},
                                {2, {{kConditionModeGreater, kIntParam, 0.0f}}, 4.0f, false, 0.0f, c.source, c.ordered},
                                {3, {{kConditionModeIf, kTriggerB}}},
                            });
        m.SetAnyState({{4, {{kConditionModeIf, kBoolParam}}}});
        m.Start();
        m.At(0.1f);
        m.values->m_IntValues[0] = 1;
        m.Step(0.1f);
        ASSERT_TRUE(m.memory->m_InTransition);
        ASSERT_EQ(m.memory->m_TransitionIndex, 2);
        ASSERT_EQ(m.memory->m_NextStateIndex, 2);
        // Lowered again so that the running transition's own condition no longer holds; a new next
        // state can then come only from the raised parameter.
        m.values->m_IntValues[0] = 0;

        // raised is a parameter id, not an index; the triggers sit at 1 and 2 among the bool
        // values.
        if (c.raised == kBoolParam)
            m.values->m_BoolValues[0] = true;
        else
            m.values->m_BoolValues[c.raised == kTriggerA ? 1 : 2] = true;
        m.Step(0.1f);
        EXPECT_EQ(m.memory->m_NextStateIndex, c.next);
        EXPECT_EQ(m.output->m_Interrupted, c.next != 2);
        EXPECT_EQ(m.memory->m_InInterruptedTransition, c.next != 2);
        if (c.next != 2)
        {
            EXPECT_EQ(m.Port(0)->kind, StatePlayable::kPose) << "the interrupted pose is frozen";
        }
    }
}

TEST(StateMachine, OrderedInterruptionLimits)
{
    struct Case
    {
        InterruptionSource source;
        int32_t kind, limit;
    };
    // The limits follow the order in which the lists get their turn. Kind 0 has 0, the list that
    // the source names first has 1, one named second has 2, and -1 shuts a list out.
    // SourceThenDestination thus gives 1 to kind 1 and 2 to kind 2, and DestinationThenSource the
    // reverse.
    const Case cases[] = {
        {kInterruptionSourceSource, 0, 0},
        {kInterruptionSourceSource, 1, 1},
        {kInterruptionSourceSource, 2, -1},
        {kInterruptionSourceDestination, 2, 1},
        {kInterruptionSourceDestination, 1, -1},
        {kInterruptionSourceSourceThenDestination, 1, 1},
        {kInterruptionSourceSourceThenDestination, 2, 2},
        {kInterruptionSourceDestinationThenSource, 2, 1},
        {kInterruptionSourceDestinationThenSource, 1, 2},
        {kInterruptionSourceNone, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderedInterruptionLimit(c.source, c.kind), c.limit) << c.source << " " << c.kind;
}

TEST(StateMachine, TriggersAreMarkedNotCleared)
{
    // Two machines over the same values, as a controller runs them: the first consumes the trigger,
    // the second still sees it.
    Machine first(2, false);
    first.SetTransitions(0, {{1, {{kConditionModeIf, kTriggerA}, {kConditionModeIf, kTriggerB}}}});
    first.Start();
    first.values->m_BoolValues[1] = true;
    first.values->m_BoolValues[2] = true;
    first.Step(0.1f);
    EXPECT_EQ(first.memory->m_NextStateIndex, 1);
    // The flags follow the layout of the bool values, so entry 0 is the plain bool. Both triggers
    // of the taken transition are marked, while their values stay true for whoever reads them
    // next.
    EXPECT_EQ(first.resetFlags, (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_TRUE(first.values->m_BoolValues[1]);

    Machine second(2, false);
    second.SetTransitions(0, {{1, {{kConditionModeIf, kTriggerA}}}});
    second.Start();
    // Both machines have the same parameter layout, so the values can be shared; the reset flags
    // stay separate for each machine.
    second.values = first.values;
    second.Step(0.1f);
    EXPECT_TRUE(second.memory->m_InTransition);

    // A trigger read by a transition that does not fire stays unmarked.
    Machine third(2, false);
    third.SetTransitions(0, {{1, {{kConditionModeIf, kTriggerA}, {kConditionModeIf, kBoolParam}}}});
    third.Start();
    third.values->m_BoolValues[1] = true;
    third.Step(0.1f);
    EXPECT_FALSE(third.memory->m_InTransition);
    // Marking a trigger as soon as it is read would lose it here, since the bool condition fails
    // afterwards. All conditions have to hold before a trigger is marked.
    EXPECT_EQ(third.resetFlags, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(StateMachine, TransitionToSelfOnlyWhenAllowedAtRest)
{
    for (bool toSelf : {false, true})
    {
        Machine m(2, false);
        TransitionSpec self{0, {{kConditionModeIf, kBoolParam}}};
        self.toSelf = toSelf;
        m.SetAnyState({self});
        m.Start();
        m.values->m_BoolValues[0] = true;
        m.Step(0.1f);
        EXPECT_EQ(m.memory->m_InTransition, toSelf);
    }
    // During a transition the same transition interrupts it.
    Machine m(2, false);
    // toSelf is false here as well, yet this leads back to the current state 0: the flag bars the
    // transition only while none is running.
    m.SetAnyState({{0, {{kConditionModeIf, kBoolParam}}}});
    m.SetTransitions(0, {{1, {{kConditionModeIf, kTriggerA}}, 4.0f, false, 0.0f, kInterruptionSourceSource}});
    m.Start();
    m.values->m_BoolValues[1] = true;
    m.Step(0.1f);
    ASSERT_EQ(m.memory->m_NextStateIndex, 1);
    m.values->m_BoolValues[0] = true;
    m.Step(0.1f);
    EXPECT_EQ(m.memory->m_NextStateIndex, 0);
    EXPECT_TRUE(m.output->m_Interrupted);
}

TEST(StateMachine, SelectorsResolveTheDestination)
{
    struct Case
    {
        const char* name;
        bool raiseBool;
        int32_t next;
        int32_t type;
    };
    // In the first row selector 0's bool condition fails, its unconditional second transition
    // leads to selector 1, and that goes to state 2 on trigger A. In the second row the bool holds
    // and the walk ends at state 1. Each kind of selector passed adds its bit to the type.
    const Case cases[] = {
        {"through both selectors", false, 2, kTransitionTypeNormal | kTransitionTypeEntry | kTransitionTypeExit},
        {"first selector direct", true, 1, kTransitionTypeNormal | kTransitionTypeEntry},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m(3, false);
        // A destination of kSelectorStateEncodeKey + n names selector n, while a plain number
        // names a state.
        m.SetSelectors({{true, {{1, {{kConditionModeIf, kBoolParam}}}, {kSelectorStateEncodeKey + 1, {}}}},
                        {false, {{2, {{kConditionModeIf, kTriggerA}}}}}});
        m.SetTransitions(0, {{kSelectorStateEncodeKey, {{kConditionModeIf, kTriggerB}}}});
        m.Start();
        m.values->m_BoolValues[0] = c.raiseBool;
        // Trigger A is raised in both cases, so its reset flag shows whether selector 1's
        // transition was taken, not merely whether the trigger was set.
        m.values->m_BoolValues[1] = true;
        m.values->m_BoolValues[2] = true;
        m.Step(0.1f);
        EXPECT_EQ(m.memory->m_NextStateIndex, c.next);
        EXPECT_EQ(m.memory->m_TransitionType, c.type);
        // The entry selector sends an enter message under its own full path id, and the other
        // selector an exit message.
        std::vector<FakeSender::Message> expected = {{5000, 0, kStateMachineEnterMessage}};
        if (c.next == 2)
            expected.push_back({5001, 0, kStateMachineExitMessage});
        EXPECT_EQ(m.sender.messages, expected);
        EXPECT_EQ(m.resetFlags[1], c.next == 2 ? 1 : 0) << "the selector's trigger is consumed when it is taken";
    }

    // No selector transition holds, or the selectors lead back to each other: state 0.
    for (bool cycle : {false, true})
    {
        Machine m(3, false);
        // Two unconditional selectors that point at each other would be followed for ever, so the
        // walk needs an end of its own.
        if (cycle)
            m.SetSelectors({{true, {{kSelectorStateEncodeKey + 1, {}}}}, {false, {{kSelectorStateEncodeKey, {}}}}});
        else
            m.SetSelectors({{true, {{1, {{kConditionModeIf, kTriggerA}}}}}});
        m.SetTransitions(1, {{kSelectorStateEncodeKey, {{kConditionModeIf, kBoolParam}}}});
        // Resting in state 1 makes the fallback to state 0 a visible change of state.
        m.constant->m_DefaultState = 1;
        m.Start();
        m.values->m_BoolValues[0] = true;
        m.Step(0.1f);
        EXPECT_TRUE(m.memory->m_InTransition);
        EXPECT_EQ(m.memory->m_NextStateIndex, 0) << (cycle ? "cycle" : "none holds");
    }
}

TEST(StateMachine, StoppedSenderEndsTheStep)
{
    Machine m(3, false);
    m.SetSelectors({{true, {{2, {}}}}});
    m.SetTransitions(0, {{kSelectorStateEncodeKey, {{kConditionModeIf, kBoolParam}}}});
    m.Start();
    // The enter message goes out while the selector is being resolved, so the sender turns
    // inactive after the transition has been flagged as begun but before its destination, state 2,
    // has been stored.
    m.sender.stopOnMessage = true;
    m.values->m_BoolValues[0] = true;
    m.Step(0.1f);
    EXPECT_TRUE(m.stopped);
    // What the step had changed stays; the transition's own fields were never filled in.
    EXPECT_TRUE(m.memory->m_InTransition);
    EXPECT_EQ(m.memory->m_NextStateIndex, 0);
    EXPECT_EQ(m.memory->m_TransitionIndex, -1);
    EXPECT_EQ(m.Port(1), nullptr);
}

TEST(StateMachine, GotoRequests)
{
    Machine m(3);
    m.SetTransitions(0, {{1, {{kConditionModeIf, kBoolParam}}, 1.0f}});
    m.Start();
    m.Step(0.1f);
    m.memory->m_ActiveGotoState = true;
    m.request = GotoStateInfo{424242, 0.0f, 0.5f, 0.0f, 0.0f, false};
    m.Step(0.1f);
    EXPECT_FALSE(m.memory->m_InTransition);
    EXPECT_TRUE(m.memory->m_ActiveGotoState) << "an unknown state keeps the request pending";

    // A transition runs, then a goto by path id interrupts it.
    m.memory->m_ActiveGotoState = false;
    m.values->m_BoolValues[0] = true;
    m.Step(0.1f);
    ASSERT_EQ(m.memory->m_NextStateIndex, 1);
    // Taken before the goto, because port 0 holds a frozen pose afterwards.
    StatePlayable* source = m.Clip(0);
    m.memory->m_ActiveGotoState = true;
    // 2002 is the path id of state 2. With a duration of 0.5 and a starting progress of 0.1, one
    // step of 0.1 s brings the progress to 0.1 + 0.1 / 0.5 = 0.3.
    m.request = GotoStateInfo{2002, 0.25f, 0.5f, 0.1f, 0.0f, false};
    m.Step(0.1f);
    const StateMachineMemory& s = *m.memory;
    // Cleared once the state is found; a request left active would be taken up again by the next
    // step.
    EXPECT_FALSE(s.m_ActiveGotoState);
    EXPECT_TRUE(s.m_InDynamicTransition);
    EXPECT_TRUE(m.output->m_Interrupted);
    EXPECT_TRUE(s.m_InInterruptedTransition);
    EXPECT_EQ(s.m_NextStateIndex, 2);
    // A goto has no transition constant behind it, so there is no index to report.
    EXPECT_EQ(s.m_TransitionIndex, -1);
    EXPECT_TRUE(source->destroyed);
    EXPECT_EQ(m.Port(0)->kind, StatePlayable::kPose);
    EXPECT_EQ(m.Clip(1)->clipIndex, 2u);
    // Progress from the requested point; the destination starts at offset plus transition time.
    EXPECT_NEAR(s.m_TransitionTime, 0.1f + 0.1f / 0.5f, 1e-5f);
    EXPECT_NEAR(s.m_NextStatePreviousTime, 0.35f, 1e-5f);
    // Nothing is tried while the goto's transition runs.
    m.values->m_BoolValues[0] = true;
    m.Step(0.1f);
    EXPECT_EQ(s.m_NextStateIndex, 2);
    EXPECT_NEAR(s.m_NextStatePreviousTime, 0.45f, 1e-5f);
}

TEST(StateMachine, SpeedParameterScalesTime)
{
    struct Case
    {
        float modifier;
        float time;
    };
    // Each case makes one step of 0.1 from 0.5, scaled by the modifier: 2 gives 0.5 + 0.2 = 0.7,
    // -1 runs backwards to 0.4, and 0 stays at 0.5.
    for (const Case& c : {Case{1.0f, 0.6f}, Case{2.0f, 0.7f}, Case{-1.0f, 0.4f}, Case{0.0f, 0.5f}})
    {
        Machine m(2);
        m.State(0).m_SpeedParamID = kSpeedParam;
        m.SetTransitions(0, {{1, {{kConditionModeIf, kBoolParam}}, 1.0f}});
        m.Start();
        m.At(0.5f);
        m.values->m_FloatValues[0] = c.modifier;
        m.Step(0.1f);
        EXPECT_NEAR(m.memory->m_CurrentStatePreviousTime, c.time, 1e-5f) << c.modifier;
        EXPECT_EQ(m.memory->m_CurrentStateSpeedModifier, c.modifier);
        // The state's duration is its length divided by its speed, so a speed of 0 makes it
        // infinite.
        if (c.modifier == 0.0f)
        {
            // A stopped state hands no time over when it is left.
            EXPECT_TRUE(std::isinf(m.memory->m_CurrentStateDuration));
            m.values->m_BoolValues[0] = true;
            m.Step(0.1f);
            EXPECT_NEAR(m.memory->m_NextStatePreviousTime, 0.0f, 1e-6f);
        }
    }
}

TEST(StateMachine, BlendTreesWeightClipsAndTimeTheState)
{
    Machine m(1);
    StateConstant& state = m.State(0);
    state.m_Speed = 2.0f;
    state.m_Loop = true;
    // The children are positions in the node list given to BuildBlendTree: 1 is slow and 2 is
    // fast. A value of 0.25 between the thresholds 0 and 1 weighs them 0.75 and 0.25.
    BlendTreeNodeConstant* root = animationbaker::Build1dNode(m.allocator, kFloatParam, {1, 2}, {0.0f, 1.0f});
    BlendTreeNodeConstant* slow = animationbaker::BuildLeafNode(m.allocator, 0, 0.5f);
    BlendTreeNodeConstant* fast = animationbaker::BuildLeafNode(m.allocator, 1);
    state.m_BlendTreeConstantArray[0] = animationbaker::BuildBlendTree(m.allocator, {root, slow, fast});
    ClipMuscleConstant* lengths[2] = {memory::New<ClipMuscleConstant>(m.allocator), memory::New<ClipMuscleConstant>(m.allocator)};
    lengths[0]->m_StopTime = 4.0f;
    lengths[1]->m_StopTime = 3.0f;
    // Points at the local array, which has to stay alive while the machine steps.
    m.clips = {2, lengths};
    m.Start(3);
    m.values->m_FloatValues[1] = 0.25f;
    m.Step(1.0f);
    StatePlayable& mixer = *m.Port(0);
    ASSERT_EQ(mixer.inputs.size(), 2u);
    EXPECT_FLOAT_EQ(mixer.weights[0], 0.75f);
    EXPECT_FLOAT_EQ(mixer.weights[1], 0.25f);
    // The state's speed of 2 divided by the leaf's duration of 0.5.
    EXPECT_FLOAT_EQ(mixer.inputs[0]->settings.speed, 4.0f);
    EXPECT_EQ(mixer.inputs[1]->settings.fullPathID, 3000u);
    EXPECT_EQ(mixer.inputs[1]->settings.loop, 1u);
    // One cycle takes 4 x 0.5 x 0.75 + 3 x 0.25 = 2.25 s of clip, played at speed 2.
    EXPECT_NEAR(m.memory->m_CurrentStateDuration, 2.25f / 2.0f, 1e-5f);
    // One second of a 1.125 s cycle: 1 / 1.125 = 2 / 2.25, about 0.889.
    EXPECT_NEAR(m.memory->m_CurrentStatePreviousTime, 2.0f / 2.25f, 1e-5f);
}

// The baker's layered controller, its base machine stepped with the controller's own records: two
// motion sets (the synced layer's at weight 0.75), blend trees, interruption by the any-state list
// and the entry selector.
TEST(StateMachine, LayeredControllerBaseMachine)
{
    using animationbaker::Crc;
    memory::ChainedAllocator allocator;
    const ControllerConstant& controller = *animationbaker::BuildLayeredController(allocator);
    const char* error = nullptr;
    // Checked first, so that a fault in the fixture is reported as such and not as an odd step
    // result.
    ASSERT_TRUE(ValidateControllerConstant(controller, error)) << error;
    const StateMachineConstant& machine = *controller.m_StateMachineArray[0];
    ControllerMemory& controllerMemory = *CreateControllerMemory(controller, allocator);
    ControllerWorkspace& controllerWorkspace = *CreateControllerWorkspace(controller, allocator);
    StateMachineMemory& memory = *controllerMemory.m_StateMachineMemory[0];
    StateMachineOutput& output = *controllerWorkspace.m_StateMachineOutputs[0];
    StateMachineWorkspace& workspace = *controllerWorkspace.m_StateMachineWorkspaces[0];
    ValueArray& values = *controllerMemory.m_Values;
    const ValueArrayConstant* valuesConstant = controller.m_Values.Get();
    // Maps a parameter name to its index in the array of its own type. The name must exist: a
    // failed lookup's -1 would turn into a huge unsigned index.
    auto value = [&](const char* name) { return valuesConstant->m_ValueArray[uint32_t(FindValueIndex(valuesConstant, Crc(name)))].m_Index; };

    FakeGraph graph;
    FakeSender sender;
    StatePlayable* mixers[2] = {&graph.Make(StatePlayable::kMixer, 2), &graph.Make(StatePlayable::kMixer, 2)};
    output.m_MotionSetMixers = mixers;
    const float motionSetWeights[2] = {1.0f, 0.75f};
    GotoStateInfo request;
    // Takes the controller's part for one layer. The reset flags come from the controller's
    // workspace, so marks stay until the test clears them.
    auto step = [&](float dt) {
        workspace.m_ValuesConstant = valuesConstant;
        workspace.m_TriggerResetFlags = controllerWorkspace.m_TriggerResetFlags;
        StateMachineInput input;
        input.m_DeltaTime = dt;
        input.m_Values = &values;
        input.m_MotionSetWeights = motionSetWeights;
        input.m_GotoStateInfo = &request;
        input.m_EvaluationState = 2;
        input.m_BehaviourSender = &sender;
        input.m_Allocator = &allocator;
        input.m_Graph = &graph;
        EvaluateStateMachine(machine, input, output, memory, workspace);
    };
    auto port = [&](uint32_t motionSet, int32_t p) { return graph.GetInput(*mixers[motionSet], p); };

    // Idle: a 1D tree at Speed 0.5 on motion set 0, one clip on motion set 1.
    step(0.1f);
    EXPECT_EQ(memory.m_CurrentStateIndex, 0);
    ASSERT_EQ(port(0, 0)->inputs.size(), 3u);
    EXPECT_EQ(port(0, 0)->weights, (std::vector<float>{0.5f, 0.5f, 0.0f}));
    ASSERT_EQ(port(1, 0)->inputs.size(), 1u);
    EXPECT_EQ(port(1, 0)->inputs[0]->clipIndex, 9u);

    // Speed 1 starts Idle -> Move; Move plays nothing on motion set 1, so that set fades by weight.
    values.m_FloatValues[value("Speed")] = 1.0f;
    step(0.1f);
    ASSERT_TRUE(memory.m_InTransition);
    EXPECT_EQ(memory.m_NextStateIndex, 1);
    // The automatic weight is still 1 in the step that starts the transition and falls from the
    // next one on.
    EXPECT_EQ(memory.m_MotionSetAutoWeightArray[1], 1.0f);
    EXPECT_EQ(mixers[1]->weights[1], 0.0f);
    step(0.1f);
    EXPECT_LT(memory.m_MotionSetAutoWeightArray[1], 1.0f);

    // Jump from the any-state list interrupts; its trigger is marked, not cleared.
    values.m_BoolValues[value("Jump")] = true;
    step(0.1f);
    EXPECT_TRUE(output.m_Interrupted);
    EXPECT_EQ(memory.m_NextStateIndex, 5);
    EXPECT_EQ(controllerWorkspace.m_TriggerResetFlags[value("Jump")], 1);
    EXPECT_TRUE(values.m_BoolValues[value("Jump")]);
    EXPECT_EQ(port(0, 0)->kind, StatePlayable::kPose);
    // The interruption freezes a pose on each motion set, also on the one that was fading out.
    EXPECT_EQ(port(1, 0)->kind, StatePlayable::kPose);
    ASSERT_EQ(port(0, 1)->inputs.size(), 1u);
    EXPECT_EQ(port(0, 1)->inputs[0]->clipIndex, 8u);
    EXPECT_FLOAT_EQ(port(0, 1)->inputs[0]->settings.speed, 1.5f);
    EXPECT_EQ(port(0, 1)->inputs[0]->settings.tagID, Crc("Air"));

    // The controller clears consumed triggers; the jump completes, then Wave goes through the entry
    // selector to Move (Mode 2).
    values.m_BoolValues[value("Jump")] = false;
    // The step only marks triggers, so value and mark are both reset by hand here. With the value
    // still true, the jump's condition would go on holding.
    controllerWorkspace.m_TriggerResetFlags[value("Jump")] = 0;
    step(1.0f);
    ASSERT_FALSE(memory.m_InTransition);
    EXPECT_EQ(memory.m_CurrentStateIndex, 5);
    values.m_BoolValues[value("Wave")] = true;
    values.m_IntValues[value("Mode")] = 2;
    step(0.1f);
    EXPECT_EQ(memory.m_NextStateIndex, 1);
    EXPECT_EQ(memory.m_TransitionType, kTransitionTypeNormal | kTransitionTypeEntry);
    // One message for the whole run: Jump went straight to its state, and only Wave passed a
    // selector.
    EXPECT_EQ(sender.messages, (std::vector<FakeSender::Message>{{Crc("Base Layer"), 0, kStateMachineEnterMessage}}));
    EXPECT_EQ(controllerWorkspace.m_TriggerResetFlags[value("Wave")], 1);
}

TEST(StateMachine, FirstEvaluationEntersClips)
{
    Machine m(1);
    m.Start();
    // No transition leads into the first state, so the evaluation state of 1 has to make its clips
    // enter. The following step, with 2, finds them simply playing.
    m.Step(0.1f, 1);
    EXPECT_EQ(m.Clip(0)->eventMode, kStateEventModeEntering);
    EXPECT_EQ(m.output->m_CurrentStateEventMode, kStateEventModeEntering);
    m.Step(0.1f, 2);
    EXPECT_EQ(m.Clip(0)->eventMode, kStateEventModePlaying);
    EXPECT_EQ(m.output->m_CurrentStateEventMode, kStateEventModePlaying);
    EXPECT_EQ(m.memory->m_MotionSetAutoWeightArray[0], 1.0f);
}

TEST(StateMachine, EmptyMachinesAndLookups)
{
    Machine empty(0, false, 2);
    empty.Start();
    // Set to something other than 0 first, so that the step is seen to clear the weight even with
    // no states to play.
    empty.memory->m_MotionSetAutoWeightArray[1] = 0.5f;
    empty.Step(0.1f);
    EXPECT_EQ(empty.memory->m_MotionSetAutoWeightArray[1], 0.0f);
    EXPECT_EQ(FindStateIndexById(*empty.constant, 0), -1);

    Machine m(3, false);
    m.State(2).m_NameID = 2001; // the path id of state 1
    EXPECT_EQ(FindStateIndexById(*m.constant, 3002), 2);
    // 2001 is now both state 1's path id and state 2's name id, and the state with the path id is
    // returned.
    EXPECT_EQ(FindStateIndexById(*m.constant, 2001), 1);
    EXPECT_EQ(FindStateIndexById(*m.constant, 1000), 0);
    EXPECT_EQ(FindStateIndexById(*m.constant, 7), -1);
    m.Start();
    EXPECT_EQ(GetActiveTransition(*m.constant, *m.memory), nullptr);

    // Older data names the path id "m_ID".
    FieldRenames renames;
    AddControllerConstantRenames(renames);
    EXPECT_TRUE(FieldRenames::Contains(renames.Find("StateConstant", "m_PathID"), "m_ID"));
}
} // namespace
