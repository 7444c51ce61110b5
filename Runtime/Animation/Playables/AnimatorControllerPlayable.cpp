/*
 * Runs an animator controller as a graph node: it owns the controller's input, memory and
 * workspace records and the mixers its state machines play into. SetController leads to Rebuild,
 * which replaces the records and the graph below together. In a frame, UpdateController steps the
 * machines and sets the layer weights, BeginEvaluation hands each layer its last output and body
 * mask, and Evaluate runs the graph and writes curve-driven parameters back into the memory.
 * Parameter and goto calls change those records between updates, and behaviours receive messages
 * by state and layer. A behaviour may remove the controller during a step, so code after a message
 * must check again.
 */
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Runtime/Veltrin/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Hidden and never saved.
constexpr uint32_t kBehaviourCloneHideFlags = 61;
// The cache index of the first behaviour message; the others follow in bit order.
constexpr int32_t kFirstBehaviourCacheIndex = 21;

// One hook shared by every controller playable. While it is null no behaviour message is delivered
// and no per-animator copy is made.
IStateMachineBehaviourScripting* s_BehaviourScripting = nullptr;

void Warn(const char* message, InstanceID instanceID)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogScriptingWarning, instanceID, 0, 0);
}

// The index is not checked here: callers validate it first, since a negative layer would turn into
// a huge unsigned index.
const LayerConstant* Layer(const ControllerConstant& constant, int32_t layer)
{
    return constant.m_LayerArray[uint32_t(layer)].Get();
}

// Gives null for a layer without a machine; an index of -1, read as unsigned, lies above any real
// count and fails the comparison.
const StateMachineConstant* StateMachineOf(const ControllerConstant& constant, const LayerConstant& layer)
{
    return layer.m_StateMachineIndex < constant.m_StateMachineCount
               ? constant.m_StateMachineArray[layer.m_StateMachineIndex].Get()
               : nullptr;
}
} // namespace

IStateMachineBehaviourScripting* GetStateMachineBehaviourScripting()
{
    return s_BehaviourScripting;
}

void SetStateMachineBehaviourScripting(IStateMachineBehaviourScripting* scripting)
{
    s_BehaviourScripting = scripting;
}

// Accepts exactly one of the bits 1 to 64: message 4 is bit 2 and gives 21 + 2 = 23, while 3 has
// two bits set and gives -1.
int32_t GetStateMachineBehaviourCacheIndex(int32_t messageID)
{
    for (int32_t bit = 0; bit < 7; ++bit)
        if (messageID == (1 << bit))
            return kFirstBehaviourCacheIndex + bit;
    return -1;
}

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    // The context holds the node's own address, so the node must stay where it was built. The
    // animator is filled in by InstantiateBehaviours.
    m_BehaviourContext.playable = this;
    m_BehaviourContext.sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // An owner that destroys the node without releasing it first must not leak its records.
    ReleaseRecords();
    FreeMotionSetMixers();
}

// The controller is kept as an instance id and looked up on each call, so an id that no longer
// resolves, or that resolves to an object of another class, gives null instead of a stale pointer.
RuntimeAnimatorController* AnimatorControllerPlayable::GetController() const
{
    if (m_Controller == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(m_Controller);
    return object != nullptr && IsDerivedFrom(*object, RuntimeAnimatorController::kClassID)
               ? static_cast<RuntimeAnimatorController*>(object)
               : nullptr;
}

const ControllerConstant* AnimatorControllerPlayable::GetCurrentAsset() const
{
    const RuntimeAnimatorController* controller = GetController();
    return controller != nullptr ? controller->GetAsset() : nullptr;
}

const StateMachineBehaviourVectorDescription& AnimatorControllerPlayable::GetBehaviourDescription() const
{
    // A static empty description lets the method return a reference even without a controller;
    // lookups in it simply find no range.
    static const StateMachineBehaviourVectorDescription empty;
    const RuntimeAnimatorController* controller = GetController();
    return controller != nullptr ? controller->GetBehaviourDescription() : empty;
}

// --- records and graph ---

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    const InstanceID id = controller != nullptr ? controller->GetInstanceID() : 0;
    // Assigning the controller already in use changes nothing, so its states and parameters carry
    // on instead of starting over.
    if (id == m_Controller)
        return;
    m_Controller = id;
    Rebuild();
}

void AnimatorControllerPlayable::ReleaseRecords()
{
    // An image block holds the memory alone: input and workspace stay records of their own.
    DestroyControllerInput(m_Memory.input, m_Allocator);
    // The memory exists in one of two forms. A nonzero imageSize means a single flat block, freed
    // in one go; otherwise it was built piece by piece and needs the matching destroy function.
    if (m_Memory.imageSize != 0)
        memory::Delete(m_Allocator, m_Memory.memory);
    else
        DestroyControllerMemory(m_Memory.memory, m_Allocator);
    DestroyControllerWorkspace(m_Memory.workspace, m_Allocator);
    // The fields are cleared because a release can happen more than once, for instance in Rebuild
    // and later in the destructor, and must not free the same records twice.
    m_Memory.constant = nullptr;
    m_Memory.input = nullptr;
    m_Memory.memory = nullptr;
    m_Memory.workspace = nullptr;
    m_Memory.imageSize = 0;
}

// Turns memory that was built piece by piece into one contiguous block and marks it by imageSize.
// Pointers into the old memory are invalid afterwards.
void AnimatorControllerPlayable::FlattenControllerMemory()
{
    if (m_Memory.memory == nullptr || m_Memory.imageSize != 0)
        return;
    dynamic_array<uint8_t> image(kMemDynamicArray);
    WriteControllerMemoryImage(*m_Memory.memory, image);
    void* block = m_Allocator.Allocate(image.size(), 16);
    // Without a block the existing memory stays in use as it is; it is destroyed only once the
    // copy has been made.
    if (block == nullptr)
        return;
    std::memcpy(block, image.data(), image.size());
    DestroyControllerMemory(m_Memory.memory, m_Allocator);
    m_Memory.memory = static_cast<ControllerMemory*>(block);
    m_Memory.imageSize = uint32_t(image.size());
}

// Replaces the controller's memory by a copy of an image and puts the controller into playback.
// The image must come from memory of the same controller, as its bytes become the live memory
// unchanged. Returns false, with the old memory intact, when there are no records, no image or no
// room.
bool AnimatorControllerPlayable::InstallControllerMemoryImage(const void* image, size_t size)
{
    if (image == nullptr || size == 0 || m_Memory.constant == nullptr || m_Memory.memory == nullptr)
        return false;
    void* block = m_Memory.memory;
    // A block from an earlier image is reused if it is large enough: 4000 bytes fit into one of
    // 4096. Memory that was built piece by piece has imageSize 0, so it takes the allocating path
    // whatever the size.
    if (m_Memory.imageSize < size)
    {
        void* grown = m_Allocator.Allocate(size, 16);
        if (grown == nullptr)
            return false;
        if (m_Memory.imageSize != 0)
            memory::Delete(m_Allocator, m_Memory.memory);
        else
            DestroyControllerMemory(m_Memory.memory, m_Allocator);
        block = grown;
    }
    // Every reference inside the image is an offset, so the copied bytes are the memory itself.
    std::memcpy(block, image, size);
    m_Memory.memory = static_cast<ControllerMemory*>(block);
    m_Memory.imageSize = uint32_t(size);
    // Set after the copy, which overwrites the whole record. Unforced updates are then skipped, so
    // the installed state is not advanced.
    m_Memory.memory->m_InPlayback = true;

    // The state playables belong to the state the machines left; the next update builds them anew.
    const ControllerConstant& constant = *m_Memory.constant;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const uint32_t motionSets = constant.m_StateMachineArray[i]->m_MotionSetCount;
        for (uint32_t j = 0; j < motionSets; ++j)
        {
            AnimationMixerPlayable* mixer = GetMotionSetMixer(i, j);
            if (mixer == nullptr)
                continue;
            // The input is unhooked before it is destroyed, so the mixer keeps no pointer to a
            // freed node. Its memory is released by the walk before DestroyTree gives the blocks
            // back to this node's allocator.
            auto drop = [&](int32_t port) {
                AnimationPlayable* input = mixer->GetAnimationInput(port);
                if (input == nullptr)
                    return;
                DisconnectAnimationPlayableInput(mixer, port);
                VisitPlayableGraph(input);
                input->DestroyTree(m_Allocator);
            };
            if (mixer->GetInputCount() == 2)
                drop(1);
            if (mixer->GetInputCount() != 0)
                drop(0);
        }
    }
    return true;
}

// Frees the lookup table alone. The mixers it points to are nodes of the graph and go when the
// tree under the layer mixer is destroyed.
void AnimatorControllerPlayable::FreeMotionSetMixers()
{
    if (m_MotionSetMixers == nullptr)
        return;
    for (uint32_t j = 0; j < m_MotionSetMixerCount; ++j)
        memory::Delete(m_Allocator, m_MotionSetMixers[j].mixers);
    memory::Delete(m_Allocator, m_MotionSetMixers);
    m_MotionSetMixers = nullptr;
    m_MotionSetMixerCount = 0;
}

// Starts over from the current asset: old records go, new ones are made, the old graph is
// destroyed and a new one is built. Without an asset it only tears down, which ReleaseResources
// uses.
void AnimatorControllerPlayable::Rebuild()
{
    ReleaseRecords();
    FreeMotionSetMixers();

    const ControllerConstant* constant = GetCurrentAsset();
    if (constant != nullptr)
    {
        m_Memory.constant = constant;
        m_Memory.input = CreateControllerInput(*constant, m_Allocator);
        m_Memory.memory = CreateControllerMemory(*constant, m_Allocator);
        m_Memory.workspace = CreateControllerWorkspace(*constant, m_Allocator);
        // The three records exist together or not at all, so the rest of the class can test the
        // memory and rely on the input and workspace as well.
        if (m_Memory.input == nullptr || m_Memory.memory == nullptr || m_Memory.workspace == nullptr)
            ReleaseRecords();
    }

    // The graph below: whatever hangs there now goes.
    FreeMotionSetMixers();
    for (int32_t port = GetInputCount() - 1; port >= 0; --port)
    {
        AnimationPlayable* input = GetAnimationInput(port);
        if (input == nullptr)
            continue;
        // Disconnected first, so this node holds no pointer to a tree that is about to be
        // destroyed.
        DisconnectAnimationPlayableInput(this, port);
        VisitPlayableGraph(input);
        input->DestroyTree(m_Allocator);
    }
    // Memory is present only if the asset was, so the constant can be dereferenced here.
    if (m_Memory.memory != nullptr)
        BuildGraph(*constant);
}

// Builds the graph below this node: a layer mixer, under it a mixer for each layer that has a
// state machine, and two empty ports on each of those mixers for the state playables. The table of
// mixers, by machine and motion set, lets the machines reach their own mixers directly.
void AnimatorControllerPlayable::BuildGraph(const ControllerConstant& constant)
{
    AnimationLayerMixerPlayable* layerMixer = CreateAnimationPlayable<AnimationLayerMixerPlayable>(m_Allocator);
    if (layerMixer == nullptr)
        return;
    // After a rebuild port 0 already exists and is used again, because GetLayerMixer looks for the
    // layer mixer there; on the first build a port has to be added.
    ConnectAnimationPlayables(layerMixer, this, 0, GetInputCount() > 0 ? 0 : -1);

    bool ok = true;
    m_MotionSetMixers = memory::NewArray<MotionSetMixers>(m_Allocator, constant.m_StateMachineCount, ok);
    if (!ok)
        return;
    m_MotionSetMixerCount = constant.m_StateMachineCount;
    for (uint32_t j = 0; j < m_MotionSetMixerCount; ++j)
    {
        const uint32_t count = constant.m_StateMachineArray[j]->m_MotionSetCount;
        m_MotionSetMixers[j].mixers = memory::NewArray<AnimationMixerPlayable*>(m_Allocator, count, ok);
        // A failed row gets count 0, so GetMotionSetMixer answers null for it instead of reading a
        // missing array.
        m_MotionSetMixers[j].count = ok ? count : 0;
    }

    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant& layer = *constant.m_LayerArray[i];
        const uint32_t j = layer.m_StateMachineIndex;
        if (j >= constant.m_StateMachineCount)
            continue;
        m_Memory.memory->m_StateMachineMemory[j]->m_InInterruptedTransition = false;
        AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(m_Allocator);
        if (mixer == nullptr)
            continue;
        ConnectAnimationPlayables(mixer, layerMixer, 0, -1);
        // Port 0 plays the current state, port 1 the next one during a transition.
        mixer->SetInputConnection(nullptr, -1);
        mixer->SetInputConnection(nullptr, -1);
        // Adding the empty ports through SetInputConnection raised the flag. Lowering it keeps the
        // node's own construction from asking the animator for a rebind.
        mixer->ClearGraphChanged();
        // Layers sharing a machine differ by motion set: with layers using sets 0 and 1 of machine
        // 0, their mixers land in entries 0 and 1 of that machine's row.
        const uint32_t k = layer.m_StateMachineMotionSetIndex;
        if (k < m_MotionSetMixers[j].count)
            m_MotionSetMixers[j].mixers[k] = mixer;
    }
}

// Notices that the controller's constant was replaced while the id stayed the same, and rebuilds.
// The stored constant is compared by address only, so it may already be gone. It also retries
// after a failed creation, which leaves the stored constant null.
void AnimatorControllerPlayable::RefreshController()
{
    if (m_Controller != 0 && GetCurrentAsset() != m_Memory.constant)
        Rebuild();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    // Only this node connects its port 0: it holds the layer mixer whenever it holds anything.
    return GetInputCount() > 0 ? static_cast<AnimationLayerMixerPlayable*>(GetAnimationInput(0)) : nullptr;
}

// Null has three causes: no table, an index out of range, or a slot whose layer got no mixer.
// Callers have to expect it.
AnimationMixerPlayable* AnimatorControllerPlayable::GetMotionSetMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    if (m_MotionSetMixers == nullptr || stateMachine >= m_MotionSetMixerCount ||
        motionSet >= m_MotionSetMixers[stateMachine].count)
        return nullptr;
    return m_MotionSetMixers[stateMachine].mixers[motionSet];
}

// --- node operations ---

void AnimatorControllerPlayable::PrepareFrame(const PlayableFrameData& data)
{
    // Not forced, so a controller in playback is left at the state it was given.
    UpdateController(data, false);
}

void AnimatorControllerPlayable::ReleaseResources()
{
    if (m_MemoryBound && m_Controller != 0)
    {
        // With the id cleared Rebuild finds no asset, so it frees the records and the graph
        // without making new ones.
        m_Controller = 0;
        Rebuild();
    }
    m_MemoryBound = false;
    AnimationPlayable::ReleaseResources();
}

void AnimatorControllerPlayable::Destroy(memory::Allocator& allocator)
{
    FreeMotionSetMixers();
    AnimationPlayable::Destroy(allocator);
}

// Answers from the controller's clip list and does not ask the inputs, whose clips change with the
// playing states. Without records it adds nothing.
void AnimatorControllerPlayable::CollectClips(std::vector<AnimationClip*>& clips)
{
    const RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr || m_Memory.memory == nullptr)
        return;
    for (const PPtr<AnimationClip>& reference : controller->GetAnimationClipsNoCopy())
    {
        Object* object = DereferenceInstanceID(reference.GetInstanceID());
        // An unresolved clip is added as null rather than skipped, so positions in the result
        // still match the controller's list.
        clips.push_back(object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID)
                            ? static_cast<AnimationClip*>(object)
                            : nullptr);
    }
}

void AnimatorControllerPlayable::CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

void AnimatorControllerPlayable::ReleaseBindings()
{
    // Picks up a replaced constant first, so the inputs asked next belong to the current graph.
    RefreshController();
    AnimationPlayable::ReleaseBindings();
}

void AnimatorControllerPlayable::LinkDependencies(ObjectUserList& users)
{
    if (RuntimeAnimatorController* controller = GetController())
        controller->LinkUser(users);
    AnimationPlayable::LinkDependencies(users);
}

// Starts the step for the graph below without passing on the output it was given. A layer receives
// its own last output instead, so a pose captured inside a layer is that layer's pose and not the
// blended result.
void AnimatorControllerPlayable::BeginEvaluation(const AnimationPlayableEvaluationConstant& constant, PoseOutput*)
{
    const ControllerConstant* c = m_Memory.constant;
    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (m_Controller == 0 || c == nullptr || layerMixer == nullptr)
        return;
    m_GraphChanged = false;
    layerMixer->ClearGraphChanged();
    for (int32_t i = 0; i < layerMixer->GetInputCount(); ++i)
    {
        AnimationPlayable* input = layerMixer->GetAnimationInput(i);
        if (input == nullptr)
            continue;
        input->BeginEvaluation(constant, layerMixer->GetLayerOutput(i));
        // The mask is borrowed from the controller's constant. Setting it again on each step keeps
        // it in line with the records after a rebuild.
        if (AnimationLayer* layer = layerMixer->GetLayer(i); layer != nullptr && uint32_t(i) < c->m_LayerCount)
            layer->bodyMask = &c->m_LayerArray[uint32_t(i)]->m_BodyMask;
    }
}

// Evaluates the graph first, then copies animated values that drive parameters into the
// controller's memory. The machines therefore see them at the next update. The parameter step is
// skipped quietly when a record or binding it needs is absent.
void AnimatorControllerPlayable::Evaluate(const AnimationPlayableEvaluationConstant& constant,
                                          const AnimationPlayableEvaluationInput& input, PoseOutput& output)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* playable = GetAnimationInput(i))
            playable->Evaluate(constant, input, output);

    const ControllerConstant* c = m_Memory.constant;
    const RuntimeAnimatorController* controller = GetController();
    if (controller == nullptr || c == nullptr || m_Memory.memory == nullptr || constant.valuesConstant == nullptr ||
        output.values == nullptr || c->m_Values.IsNull())
        return;
    const ClipSetBindings* bindings = controller->GetAnimationSetBindings();
    if (bindings == nullptr)
        return;
    // Parameters driven by curves take their animated values. A map that does not fit both value
    // sets (bindings made for another constant) is not trusted.
    const AnimationSet& set = *bindings->animationSet;
    const ValueArrayConstant& parameters = *c->m_Values;
    if (set.valueCount != parameters.m_Count)
        return;
    // The map holds, per parameter, the index of the graph value that drives it, or -1 for none.
    // With 3 graph values, entries from -1 to 2 pass; a single one outside ends the method before
    // anything is copied.
    for (uint32_t p = 0; p < set.valueCount; ++p)
        if (set.curveOfValue[p] < -1 || set.curveOfValue[p] >= int32_t(constant.valuesConstant->m_Count))
            return;
    CopyValuesByDestinationMap(*constant.valuesConstant, *output.values, parameters, *m_Memory.memory->m_Values,
                               set.curveOfValue);
}

// --- updates ---

void AnimatorControllerPlayable::UpdateController(const PlayableFrameData& data, bool force)
{
    if (m_Controller == 0 || GetInputCount() == 0 || GetAnimationInput(0) == nullptr || m_Memory.memory == nullptr)
        return;
    // This can replace or remove the records, so the memory pointer is taken after it and tested
    // again.
    RefreshController();
    ControllerMemory* memory = m_Memory.memory;
    if (memory == nullptr || (!force && memory->m_InPlayback))
        return;
    const float deltaTime = float(data.time - data.lastTime);
    // The first step in which time passes moves the stage from 0 to 1; steps of zero length leave
    // it at 0. FinishUpdate makes it 2 afterwards.
    if (memory->m_FirstEval == 0 && deltaTime != 0.0f)
        memory->m_FirstEval = 1;
    UpdateController(deltaTime);
}

// Steps each state machine once with the inputs of the layers that use it, lowers the consumed
// triggers, then turns layer weights and blending modes into settings of the layer mixer. The
// machines write into the mixers of the graph, so the records and the graph must come from the
// same constant.
void AnimatorControllerPlayable::UpdateController(float deltaTime)
{
    const RuntimeAnimatorController* controller = GetController();
    const ControllerConstant* c = m_Memory.constant;
    if (controller == nullptr || c == nullptr || m_Memory.memory == nullptr)
        return;
    ControllerInput& input = *m_Memory.input;
    ControllerMemory& memory = *m_Memory.memory;
    ControllerWorkspace& workspace = *m_Memory.workspace;
    ValueArray& values = *memory.m_Values;

    // There is one reset flag per bool value, since triggers are stored among the bools. Flags
    // from the last update must go, or a trigger raised since then would be lowered unseen.
    const uint32_t resetCount = values.m_BoolCount;
    if (workspace.m_TriggerResetFlags != nullptr)
        std::fill(workspace.m_TriggerResetFlags, workspace.m_TriggerResetFlags + resetCount, uint8_t(0));
    workspace.m_IKOnFeet = false;

    for (uint32_t j = 0; j < c->m_StateMachineCount; ++j)
    {
        StateMachineInput step;
        step.m_DeltaTime = deltaTime;
        step.m_ClipOverrides = controller->GetClipOverrides();
        step.m_ClipList = m_AnimationSet;
        step.m_BlendTreeClips = m_StateGraph.GetBlendTreeClips();
        step.m_Speed = input.m_Speed;
        step.m_Values = &values;
        step.m_MotionSetWeights = workspace.m_MotionSetWeights;
        step.m_EvaluationState = memory.m_FirstEval;
        step.m_BehaviourSender = this;
        step.m_Allocator = &m_Allocator;
        step.m_Graph = &m_StateGraph;
        const StateMachineConstant& machine = *c->m_StateMachineArray[j];
        // Collects, for the current machine, the weight of each motion set from the layers that
        // share the machine.
        for (uint32_t i = 0; i < c->m_LayerCount; ++i)
        {
            const LayerConstant& layer = *c->m_LayerArray[i];
            if (layer.m_StateMachineIndex != j)
                continue;
            const uint32_t k = layer.m_StateMachineMotionSetIndex;
            float weight = 1.0f;
            // The layer with motion set 0 leads the machine: it supplies the goto request and the
            // layer index, and counts fully. A synced layer at weight 0.5 counts 0.5 if it affects
            // timing and 0 otherwise.
            if (k == 0)
            {
                step.m_GotoStateInfo = input.m_GotoStateInfos != nullptr ? &input.m_GotoStateInfos[i] : nullptr;
                step.m_LayerIndex = int32_t(i);
            }
            else
            {
                weight = layer.m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[i] : 0.0f;
            }
            if (workspace.m_MotionSetWeights != nullptr && k < machine.m_MotionSetCount)
                workspace.m_MotionSetWeights[k] = weight;
        }
        StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[j];
        machineWorkspace.m_ValuesConstant = c->m_Values.Get();
        machineWorkspace.m_TriggerResetFlags = workspace.m_TriggerResetFlags;
        StateMachineOutput& output = *workspace.m_StateMachineOutputs[j];
        // The machine gets its own row of mixers, indexed by motion set, or null when the table
        // was not built.
        output.m_MotionSetMixers = m_MotionSetMixers != nullptr && j < m_MotionSetMixerCount
                                       ? reinterpret_cast<StatePlayable**>(m_MotionSetMixers[j].mixers)
                                       : nullptr;
        // Advances the machine and may call behaviours, which can change or remove this
        // controller. After a stop the references taken above must not be used, hence the
        // immediate return.
        EvaluateStateMachine(machine, step, output, *memory.m_StateMachineMemory[j], machineWorkspace);
        // A behaviour took the controller away during the step: its records are gone.
        if (IsEvaluationStopped(step))
            return;
        // One machine asking for it is enough; a later machine that does not ask must not clear
        // it.
        workspace.m_IKOnFeet = workspace.m_IKOnFeet || output.m_IKOnFeet;
    }

    // Triggers consumed by any machine are lowered only now, so that every machine saw them.
    if (workspace.m_TriggerResetFlags != nullptr)
        for (uint32_t b = 0; b < resetCount; ++b)
            if (workspace.m_TriggerResetFlags[b] != 0)
                values.m_BoolValues[b] = false;

    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (layerMixer == nullptr)
        return;
    for (uint32_t i = 0; i < c->m_LayerCount && int32_t(i) < layerMixer->GetInputCount(); ++i)
    {
        const LayerConstant& layer = *c->m_LayerArray[i];
        // The first layer is the base and has full weight whatever its stored weight says, as has
        // a layer without a machine.
        float weight = 1.0f;
        if (i != 0 && layer.m_StateMachineIndex < c->m_StateMachineCount)
        {
            const StateMachineMemory& machine = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
            const float autoWeight = layer.m_StateMachineMotionSetIndex < machine.m_MotionSetCount
                                         ? machine.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                                         : 0.0f;
            // The weight set for the layer is scaled by the one its motion set reports: 0.5 and
            // 0.8 give 0.4. A motion set out of range counts as 0 and silences the layer.
            weight = memory.m_LayerWeights[i] * autoWeight;
        }
        layerMixer->SetInputWeight(int32_t(i), weight);
        if (AnimationLayer* record = layerMixer->GetLayer(int32_t(i)))
            record->additive = layer.m_LayerBlendingMode == kLayerBlendingModeAdditive;
    }
}

// Ends the first-evaluation stage once an update with elapsed time has run. It acts on stage 1
// only, so a controller that has not yet seen time pass keeps waiting at 0.
void AnimatorControllerPlayable::FinishUpdate()
{
    if (m_Controller != 0 && m_Memory.memory != nullptr && m_Memory.memory->m_FirstEval == 1)
        m_Memory.memory->m_FirstEval = 2;
}

// --- parameters ---

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, bool setter, uint32_t kind, uint32_t& index) const
{
    if (!IsControllerActive())
        return kParameterNoControllerMemory;
    const ValueArrayConstant* parameters = m_Memory.constant->m_Values.Get();
    const int32_t valueIndex = FindValueIndex(parameters, id);
    if (valueIndex == -1)
        return kParameterNotFound;
    if (setter)
    {
        const RuntimeAnimatorController* controller = GetController();
        const ClipSetBindings* bindings = controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
        // A value driven by a curve is refused to setters, as Evaluate would overwrite it from the
        // animation anyway.
        if (bindings != nullptr && uint32_t(valueIndex) < bindings->animationSet->valueCount &&
            bindings->animationSet->curveOfValue[valueIndex] != -1)
            return kParameterControlledByCurve;
    }
    const ValueConstant& value = parameters->m_ValueArray[uint32_t(valueIndex)];
    // A trigger is stored as a bool, so the bool methods accept both types; the other kinds must
    // match exactly.
    const bool matches = kind == kBoolType ? (value.m_Type == kBoolType || value.m_Type == kTriggerType) : value.m_Type == kind;
    if (!matches)
        return kParameterWrongType;
    // This is the slot in the array of the value's own type, such as m_FloatValues, and not the
    // position in the parameter list.
    index = value.m_Index;
    return kParameterSucceeded;
}

// Without live records the result is 0. For an unknown id or a wrong type the caller's variable is
// left untouched, so the return code has to be checked first.
int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, false, kFloatType, index);
    if (result == kParameterNoControllerMemory)
        value = 0.0f;
    else if (result == kParameterSucceeded)
        value = m_Memory.memory->m_Values->m_FloatValues[index];
    return result;
}

// Nothing is written unless the lookup succeeds; the code tells the caller why a value was
// refused.
int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, true, kFloatType, index);
    if (result == kParameterSucceeded)
        m_Memory.memory->m_Values->m_FloatValues[index] = value;
    return result;
}

// Treats failures as GetFloat does: 0 without records, an untouched variable for an unknown id or
// a wrong type.
int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, false, kInt32Type, index);
    if (result == kParameterNoControllerMemory)
        value = 0;
    else if (result == kParameterSucceeded)
        value = m_Memory.memory->m_Values->m_IntValues[index];
    return result;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, true, kInt32Type, index);
    if (result == kParameterSucceeded)
        m_Memory.memory->m_Values->m_IntValues[index] = value;
    return result;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, false, kBoolType, index);
    if (result == kParameterNoControllerMemory)
        value = false;
    else if (result == kParameterSucceeded)
        value = m_Memory.memory->m_Values->m_BoolValues[index];
    return result;
}

// Also raises a trigger, which UpdateController lowers again once a state machine has consumed it.
int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    uint32_t index = 0;
    const int32_t result = FindParameter(id, true, kBoolType, index);
    if (result == kParameterSucceeded)
        m_Memory.memory->m_Values->m_BoolValues[index] = value;
    return result;
}

// --- layers and states ---

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsControllerActive() ? int32_t(m_Memory.constant->m_LayerCount) : 0;
}

// The checking form for calls from outside: a bad index is reported against the controller, while
// an inactive controller just fails without a message.
bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    if (!IsControllerActive())
        return false;
    if (layer >= 0 && layer < GetLayerCount())
        return true;
    char message[64];
    std::snprintf(message, sizeof(message), "Invalid Layer Index '%d'", layer);
    Warn(message, m_Controller);
    return false;
}

// Returns null quietly, without the warning of ValidateLayerIndex. Layers that share a machine get
// the same memory, so a synced layer reports the transitions of the layer it follows.
const StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int32_t layer) const
{
    if (!IsControllerActive() || layer < 0 || layer >= GetLayerCount())
        return nullptr;
    const uint32_t j = Layer(*m_Memory.constant, layer)->m_StateMachineIndex;
    return j < m_Memory.memory->m_StateMachineCount ? m_Memory.memory->m_StateMachineMemory[j].Get() : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t stateIndex, AnimatorStateInfo& info) const
{
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    if (memory == nullptr || stateIndex < 0)
        return false;
    const StateMachineConstant* machine = StateMachineOf(*m_Memory.constant, *Layer(*m_Memory.constant, layer));
    if (machine == nullptr || uint32_t(stateIndex) >= machine->m_StateConstantCount)
        return false;
    // The index is matched against the current state, then the next one. Anything else is
    // described as the exit state, with the exit duration and speed and a time of 1, meaning
    // played to its end.
    const int which = stateIndex == memory->m_CurrentStateIndex ? 0 : stateIndex == memory->m_NextStateIndex ? 1 : 2;
    const StateConstant& state = *machine->m_StateConstantArray[uint32_t(stateIndex)];
    info.nameHash = int32_t(state.m_NameID);
    info.pathHash = int32_t(state.m_PathID);
    info.fullPathHash = int32_t(state.m_FullPathID);
    info.normalizedTime = which == 0 ? memory->m_CurrentStatePreviousTime : which == 1 ? memory->m_NextStatePreviousTime : 1.0f;
    info.length = which == 0 ? memory->m_CurrentStateDuration : which == 1 ? memory->m_NextStateDuration : memory->m_ExitStateDuration;
    info.speed = state.m_Speed;
    info.speedMultiplier = which == 0   ? memory->m_CurrentStateSpeedModifier
                           : which == 1 ? memory->m_NextStateSpeedModifier
                                        : memory->m_ExitStateSpeedModifier;
    info.tagHash = int32_t(state.m_TagID);
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

// Takes 0 for the current, 1 for the next and 2 for the exit state. The next state counts only
// during a transition; otherwise, and for other numbers, the index stays -1 and GetStateInfo
// returns false.
bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    if (memory == nullptr)
        return false;
    int32_t index = -1;
    if (which == 0)
        index = memory->m_CurrentStateIndex;
    else if (which == 1)
        index = memory->m_InTransition ? memory->m_NextStateIndex : -1;
    else if (which == 2)
        index = memory->m_ExitStateIndex;
    return GetStateInfo(layer, index, info);
}

// --- gotos ---

bool AnimatorControllerPlayable::FindLayerOfState(uint32_t stateID, int32_t& layer, int32_t& stateIndex) const
{
    // Needs live records, which the caller has checked.
    const ControllerConstant& c = *m_Memory.constant;
    for (uint32_t i = 0; i < c.m_LayerCount; ++i)
    {
        const LayerConstant& candidate = *c.m_LayerArray[i];
        // Synced layers are passed over because they share the machine, and so the states, of the
        // layer with motion set 0. The first layer in order that knows the state wins.
        if (candidate.m_StateMachineMotionSetIndex != 0)
            continue;
        const StateMachineConstant* machine = StateMachineOf(c, candidate);
        if (machine == nullptr)
            continue;
        const int32_t index = FindStateIndexById(*machine, stateID);
        if (index != -1)
        {
            layer = int32_t(i);
            stateIndex = index;
            return true;
        }
    }
    return false;
}

// Turns the requested layer into one that can take a goto, writing the choice back. A layer of -1
// means to search: state id 0 picks layer 0, another id the first layer holding that state. If
// none does, layer stays -1 and the validation below refuses it.
bool AnimatorControllerPlayable::ResolveGotoLayer(int32_t& layer, uint32_t stateID) const
{
    if (!IsControllerActive())
        return false;
    if (layer == -1)
    {
        int32_t stateIndex = -1;
        if (stateID == 0)
            layer = 0;
        else if (!FindLayerOfState(stateID, layer, stateIndex))
            Warn("Animator.GotoState: State could not be found", m_Controller);
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const ControllerConstant& c = *m_Memory.constant;
    const LayerConstant& resolved = *Layer(c, layer);
    if (int32_t(resolved.m_StateMachineIndex) == -1)
        return false;
    if (resolved.m_StateMachineIndex >= c.m_StateMachineCount)
    {
        Warn("Animator.GotoState: Cannot find statemachine", m_Controller);
        return false;
    }
    // A synced layer has no states of its own to jump to; the request has to go to the layer with
    // motion set 0, which is also the one UpdateController reads requests from.
    if (resolved.m_StateMachineMotionSetIndex != 0)
    {
        Warn("Calling Animator.GotoState on Synchronize layer", m_Controller);
        return false;
    }
    return true;
}

// Only records the request; the state machine takes it up at the next update. A later request for
// the same layer before that update replaces the earlier one.
bool AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration,
                                           float transitionTime)
{
    if (!ResolveGotoLayer(layer, stateID))
        return false;
    // Negative infinity stands for no given start time. If the state is already the current one,
    // the call succeeds and lets it play on; otherwise the state starts at 0. The id may be any of
    // the three hashes of the state.
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f)
    {
        AnimatorStateInfo current;
        if (GetAnimatorStateInfo(layer, 0, current) &&
            (stateID == uint32_t(current.fullPathHash) || stateID == uint32_t(current.pathHash) ||
             stateID == uint32_t(current.nameHash)))
            return true;
        normalizedTime = 0.0f;
    }
    const uint32_t j = Layer(*m_Memory.constant, layer)->m_StateMachineIndex;
    m_Memory.memory->m_StateMachineMemory[j]->m_ActiveGotoState = true;
    // Requests are stored per layer, while the flag above sits in the machine; UpdateController
    // joins them by passing on the request of the machine's leading layer.
    GotoStateInfo& request = m_Memory.input->m_GotoStateInfos[layer];
    request.m_StateID = stateID;
    request.m_NormalizedTimeOffset = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_NormalizedTransitionTime = transitionTime;
    return true;
}

// --- behaviours ---

void AnimatorControllerPlayable::InstantiateBehaviours(Animator& animator)
{
    const RuntimeAnimatorController* controller = GetController();
    // A filled list means the behaviours already exist, so a second call adds no further copies;
    // DestroyBehaviours has to empty it first.
    if (controller == nullptr || !m_BehaviourInstances.empty() || controller->GetAsset() == nullptr)
        return;
    const RuntimeAnimatorController::Behaviours& behaviours = controller->GetBehaviours();
    m_BehaviourInstances.reserve(behaviours.size());
    m_BehaviourContext.animator = &animator;
    IStateMachineBehaviourScripting* scripting = s_BehaviourScripting;
    for (const StateMachineBehaviourReference& reference : behaviours)
    {
        Object* object = DereferenceInstanceID(reference.GetInstanceID());
        if (object != nullptr && scripting != nullptr && scripting->IsPerAnimatorBehaviour(*object))
        {
            Object* copy = scripting->CloneBehaviour(*object);
            // A failed copy still takes a slot, as 0. The list must stay parallel to the
            // controller's behaviours, because the dispatch reaches instances by position.
            m_BehaviourInstances.push_back(copy != nullptr ? copy->GetInstanceID() : 0);
            if (copy != nullptr)
                copy->SetHideFlags(kBehaviourCloneHideFlags);
        }
        else
        {
            // Shared and unresolved behaviours are used as they stand.
            m_BehaviourInstances.push_back(reference.GetInstanceID());
        }
    }
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    IStateMachineBehaviourScripting* scripting = s_BehaviourScripting;
    for (int32_t id : m_BehaviourInstances)
    {
        Object* object = DereferenceInstanceID(id);
        // For a shared behaviour the list holds the controller's own object, so only those that
        // exist per animator are destroyed.
        if (object != nullptr && scripting != nullptr && scripting->IsPerAnimatorBehaviour(*object))
            DestroyObjectHighLevel(object);
    }
    // Emptying the list also lets InstantiateBehaviours run again.
    m_BehaviourInstances = dynamic_array<int32_t>(kMemDynamicArray);
}

bool AnimatorControllerPlayable::SendStateMessage(const StateMachineBehaviourContext& context, const AnimatorStateInfo& state,
                                                  int32_t layer, int32_t messageID)
{
    // State messages are looked up by full path hash, made unsigned because the ranges are ordered
    // by unsigned id.
    return DispatchBehaviourMessage(context, uint32_t(state.fullPathHash), layer, messageID, &state);
}

bool AnimatorControllerPlayable::SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t message)
{
    return SendStateMachineMessage(m_BehaviourContext, fullPathID, layerIndex, int32_t(message));
}

bool AnimatorControllerPlayable::SendStateMachineMessage(const StateMachineBehaviourContext& context, uint32_t fullPathHash,
                                                         int32_t layer, int32_t messageID)
{
    return DispatchBehaviourMessage(context, fullPathHash, layer, messageID, nullptr);
}

// Finds the behaviours registered for a state or machine on a layer and calls the matching method
// on each that is ready. A null state marks a state machine message. Returns true if at least one
// call ran.
bool AnimatorControllerPlayable::DispatchBehaviourMessage(const StateMachineBehaviourContext& context, uint32_t stateID,
                                                          int32_t layer, int32_t messageID, const AnimatorStateInfo* state)
{
    IStateMachineBehaviourSender* sender = context.sender;
    const AnimatorControllerPlayable* playable = context.playable;
    IStateMachineBehaviourScripting* scripting = s_BehaviourScripting;
    if (sender == nullptr || playable == nullptr || scripting == nullptr || !sender->IsControllerActive())
        return false;
    const StateMachineBehaviourVectorDescription& description = playable->GetBehaviourDescription();
    const auto& ranges = description.m_StateMachineBehaviourRanges;
    // Ranges are ordered by state id (unsigned), then layer.
    const auto less = [](const std::pair<StateKey, StateRange>& entry, const StateKey& key) {
        return entry.first.m_StateID != key.m_StateID ? entry.first.m_StateID < key.m_StateID
                                                      : entry.first.m_LayerIndex < key.m_LayerIndex;
    };
    const StateKey key{stateID, layer};
    const auto found = std::lower_bound(ranges.begin(), ranges.end(), key, less);
    // The search yields the first entry not below the key, which need not be equal. With entries
    // (10, 0), (10, 1) and (20, 0), the key (10, 2) lands on (20, 0) and is refused here.
    if (found == ranges.end() || found->first.m_StateID != stateID || found->first.m_LayerIndex != layer)
        return false;

    const InstanceID animatorID = context.animator != nullptr ? context.animator->GetInstanceID() : 0;
    const int32_t cacheIndex = GetStateMachineBehaviourCacheIndex(messageID);
    // The state's messages carry the animator, the state and the layer; the machine's the
    // animator and its path hash. Either may take the controller playable last.
    const int32_t argumentCount = state != nullptr ? 3 : 2;
    const StateRange range = found->second;
    bool handled = false;
    // The end is computed in 64 bits, so a large start and count cannot wrap around.
    for (uint64_t p = range.m_StartIndex; p < uint64_t(range.m_StartIndex) + range.m_Count; ++p)
    {
        // Asked before each call, because the behaviour called last may have taken the controller
        // away.
        if (!sender->IsControllerActive())
            break;
        if (p >= description.m_StateMachineBehaviourIndices.size())
            break;
        // Ranges refer to this index list, whose entries in turn are positions in the instance
        // list; several states can thus share a behaviour.
        const uint32_t b = description.m_StateMachineBehaviourIndices[size_t(p)];
        const dynamic_array<int32_t>& instances = playable->GetBehaviourInstances();
        if (b >= instances.size())
            continue;
        Object* behaviour = DereferenceInstanceID(instances[b]);
        if (behaviour == nullptr || !scripting->IsBehaviourReady(*behaviour))
            continue;
        // Checked inside the loop, so an unknown message is reported only when there is a ready
        // behaviour to receive it.
        if (cacheIndex == -1)
        {
            char message[48];
            std::snprintf(message, sizeof(message), "Unknow Message ID: %x", uint32_t(messageID));
            Warn(message, animatorID);
            continue;
        }
        int32_t parameterCount = 0;
        void* method = scripting->FindMessageMethod(*behaviour, cacheIndex, parameterCount);
        if (method == nullptr)
            continue;
        // The long form takes the playable last; the scripting layer calls a method of any other
        // parameter count with what its parameters can take.
        AnimatorControllerPlayable* last = parameterCount == argumentCount + 1 ? context.playable : nullptr;
        const bool ran = state != nullptr
                             ? scripting->InvokeStateMessage(method, *behaviour, context.animator, *state, layer, last)
                             : scripting->InvokeStateMachineMessage(method, *behaviour, context.animator,
                                                                    int32_t(stateID), last);
        // The call has already been made at this point, so an earlier success does not keep later
        // behaviours from running.
        handled = handled || ran;
    }
    return handled;
}
