/*
 * Blends the outputs of a node's inputs into one pose output, either as a weighted sum or as
 * layers stacked in port order. The plain mixer evaluates each contributing input into one scratch
 * output, adds it to running sums and finishes the sums once all inputs are in. The layer mixer
 * blends each layer over what the earlier ones left, narrowed by the layer's own masks. It may
 * keep one output per layer between evaluations; those come from AllocateMemory, must exist before
 * Evaluate can use them, and last until ReleaseResources or the destructor. Layer 0's kept values
 * are also handed to the layers as reference values.
 */
#include "Runtime/Animation/Playables/AnimationMixerPlayable.h"

#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/MotionOutput.h"

namespace
{
// A humanoid rig takes part in motion output even with root motion off. That is why the blend
// calls still receive both flags separately.
bool WantsMotion(const AnimationPlayableEvaluationConstant& constant)
{
    return constant.hasRootMotion || constant.isHuman;
}

// Values, mask and poses of a fresh accumulation: nothing written, zero sums.
void StartAccumulation(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput& output)
{
    veltrin::ClearValueArrayMask(*output.valueMask);
    if (WantsMotion(constant) && output.motionOutput != nullptr)
        veltrin::ClearMotionOutputForAdd(*output.motionOutput);
    if (constant.isHuman)
    {
        if (output.humanPose != nullptr)
            veltrin::human::ZeroHumanPose(*output.humanPose);
        if (output.secondHumanPose != nullptr)
            veltrin::human::ZeroHumanPose(*output.secondHumanPose);
    }
}

// The hand muscles take part only for a hand the avatar has.
veltrin::HumanPoseMask LayerPoseMask(const AnimationPlayableEvaluationConstant& constant, veltrin::HumanPoseMask mask)
{
    // Bits are only ever turned off here. With both hand bits set and a human that has just a left
    // hand, the left bit stays and the right one is cleared; without an avatar or a human, both
    // are cleared.
    const veltrin::human::Human* human = nullptr;
    if (constant.avatarConstant != nullptr && !constant.avatarConstant->m_Human.IsNull())
        human = constant.avatarConstant->m_Human.Get();
    if (human == nullptr || !human->m_HasLeftHand)
        veltrin::human::SetMaskBit(mask, veltrin::human::kMaskLeftHandBit, false);
    if (human == nullptr || !human->m_HasRightHand)
        veltrin::human::SetMaskBit(mask, veltrin::human::kMaskRightHandBit, false);
    return mask;
}

const veltrin::ValueArray& EmptyValues()
{
    // One shared empty array, so that the layer blend can always take its defaults by reference. A
    // function-local static is initialized once even if several evaluation jobs reach it together.
    static const veltrin::ValueArray empty;
    return empty;
}
} // namespace

// --- mixer ---

void AnimationMixerPlayable::ReleaseResources()
{
    m_MemoryBound = false;
    AnimationPlayable::ReleaseResources();
}

// Inputs that are missing or whose weight is not above zero are dropped first, and the number left
// picks the path: cleared output, straight pass-through or accumulation.
void AnimationMixerPlayable::Evaluate(const AnimationPlayableEvaluationConstant& constant,
                                      const AnimationPlayableEvaluationInput& input, veltrin::PoseOutput& output)
{
    struct ActiveInput
    {
        AnimationPlayable* playable;
        float weight;
    };
    veltrin::memory::VeltrinAllocator temp(kMemTempAlloc);
    const int32_t inputCount = GetInputCount();
    bool ok = true;
    ActiveInput* active = veltrin::memory::NewArray<ActiveInput>(temp, size_t(inputCount), ok);
    int32_t activeCount = 0;
    // A failed allocation skips the loop, leaving activeCount at 0, so it ends in the cleared
    // output below.
    for (int32_t i = 0; i < inputCount && active != nullptr; ++i)
    {
        AnimationPlayable* playable = GetAnimationInput(i);
        const float weight = GetInputEntry(i).weight;
        if (playable != nullptr && weight > 0.0f)
            active[activeCount++] = {playable, weight};
    }

    if (activeCount == 0)
    {
        ClearEvaluationOutput(constant, output);
        veltrin::memory::Delete(temp, active);
        return;
    }
    // With weights 0 and 1 the second input writes straight into the caller's output, with no
    // scratch and no sums. The comparison is exact: a lone input at 0.5 still goes through the
    // accumulation.
    if (activeCount == 1 && active[0].weight == 1.0f)
    {
        AnimationPlayable* only = active[0].playable;
        // The pointer was copied out above, so the temporary array is gone before the evaluation
        // descends into the subtree.
        veltrin::memory::Delete(temp, active);
        only->Evaluate(constant, input, output);
        return;
    }

    StartAccumulation(constant, output);
    veltrin::ValueArrayWeight* weights = veltrin::CreateValueArrayWeight(constant.valuesConstant, temp);
    veltrin::PoseOutput* scratch = CreateEvaluationOutput(constant, temp);
    // If either allocation failed, no input is evaluated and the output keeps the cleared mask
    // from StartAccumulation.
    if (weights != nullptr && scratch != nullptr)
    {
        const bool motion = WantsMotion(constant) && output.motionOutput != nullptr && scratch->motionOutput != nullptr;
        float total = 0.0f;
        for (int32_t k = 0; k < activeCount; ++k)
        {
            const float w = active[k].weight;
            total += w;
            // Every input reuses the same scratch, so its result must be added to the sums before
            // the next input overwrites it.
            active[k].playable->Evaluate(constant, input, *scratch);
            veltrin::AccumulateValueArray(*output.values, *weights, *output.valueMask, *scratch->values, *scratch->valueMask, w);
            if (motion)
                veltrin::AddMotionOutput(*output.motionOutput, *scratch->motionOutput, constant.hasRootMotion, constant.isHuman,
                                         input.bodyMask, w);
            if (constant.isHuman && output.humanPose != nullptr && scratch->humanPose != nullptr)
            {
                veltrin::human::AccumulateHumanPose(*output.humanPose, *scratch->humanPose, w);
                if (output.secondHumanPose != nullptr && scratch->secondHumanPose != nullptr)
                    veltrin::human::AccumulateHumanPose(*output.secondHumanPose, *scratch->secondHumanPose, w);
            }
        }
        // Values are finished with their own weights because an input may leave some of them
        // unwritten. Motion and poses use the common total instead: inputs at 0.25 and 0.5 finish
        // with 0.75.
        veltrin::FinishValueArrayAccumulation(*output.values, *output.valueMask, *weights, constant.defaultValues);
        if (motion)
            veltrin::FinishMotionOutput(*output.motionOutput, constant.hasRootMotion, constant.isHuman, input.bodyMask, total);
        if (constant.isHuman)
        {
            if (output.humanPose != nullptr)
                veltrin::human::FinishHumanPoseAccumulation(*output.humanPose, total);
            if (output.secondHumanPose != nullptr)
                veltrin::human::FinishHumanPoseAccumulation(*output.secondHumanPose, total);
        }
    }
    veltrin::DestroyPoseOutput(scratch, temp);
    veltrin::DestroyValueArrayWeight(weights, temp);
    veltrin::memory::Delete(temp, active);
}

// --- layer mixer ---

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // A tree destroyed without its release walk would otherwise keep its layer outputs forever.
    DestroyLayerOutputs();
}

// Must run with the allocator that AllocateMemory used. Clearing the list makes a second call,
// such as the destructor's after a release, do nothing.
void AnimationLayerMixerPlayable::DestroyLayerOutputs()
{
    for (veltrin::PoseOutput* layerOutput : m_LayerOutputs)
        veltrin::DestroyPoseOutput(layerOutput, m_Allocator);
    m_LayerOutputs.clear();
}

void AnimationLayerMixerPlayable::ReleaseResources()
{
    if (m_MemoryBound)
        DestroyLayerOutputs();
    m_MemoryBound = false;
    AnimationPlayable::ReleaseResources();
}

// The base call comes first because it can change the input count that the layer list follows.
// Existing layers keep their settings; added ones start with defaults.
bool AnimationLayerMixerPlayable::SetInputConnection(Playable* input, int32_t port)
{
    const bool connected = AnimationPlayable::SetInputConnection(input, port);
    m_Layers.resize(size_t(GetInputCount()), AnimationLayer{});
    return connected;
}

// Null outside the layer range. The pointer goes into a vector that SetInputConnection resizes, so
// it must not be held across a new connection.
AnimationLayer* AnimationLayerMixerPlayable::GetLayer(int32_t index)
{
    return index >= 0 && size_t(index) < m_Layers.size() ? &m_Layers[size_t(index)] : nullptr;
}

veltrin::PoseOutput* AnimationLayerMixerPlayable::GetLayerOutput(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerOutputs.size() ? m_LayerOutputs[size_t(index)] : nullptr;
}

// Does nothing more once bound, until ReleaseResources clears the flag. Outputs are rebuilt only
// when their number differs from the input count.
void AnimationLayerMixerPlayable::AllocateMemory(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_MemoryBound && m_KeepLayerOutputs)
    {
        const size_t n = size_t(GetInputCount());
        if (m_LayerOutputs.size() != n)
        {
            DestroyLayerOutputs();
            for (size_t i = 0; i < n; ++i)
                if (veltrin::PoseOutput* layerOutput = CreateEvaluationOutput(constant, m_Allocator))
                    m_LayerOutputs.push_back(layerOutput);
        }
        // The kept values serve as reference values before their layer has been evaluated for the
        // first time, so they start from the defaults.
        if (constant.defaultValues != nullptr)
            for (veltrin::PoseOutput* layerOutput : m_LayerOutputs)
                veltrin::CopyValueArray(*constant.defaultValues, *layerOutput->values);
    }
    m_MemoryBound = true;
}

// The only layer writes directly into the caller's output: its port weight is not read, and the
// mask needs no inversion because it already has the frame's meaning.
void AnimationLayerMixerPlayable::EvaluateSingleLayer(const AnimationPlayableEvaluationConstant& constant,
                                                      const AnimationPlayableEvaluationInput& input,
                                                      veltrin::PoseOutput& output)
{
    const AnimationLayer layer = m_Layers.empty() ? AnimationLayer{} : m_Layers[0];
    // A layer's body mask replaces the incoming one; the two are not intersected.
    const veltrin::HumanPoseMask mask = layer.bodyMask != nullptr ? *layer.bodyMask : input.bodyMask;
    veltrin::PoseOutput* kept = m_KeepLayerOutputs ? GetLayerOutput(0) : nullptr;
    if (AnimationPlayable* playable = GetAnimationInput(0))
    {
        AnimationPlayableEvaluationInput layerInput = input;
        layerInput.additive = layer.additive;
        layerInput.bodyMask = mask;
        // These are the values kept by the previous evaluation, since the copy into the kept
        // output happens only at the end.
        layerInput.referenceValues = kept != nullptr ? kept->values : nullptr;
        playable->Evaluate(constant, layerInput, output);
    }
    if (layer.valueMask != nullptr)
        veltrin::AndValueArrayMask(*output.valueMask, *layer.valueMask);
    if (constant.isHuman && output.humanPose != nullptr)
        veltrin::human::ApplyHumanPoseMask(*output.humanPose, mask);
    // Copied after the masks are applied, so the kept output holds the masked result.
    if (kept != nullptr)
        veltrin::CopyPoseOutput(output, *kept, constant.hasRootMotion ? 1u : 0u, constant.isHuman, mask);
}

void AnimationLayerMixerPlayable::Evaluate(const AnimationPlayableEvaluationConstant& constant,
                                           const AnimationPlayableEvaluationInput& input, veltrin::PoseOutput& output)
{
    const int32_t n = GetInputCount();
    // Zero inputs take the general path: the loop does nothing, and the final inversion turns the
    // fully set mask into one with nothing written.
    if (n == 1)
    {
        EvaluateSingleLayer(constant, input, output);
        return;
    }

    // Until the end, a set mask entry means "no layer wrote this value yet": the layer blend takes
    // the default below an unwritten value and clears the entry once it wrote it.
    veltrin::SetValueArrayMask(*output.valueMask, true);
    const bool motion = (constant.hasRootMotion || constant.isHuman) && output.motionOutput != nullptr;
    if (motion)
        veltrin::ClearMotionOutput(*output.motionOutput);
    if (constant.isHuman)
    {
        // Reset rather than zeroed as in the mixer: layers blend over this pose one after another,
        // and no finishing step follows.
        if (output.humanPose != nullptr)
            veltrin::human::ResetHumanPose(*output.humanPose);
        if (output.secondHumanPose != nullptr)
            veltrin::human::ResetHumanPose(*output.secondHumanPose);
    }

    veltrin::memory::VeltrinAllocator temp(kMemTempAlloc);
    veltrin::PoseOutput* scratch = nullptr;
    const veltrin::ValueArray& defaults = constant.defaultValues != nullptr ? *constant.defaultValues : EmptyValues();
    veltrin::PoseOutput* firstKept = m_KeepLayerOutputs ? GetLayerOutput(0) : nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        AnimationPlayable* playable = GetAnimationInput(i);
        const float w = GetInputEntry(i).weight;
        // Written as a negated comparison so that a NaN weight is skipped too.
        if (playable == nullptr || !(w > 0.0f))
            continue;
        // A port connected after the last binding walk has no kept output yet: it takes the scratch.
        veltrin::PoseOutput* layerOutput = m_KeepLayerOutputs ? GetLayerOutput(i) : nullptr;
        if (layerOutput == nullptr)
        {
            // Created at the first layer that needs it, then reused by later ones. Each result is
            // blended before the next layer overwrites it.
            if (scratch == nullptr)
                scratch = CreateEvaluationOutput(constant, temp);
            if (scratch == nullptr)
                continue;
            layerOutput = scratch;
        }
        const AnimationLayer layer = size_t(i) < m_Layers.size() ? m_Layers[size_t(i)] : AnimationLayer{};
        const veltrin::HumanPoseMask mask = layer.bodyMask != nullptr ? *layer.bodyMask : input.bodyMask;

        AnimationPlayableEvaluationInput layerInput = input;
        layerInput.additive = layer.additive;
        layerInput.bodyMask = mask;
        // Layer 0 evaluates into this same output, so it sees its own earlier values, while later
        // layers see what layer 0 has just written, provided it was evaluated this time.
        layerInput.referenceValues = firstKept != nullptr ? firstKept->values : nullptr;
        playable->Evaluate(constant, layerInput, *layerOutput);

        // Has to precede the blend, which reads this mask to tell which values the layer supplies.
        if (layer.valueMask != nullptr)
            veltrin::AndValueArrayMask(*layerOutput->valueMask, *layer.valueMask);
        veltrin::BlendValueArrayLayer(defaults, *layerOutput->values, *layerOutput->valueMask, layer.additive, *output.values,
                                      *output.valueMask, w);
        // Additive layers add nothing to motion. For the others, blendRootMotion gates only the
        // root motion part; the human part is passed on regardless.
        if (motion && !layer.additive && layerOutput->motionOutput != nullptr)
            veltrin::BlendMotionOutput(*output.motionOutput, *layerOutput->motionOutput,
                                       constant.hasRootMotion && layer.blendRootMotion, constant.isHuman, mask, w);
        if (constant.isHuman && output.humanPose != nullptr && layerOutput->humanPose != nullptr)
        {
            const veltrin::HumanPoseMask poseMask = LayerPoseMask(constant, mask);
            // The same function serves both poses, but the second is blended only if the mask
            // includes the root.
            auto blend = layer.additive ? &veltrin::human::AddHumanPoseLayer : &veltrin::human::BlendHumanPoseLayer;
            blend(*output.humanPose, *layerOutput->humanPose, poseMask, w);
            if (output.secondHumanPose != nullptr && layerOutput->secondHumanPose != nullptr &&
                veltrin::human::MaskBit(poseMask, veltrin::human::kMaskRootBit))
                blend(*output.secondHumanPose, *layerOutput->secondHumanPose, poseMask, w);
        }
    }
    veltrin::DestroyPoseOutput(scratch, temp);
    // Back to the frame's meaning: set = written by some layer.
    veltrin::InvertValueArrayMask(*output.valueMask);
}
