/*
 * Builds small animation graphs by hand, runs them for a frame or a few steps, and compares poses,
 * write marks, root motion and clip event records with results worked out in the tests. The
 * fixtures keep one evaluation constant, one input and one output per test; a test edits these,
 * connects its nodes, then binds, prepares, evaluates and finishes. Leaves with fixed values feed
 * the mixer and layer tests, while the clip tests sample a tiny clip assembled in memory. Binding
 * has to come before a node can use its clip or stored output. Values nobody wrote take their
 * defaults only in the finishing step, so tests that look for unwritten values read the marks
 * before it.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationMixerPlayable.h"
#include "Runtime/Animation/Playables/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Veltrin/MotionOutput.h"
#include "Runtime/Veltrin/StateMachine.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tools/AnimationBaker/AvatarFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace veltrin;

namespace
{
// Initialising this namespace-scope variable registers the environment before RUN_ALL_TESTS can
// start. GoogleTest takes ownership of the object, so nothing here deletes it, and the pointer
// itself is never read, hence the attribute.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// The three defaults differ from each other and from zero, so a wrong fallback shows which slot it
// came from.
constexpr float kDefault0 = 10.0f;
constexpr float kDefault1 = 20.0f;
constexpr float kDefault2 = 30.0f;

// Three float values, ids 100..102, and their defaults.
struct ValueSet
{
    // constant points into this vector's buffer, so the vector must not grow after construction
    // and a copy of the set would still point at the original's entries. The last number of an
    // entry is its slot in m_FloatValues.
    std::vector<ValueConstant> entries{{100, 0, kFloatType, 0}, {101, 0, kFloatType, 1}, {102, 0, kFloatType, 2}};
    ValueArrayConstant constant;
    // Tests also take masks and value arrays from this allocator and never destroy them singly. It
    // lives as long as the fixture, so they outlast the nodes that point at them.
    memory::ChainedAllocator allocator;
    ValueArray* defaults = nullptr;

    // CreateValueArray works from constant, so the count and the entry pointer are filled in
    // before the call.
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
    // Clears the marks first and then marks just what it writes, so a NaN entry leaves its value
    // to the consumer or the finishing step. The vector may be shorter than the value set: with
    // one float, values 1 and 2 stay unmarked.
    void Evaluate(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput& input,
                  PoseOutput& output) override
    {
        ++evaluations;
        // Kept for comparing addresses, which tells whether a mixer handed on its own output or a
        // scratch one. It should not be read through later, as a scratch output need not outlive
        // the call.
        lastOutput = &output;
        lastInput = input;
        SetValueArrayMask(*output.valueMask, false);
        for (size_t i = 0; i < m_Floats.size(); ++i)
            if (!std::isnan(m_Floats[i]))
            {
                output.values->m_FloatValues[i] = m_Floats[i];
                output.valueMask->m_FloatValues[i] = 1;
            }
        // The motion output exists only if the output was created for it. The velocity field
        // carries the displacement of the whole frame at this stage, not a rate: 3 is stored as 3
        // and becomes 6 in the finishing step when the frame lasts 0.5.
        if (output.motionOutput != nullptr)
        {
            ClearMotionOutput(*output.motionOutput);
            output.motionOutput->velocity = float4(m_Displacement, 0.0f, 0.0f, 0.0f);
        }
        // Humanoid: body muscle 0 and the first finger muscle of each hand take value 0.
        for (HumanPose* pose : {output.humanPose, output.secondHumanPose})
            if (pose != nullptr && !m_Floats.empty())
            {
                pose->m_DoFArray[0] = m_Floats[0];
                pose->m_LeftHandPose.m_DoFArray[0] = m_Floats[0];
                pose->m_RightHandPose.m_DoFArray[0] = m_Floats[0];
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

// Stands for "not written" in the float lists. NaN compares unequal even to itself, so it has to
// be tested with std::isnan and not with ==.
const float kNone = NAN;

// Owns what one test needs to evaluate a graph. Nodes made through Make or MakeNode are destroyed
// in TearDown, so a test must not destroy them itself; a graph that is to be freed by the test has
// to be created outside these two.
class AnimationPlayableTest : public GameObjectTest
{
protected:
    // The value set has to be in the constant before the output is created from it. For the same
    // reason a later change to the root motion or humanoid flag calls for a new output.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
        constant.valuesConstant = &values.constant;
        constant.defaultValues = values.defaults;
        output = CreateEvaluationOutput(constant, allocator);
    }
    // Undoes SetUp in reverse, so nodes are destroyed while the director manager still exists.
    // They go in creation order with their connections in place, which means a mixer can be
    // destroyed before its inputs.
    void TearDown() override
    {
        DestroyPoseOutput(output, allocator);
        for (AnimationPlayable* playable : owned)
            playable->Destroy(allocator);
        DestroyDirectorManager();
        GameObjectTest::TearDown();
    }
    // Constructs the node in memory from the fixture's allocator, because TearDown ends it with
    // Destroy on that same allocator. It forwards constructor arguments, which the factory call in
    // MakeNode does not take.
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
    // Whether an output has a motion part is settled when it is created, so setting the flag alone
    // would leave motionOutput as it was. The old output is destroyed first, and pointers to it
    // become stale.
    void SetRootMotion()
    {
        constant.hasRootMotion = true;
        DestroyPoseOutput(output, allocator);
        output = CreateEvaluationOutput(constant, allocator);
    }
    // Keeps the addresses of both arguments, so they must outlive the evaluations that follow.
    // Called with the fixture's own value set, it changes no values and serves to rebuild the
    // output after another field of constant was set.
    void UseValues(const ValueArrayConstant& valuesConstant, const ValueArray& defaults)
    {
        constant.valuesConstant = &valuesConstant;
        constant.defaultValues = &defaults;
        DestroyPoseOutput(output, allocator);
        output = CreateEvaluationOutput(constant, allocator);
    }
    // The whole frame around the root: bind, begin, prepare, evaluate, finish.
    void EvaluateRoot(AnimationPlayable& root)
    {
        // Nodes that are already bound are left as they are, so one graph can go through this
        // function several times.
        VisitControllerPlayables(&root, constant);
        // No layer output is offered for capture here, hence the null.
        root.BeginEvaluation(constant, nullptr);
        PrepareEvaluationOutput(constant, input, *output);
        root.Evaluate(constant, input, *output);
        // Unmarked values take their defaults here and the frame's displacement turns into a
        // velocity, so both can be compared only after this call.
        FinishEvaluationOutput(constant, input, *output);
    }
    float Value(int i) const { return output->values->m_FloatValues[i]; }

    ValueSet values;
    memory::VeltrinAllocator allocator{kMemAnimation};
    AnimationPlayableEvaluationConstant constant;
    // Lives across evaluations within a test: a flag such as additive stays set until the test
    // changes it back.
    AnimationPlayableEvaluationInput input;
    PoseOutput* output = nullptr;
    std::vector<AnimationPlayable*> owned;
};
} // namespace

// Weights are not scaled to add up to 1; for each value, the part no input covers is filled with
// the default. With weights 0.4 and 0.4, value 0 is 0.4 x 2 + 0.4 x 3 + 0.2 x 10 = 4. Value 1 is
// written by input 0 alone, so its default counts for 0.6: 0.4 x 100 + 0.6 x 20 = 52.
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
    // The cases share one output. The case without inputs follows one that filled it, so it also
    // shows that old results do not survive into the next evaluation.
    for (const Case& c : cases)
    {
        AnimationMixerPlayable* mixer = MakeNode<AnimationMixerPlayable>();
        for (size_t k = 0; k < c.weights.size(); ++k)
        {
            FixedPlayable* leaf = Make<FixedPlayable>(std::vector<float>{2.0f + float(k), k == 0 ? 100.0f : kNone, kNone});
            // A destination port of -1 adds a new port, so leaf k ends up at input k and the
            // weight below can be set by the same index.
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

// A single active input at full weight needs no blending, so the mixer passes its own output down;
// any blending needs a separate output for the input. The address recorded by the leaf tells the
// two paths apart, and the evaluation count shows that an input at weight 0 is not run.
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
    // Value 0 comes to 0.5 x 4 + 0.5 x 10 = 7. The displacement 3 is weighted to 1.5 and then
    // divided by the step 0.5, which gives 3 again, this time by way of the blend.
    EXPECT_FLOAT_EQ(Value(0), 0.5f * 4.0f + 0.5f * kDefault0);
    EXPECT_FLOAT_EQ(output->motionOutput->velocity.x, 0.5f * 3.0f / 0.5f);

    // Velocity blending keeps the graph's vectors as they are; a zero step zeroes them.
    input.avatarInput.linearVelocityBlending = true;
    EvaluateRoot(*mixer);
    EXPECT_FLOAT_EQ(output->motionOutput->velocity.x, 0.5f * 3.0f);
    input.avatarInput.linearVelocityBlending = false;
    // Blending of velocities is switched off again, so the finish would have to compute 1.5 / 0. A
    // zero vector must come out, not an infinite one.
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
    // In "override half" value 0 goes from 1 halfway to 5, which is 3; in "additive half" it is 1
    // + 0.5 x 4 = 3. In "unwritten below" the upper layer finds no value beneath it and blends
    // over the default: 20 + (6 - 20) x 0.5 = 13. In "masked base" value 2 is 30 + (3 - 30) x 0.5
    // = 16.5, and the additive layer raises it by 0.25 x 9 to 18.75. In "three" the mask keeps the
    // top layer's 0 away from value 2, which stays 3.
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
        // Starts from the defaults because a bottom layer below full weight blends over them: in
        // "masked base" value 0 is 10 + (1 - 10) x 0.5 = 5.5.
        float expected[3] = {kDefault0, kDefault1, kDefault2};
        bool written[3] = {false, false, false};
        for (size_t k = 0; k < c.layers.size(); ++k)
        {
            const Layer& layer = c.layers[k];
            ConnectAnimationPlayables(Make<FixedPlayable>(layer.floats), mixer, 0, -1);
            mixer->SetInputWeight(int32_t(k), layer.weight);
            // The layer record exists as soon as the input is connected, so the additive flag and
            // the mask can be set before the binding walk.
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
            // An idle layer neither changes nor marks a value, so it is skipped before written is
            // touched. The negated comparison would count a NaN weight as idle too.
            if (!(layer.weight > 0.0f))
                continue;
            // Repeats the blend value by value: an override moves the result so far towards the
            // layer's value, an additive layer adds its weighted value on top. Layers have to be
            // taken in port order, since each one builds on the result of those below.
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
        // The steps of a frame are written out here, as EvaluateRoot would finish the output
        // before the marks could be read.
        VisitControllerPlayables(mixer, constant);
        PrepareEvaluationOutput(constant, input, *output);
        mixer->Evaluate(constant, input, *output);
        for (int i = 0; i < 3; ++i)
        {
            // Until the finish, an unmarked value has no agreed content, so it is not compared
            // here. The loop after the finish compares the three values again, with defaults
            // filled in.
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

// With a single port the layer's weight is ignored: it is 0 here, yet the leaf runs once and value
// 0 is exactly 1. The additive flag reaches the leaf through its input but does not add the result
// to the default, which would give 11. The value mask still applies.
TEST_F(AnimationPlayableTest, LayerMixerWithOnePortAppliesItFullyAndKeepsItsOutput)
{
    AnimationLayerMixerPlayable* mixer = MakeNode<AnimationLayerMixerPlayable>();
    FixedPlayable* leaf = Make<FixedPlayable>(std::vector<float>{1.0f, 2.0f, kNone});
    ConnectAnimationPlayables(leaf, mixer, 0, -1);
    mixer->SetInputWeight(0, 0.0f);
    ValueArrayMask* mask = CreateValueArrayMask(&values.constant, values.allocator);
    // One entry is set and the others are left alone, so the test relies on a new mask starting
    // out cleared; that is what keeps value 1 out.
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
    // Kept outputs are made by this walk, so just the two layers connected so far receive one.
    VisitControllerPlayables(mixer, constant);
    // A third layer arrives while the mixer is bound: it has no kept output of its own.
    ConnectAnimationPlayables(Make<FixedPlayable>(std::vector<float>{kNone, 9.0f, kNone}), mixer, 0, -1);
    mixer->SetInputWeight(2, 0.5f);
    EXPECT_EQ(mixer->GetLayerCount(), 3);
    EXPECT_EQ(mixer->GetLayerOutput(2), nullptr);
    EvaluateRoot(*mixer);
    // The second layer has full weight from its connection and replaces 1 with 5. The late layer
    // moves value 1 halfway from 2 to 9, which is 5.5, and value 2 remains the bottom layer's 3.
    EXPECT_FLOAT_EQ(Value(0), 5.0f);
    EXPECT_FLOAT_EQ(Value(1), 2.0f + (9.0f - 2.0f) * 0.5f);
    EXPECT_FLOAT_EQ(Value(2), 3.0f);
}

// Graphs can be connected in two ways. ConnectAnimationPlayables leaves the change flag alone,
// while Playable::Connect raises it on the node it connects to. A root answers for the nodes below
// it, so a change two levels down makes it ask for a rebind.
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
    // Beginning an evaluation at the root also settles the change noted on the inner mixer; if
    // that flag stayed up, the next question would find it again.
    root->BeginEvaluation(constant, nullptr);
    EXPECT_FALSE(root->NeedsRebind());

    // The system's own disconnects and connects leave it false.
    DisconnectAnimationPlayableInput(inner, 0);
    EXPECT_FALSE(root->NeedsRebind());
    // The port is still there after the disconnect, so the leaf goes back in by number; -1 would
    // open a second one.
    ASSERT_TRUE(ConnectAnimationPlayables(leaf, inner, 0, 0));
    EXPECT_FALSE(root->NeedsRebind());
}

// Capturing is a one-time request: the next BeginEvaluation copies the layer's output into the
// node and drops the request. The second BeginEvaluation finds no request and copies nothing, so
// value 0 replays as 6 although the layer holds -1 by then.
TEST_F(AnimationPlayableTest, PosePlayableReplaysTheCapturedOutput)
{
    AnimationPosePlayable* pose = MakeNode<AnimationPosePlayable>();
    EXPECT_EQ(pose->GetStoredOutput(), nullptr);
    // The node has no storage until it is bound, so this has to come before the capture.
    VisitControllerPlayables(pose, constant);
    ASSERT_NE(pose->GetStoredOutput(), nullptr);

    PoseOutput* layer = CreateEvaluationOutput(constant, allocator);
    // Lives on the stack and is called directly. It is not in the owned list, because Destroy with
    // the allocator is meant for nodes allocated from it.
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
    // The marks are captured along with the values: value 1 was not written by the source, so the
    // replay leaves it unmarked and the finish supplies the default.
    EXPECT_FLOAT_EQ(Value(1), kDefault1);
    EXPECT_FLOAT_EQ(Value(2), 8.0f);
    DestroyPoseOutput(layer, allocator);

    // Despite its general name, this walk is the releasing counterpart of
    // VisitControllerPlayables: it frees the stored pose and leaves the node unbound but alive.
    VisitPlayableGraph(pose);
    EXPECT_EQ(pose->GetStoredOutput(), nullptr);
    EXPECT_FALSE(pose->IsMemoryBound());
}

TEST_F(AnimationPlayableTest, WalksBindConsumersFirstReleaseInputsFirstAndDestroyTreeFreesAll)
{
    // The nodes come from an allocator of their own and stay out of the owned list, since
    // DestroyTree frees them and TearDown would otherwise destroy them a second time.
    memory::VeltrinAllocator graph(kMemAnimation);
    AnimationLayerMixerPlayable* root = CreateAnimationPlayable<AnimationLayerMixerPlayable>(graph);
    AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(graph);
    AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(graph);
    ConnectAnimationPlayables(mixer, root, 0, -1);
    ConnectAnimationPlayables(pose, mixer, 0, -1);
    // A null source still opens a port, so the root gets a second layer with a kept output but no
    // node behind it. The walks below have to cope with that empty input.
    ConnectAnimationPlayables(nullptr, root, 0, -1);
    EXPECT_EQ(root->GetLayerCount(), 2);

    VisitControllerPlayables(root, constant);
    EXPECT_TRUE(root->IsMemoryBound());
    EXPECT_TRUE(mixer->IsMemoryBound());
    EXPECT_TRUE(pose->IsMemoryBound());
    EXPECT_NE(root->GetLayerOutput(1), nullptr);
    // Idempotent while bound.
    const PoseOutput* stored = pose->GetStoredOutput();
    // Rebuilding the storage on a second walk would lose a captured pose, so the address has to
    // stay the same.
    VisitControllerPlayables(root, constant);
    EXPECT_EQ(pose->GetStoredOutput(), stored);

    VisitPlayableGraph(root);
    EXPECT_FALSE(root->IsMemoryBound());
    EXPECT_FALSE(pose->IsMemoryBound());
    EXPECT_EQ(root->GetLayerOutput(0), nullptr);

    // Bound again, then destroyed without the release walk: nothing may stay behind.
    VisitControllerPlayables(root, constant);
    // Takes the nodes below the root with it, along with their bound memory. None of the three
    // pointers may be used afterwards.
    root->DestroyTree(graph);
}

namespace
{
// A clip of length 2 with two curves: curve 0 dense and equal to the clip time (samples 0, 1, 2 at
// one a second), curve 1 constant 0.75; stored start and stop values {0, 2} and {3, 1}. It drives
// values 0 and 1 of the value set; value 2 has no curve.
struct TestClip
{
    memory::ChainedAllocator allocator;
    animation::ClipMuscleConstant* constant = nullptr;
    AnimationClip* clip = nullptr;
    // Curve number for each float value, -1 for a value without a curve. The entry's binding
    // points at this array, so a TestClip has to stay where it was constructed and must not be
    // copied.
    int16_t floatIndices[3] = {0, 1, -1};
    AnimationSetClip entry;

    // extra: further constant curves after curve 1, each with start and stop values equal to it.
    explicit TestClip(bool loop, bool loopBlend = false, std::vector<float> reference = {}, std::vector<float> extra = {})
    {
        const uint32_t curveCount = 2 + uint32_t(extra.size());
        bool ok = true;
        constant = memory::New<animation::ClipMuscleConstant>(allocator);
        constant->m_StartTime = 0.0f;
        constant->m_StopTime = 2.0f;
        constant->m_LoopTime = loop;
        constant->m_LoopBlend = loopBlend;
        constant->m_Clip = memory::New<animation::Clip>(allocator);
        animation::DenseClip& dense = constant->m_Clip->m_DenseClip;
        dense.m_FrameCount = 3;
        dense.m_CurveCount = 1;
        dense.m_SampleRate = 1.0f;
        dense.m_SampleCount = 3;
        float* samples = memory::NewArray<float>(allocator, 3, ok);
        for (int i = 0; i < 3; ++i)
            samples[i] = float(i);
        dense.m_SampleArray = samples;
        // Constant curves are numbered after the dense ones. With one dense curve, constants[0] is
        // curve 1 and extra[i] is curve 2 + i, which is why there is one constant fewer than there
        // are curves.
        float* constants = memory::NewArray<float>(allocator, curveCount - 1, ok);
        constants[0] = 0.75f;
        // One pair of start and stop values per curve, in curve order. Curve 1 gets 3 and 1
        // although it plays 0.75 throughout, so that loop blending has a visible effect on it: a
        // quarter of the way through, it adds 0.25 x 2 = 0.5.
        animation::ValueDelta* deltas = memory::NewArray<animation::ValueDelta>(allocator, curveCount, ok);
        deltas[0] = {0.0f, 2.0f};
        deltas[1] = {3.0f, 1.0f};
        for (size_t i = 0; i < extra.size(); ++i)
        {
            constants[1 + i] = extra[i];
            deltas[2 + i] = {extra[i], extra[i]};
        }
        constant->m_Clip->m_ConstantClip.m_Count = curveCount - 1;
        constant->m_Clip->m_ConstantClip.data = constants;
        constant->m_ValueArrayDeltaCount = curveCount;
        constant->m_ValueArrayDelta = deltas;
        // The reference pose holds one value per curve, in curve order, and is subtracted when the
        // clip is evaluated additively. An empty vector leaves the clip without one.
        if (!reference.empty())
        {
            float* pose = memory::NewArray<float>(allocator, reference.size(), ok);
            for (size_t i = 0; i < reference.size(); ++i)
                pose[i] = reference[i];
            constant->m_ValueArrayReferencePoseCount = uint32_t(reference.size());
            constant->m_ValueArrayReferencePose = pose;
        }
        clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetMuscleClip(constant);
        // This size is not measured from the arrays above. It has to be non-zero, because a clip
        // of size 0 gets no sampling state when clip memory is created.
        clip->SetMuscleClipSize(1024);
        entry.clip = clip;
        entry.totalCurveCount = curveCount;
        entry.binding.floatIndices = floatIndices;
    }
    // The muscle constant belongs to this object's allocator and not to the clip, so it is
    // detached before the clip is destroyed. The body runs before the members are torn down, so
    // the data is still there while that happens.
    ~TestClip()
    {
        clip->SetMuscleClip(nullptr);
        clip->SetMuscleClipSize(0);
        DestroySingleObject(clip);
    }
    // Events are appended as given, without sorting, so callers pass the times in ascending order.
    void AddEvents(std::vector<float> times)
    {
        for (float time : times)
        {
            AnimationEvent event;
            event.time = time;
            clip->GetEvents().push_back(event);
        }
    }
};

// Adds clips to the fixture. The constant carries the list of clips a node can bind to, and Bind
// replaces it with a list of one, so the next walk finds just the clip given last.
class ClipPlayableTest : public AnimationPlayableTest
{
protected:
    // Stores the address of the clip's entry, so the clip must outlive the evaluations that
    // follow.
    void Bind(TestClip& clip)
    {
        constant.clips = &clip.entry;
        constant.clipCount = 1;
    }
    // The clip is needed in two places: the node refers to it, and the constant's list supplies
    // its curve binding. A test can take the clip away again by setting clipCount to 0 after this
    // call and before the walk.
    AnimationClipPlayable* MakeClipPlayable(TestClip& clip)
    {
        AnimationClipPlayable* playable = MakeNode<AnimationClipPlayable>();
        playable->SetClip(clip.clip);
        Bind(clip);
        return playable;
    }
    // Evaluates the node alone at a time (the previous time stays where the last step left it).
    void EvaluateAt(AnimationClipPlayable& playable, float time)
    {
        playable.SetTime(time);
        VisitControllerPlayables(&playable, constant);
        PrepareEvaluationOutput(constant, input, *output);
        // Stops short of the finish, so the marks show what the node itself wrote. Callers that
        // want the defaults as well run FinishEvaluationOutput themselves.
        playable.Evaluate(constant, input, *output);
    }
    bool Written(int i) const { return output->valueMask->m_FloatValues[i] != 0; }
};

// The times at which the clip's events fired, through the clip's own firing between the gathered
// times.
std::vector<float> s_Fired;
// Passed as a plain function pointer, so it records into the file-level vector, which has to be
// cleared before each run.
bool RecordFired(const AnimationEvent& event, void*)
{
    s_Fired.push_back(event.time);
    return true;
}
} // namespace

// The clip is 2 long, so time 4.5 is 2.25 cycles: a looping clip samples at 0.25 x 2 = 0.5, and at
// 1.5 when it runs backwards. Without looping, time 3 is held at the end, 2. Loop blending at time
// 0.5 takes curve 0 from 0.5 to 0 and curve 1 from 0.75 to 1.25, and has no effect on a clip that
// does not loop. The additive case gives 1 - 0.25 = 0.75 and 0.75 - 0.5 = 0.25.
TEST_F(ClipPlayableTest, ClipValuesFollowClipTimeLoopBlendAndAdditiveReference)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool loopBlend;
        float time;
        float speed;
        bool additive;
        float expected0;
        float expected1;
    };
    // Loop blend adds u (start - stop): curve 0 by 0.25 (0 - 2), curve 1 by 0.25 (3 - 1). The
    // additive reference pose is {0.25, 0.5}.
    const Case cases[] = {
        {"plain", false, false, 1.0f, 1.0f, false, 1.0f, 0.75f},
        {"clamped", false, false, 3.0f, 1.0f, false, 2.0f, 0.75f},
        {"looped n 2.25", true, false, 4.5f, 1.0f, false, 0.5f, 0.75f},
        {"looped backwards", true, false, 4.5f, -1.0f, false, 1.5f, 0.75f},
        {"loop blend u 0.25", true, true, 0.5f, 1.0f, false, 0.5f + 0.25f * (0.0f - 2.0f), 0.75f + 0.25f * (3.0f - 1.0f)},
        {"loop blend off without loop", false, true, 0.5f, 1.0f, false, 0.5f, 0.75f},
        {"additive", false, false, 1.0f, 1.0f, true, 1.0f - 0.25f, 0.75f - 0.5f},
    };
    for (const Case& c : cases)
    {
        TestClip clip(c.loop, c.loopBlend, {0.25f, 0.5f});
        AnimationClipPlayable* playable = MakeClipPlayable(clip);
        // EvaluateAt sets the time itself, so the speed does not move the node here. Its sign
        // decides whether the position within the cycle is mirrored, from 0.25 to 0.75.
        playable->SetSpeed(c.speed);
        input.additive = c.additive;
        EvaluateAt(*playable, c.time);
        EXPECT_FLOAT_EQ(Value(0), c.expected0) << c.name;
        EXPECT_FLOAT_EQ(Value(1), c.expected1) << c.name;
        EXPECT_TRUE(Written(0) && Written(1)) << c.name;
        // Writing defaults, the value without a curve is left to the finishing step.
        EXPECT_FALSE(Written(2)) << c.name;
        FinishEvaluationOutput(constant, input, *output);
        EXPECT_FLOAT_EQ(Value(2), kDefault2) << c.name;
    }
}

// With default writing off, the node marks all three values itself. A value with a curve takes the
// sample; another takes the reference value or, if there is no reference, the default. Value 2 has
// no curve, so it ends at 52 or 30, and without a clip value 0 falls back in the same way to 50 or
// 10.
TEST_F(ClipPlayableTest, WriteDefaultsOffKeepsTheValuesUnderneath)
{
    ValueArray* reference = CreateValueArray(&values.constant, values.allocator);
    for (int i = 0; i < 3; ++i)
        reference->m_FloatValues[i] = 50.0f + float(i);
    struct Case
    {
        const char* name;
        bool withClip;
        bool withReference;
        float expected0;
        float expected2;
    };
    const Case cases[] = {
        {"clip over reference", true, true, 1.0f, 52.0f},
        {"clip over defaults", true, false, 1.0f, kDefault2},
        {"no clip, reference", false, true, 50.0f, 52.0f},
        {"no clip, defaults", false, false, kDefault0, kDefault2},
    };
    for (const Case& c : cases)
    {
        TestClip clip(false);
        AnimationClipPlayable* playable = MakeClipPlayable(clip);
        // With an empty list the walk cannot resolve the clip the node refers to, and
        // GetClipConstant stays null.
        if (!c.withClip)
            constant.clipCount = 0;
        playable->SetWriteDefaults(false);
        input.referenceValues = c.withReference ? reference : nullptr;
        EvaluateAt(*playable, 1.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Written(i)) << c.name << " value " << i;
        EXPECT_FLOAT_EQ(Value(0), c.expected0) << c.name;
        EXPECT_FLOAT_EQ(Value(2), c.expected2) << c.name;
        EXPECT_EQ(playable->GetClipConstant() != nullptr, c.withClip) << c.name;
    }
    // Writing defaults without a clip: nothing written.
    TestClip clip(false);
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    constant.clipCount = 0;
    EvaluateAt(*playable, 1.0f);
    EXPECT_FALSE(Written(0) || Written(1) || Written(2));
}

// PrepareFrame moves the node by the frame's step times the advance speed: 0.25 x 2 = 0.5. The
// evaluation state goes from 0 to 1 on the first step that moves and to 2 on the next one. A
// repeated frame id changes nothing, so a node reached twice in one frame advances once.
TEST_F(ClipPlayableTest, SelfAdvancingTimeAndEvaluationState)
{
    TestClip clip(false);
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    playable->SetAdvanceSpeed(2.0f);
    struct Step
    {
        uint32_t frameId;
        double lastTime;
        double time;
        int32_t playState;
        float expectedTime;
        int32_t expectedState;
        int32_t expectedMode;
    };
    const Step steps[] = {
        // A zero step leaves a new playable unentered.
        {1, 0.0, 0.0, kPlayStatePlaying, 0.0f, 0, kClipEventUnassigned},
        {2, 0.0, 0.25, kPlayStatePlaying, 0.5f, 1, kClipEventEntered},
        // The same frame again: one advance only.
        {2, 0.0, 0.25, kPlayStatePlaying, 0.5f, 1, kClipEventEntered},
        {3, 0.25, 0.5, kPlayStatePlaying, 1.0f, 2, kClipEventUnassigned},
        // Paused: nothing moves, the event mode stays.
        {4, 0.5, 0.75, kPlayStatePaused, 1.0f, 2, kClipEventUnassigned},
        {5, 0.75, 1.0, kPlayStatePlaying, 1.5f, 2, kClipEventUnassigned},
    };
    for (const Step& step : steps)
    {
        PlayableFrameData frame;
        // The step comes from this pair of times and not from the frame before. The time that
        // passed during the pause is therefore not made up, and the frame after it ends at 1.5
        // instead of 2.
        frame.frameId = step.frameId;
        frame.lastTime = step.lastTime;
        frame.time = step.time;
        playable->SetPlayState(step.playState);
        playable->PrepareFrame(frame);
        EXPECT_FLOAT_EQ(float(playable->GetTime()), step.expectedTime) << step.frameId;
        EXPECT_EQ(playable->GetEvaluationState(), step.expectedState) << step.frameId;
        EXPECT_EQ(playable->GetEventMode(), step.expectedMode) << step.frameId;
    }
    // The last step went from 1.0 to 1.5, so the previous time is where the pause held the node.
    EXPECT_FLOAT_EQ(playable->GetPreviousTime(), 1.0f);
}

// Seven steps of 0.3 end at 2.1, beyond the clip, and without looping no event repeats. Nine steps
// end at 2.7, which is 0.7 into the second cycle, so the events at 0 and 0.5 fire again and the
// one at 1.0 does not.
TEST_F(ClipPlayableTest, EventsBetweenStepsAreGatheredOnceEachInOrder)
{
    struct Case
    {
        const char* name;
        bool loop;
        float step;
        int steps;
        std::vector<float> expected;
    };
    const Case cases[] = {
        // The entry nudge lets the event at 0 fire on the first step.
        {"forward", false, 0.3f, 7, {0.0f, 0.5f, 1.0f, 1.5f}},
        // Past the end of a looping clip the next cycle's events follow.
        {"looped", true, 0.3f, 9, {0.0f, 0.5f, 1.0f, 1.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        TestClip clip(c.loop);
        clip.AddEvents({0.0f, 0.5f, 1.0f, 1.5f});
        AnimationClipPlayable* playable = MakeClipPlayable(clip);
        playable->GetStateInfo().speedMultiplier = 1.0f;
        VisitControllerPlayables(playable, constant);
        s_Fired.clear();
        for (int i = 0; i < c.steps; ++i)
        {
            // The frame id has to change with each step, or PrepareFrame would ignore it. lastTime
            // is the same product as the time of the step before, so the frames meet exactly and
            // no event can slip between two of them.
            PlayableFrameData frame;
            frame.frameId = uint32_t(i + 1);
            frame.lastTime = double(i) * c.step;
            frame.time = double(i + 1) * c.step;
            playable->PrepareFrame(frame);
            std::vector<AnimationClipEventInfo> infos;
            playable->CollectClipEventInfos(infos, 1.0f);
            ASSERT_EQ(infos.size(), 1u) << c.name;
            const AnimationClipEventInfo& info = infos[0];
            EXPECT_EQ(info.clip, clip.clip);
            EXPECT_EQ(info.clipInstanceId, clip.clip->GetInstanceID());
            // The info alone is enough to fire the events: it holds the clip, the interval and the
            // speed, whose sign gives the direction.
            info.clip->FireClipEvents(nullptr, &RecordFired, info.speed < 0.0f, info.previousTime, info.time);
        }
        // Comparing the whole list checks order, omissions and duplicates at once.
        EXPECT_EQ(s_Fired, c.expected) << c.name;
    }
}

// A node that was never evaluated reports nothing, whatever its weight. At weight 0 a started node
// still reports while it is entering or leaving, so events are not lost at the ends of a
// transition; otherwise it needs some weight.
TEST_F(ClipPlayableTest, EventInfosNeedWeightOrATransitionAndAStartedClip)
{
    TestClip clip(true);
    clip.AddEvents({0.25f, 1.0f, 1.75f});
    animation::StateMachineMemory machine;
    machine.m_TransitionStartTime = 0.0f;
    machine.m_TransitionDuration = 0.25f;
    // Makes the duration a share of the clip length. Read as seconds, the same 0.25 would end the
    // gathering before the step even begins at 0.4.
    machine.m_FixedTransition = false;
    struct Case
    {
        const char* name;
        int32_t evaluationState;
        int32_t eventMode;
        float weight;
        size_t expectedInfos;
    };
    const Case cases[] = {
        {"never evaluated", 0, 28, 1.0f, 0},
        {"weightless", 2, 28, 0.0f, 0},
        {"weightless entering", 2, 25, 0.0f, 1},
        {"weightless leaving", 2, 26, 0.0f, 1},
        {"weighted", 2, 28, 0.5f, 1},
    };
    for (const Case& c : cases)
    {
        AnimationClipPlayable* playable = MakeClipPlayable(clip);
        VisitControllerPlayables(playable, constant);
        playable->SetEvaluationState(c.evaluationState);
        playable->SetEventMode(c.eventMode);
        std::vector<AnimationClipEventInfo> infos;
        playable->CollectClipEventInfos(infos, c.weight);
        EXPECT_EQ(infos.size(), c.expectedInfos) << c.name;
    }

    // Leaving a looping clip: the transition ends at 0.25 x length = 0.5 s, so a step from 0.4 to
    // 1.8 gathers only up to there.
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    VisitControllerPlayables(playable, constant);
    // SetTime turns the old time into the previous time, so two calls in a row make up the step
    // from 0.4 to 1.8.
    playable->SetTime(0.4);
    playable->SetTime(1.8);
    playable->SetEvaluationState(2);
    playable->SetEventMode(26);
    playable->SetStateMemory(&machine);
    std::vector<AnimationClipEventInfo> infos;
    playable->CollectClipEventInfos(infos, 0.5f);
    // No event lies between 0.4 and 0.5, yet an info is still gathered. It describes the interval,
    // and the events in it are picked out only when the clip fires them.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FLOAT_EQ(infos[0].previousTime, 0.4f);
    EXPECT_FLOAT_EQ(infos[0].time, 0.5f);
    EXPECT_FLOAT_EQ(infos[0].weight, 0.5f);

    // Through a mixer the weight is the product along the path.
    AnimationMixerPlayable* mixer = MakeNode<AnimationMixerPlayable>();
    ConnectAnimationPlayables(playable, mixer, 0, -1);
    mixer->SetInputWeight(0, 0.5f);
    infos.clear();
    // The weight passed in counts as well: 0.5 from the caller times 0.5 at the port makes 0.25.
    mixer->CollectClipEventInfos(infos, 0.5f);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_FLOAT_EQ(infos[0].weight, 0.25f);
}

// Covers the three states a clip slot can have: a complete clip, a clip whose muscle data has size
// 0, and no clip at all. Sampling memory is made for the first alone, so code that uses a memory
// set has to expect null states.
TEST_F(ClipPlayableTest, AnimationSetAndClipMemorySetCoverPresentClipsOnly)
{
    memory::VeltrinAllocator setAllocator(kMemAnimation);
    AnimationSet* set = CreateAnimationSet(2, 3, 4, setAllocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->clipCount, 3u);
    // A new set maps none of its values to a curve; -1 means "none" here, as it does for the
    // indices checked below.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(set->curveOfValue[i], -1);
    EXPECT_EQ(set->layerValueMasks[1], nullptr);
    EXPECT_EQ(set->gravityWeightIndex, -1);
    EXPECT_EQ(set->objectReferenceStride, -1);

    TestClip clip(false);
    TestClip bare(false);
    bare.clip->SetMuscleClipSize(0);
    set->clips[0].clip = clip.clip;
    set->clips[0].totalCurveCount = 5;
    set->clips[1].clip = bare.clip;
    bool ok = true;
    // The index array and the mask come from the allocator that is later passed to
    // DestroyAnimationSet, and nothing here frees them by hand.
    set->clips[0].binding.floatIndices = memory::NewArray<int16_t>(setAllocator, 4, ok);
    set->layerValueMasks[0] = CreateValueArrayMask(&values.constant, setAllocator);

    for (bool stored : {false, true})
    {
        AnimationClipMemorySet* memorySet = CreateClipMemorySet(*set, stored, setAllocator);
        ASSERT_NE(memorySet, nullptr);
        EXPECT_NE(memorySet->samplingStates[0], nullptr);
        EXPECT_EQ(memorySet->samplingStates[1], nullptr);
        EXPECT_EQ(memorySet->samplingStates[2], nullptr);
        ASSERT_NE(memorySet->curveValues, nullptr);
        DestroyClipMemorySet(memorySet, setAllocator);
    }
    DestroyAnimationSet(set, setAllocator);
    // Both destroy functions have to accept null, so callers need no check of their own.
    DestroyAnimationSet(nullptr, setAllocator);
    DestroyClipMemorySet(nullptr, setAllocator);
}

// Releasing drops what the walk set up but keeps the clip assignment, so the walk in EvaluateAt
// brings playback back without another SetClip.
TEST_F(ClipPlayableTest, ReleaseUnbindsAndTheNextWalkBindsAgain)
{
    TestClip clip(false);
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    EXPECT_EQ(playable->GetSource(), clip.clip);
    std::vector<AnimationClip*> clips;
    playable->CollectClips(clips);
    EXPECT_EQ(clips, std::vector<AnimationClip*>{clip.clip});

    VisitControllerPlayables(playable, constant);
    EXPECT_NE(playable->GetClipConstant(), nullptr);
    playable->ReleaseBindings();
    EXPECT_FALSE(playable->IsMemoryBound());
    // Unbound, it plays as a node without clip.
    PrepareEvaluationOutput(constant, input, *output);
    playable->Evaluate(constant, input, *output);
    EXPECT_FALSE(Written(0));
    EvaluateAt(*playable, 1.0f);
    EXPECT_FLOAT_EQ(Value(0), 1.0f);
    // The releasing walk has the same effect on the node as the direct ReleaseBindings call above.
    VisitPlayableGraph(playable);
    EXPECT_EQ(playable->GetClipConstant(), nullptr);
}

TEST_F(ClipPlayableTest, RootMotionBoneKeepsItsPlacementWithoutTheMotion)
{
    // A generic rig whose root motion is on node 3 of a chain; node i's transform is position and
    // rotation value i. The clip moves by (1, 0, 0) through a constant MotionT.x curve.
    memory::ChainedAllocator rig;
    const animation::AvatarConstant* avatar = animationbaker::BuildGenericAvatar(rig);
    ASSERT_EQ(avatar->m_RootMotionBoneIndex, animationbaker::kGenericRootMotionBone);
    // Positions, rotations and floats are numbered separately, each from 0, by the last field.
    // Rotation 2 is entry 5 of the list but slot 2 of the quaternion values.
    std::vector<ValueConstant> entries;
    for (uint32_t i = 0; i < 4; ++i)
    {
        entries.push_back({200 + i, 0, kPositionType, i});
        entries.push_back({300 + i, 0, kQuaternionType, i});
    }
    entries.push_back({100, 0, kFloatType, 0});
    entries.push_back({101, 0, kFloatType, 1});
    ValueArrayConstant rigValues;
    rigValues.m_Count = uint32_t(entries.size());
    rigValues.m_ValueArray = entries.data();
    ValueArray* defaults = CreateValueArray(&rigValues, values.allocator);
    // Positions relative to the parent node. Added up along the chain they put node 3 at (0, 2,
    // 2).
    const float4 local[4] = {float4(0, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 2, 0)};
    for (uint32_t i = 0; i < 4; ++i)
        defaults->m_PositionValues[i] = local[i];
    std::vector<animation::NodeValueIndices> nodes(animationbaker::kGenericRigNodeCount);
    for (uint32_t i = 0; i < 4; ++i)
        nodes[i] = {i, i, animation::NodeValueIndices::kNoValue};

    TestClip clip(false, false, {}, {1.0f});
    // The first slot of the index array selects the curve for the motion's x position. Curve 2 is
    // the extra constant of 1 passed to the clip above.
    clip.constant->m_IndexArray[0] = 2;
    // The transforms have no curves; values 0 and 1 stay the floats of the clip.
    const int16_t none[4] = {-1, -1, -1, -1};
    const int16_t orders[4] = {0, 0, 0, 0};
    // These arrays are indexed by value slot, so each needs four entries for the four positions
    // and rotations of the rig.
    clip.entry.binding.positionIndices = none;
    clip.entry.binding.quaternionIndices = none;
    clip.entry.binding.eulerIndices = none;
    clip.entry.binding.eulerOrders = orders;
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    constant.hasRootMotion = true;
    constant.avatarConstant = avatar;
    constant.skeletonNodeValueIndices = nodes.data();
    // Comes after the root motion, avatar and node settings, because the output is created from
    // the constant as it stands at this call.
    UseValues(rigValues, *defaults);
    input.avatarInput.deltaTime = 0.5f;
    EvaluateAt(*playable, 1.0f);

    EXPECT_EQ(output->motionOutput->motionX.t, float4(1, 0, 0, 0));
    // The motion leaves the chain's root; the bone keeps its global placement less the motion.
    EXPECT_EQ(output->values->m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_EQ(output->values->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(output->values->m_PositionValues[1], local[1]);
    EXPECT_EQ(output->values->m_PositionValues[2], local[2]);
    // The bone's global (0, 2, 2) less the motion (1, 0, 0) is (-1, 2, 2). Its parent stays at (0,
    // 2, 0), so the position relative to the parent becomes (-1, 0, 2), and the correction falls
    // on this bone alone.
    EXPECT_EQ(output->values->m_PositionValues[3], float4(-1, 0, 2, 0));
    // A rig with a root-motion bone and no gravity curve: the loop-blend height flag decides.
    EXPECT_EQ(output->motionOutput->gravityWeight, 0.0f);

    // As an additive layer the motion is cleared and the chain is left as sampled.
    input.additive = true;
    EvaluateAt(*playable, 1.0f);
    EXPECT_EQ(output->motionOutput->motionX.t, float4(0, 0, 0, 0));
    EXPECT_EQ(output->values->m_PositionValues[3], float4(0, 0, 2, 0));
}

// Both leaves write the same muscle of the body and of the two hands, so a difference between the
// results can come only from the avatar's hand flags. Where blending happens, 1 and 5 at weight
// 0.5 give 3.
TEST_F(AnimationPlayableTest, LayersBlendOnlyTheHandsTheAvatarHas)
{
    memory::ChainedAllocator rig;
    animation::AvatarConstant* avatar = memory::New<animation::AvatarConstant>(rig);
    human::Human* body = memory::New<human::Human>(rig);
    body->m_HasLeftHand = false;
    body->m_HasRightHand = true;
    avatar->m_Human = body;
    constant.avatarConstant = avatar;
    constant.isHuman = true;
    // The value set is unchanged; the call is needed because human poses are part of the output
    // only if isHuman was set when it was created.
    UseValues(values.constant, *values.defaults);

    AnimationLayerMixerPlayable* mixer = MakeNode<AnimationLayerMixerPlayable>();
    ConnectAnimationPlayables(Make<FixedPlayable>(std::vector<float>{1.0f}), mixer, 0, -1);
    ConnectAnimationPlayables(Make<FixedPlayable>(std::vector<float>{5.0f}), mixer, 0, -1);
    mixer->SetInputWeight(1, 0.5f);
    EvaluateRoot(*mixer);
    const HumanPose& pose = *output->humanPose;
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], 0.5f * 1.0f + 0.5f * 5.0f);
    EXPECT_FLOAT_EQ(pose.m_RightHandPose.m_DoFArray[0], 0.5f * 1.0f + 0.5f * 5.0f);
    // No layer may blend the missing hand: it keeps the reset pose.
    EXPECT_FLOAT_EQ(pose.m_LeftHandPose.m_DoFArray[0], 0.0f);
    ASSERT_NE(output->secondHumanPose, nullptr);
    EXPECT_FLOAT_EQ(output->secondHumanPose->m_DoFArray[0], 3.0f);
}

TEST_F(ClipPlayableTest, HumanoidClipFillsBothPosesAndSubtractsTheReferencePose)
{
    constant.isHuman = true;
    // Body muscle 0 follows curve 1 (0.75); the reference pose puts it at 0.5.
    TestClip clip(false, false, {0.25f, 0.5f});
    // Routes curve 1 to body muscle 0. The float binding also uses curve 1, for value 1, and the
    // two uses do not affect each other.
    clip.constant->m_IndexArray[42] = 1;
    AnimationClipPlayable* playable = MakeClipPlayable(clip);
    UseValues(values.constant, *values.defaults);
    ASSERT_NE(output->secondHumanPose, nullptr);
    for (bool additive : {false, true})
    {
        // Set on each pass, as it decides whether the reference is subtracted: the muscle is 0.75
        // on the first pass and 0.75 - 0.5 = 0.25 on the second.
        input.additive = additive;
        EvaluateAt(*playable, 1.0f);
        const float expected = additive ? 0.75f - 0.5f : 0.75f;
        EXPECT_FLOAT_EQ(output->humanPose->m_DoFArray[0], expected) << additive;
        EXPECT_FLOAT_EQ(output->secondHumanPose->m_DoFArray[0], expected) << additive;
        EXPECT_EQ(output->secondHumanPose->m_RootX.t, output->humanPose->m_RootX.t) << additive;
    }
    // Looks at the result of the additive pass, the last one in the loop. A goal without curves
    // has to end as the identity rotation, since a quaternion of four zeros is not a rotation at
    // all.
    EXPECT_EQ(output->humanPose->m_GoalArray[0].m_X.q, float4(0, 0, 0, 1));
}
