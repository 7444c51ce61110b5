#pragma once

// One state machine of a controller, evaluated once per controller evaluation: the per-animator
// records (its memory between steps, its output and its workspace, the goto request a layer hands
// to it), created from the controller playable's allocator with the controller's records
// (ControllerMemory.h) and released with them, and the step that decides the current and the next
// state, advances their times, tries transitions and writes the result as weights into the small
// playable tree below the caller's motion-set mixers. The playables and the behaviour messages
// belong to the animation layer above; the step reaches them only through the two interfaces here.

#include "Runtime/Veltrin/BlendTree.h"
#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/ControllerConstant.h"

#include <cstdint>

namespace veltrin::animation
{
struct StateMachineInput;

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    // -1: none.
    int32_t m_TransitionIndex = -1;
    // -1: the any-state list.
    int32_t m_TransitionSourceStateIndex = -1;
    int32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    // The previous step completed a transition; not part of the image.
    bool m_PromotePending = false;
};

// One layer's goto request; a state id of 0 is no request.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTimeOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_NormalizedTransitionTime = 0.0f;
    float m_TimeOverflow = 0.0f;
    bool m_FixedDuration = false;
};
static_assert(sizeof(GotoStateInfo) == 24);

// A node of the playable graph below a motion-set mixer; only the graph interface looks inside.
struct StatePlayable;

// What one clip node of a state is told in a step.
struct StateClipTime
{
    // Seconds on the clip, now and at the previous step.
    float time = 0.0f;
    float previousTime = 0.0f;
    const StateMachineMemory* memory = nullptr;
    int32_t evaluationState = 0;
    bool writeDefaults = true;
    float normalizedTime = 0.0f;
    // Seconds for one normalised unit of the state.
    float duration = 0.0f;
    float speed = 1.0f;
    float speedModifier = 1.0f;
};

// The state machine messages a step sends, and whether it may go on.
class IStateMachineBehaviourSender
{
public:
    // False once the controller went away (a behaviour changed it): the step stops at once.
    virtual bool IsControllerActive() = 0;
    virtual bool HasBehaviours() = 0;
    // message: kStateMachineEnterMessage or kStateMachineExitMessage. False when it was not sent.
    virtual bool SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t message) = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// The graph operations a step uses on its motion-set mixers and the state playables below them.
class IStatePlayableGraph
{
public:
    virtual int32_t GetInputCount(const StatePlayable& playable) = 0;
    // Null for an empty port or one past the input count.
    virtual StatePlayable* GetInput(const StatePlayable& playable, int32_t port) = 0;
    virtual float GetInputWeight(const StatePlayable& playable, int32_t port) = 0;
    virtual void SetInputWeight(StatePlayable& playable, int32_t port, float weight) = 0;

    // New nodes from the input's allocator; null when it is exhausted. A state playable mixes its
    // clips; a clip node plays the clip list's entry clipIndex, or the input's override of it, or
    // nothing when the entry is empty, and is paused (the step sets its times); a pose node has
    // its capture set (it takes the pose it is handed at its next evaluation, then holds it).
    virtual StatePlayable* CreateStateMixer(const StateMachineInput& input) = 0;
    virtual StatePlayable* CreateClipPlayable(const StateMachineInput& input, uint32_t clipIndex) = 0;
    virtual StatePlayable* CreatePosePlayable(const StateMachineInput& input) = 0;
    // Onto the port, appending when it is the next new one (an appended input weighs 1).
    virtual bool Connect(StatePlayable& source, StatePlayable& destination, int32_t destinationPort) = 0;
    virtual void Disconnect(StatePlayable& destination, int32_t port) = 0;
    // Releases the memory of the node and all below it, then destroys them.
    virtual void DestroyTree(StatePlayable& playable, const StateMachineInput& input) = 0;

    // Clip nodes; the others answer false, 0 and 128 and ignore what they are given.
    virtual bool PlaysClip(const StatePlayable& playable) = 0;
    virtual float GetClipLength(const StatePlayable& playable) = 0;
    virtual int32_t GetEventMode(const StatePlayable& playable) = 0;
    virtual void SetEventMode(StatePlayable& playable, int32_t mode) = 0;
    virtual void SetClipTime(StatePlayable& playable, const StateClipTime& time) = 0;
    // What the state's blend tree gives the clip node of a weighted leaf.
    virtual void SetClipSettings(StatePlayable& playable, const BlendTreeClipSettings& settings) = 0;

protected:
    ~IStatePlayableGraph() = default;
};

// Filled by the controller for each state machine before its step.
struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    // Pairs of the replaced clip's instance id and the clip replacing it; null for none.
    const void* m_ClipOverrides = nullptr;
    // The controller's clips by clip index, as the graph creates clip nodes from them, and the same
    // clips as the blend trees read their lengths.
    const void* m_ClipList = nullptr;
    BlendTreeClipList m_BlendTreeClips;
    float m_Speed = 1.0f;
    ValueArray* m_Values = nullptr;
    // One per motion set, the first 1; required.
    const float* m_MotionSetWeights = nullptr;
    // Null when no layer owns motion set 0.
    GotoStateInfo* m_GotoStateInfo = nullptr;
    // 0 never evaluated, 1 the first evaluation, 2 later.
    int32_t m_EvaluationState = 0;
    IStateMachineBehaviourSender* m_BehaviourSender = nullptr;
    int32_t m_LayerIndex = 0;
    memory::Allocator* m_Allocator = nullptr;
    IStatePlayableGraph* m_Graph = nullptr;
};

struct StateMachineOutput
{
    bool m_IKOnFeet = false;
    int32_t m_CurrentStateEventMode = kStateEventModeUnassigned;
    int32_t m_NextStateEventMode = kStateEventModeUnassigned;
    // One two-input mixer per motion set (port 0 the current state, port 1 the next), set by the
    // caller.
    StatePlayable** m_MotionSetMixers = nullptr;
    bool m_Interrupted = false;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTreeWorkspaceSet = nullptr;
    // Both set by the caller before each evaluation.
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    // One per bool or trigger value, by its index.
    uint8_t* m_TriggerResetFlags = nullptr;
};

// One step of the machine; the state lives in memory and output.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
// True when the sender says evaluation must not go on (the caller evaluates no further machine).
bool IsEvaluationStopped(const StateMachineInput& input);
// The first state whose full path id, path id or name id is id (tested in that order); -1 for none.
int32_t FindStateIndexById(const StateMachineConstant& constant, uint32_t id);
// The transition the machine is in (source -1 the any-state list); null when none.
const TransitionConstant* GetActiveTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);
// Whether a condition holds for the values: a value missing from the constant never holds.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant, const ValueArray& values);

// What the exit time and the conditions of a transition give between two normalised times.
struct TransitionTest
{
    bool fired = false;
    // Normalised time past the exit time.
    float overshoot = 0.0f;
};
TransitionTest EvaluateTransitionConditions(const TransitionConstant& transition, float before, float now,
                                            const ValueArrayConstant* valuesConstant, const ValueArray& values);
// The pass at which an ordered interruption tries the active transition's own list (kind 0 the
// any-state list, 1 the current state's, 2 the next state's); -1 for no limit.
int32_t OrderedInterruptionLimit(InterruptionSource source, int32_t kind);

// The state's blend tree for a motion set; null when its index is -1 or the motion set has none.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

// Each null when the allocator is exhausted.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
} // namespace veltrin::animation
