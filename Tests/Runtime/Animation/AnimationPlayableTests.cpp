#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Veltrin/MotionOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace veltrin;

namespace
{
constexpr float kDefault0 = 10.0f;
constexpr float kDefault1 = 20.0f;
constexpr float kDefault2 = 30.0f;

// Three float values, ids 100..102, and their defaults.
struct ValueSet
{
    std::vector<ValueConstant> entries{{100, 0, kFloatType, 0}, {101, 0, kFloatType, 1}, {102, 0, kFloatType, 2}};
    ValueArrayConstant constant;
    memory::ChainedAllocator allocator;
    ValueArray* defaults = nullptr;

    ValueSet()
    {
        constant.m_Count = uint32_t(entries.size());
        constant.m_ValueArray = entries.data();
        defaults = CreateValueArray(&constant, allocator);
        defaults->m_FloatValues[0] = kDefault0;
        defaults->m_FloatValues[1] = kDefault1;
        defaults->m_FloatValues[2] = kDefault2;
    }
};

// A leaf that writes fixed floats (NaN: not written) and a fixed per-frame displacement, and
// remembers what it was handed.
class FixedPlayable : public AnimationPlayable
{
public:
    explicit FixedPlayable(std::vector<float> floats, float displacement = 0.0f)
        : m_Floats(std::move(floats)), m_Displacement(displacement)
    {
    }
    void Evaluate(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput& input,
                  PoseOutput& output) override
    {
        ++evaluations;
        lastOutput = &output;
        lastInput = input;
        SetValueArrayMask(*output.valueMask, false);
        for (size_t i = 0; i < m_Floats.size(); ++i)
            if (!std::isnan(m_Floats[i]))
            {
                output.values->m_FloatValues[i] = m_Floats[i];
                output.valueMask->m_FloatValues[i] = 1;
            }
        if (output.motionOutput != nullptr)
        {
            ClearMotionOutput(*output.motionOutput);
            output.motionOutput->velocity = float4(m_Displacement, 0.0f, 0.0f, 0.0f);
        }
    }
    void SetFloats(std::vector<float> floats) { m_Floats = std::move(floats); }

    int evaluations = 0;
    PoseOutput* lastOutput = nullptr;
    AnimationPlayableEvaluationInput lastInput;

private:
    std::vector<float> m_Floats;
    float m_Displacement;
};

const float kNone = NAN;

class AnimationPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateDirectorManager();
        constant.valuesConstant = &values.constant;
        constant.defaultValues = values.defaults;
        output = CreateEvaluationOutput(constant, allocator);
    }
    void TearDown() override
    {
        DestroyPoseOutput(output, allocator);
        for (AnimationPlayable* playable : owned)
            playable->Destroy(allocator);
        DestroyDirectorManager();
    }
    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        void* block = allocator.Allocate(sizeof(T), alignof(T));
        T* playable = new (block) T(std::forward<Args>(args)...);
        owned.push_back(playable);
        return playable;
    }
    template <class T>
    T* MakeNode()
    {
        T* playable = CreateAnimationPlayable<T>(allocator);
        owned.push_back(playable);
        return playable;
    }
    void SetRootMotion()
    {
        constant.hasRootMotion = true;
        DestroyPoseOutput(output, allocator);
        output = CreateEvaluationOutput(constant, allocator);
    }
    // The whole frame around the root: bind, begin, prepare, evaluate, finish.
    void EvaluateRoot(AnimationPlayable& root)
    {
        VisitControllerPlayables(&root, constant);
        root.BeginEvaluation(constant, nullptr);
        PrepareEvaluationOutput(constant, input, *output);
        root.Evaluate(constant, input, *output);
        FinishEvaluationOutput(constant, input, *output);
    }
    float Value(int i) const { return output->values->m_FloatValues[i]; }

    ValueSet values;
    memory::VeltrinAllocator allocator{kMemAnimation};
    AnimationPlayableEvaluationConstant constant;
    AnimationPlayableEvaluationInput input;
    PoseOutput* output = nullptr;
    std::vector<AnimationPlayable*> owned;
};
} // namespace

TEST_F(AnimationPlayableTest, MixerBlendsActiveInputsByUnnormalisedWeight)
{
    struct Case
    {
        std::vector<float> weights;
        float expected0;
        float expected1;
    };
    // Input k writes value 0 = 2 + k and value 1 = 100 (input 0 only); value 2 is never written.
    const Case cases[] = {
        {{0.5f}, 0.5f * 2.0f + 0.5f * kDefault0, 0.5f * 100.0f + 0.5f * kDefault1},
        {{1.0f, 0.0f}, 2.0f, 100.0f},
        {{0.25f, 0.75f}, 0.25f * 2.0f + 0.75f * 3.0f, 0.25f * 100.0f + 0.75f * kDefault1},
        {{}, kDefault0, kDefault1},
        {{0.0f, -1.0f}, kDefault0, kDefault1},
        {{0.4f, 0.4f}, 0.4f * 2.0f + 0.4f * 3.0f + 0.2f * kDefault0, 0.4f * 100.0f + 0.6f * kDefault1},
    };
    for (const Case& c : cases)
    {
        AnimationMixerPlayable* mixer = MakeNode<AnimationMixerPlayable>();
        for (size_t k = 0; k < c.weights.size(); ++k)
        {
            FixedPlayable* leaf = Make<FixedPlayable>(std::vector<float>{2.0f + float(k), k == 0 ? 100.0f : kNone, kNone});
            ASSERT_TRUE(ConnectAnimationPlayables(leaf, mixer, 0, -1));
            // Negative weights are refused by the port; a raw write shows they stay inactive.
            const_cast<PlayableInputEntry&>(mixer->GetInputEntry(int32_t(k))).weight = c.weights[k];
        }
        EvaluateRoot(*mixer);
        EXPECT_FLOAT_EQ(Value(0), c.expected0) << c.weights.size();
        EXPECT_FLOAT_EQ(Value(1), c.expected1) << c.weights.size();
        EXPECT_FLOAT_EQ(Value(2), kDefault2);
        // Finished: set entries took their defaults.
        EXPECT_EQ(output->valueMask->m_FloatValues[2], 1);
    }
}

TEST_F(AnimationPlayableTest, MixerShortcutAndScratchPathsWithRootMotion)
{
    SetRootMotion();
    input.avatarInput.deltaTime = 0.5f;
    AnimationMixerPlayable* mixer = MakeNode<AnimationMixerPlayable>();
    FixedPlayable* leaf = Make<FixedPlayable>(std::vector<float>{4.0f, kNone, kNone}, 3.0f);
    FixedPlayable* idle = Make<FixedPlayable>(std::vector<float>{kNone, kNone, kNone});
    ConnectAnimationPlayables(leaf, mixer, 0, -1);
    ConnectAnimationPlayables(idle, mixer, 0, -1);
    mixer->SetInputWeight(1, 0.0f);

    // One active input at weight 1: straight into the parent's output; displacement / dt.
    EvaluateRoot(*mixer);
    EXPECT_EQ(leaf->lastOutput, output);
    EXPECT_EQ(idle->evaluations, 0);
    EXPECT_FLOAT_EQ(output->motionOutput->velocity.x, 3.0f / 0.5f);
    EXPECT_FLOAT_EQ(output->motionOutput->deltaTime, 0.5f);

    // At 0.5 the general path runs into a scratch output and the velocity is halved.
    mixer->SetInputWeight(0, 0.5f);
    EvaluateRoot(*mixer);
    EXPECT_NE(leaf->lastOutput, output);
    EXPECT_FLOAT_EQ(Value(0), 0.5f * 4.0f + 0.5f * kDefault0);
    EXPECT_FLOAT_EQ(output->motionOutput->velocity.x, 0.5f * 3.0f / 0.5f);

    // Velocity blending keeps the graph's vectors as they are; a zero step zeroes them.
    input.avatarInput.linearVelocityBlending = true;
    EvaluateRoot(*mixer);
    EXPECT_FLOAT_EQ(output->motionOutput->velocity.x, 0.5f * 3.0f);
    input.avatarInput.linearVelocityBlending = false;
    input.avatarInput.deltaTime = 0.0f;
    EvaluateRoot(*mixer);
    EXPECT_EQ(output->motionOutput->velocity, float4(0.0f, 0.0f, 0.0f, 0.0f));
}

// Layer k (weight w, override or additive) writes the values not NaN in its row; the expected
// result is blended by hand over the defaults, bottom layer first.
TEST_F(AnimationPlayableTest, LayerMixerMatchesAHandBlendWithMasksAndInvertedWriteMarks)
{
    struct Layer
    {
        std::vector<float> floats;
        float weight;
        bool additive;
        // Values the layer may write (empty: no value mask).
        std::vector<uint8_t> valueMask;
    };
    struct Case
    {
        const char* name;
        std::vector<Layer> layers;
    };
    const Case cases[] = {
        {"override half", {{{1, 2, kNone}, 1.0f, false, {}}, {{5, kNone, kNone}, 0.5f, false, {}}}},
        {"additive half", {{{1, 2, kNone}, 1.0f, false, {}}, {{4, 8, kNone}, 0.5f, true, {}}}},
        {"unwritten below", {{{1, kNone, kNone}, 1.0f, false, {}}, {{kNone, 6, kNone}, 0.5f, false, {}}}},
        {"masked upper", {{{1, 2, kNone}, 1.0f, false, {}}, {{7, 7, 7}, 1.0f, false, {0, 1, 0}}}},
        {"masked base", {{{1, 2, 3}, 0.5f, false, {1, 0, 1}}, {{kNone, kNone, 9}, 0.25f, true, {}}}},
        {"idle upper", {{{1, 2, kNone}, 1.0f, false, {}}, {{5, 5, 5}, 0.0f, false, {}}}},
        {"three", {{{1, 2, 3}, 1.0f, false, {}}, {{5, kNone, kNone}, 0.5f, true, {}}, {{kNone, 4, 0}, 0.75f, false, {1, 1, 0}}}},
    };
    for (const Case& c : cases)
    {
        AnimationLayerMixerPlayable* mixer = MakeNode<AnimationLayerMixerPlayable>();
        std::vector<ValueArrayMask*> masks;
        float expected[3] = {kDefault0, kDefault1, kDefault2};
        bool written[3] = {false, false, false};
        for (size_t k = 0; k < c.layers.size(); ++k)
        {
            const Layer& layer = c.layers[k];
            ConnectAnimationPlayables(Make<FixedPlayable>(layer.floats), mixer, 0, -1);
            mixer->SetInputWeight(int32_t(k), layer.weight);
            AnimationLayer* record = mixer->GetLayer(int32_t(k));
            ASSERT_NE(record, nullptr);
            record->additive = layer.additive;
            if (!layer.valueMask.empty())
            {
                ValueArrayMask* mask = CreateValueArrayMask(&values.constant, values.allocator);
                for (int i = 0; i < 3; ++i)
                    mask->m_FloatValues[i] = layer.valueMask[i];
                record->valueMask = mask;
            }
            if (!(layer.weight > 0.0f))
                continue;
            for (int i = 0; i < 3; ++i)
            {
                const bool writes = !std::isnan(layer.floats[i]) && (layer.valueMask.empty() || layer.valueMask[i]);
                if (!writes)
                    continue;
                const float base = expected[i];
                expected[i] = layer.additive ? base + layer.weight * layer.floats[i]
                                             : base + (layer.floats[i] - base) * layer.weight;
                written[i] = true;
            }
        }
        VisitControllerPlayables(mixer, constant);
        PrepareEvaluationOutput(constant, input, *output);
        mixer->Evaluate(constant, input, *output);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(output->valueMask->m_FloatValues[i] != 0, written[i]) << c.name << " value " << i;
            if (written[i])
            {
                EXPECT_FLOAT_EQ(Value(i), expected[i]) << c.name << " value " << i;
            }
        }
        FinishEvaluationOutput(constant, input, *output);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(Value(i), expected[i]) << c.name << " value " << i;
    }
}

TEST_F(AnimationPlayableTest, LayerMixerWithOnePortAppliesItFullyAndKeepsItsOutput)
{
    AnimationLayerMixerPlayable* mixer = MakeNode<AnimationLayerMixerPlayable>();
    FixedPlayable* leaf = Make<FixedPlayable>(std::vector<float>{1.0f, 2.0f, kNone});
    ConnectAnimationPlayables(leaf, mixer, 0, -1);
    mixer->SetInputWeight(0, 0.0f);
    ValueArrayMask* mask = CreateValueArrayMask(&values.constant, values.allocator);
    mask->m_FloatValues[0] = 1;
    mixer->GetLayer(0)->valueMask = mask;
    mixer->GetLayer(0)->additive = true;

    EvaluateRoot(*mixer);
    EXPECT_EQ(leaf->evaluations, 1);
    EXPECT_TRUE(leaf->lastInput.additive);
    EXPECT_FLOAT_EQ(Value(0), 1.0f);
    // Outside the layer's value mask: the default.
    EXPECT_FLOAT_EQ(Value(1), kDefault1);
    // The kept output is what the layer below clips read as reference values.
    ASSERT_NE(mixer->GetLayerOutput(0), nullptr);
    EXPECT_EQ(leaf->lastInput.referenceValues, mixer->GetLayerOutput(0)->values);
    EXPECT_FLOAT_EQ(mixer->GetLayerOutput(0)->values->m_FloatValues[0], 1.0f);
}

TEST_F(AnimationPlayableTest, LayerConnectedAfterBindingEvaluatesThroughScratch)
{
    AnimationLayerMixerPlayable* mixer = MakeNode<AnimationLayerMixerPlayable>();
    ConnectAnimationPlayables(Make<FixedPlayable>(std::vector<float>{1.0f, 2.0f, 3.0f}), mixer, 0, -1);
    ConnectAnimationPlayables(Make<FixedPlayable>(std::vector<float>{5.0f, kNone, kNone}), mixer, 0, -1);
    VisitControllerPlayables(mixer, constant);
    // A third layer arrives while the mixer is bound: it has no kept output of its own.
    ConnectAnimationPlayables(Make<FixedPlayable>(std::vector<float>{kNone, 9.0f, kNone}), mixer, 0, -1);
    mixer->SetInputWeight(2, 0.5f);
    EXPECT_EQ(mixer->GetLayerCount(), 3);
    EXPECT_EQ(mixer->GetLayerOutput(2), nullptr);
    EvaluateRoot(*mixer);
    EXPECT_FLOAT_EQ(Value(0), 5.0f);
    EXPECT_FLOAT_EQ(Value(1), 2.0f + (9.0f - 2.0f) * 0.5f);
    EXPECT_FLOAT_EQ(Value(2), 3.0f);
}

TEST_F(AnimationPlayableTest, RebindIsAskedOnlyAfterScriptConnections)
{
    AnimationMixerPlayable* root = MakeNode<AnimationMixerPlayable>();
    AnimationMixerPlayable* inner = MakeNode<AnimationMixerPlayable>();
    FixedPlayable* leaf = Make<FixedPlayable>(std::vector<float>{1.0f});
    ASSERT_TRUE(ConnectAnimationPlayables(inner, root, 0, -1));
    EXPECT_FALSE(root->NeedsRebind());

    // A script's connection deep in the graph reaches the root's answer.
    ASSERT_TRUE(Playable::Connect(leaf, inner, 0, -1));
    EXPECT_TRUE(inner->HasGraphChanged());
    EXPECT_TRUE(root->NeedsRebind());
    root->BeginEvaluation(constant, nullptr);
    EXPECT_FALSE(root->NeedsRebind());

    // The system's own disconnects and connects leave it false.
    DisconnectAnimationPlayableInput(inner, 0);
    EXPECT_FALSE(root->NeedsRebind());
    ASSERT_TRUE(ConnectAnimationPlayables(leaf, inner, 0, 0));
    EXPECT_FALSE(root->NeedsRebind());
}

TEST_F(AnimationPlayableTest, PosePlayableReplaysTheCapturedOutput)
{
    AnimationPosePlayable* pose = MakeNode<AnimationPosePlayable>();
    EXPECT_EQ(pose->GetStoredOutput(), nullptr);
    VisitControllerPlayables(pose, constant);
    ASSERT_NE(pose->GetStoredOutput(), nullptr);

    PoseOutput* layer = CreateEvaluationOutput(constant, allocator);
    FixedPlayable source(std::vector<float>{6.0f, kNone, 8.0f});
    source.Evaluate(constant, input, *layer);
    pose->SetCapture(true);
    pose->BeginEvaluation(constant, layer);
    EXPECT_FALSE(pose->GetCapture());
    // Later changes of the layer do not reach the stored pose.
    layer->values->m_FloatValues[0] = -1.0f;
    pose->BeginEvaluation(constant, layer);

    PrepareEvaluationOutput(constant, input, *output);
    pose->Evaluate(constant, input, *output);
    FinishEvaluationOutput(constant, input, *output);
    EXPECT_FLOAT_EQ(Value(0), 6.0f);
    EXPECT_FLOAT_EQ(Value(1), kDefault1);
    EXPECT_FLOAT_EQ(Value(2), 8.0f);
    DestroyPoseOutput(layer, allocator);

    VisitPlayableGraph(pose);
    EXPECT_EQ(pose->GetStoredOutput(), nullptr);
    EXPECT_FALSE(pose->IsMemoryBound());
}

TEST_F(AnimationPlayableTest, WalksBindConsumersFirstReleaseInputsFirstAndDestroyTreeFreesAll)
{
    memory::VeltrinAllocator graph(kMemAnimation);
    AnimationLayerMixerPlayable* root = CreateAnimationPlayable<AnimationLayerMixerPlayable>(graph);
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(graph);
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(graph);
    ConnectAnimationPlayables(mixer, root, 0, -1);
    ConnectAnimationPlayables(pose, mixer, 0, -1);
    ConnectAnimationPlayables(nullptr, root, 0, -1);
    EXPECT_EQ(root->GetLayerCount(), 2);

    VisitControllerPlayables(root, constant);
    EXPECT_TRUE(root->IsMemoryBound());
    EXPECT_TRUE(mixer->IsMemoryBound());
    EXPECT_TRUE(pose->IsMemoryBound());
    EXPECT_NE(root->GetLayerOutput(1), nullptr);
    // Idempotent while bound.
    const PoseOutput* stored = pose->GetStoredOutput();
    VisitControllerPlayables(root, constant);
    EXPECT_EQ(pose->GetStoredOutput(), stored);

    VisitPlayableGraph(root);
    EXPECT_FALSE(root->IsMemoryBound());
    EXPECT_FALSE(pose->IsMemoryBound());
    EXPECT_EQ(root->GetLayerOutput(0), nullptr);

    // Bound again, then destroyed without the release walk: nothing may stay behind.
    VisitControllerPlayables(root, constant);
    root->DestroyTree(graph);
}
