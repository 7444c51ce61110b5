#pragma once

// The node that runs one controller asset for one animator. It owns the animator's controller
// records (input, memory, workspace), hangs a layer mixer with one motion-set mixer per layer
// below itself, steps every state machine once per update, keeps the layer weights, answers the
// parameter, goto and state queries with result codes, and makes and messages the controller's
// state-machine behaviours. Updates, graph building, behaviours, parameters and queries run on the
// main thread; BeginEvaluation and Evaluate in the animator's evaluation job.

#include "Runtime/Animation/Playables/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Playables/StatePlayableGraph.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Veltrin/StateMachine.h"

#include <cstdint>

namespace veltrin::animation
{
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
} // namespace veltrin::animation

class AnimatorControllerPlayable;
struct AnimationSet;

// What a parameter operation did; several controller playables answering one request OR theirs.
enum AnimatorParameterResult : int32_t
{
    kParameterSucceeded = 1,
    kParameterWrongType = 2,
    kParameterNotFound = 4,
    kParameterNoControllerMemory = 8,
    kParameterControlledByCurve = 16,
};

// The messages a state-machine behaviour receives, one bit each.
enum StateMachineBehaviourMessage : int32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// Handed to the state machine steps and to message dispatch.
struct StateMachineBehaviourContext
{
    Object* animator = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
    veltrin::animation::IStateMachineBehaviourSender* sender = nullptr;
};

// What behaviours need of the scripting layer, which sits above this library and installs its
// answers at start-up. Without it no behaviour is copied per animator and no message is delivered.
// Main thread.
class IStateMachineBehaviourScripting
{
public:
    virtual ~IStateMachineBehaviourScripting() = default;

    // True for a script behaviour (a MonoBehaviour with a script class) whose class does not ask
    // to be shared between animators: each animator gets its own copy. Anything else is used as it
    // stands.
    virtual bool IsPerAnimatorBehaviour(Object& behaviour) = 0;
    // A copy of the behaviour named with "(Clone)" appended; null when it cannot be made or the
    // copy is not a script behaviour.
    virtual Object* CloneBehaviour(Object& behaviour) = 0;
    // True when the behaviour has its script object and is enabled.
    virtual bool IsBehaviourReady(Object& behaviour) = 0;
    // The behaviour's method for a method-cache index and its parameter count; null when none.
    virtual void* FindMessageMethod(Object& behaviour, int32_t cacheIndex, int32_t& parameterCount) = 0;
    // Invokes the method with the animator's script object and the state, then the layer, then
    // (when playable is not null) the controller playable's script object; false when it threw
    // (the exception is logged with its stack trace).
    virtual bool InvokeStateMessage(void* method, Object& behaviour, Object* animator, const AnimatorStateInfo& state,
                                    int32_t layer, AnimatorControllerPlayable* playable) = 0;
    // The same with the state machine's full path hash in place of the state and the layer.
    virtual bool InvokeStateMachineMessage(void* method, Object& behaviour, Object* animator, int32_t fullPathHash,
                                           AnimatorControllerPlayable* playable) = 0;
};

// Null until the scripting layer installs one.
IStateMachineBehaviourScripting* GetStateMachineBehaviourScripting();
void SetStateMachineBehaviourScripting(IStateMachineBehaviourScripting* scripting);

// The method-cache index of a behaviour message; -1 for any other id.
int32_t GetStateMachineBehaviourCacheIndex(int32_t messageID);

// Also the sender through which the state machine steps deliver their messages and learn whether
// the controller is still there.
class AnimatorControllerPlayable : public AnimationPlayable, public veltrin::animation::IStateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // Playable and animation node operations.
    void PrepareFrame(const PlayableFrameData& data) override;
    void ReleaseResources() override;
    void Evaluate(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                  veltrin::PoseOutput& output) override;
    void CollectClips(std::vector<AnimationClip*>& clips) override;
    void BeginEvaluation(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput* output) override;
    void CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables) override;
    void InstantiateBehaviours(Animator& animator) override;
    void DestroyBehaviours() override;
    void ReleaseBindings() override;
    void LinkDependencies(ObjectUserList& users) override;
    Object* GetSource() const override { return GetController(); }
    void Destroy(veltrin::memory::Allocator& allocator) override;

    // Parameters by the hash of their name; each returns an AnimatorParameterResult.
    int32_t GetFloat(uint32_t id, float& value) const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetInteger(uint32_t id, int32_t& value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& value) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

    // The behaviour sender: the controller is active while its memory exists.
    bool IsControllerActive() const { return m_Memory.memory != nullptr; }
    bool IsControllerActive() override { return m_Memory.memory != nullptr; }
    bool HasBehaviours() override { return !m_BehaviourInstances.empty(); }
    bool HasBehaviours() const { return !m_BehaviourInstances.empty(); }
    bool SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t message) override;
    const dynamic_array<int32_t>& GetBehaviourInstances() const { return m_BehaviourInstances; }
    // The controller's description of which behaviours belong to which state; empty without one.
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const;

    // Nothing when it is the current one; otherwise rebuilds records and graph for it.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const;
    // Frees the records, destroys the graph below, and builds both again for the controller.
    void Rebuild();
    // Rebuilds when the controller's constant is no longer the one the records were made from.
    void RefreshController();
    // One update of every state machine by the delta time.
    void UpdateController(float deltaTime);
    // The director's entry: the frame's delta, unless the memory plays back and force is off.
    void UpdateController(const PlayableFrameData& data, bool force);
    // After an evaluation pass: the first evaluation is over.
    void FinishUpdate();

    // Playback of recorded frames. Flatten turns the live controller memory into one image block
    // (nothing when it already is one). Install replaces the memory by a copy of a recorded image,
    // marks it as playing back and drops the state playables so that the next update builds them
    // for the restored state; false (nothing changed) without an image or without records.
    void FlattenControllerMemory();
    bool InstallControllerMemoryImage(const void* image, size_t size);
    // 0 while the memory is a structured record, else the size of the one block that holds it.
    uint32_t GetControllerMemoryImageSize() const { return m_Memory.imageSize; }

    int32_t GetLayerCount() const;
    // Logs the layer index when it is out of range.
    bool ValidateLayerIndex(int32_t layer) const;
    const veltrin::animation::StateMachineMemory* GetLayerStateMachineMemory(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    // The state by its index in the layer's state machine.
    bool GetStateInfo(int32_t layer, int32_t stateIndex, AnimatorStateInfo& info) const;
    // which: 0 the current state, 1 the next one while in transition, 2 the one being left.
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;

    // Asks the layer's state machine to go to the state at its next step. layer -1: the layer that
    // has the state. A normalised time of -infinity keeps a state that already plays.
    bool GotoState(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration, float transitionTime);
    bool ResolveGotoLayer(int32_t& layer, uint32_t stateID) const;
    bool FindLayerOfState(uint32_t stateID, int32_t& layer, int32_t& stateIndex) const;

    // Deliver a message to the behaviours of a state (or state machine) of a layer; true when at
    // least one method ran to its end.
    static bool SendStateMessage(const StateMachineBehaviourContext& context, const AnimatorStateInfo& state, int32_t layer,
                                 int32_t messageID);
    static bool SendStateMachineMessage(const StateMachineBehaviourContext& context, uint32_t fullPathHash, int32_t layer,
                                        int32_t messageID);

    const veltrin::animation::ControllerConstant* GetControllerConstant() const { return m_Memory.constant; }
    veltrin::animation::ControllerInput* GetControllerInput() const { return m_Memory.input; }
    veltrin::animation::ControllerMemory* GetControllerMemory() const { return m_Memory.memory; }
    veltrin::animation::ControllerWorkspace* GetControllerWorkspace() const { return m_Memory.workspace; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // The motion-set mixer of a state machine's motion set; null when there is none.
    AnimationMixerPlayable* GetMotionSetMixer(uint32_t stateMachine, uint32_t motionSet) const;
    const StateMachineBehaviourContext& GetBehaviourContext() const { return m_BehaviourContext; }
    // The clips the state machines' clip nodes play, by clip index: the animation set the animator
    // bound for this controller. Without one the clip nodes play nothing.
    void SetAnimationSet(const AnimationSet* set)
    {
        m_AnimationSet = set;
        m_StateGraph.SetClips(set);
    }
    const AnimationSet* GetAnimationSet() const { return m_AnimationSet; }

private:
    // The controller records, each freed on its own; the memory part by part (image size 0) or,
    // once flattened or restored from an image, as the one block that holds it.
    struct Memory
    {
        virtual ~Memory() = default;
        const veltrin::animation::ControllerConstant* constant = nullptr;
        veltrin::animation::ControllerInput* input = nullptr;
        veltrin::animation::ControllerMemory* memory = nullptr;
        veltrin::animation::ControllerWorkspace* workspace = nullptr;
        uint32_t imageSize = 0;
    };
    struct MotionSetMixers
    {
        AnimationMixerPlayable** mixers = nullptr;
        uint32_t count = 0;
    };

    void ReleaseRecords();
    void FreeMotionSetMixers();
    void BuildGraph(const veltrin::animation::ControllerConstant& constant);
    const veltrin::animation::ControllerConstant* GetCurrentAsset() const;
    // The value of a parameter id after the checks every operation shares; result 1 when usable.
    int32_t FindParameter(uint32_t id, bool setter, uint32_t kind, uint32_t& index) const;
    static bool DispatchBehaviourMessage(const StateMachineBehaviourContext& context, uint32_t stateID, int32_t layer,
                                         int32_t messageID, const AnimatorStateInfo* state);

    InstanceID m_Controller = 0;
    Memory m_Memory;
    dynamic_array<int32_t> m_BehaviourInstances{kMemDynamicArray};
    StateMachineBehaviourContext m_BehaviourContext;
    MotionSetMixers* m_MotionSetMixers = nullptr;
    uint32_t m_MotionSetMixerCount = 0;
    AnimationStatePlayableGraph m_StateGraph;
    const AnimationSet* m_AnimationSet = nullptr;
};
