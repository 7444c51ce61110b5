/*
 * Checks blend trees from the weight formulas up to a state's playback settings. Parameters supply
 * the values a tree reads, clips supply lengths, and an evaluation turns both into node weights, a
 * packed list of weighted leaves and a duration. The first tests call the one- and two-dimensional
 * weight functions directly, the next evaluate whole trees, and the later ones run a state's
 * motion sets and record what reaches the playables. Trees, workspaces and parameters have to be
 * made from an allocator that outlives the evaluation, and one workspace set may serve several
 * trees in a row as long as it has room for their nodes.
 */
#include "Runtime/Veltrin/BlendTree.h"
#include "Runtime/Veltrin/StateMachine.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace veltrin;
using namespace veltrin::animation;
using animationbaker::Build1dNode;
using animationbaker::Build2dNode;
using animationbaker::BuildBlendTree;
using animationbaker::BuildDirectNode;
using animationbaker::BuildLeafNode;

// The ids are arbitrary but have to differ, since values are found by id and not by position.
constexpr uint32_t kX = 11, kY = 12, kD0 = 13, kD1 = 14, kD2 = 15, kMirror = 16, kCycle = 17;
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

// Float parameters X, Y, D0, D1, D2 and Cycle, and a bool Mirror.
struct Parameters
{
    ValueArrayConstant* constant;
    ValueArray* values;

    explicit Parameters(memory::Allocator& allocator)
    {
        const uint32_t floats[] = {kX, kY, kD0, kD1, kD2, kCycle};
        bool ok;
        ValueConstant* entries = memory::NewArray<ValueConstant>(allocator, 7, ok, 4);
        // The last field is the slot within the values of the entry's own kind, not the position
        // in the list: Cycle is float slot 5, while Mirror, the seventh entry, is bool slot 0.
        for (uint32_t i = 0; i < 6; ++i)
            entries[i] = ValueConstant{floats[i], 0, kFloatType, i};
        entries[6] = ValueConstant{kMirror, 0, kBoolType, 0};
        constant = memory::New<ValueArrayConstant>(allocator);
        constant->m_Count = 7;
        constant->m_ValueArray = entries;
        // Made last, because the value array is laid out from the finished list of entries.
        values = CreateValueArray(constant, allocator);
    }
    // Goes from id to entry and from entry to float slot. The id has to be one of the float
    // parameters: Mirror's slot 0 would land on the value of X.
    void Set(uint32_t id, float value) { values->m_FloatValues[constant->m_ValueArray[FindValueIndex(constant, id)].m_Index] = value; }
    // Hands out pointers and copies nothing, so a later Set is seen by the next evaluation.
    BlendTreeInput Input() const { return BlendTreeInput{constant, values}; }
};

// Clips of the given lengths, starting at 0.5 s.
struct Clips
{
    std::vector<ClipMuscleConstant> constants;
    std::vector<const ClipMuscleConstant*> pointers;

    // The constants get their full size before any address is taken. Growing the vector inside the
    // loop would move the elements and leave the pointers collected earlier dangling.
    explicit Clips(const std::vector<float>& lengths) : constants(lengths.size())
    {
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            // The start is not zero, so a duration taken from the stop time alone would come out
            // half a second too long.
            constants[i].m_StartTime = 0.5f;
            constants[i].m_StopTime = 0.5f + lengths[i];
            pointers.push_back(&constants[i]);
        }
    }
    // The list points into this object. A temporary passed as an argument is still fine, because
    // it lives until the whole call expression ends.
    BlendTreeClipList List() const { return BlendTreeClipList{uint32_t(pointers.size()), pointers.data()}; }
};

// Reads as many weights as are expected, so the array has to hold at least that many.
void ExpectWeights(const float* actual, const std::vector<float>& expected, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", child " << i;
}

struct LeafExpect
{
    int32_t clipID;
    float weight;
    int32_t inputIndex;
};

void ExpectLeaves(const BlendTreeOutput& output, const std::vector<LeafExpect>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(output.leaves[i].clipID, expected[i].clipID) << "leaf " << i;
        EXPECT_NEAR(output.leaves[i].weight, expected[i].weight, 1e-5f) << "leaf " << i;
        EXPECT_EQ(output.leaves[i].inputIndex, expected[i].inputIndex) << "leaf " << i;
    }
    // A list shorter than its capacity ends with clip -1, so the entry after the last expected
    // leaf is checked too. With nothing expected, this is the test that the list is empty; a full
    // list has no end mark.
    if (expected.size() < output.leafCapacity)
    {
        EXPECT_EQ(output.leaves[expected.size()].clipID, -1);
    }
}

TEST(VeltrinBlendTreeTests, OneDimensionalWeights)
{
    memory::ChainedAllocator allocator;
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    // Between two thresholds the weight is split by distance: 0.25 lies a quarter of the way from
    // 0 to 1 and gives 0.75 and 0.25. Outside the range the nearest end takes everything, so 5
    // gives the last child 1 and -3 the first.
    const Case cases[] = {
        {{0.0f, 1.0f, 2.0f}, 1.5f, {0.0f, 0.5f, 0.5f}},
        {{0.0f, 1.0f, 2.0f}, 5.0f, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 1.0f, 2.0f}, -3.0f, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 1.0f, 2.0f}, 1.0f, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 1.0f, 2.0f}, 0.25f, {0.75f, 0.25f, 0.0f}},
        // Equal neighbouring thresholds both get everything.
        {{0.0f, 1.0f, 1.0f}, 1.0f, {0.0f, 1.0f, 1.0f}},
        {{2.0f}, 0.0f, {1.0f}},
    };
    for (const Case& c : cases)
    {
        // The child indices are all 1 because the weight function looks at thresholds only; no
        // tree is built from this node.
        BlendTreeNodeConstant* node = Build1dNode(allocator, kX, std::vector<uint32_t>(c.thresholds.size(), 1), c.thresholds);
        // Filled with -1, so a weight that the function leaves unwritten fails the comparison even
        // where 0 is expected.
        std::vector<float> weights(c.thresholds.size(), -1.0f);
        GetWeights1d(*node->m_Blend1dData, weights.data(), c.x);
        ExpectWeights(weights.data(), c.weights, "1D");
    }
}

TEST(VeltrinBlendTreeTests, TwoDimensionalWeights)
{
    memory::ChainedAllocator allocator;
    const std::vector<Vector2f> cross{{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    const std::vector<Vector2f> crossWithCentre{{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    const std::vector<Vector2f> oneSide{{1.0f, 0.0f}, {1.0f, 1.0f}};
    const std::vector<Vector2f> oneSideWithCentre{{1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    const std::vector<Vector2f> triangle{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    struct Case
    {
        const char* what;
        uint32_t type;
        std::vector<Vector2f> positions;
        float x, y;
        std::vector<float> weights;
    };
    // With a centre child, (0.25, 0.25) gives its two neighbours 0.25 each and the centre the
    // remaining 0.5. Without one, an input at the origin is shared out equally, four times 0.25.
    // Two centre children leave no weight for anyone. In the last cartesian row (0.5, 0.5)
    // projects halfway along the line between any two of the three children, so all end up equal
    // and are scaled to a third each.
    const Case cases[] = {
        {"simple, between two neighbours", kBlendTreeSimpleDirectional2D, cross, 0.5f, 0.5f, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"simple, inside towards the centre", kBlendTreeSimpleDirectional2D, crossWithCentre, 0.25f, 0.25f, {0.5f, 0.25f, 0.25f, 0.0f, 0.0f}},
        {"simple, beyond the rim", kBlendTreeSimpleDirectional2D, cross, 2.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"simple, at the centre without a centre child", kBlendTreeSimpleDirectional2D, cross, 0.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"simple, at the centre", kBlendTreeSimpleDirectional2D, crossWithCentre, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"simple, two centre children", kBlendTreeSimpleDirectional2D, {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}}, 0.3f, 0.7f, {0.0f, 0.0f, 0.0f}},
        {"simple, every child on one side", kBlendTreeSimpleDirectional2D, oneSide, 1.0f, -1.0f, {0.5f, 0.5f}},
        {"simple, every child on one side, with a centre", kBlendTreeSimpleDirectional2D, oneSideWithCentre, 1.0f, -1.0f, {0.0f, 1.0f, 0.0f}},
        {"simple, one child", kBlendTreeSimpleDirectional2D, {{1.0f, 0.0f}}, -4.0f, 2.0f, {1.0f}},
        {"directional, at a child", kBlendTreeFreeformDirectional2D, cross, 1.0f, 0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"directional, halfway between two", kBlendTreeFreeformDirectional2D, cross, 0.70710678f, 0.70710678f, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"directional, at the centre without a centre child", kBlendTreeFreeformDirectional2D, cross, 0.0f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"directional, at the centre child", kBlendTreeFreeformDirectional2D, crossWithCentre, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"cartesian, at a child", kBlendTreeFreeformCartesian2D, triangle, 1.0f, 0.0f, {0.0f, 1.0f, 0.0f}},
        {"cartesian, on an edge", kBlendTreeFreeformCartesian2D, triangle, 0.5f, 0.0f, {0.5f, 0.5f, 0.0f}},
        {"cartesian, on the far edge", kBlendTreeFreeformCartesian2D, triangle, 0.5f, 0.5f, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}},
    };
    for (const Case& c : cases)
    {
        const size_t n = c.positions.size();
        std::vector<uint32_t> children(n);
        // Node 0 is the parent, so its children are numbered from 1.
        for (size_t i = 0; i < n; ++i)
            children[i] = uint32_t(i + 1);
        BlendTreeNodeConstant* node = Build2dNode(allocator, c.type, kX, kY, children, c.positions);
        // Two floats of vector space per child, and one node weight more than there are children,
        // for the parent.
        std::vector<float> weights(n, -1.0f), vectors(2 * n), nodeWeights(n + 1);
        std::vector<int32_t> scratch(n + 1);
        // The workspace's weight buffer is also passed as the result below, so the function has to
        // cope with both being the same memory.
        BlendTreeWorkspace workspace{nodeWeights.data(), weights.data(), scratch.data(), vectors.data()};
        GetBlendWeights(*node, workspace, weights.data(), c.x, c.y);
        ExpectWeights(weights.data(), c.weights, c.what);
    }
}

TEST(VeltrinBlendTreeTests, CartesianCutOffEverywhereWeighsTheFirstChild)
{
    memory::ChainedAllocator allocator;
    // Pair data under which the input lies outside both children's bands.
    BlendTreeNodeConstant* node = Build2dNode(allocator, kBlendTreeFreeformCartesian2D, kX, kY, {1, 2}, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    Blend2dDataConstant& data = *node->m_Blend2dData;
    data.m_ChildPairVectorArray[1] = Vector2f{1.0f, 0.0f};
    float weights[2] = {-1.0f, -1.0f}, vectors[4];
    // With the unchanged pair data child 1 would win here, because the input lies beyond it as
    // seen from child 0. Once both children are cut off the weights sum to 0 and there is nothing
    // to normalise by, so the first child is expected to take all the weight.
    GetWeightsFreeformCartesian(data, weights, vectors, 3.0f, 0.0f);
    EXPECT_EQ(weights[0], 1.0f);
    EXPECT_EQ(weights[1], 0.0f);
}

TEST(VeltrinBlendTreeTests, DirectWeights)
{
    memory::ChainedAllocator allocator;
    Parameters parameters(allocator);
    struct Case
    {
        std::vector<float> values;
        std::vector<uint32_t> ids;
        bool normalized;
        std::vector<float> weights;
    };
    // Normalising divides by the sum: 0.8 and 0.6 become 0.8 / 1.4 and 0.6 / 1.4. In the third row
    // the sum is 0.8 + 0.6 - 0.4 = 1, so the positive weights stay as they are. In the last row
    // the lone 0.7 remains 0.7 although normalising is on; it is not raised to 1.
    const Case cases[] = {
        {{0.8f, 0.6f, 0.0f}, {kD0, kD1}, true, {0.8f / 1.4f, 0.6f / 1.4f}},
        {{0.8f, 0.6f, 0.0f}, {kD0, kD1}, false, {0.8f, 0.6f}},
        // Negative values weigh nothing but still count towards the sum.
        {{0.8f, 0.6f, -0.4f}, {kD0, kD1, kD2}, true, {0.8f, 0.6f, 0.0f}},
        // No parameter, or one the values do not hold, weighs nothing.
        {{0.5f, 0.7f, 0.0f}, {kNoParameter, 999u, kD1}, true, {0.0f, 0.0f, 0.7f}},
    };
    for (const Case& c : cases)
    {
        parameters.Set(kD0, c.values[0]);
        parameters.Set(kD1, c.values[1]);
        parameters.Set(kD2, c.values[2]);
        const size_t n = c.ids.size();
        std::vector<BlendTreeNodeConstant*> nodes;
        std::vector<uint32_t> children;
        for (size_t i = 0; i < n; ++i)
            children.push_back(uint32_t(i + 1));
        // The parent goes in first and the leaves after it in order, which makes the child indices
        // collected above match the positions in the tree.
        nodes.push_back(BuildDirectNode(allocator, children, c.ids, c.normalized));
        for (size_t i = 0; i < n; ++i)
            nodes.push_back(BuildLeafNode(allocator, uint32_t(i)));
        BlendTreeConstant* tree = BuildBlendTree(allocator, nodes);
        BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(1, uint32_t(n + 1), allocator);
        EvaluateBlendTree(*tree, parameters.Input(), *set->outputs[0], *set->workspaces[0], Clips({1, 1, 1}).List());
        // Node weights are stored per node with the root at 0, so child i is found at i + 1.
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(set->workspaces[0]->nodeWeights[i + 1], c.weights[i], 1e-6f) << "child " << i;
    }
}

TEST(VeltrinBlendTreeTests, LeavesAndDuration)
{
    memory::ChainedAllocator allocator;
    Parameters parameters(allocator);
    // Direct root over a 1D node (thresholds 0, 1, 2 over clips 0..2) and a leaf of clip 3 at half
    // duration.
    BlendTreeConstant* tree = BuildBlendTree(
        allocator, {BuildDirectNode(allocator, {1, 5}, {kD0, kD1}, false), Build1dNode(allocator, kX, {2, 3, 4}, {0.0f, 1.0f, 2.0f}),
                    BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1, 1.0f, 0.25f, true), BuildLeafNode(allocator, 2),
                    BuildLeafNode(allocator, 3, 0.5f)});
    const Clips clips({1.0f, 2.0f, 4.0f, 3.0f});
    BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(1, tree->m_NodeCount, allocator);
    BlendTreeOutput& output = *set->outputs[0];
    BlendTreeWorkspace& workspace = *set->workspaces[0];

    // 1.5 lies midway between thresholds 1 and 2, so clips 1 and 2 share the weight and clip 0
    // gets none.
    parameters.Set(kX, 1.5f);
    parameters.Set(kD0, 1.0f);
    parameters.Set(kD1, 0.0f);
    EvaluateBlendTree(*tree, parameters.Input(), output, workspace, clips.List());
    // Leaves without weight are left out and the rest move up: clip 1 is now leaf 0 but keeps
    // input index 1, which still names its own input.
    ExpectLeaves(output, {{1, 0.5f, 1}, {2, 0.5f, 2}});
    EXPECT_NEAR(output.duration, 0.5f * 2.0f + 0.5f * 4.0f, 1e-5f);
    EXPECT_EQ(output.leaves[0].timeScale, 1.0f);
    EXPECT_EQ(output.leaves[0].cycleOffset, 0.25f);
    EXPECT_TRUE(output.leaves[0].mirror);

    // A leaf at half duration plays twice as fast and lasts half its clip; a weight sum below 1
    // stretches the duration to a full weight.
    parameters.Set(kD0, 0.0f);
    parameters.Set(kD1, 0.5f);
    EvaluateBlendTree(*tree, parameters.Input(), output, workspace, clips.List());
    ExpectLeaves(output, {{3, 0.5f, 3}});
    EXPECT_EQ(output.leaves[0].timeScale, 2.0f);
    // Clip 3 lasts 3 s and half of that is 1.5 s. At weight 0.5 it adds 0.75, and dividing by the
    // weight sum of 0.5 brings the duration back to 1.5.
    EXPECT_NEAR(output.duration, 1.5f, 1e-6f);

    // No weight anywhere: no leaves and a duration of 1.
    parameters.Set(kD1, 0.0f);
    EvaluateBlendTree(*tree, parameters.Input(), output, workspace, clips.List());
    ExpectLeaves(output, {});
    EXPECT_EQ(output.duration, 1.0f);

    // A missing clip, or one without a constant, lasts nothing.
    parameters.Set(kD1, 1.0f);
    // Missing clips change the duration but not the blending: the leaf is still listed with its
    // full weight.
    const ClipMuscleConstant* none[] = {nullptr, nullptr, nullptr, nullptr};
    EvaluateBlendTree(*tree, parameters.Input(), output, workspace, BlendTreeClipList{4, none});
    ExpectLeaves(output, {{3, 1.0f, 3}});
    EXPECT_EQ(output.duration, 0.0f);
    EvaluateBlendTree(*tree, parameters.Input(), output, workspace, BlendTreeClipList{});
    EXPECT_EQ(output.duration, 0.0f);

    // A tree without nodes has to end like one without weight. It runs on the output just used, so
    // an old leaf that was not cleared would be noticed.
    BlendTreeConstant empty;
    EvaluateBlendTree(empty, parameters.Input(), output, workspace, clips.List());
    ExpectLeaves(output, {});
    EXPECT_EQ(output.duration, 1.0f);
}

TEST(VeltrinBlendTreeTests, UnreadableNodeGivesItsChildrenNoWeight)
{
    memory::ChainedAllocator allocator;
    Parameters parameters(allocator);
    parameters.Set(kX, 1.0f);
    parameters.Set(kY, 0.0f);
    // Same shape, one node reading X, the others reading what the values do not hold or of an
    // unknown type; evaluated one after the other in one workspace.
    auto tree = [&](uint32_t type, uint32_t x, uint32_t y) {
        // Builds a root with two leaves on clips 0 and 1; the type decides between thresholds and
        // positions, and y is ignored by the one-dimensional form.
        BlendTreeNodeConstant* root = type == kBlendTreeSimple1D ? Build1dNode(allocator, x, {1, 2}, {0.0f, 1.0f})
                                                                 : Build2dNode(allocator, type, x, y, {1, 2}, {{0.0f, 0.0f}, {1.0f, 0.0f}});
        return BuildBlendTree(allocator, {root, BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1)});
    };
    BlendTreeConstant* readable = tree(kBlendTreeSimple1D, kX, 0);
    struct Case
    {
        const char* what;
        BlendTreeConstant* tree;
    };
    BlendTreeConstant* unknown = tree(kBlendTreeSimple1D, kX, 0);
    // Only the type number is changed after building. The node's data stays in place, so the
    // refusal has to come from the type alone.
    unknown->m_NodeArray[0]->m_BlendType = 7;
    const Case cases[] = {
        {"missing X", tree(kBlendTreeSimple1D, 999, 0)},
        {"missing Y", tree(kBlendTreeFreeformCartesian2D, kX, 999)},
        {"X of another kind", tree(kBlendTreeSimple1D, kMirror, 0)},
        {"unknown type", unknown},
    };
    BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(1, 3, allocator);
    for (const Case& c : cases)
    {
        // Evaluating the readable tree first leaves real weights in the shared workspace. If an
        // unreadable node merely skipped writing, its children would keep those weights and clip 1
        // would still be listed.
        EvaluateBlendTree(*readable, parameters.Input(), *set->outputs[0], *set->workspaces[0], Clips({1, 1}).List());
        // X is 1, which is the second threshold, so all the weight goes to clip 1.
        ASSERT_EQ(set->outputs[0]->leaves[0].clipID, 1);
        EvaluateBlendTree(*c.tree, parameters.Input(), *set->outputs[0], *set->workspaces[0], Clips({1, 1}).List());
        EXPECT_EQ(set->outputs[0]->leaves[0].clipID, -1) << c.what;
        EXPECT_EQ(set->outputs[0]->duration, 1.0f) << c.what;
    }
}

// Records what a state's evaluation gives its playables.
struct RecordingPlayables final : BlendTreePlayables
{
    struct Input
    {
        uint32_t motionSet;
        int32_t port, inputIndex;
        float weight;
        BlendTreeClipSettings settings;
    };
    // Clears and inputs are kept in two lists, each in order of arrival; the order between a clear
    // and an input is not recorded.
    std::vector<std::pair<uint32_t, int32_t>> cleared;
    std::vector<Input> inputs;

    void ClearInputWeights(uint32_t motionSet, int32_t port) override { cleared.emplace_back(motionSet, port); }
    // The settings are copied into the record, so they can be examined after the evaluation has
    // returned.
    void SetLeafInput(uint32_t motionSet, int32_t port, int32_t inputIndex, float weight, const BlendTreeClipSettings& settings) override
    {
        inputs.push_back(Input{motionSet, port, inputIndex, weight, settings});
    }
};

// Builds a state whose motion sets name their trees by index into a separate array, with -1 for a
// motion set that has none. The two arrays may differ in length, and a tree may stay unused.
StateConstant* MotionSetState(memory::Allocator& allocator, const std::vector<int32_t>& indices,
                              const std::vector<BlendTreeConstant*>& trees)
{
    StateConstant* state = memory::New<StateConstant>(allocator);
    bool ok;
    int32_t* index = memory::NewArray<int32_t>(allocator, indices.size(), ok);
    for (size_t i = 0; i < indices.size(); ++i)
        index[i] = indices[i];
    state->m_BlendTreeCount = uint32_t(indices.size());
    state->m_BlendTreeConstantIndexArray = index;
    OffsetPtr<BlendTreeConstant>* array = memory::NewArray<OffsetPtr<BlendTreeConstant>>(allocator, trees.size(), ok, 8);
    for (size_t i = 0; i < trees.size(); ++i)
        array[i] = trees[i];
    state->m_BlendTreeConstantCount = uint32_t(trees.size());
    state->m_BlendTreeConstantArray = array;
    return state;
}

TEST(VeltrinBlendTreeTests, StateDurationIsSynchronisedOverMotionSets)
{
    memory::ChainedAllocator allocator;
    Parameters parameters(allocator);
    const Clips clips({2.0f, 4.0f, 8.0f});
    BlendTreeConstant* two = BuildBlendTree(allocator, {BuildLeafNode(allocator, 0)});
    BlendTreeConstant* four = BuildBlendTree(allocator, {BuildLeafNode(allocator, 1)});
    BlendTreeConstant* eight = BuildBlendTree(allocator, {BuildLeafNode(allocator, 2)});
    // One workspace for each of up to three motion sets, and one node is enough because every tree
    // here is a single leaf.
    BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(3, 1, allocator);
    struct Case
    {
        const char* what;
        std::vector<int32_t> indices;
        std::vector<float> weights;
        float duration;
    };
    // Each later motion set takes its weight out of what the earlier ones gave. With two, 2 * 0.75
    // + 4 * 0.25 = 2.5. With three, 2 and 4 blend at 0.5 to 3, and then 3 * 0.75 + 8 * 0.25 =
    // 4.25. In the last row the 0.5 belongs to the set without a tree and is passed over, which
    // gives 2.5 again.
    const Case cases[] = {
        {"two motion sets", {0, 1}, {1.0f, 0.25f}, 2.5f},
        {"three motion sets", {0, 1, 2}, {1.0f, 0.5f, 0.25f}, 2.0f * 0.5f * 0.75f + 4.0f * 0.5f * 0.75f + 8.0f * 0.25f},
        // A motion set without a tree neither plays nor shares the duration.
        {"a motion set without a tree", {0, -1, 1}, {1.0f, 0.5f, 0.25f}, 2.0f * 0.75f + 4.0f * 0.25f},
    };
    for (const Case& c : cases)
    {
        StateConstant* state = MotionSetState(allocator, c.indices, {two, four, eight});
        RecordingPlayables playables;
        const float duration = EvaluateStateBlendTrees(*state, playables, *set, parameters.constant, parameters.values,
                                                       c.weights.data(), clips.List(), 1);
        EXPECT_NEAR(duration, c.duration, 1e-5f) << c.what;
        size_t withTree = 0;
        // The expected number of calls: each set with a tree is cleared once and, having one leaf,
        // gives one input.
        for (int32_t index : c.indices)
            withTree += index >= 0 ? 1 : 0;
        EXPECT_EQ(playables.cleared.size(), withTree) << c.what;
        EXPECT_EQ(playables.inputs.size(), withTree) << c.what;
        // The recorded motion set is the position in the state's list, not the index of the tree,
        // so it can be used to look up the index and show that no call came from the set marked
        // -1.
        for (const RecordingPlayables::Input& input : playables.inputs)
            EXPECT_GE(c.indices[input.motionSet], 0) << c.what;
    }
}

TEST(VeltrinBlendTreeTests, StateSettingsReachTheClipPlayables)
{
    memory::ChainedAllocator allocator;
    Parameters parameters(allocator);
    const Clips clips({1.0f, 1.0f});
    BlendTreeConstant* tree = BuildBlendTree(
        allocator, {Build1dNode(allocator, kX, {1, 2}, {0.0f, 1.0f}), BuildLeafNode(allocator, 0, 0.5f, 0.125f, false),
                    BuildLeafNode(allocator, 1, 1.0f, 0.0f, true)});
    StateConstant* state = MotionSetState(allocator, {0}, {tree});
    state->m_Speed = 1.5f;
    state->m_CycleOffset = 0.75f;
    state->m_NameID = 21;
    state->m_PathID = 22;
    state->m_FullPathID = 23;
    state->m_TagID = 24;
    state->m_Loop = true;
    BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(1, 3, allocator);
    // 0.25 between thresholds 0 and 1 keeps both leaves in play, with weights 0.75 and 0.25.
    parameters.Set(kX, 0.25f);
    const float weight = 1.0f;

    struct Case
    {
        const char* what;
        uint32_t mirrorParameter, cycleParameter;
        bool mirror;
        float cycle;
        // The first leaf's mirror and cycle offset.
        bool leafMirror;
        float leafCycle;
    };
    // Playing mirrored adds half a cycle, which is the leading 0.5 in the first and third rows:
    // 0.5 + 0.75 + 0.125 = 1.375. In the second row the 0.5 is the parameter's value, which
    // replaces the state's 0.75. A parameter of 3 counts as 1, and the total is not wrapped back
    // below 1. An id that the values do not hold falls back to the state's own offset.
    const Case cases[] = {
        {"the state's own", 0, 0, true, 0.0f, true, 0.5f + 0.75f + 0.125f},
        {"from parameters", kMirror, kCycle, false, 0.5f, false, 0.5f + 0.125f},
        {"cycle parameter clamped", kMirror, kCycle, true, 3.0f, true, 0.5f + 1.0f + 0.125f},
        {"parameters absent", 999, 998, false, 0.0f, false, 0.75f + 0.125f},
    };
    for (const Case& c : cases)
    {
        // An id of 0 means no parameter. With a parameter named, the state's own flag is kept off,
        // so a mirrored result can only come from the parameter.
        state->m_Mirror = c.mirrorParameter == 0 ? c.mirror : false;
        state->m_MirrorParamID = c.mirrorParameter;
        state->m_CycleOffsetParamID = c.cycleParameter;
        parameters.values->m_BoolValues[0] = c.mirror;
        parameters.Set(kCycle, c.cycle);
        RecordingPlayables playables;
        EvaluateStateBlendTrees(*state, playables, *set, parameters.constant, parameters.values, &weight, clips.List(), 0);
        ASSERT_EQ(playables.inputs.size(), 2u) << c.what;
        const RecordingPlayables::Input& first = playables.inputs[0];
        EXPECT_EQ(first.port, 0);
        EXPECT_EQ(first.inputIndex, 0);
        EXPECT_NEAR(first.weight, 0.75f, 1e-6f);
        // The state's speed of 1.5 times the leaf's time scale of 2, which comes from its half
        // duration.
        EXPECT_EQ(first.settings.speed, 3.0f);
        EXPECT_EQ(first.settings.mirror, c.leafMirror) << c.what;
        EXPECT_NEAR(first.settings.cycleOffset, c.leafCycle, 1e-6f) << c.what;
        EXPECT_EQ(first.settings.nameID, 21u);
        EXPECT_EQ(first.settings.pathID, 22u);
        EXPECT_EQ(first.settings.fullPathID, 23u);
        EXPECT_EQ(first.settings.tagID, 24u);
        EXPECT_EQ(first.settings.loop, 1u);
        // The second leaf's own mirror flips the state's.
        EXPECT_EQ(playables.inputs[1].inputIndex, 1);
        // The two flags combine as an exclusive or: a mirrored leaf in a mirrored state plays
        // unmirrored.
        EXPECT_EQ(playables.inputs[1].settings.mirror, !c.leafMirror) << c.what;
    }
}

TEST(VeltrinBlendTreeTests, TreeAllocatedPartByPartIsReleased)
{
    // The heap allocator: the leak checker sees whatever is not released.
    memory::VeltrinAllocator allocator(kMemAnimation);
    // Uses every node form, direct, one-dimensional, two-dimensional and leaf, since each brings
    // arrays of its own that the destroy call has to find.
    BlendTreeConstant* tree = BuildBlendTree(
        allocator, {BuildDirectNode(allocator, {1, 2, 3}, {kD0, kD1, kD2}, true), Build1dNode(allocator, kX, {4, 5}, {0.0f, 1.0f}),
                    Build2dNode(allocator, kBlendTreeFreeformDirectional2D, kX, kY, {6, 7}, {{0.0f, 1.0f}, {1.0f, 0.0f}}),
                    BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1), BuildLeafNode(allocator, 2),
                    BuildLeafNode(allocator, 3), BuildLeafNode(allocator, 4)});
    DestroyBlendTree(tree, allocator);
    // Destroying nothing has to be allowed for a tree and for a single node alike.
    DestroyBlendTree(nullptr, allocator);
    DestroyBlendTreeNode(nullptr, allocator);
}
} // namespace
