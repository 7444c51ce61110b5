/*
 * Builds blend trees and a complete layered controller as linked records in one allocator, then
 * rewrites that controller in two older stored layouts. The node builders feed BuildBlendTree,
 * whose trees go into states, which go into state machines, which the layers refer to by index.
 * States, selectors, clips and child nodes are named by position, so the order of each list is
 * part of the data. The older layouts replace just the records whose shape changed and point at
 * the current records for the rest, so both must live in the same allocator until the bytes are
 * written.
 */
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include "Tools/AnimationBaker/BakerRecords.h"

#include <cmath>

namespace animationbaker
{
using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Every node carries all three data records; only its blend type's is read.
BlendTreeNodeConstant* Node(memory::Allocator& allocator)
{
    // OldNode reads the 1D data of a node without a null check, whatever the node's blend type, so
    // these records have to exist on each node.
    BlendTreeNodeConstant* node = Record<BlendTreeNodeConstant>(allocator);
    node->m_Blend1dData = Record<Blend1dDataConstant>(allocator);
    node->m_Blend2dData = Record<Blend2dDataConstant>(allocator);
    node->m_BlendDirectData = Record<BlendDirectDataConstant>(allocator);
    return node;
}

float Length(const Vector2f& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// The angle from a to b, negative when b lies clockwise of a.
float SignedAngle(const Vector2f& a, const Vector2f& b)
{
    const float la = Length(a), lb = Length(b);
    // A point at the origin has no direction, so its angle to anything is 0. This also keeps the
    // division below from dividing by zero.
    if (la == 0.0f || lb == 0.0f)
        return 0.0f;
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN, hence the
    // clamp.
    const float cosine = std::fmin(std::fmax((a.x * b.x + a.y * b.y) / (la * lb), -1.0f), 1.0f);
    const float angle = std::acos(cosine);
    // The sign comes from the cross product. From (0, 1) to (1, 0) it is 0 * 0 - 1 * 1 = -1, so
    // the angle is minus half pi.
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}
} // namespace

// A leaf has no children and keeps the default blend type. The clip is an index, which OldNode
// later turns into an id for the older layouts.
BlendTreeNodeConstant* BuildLeafNode(memory::Allocator& allocator, uint32_t clip, float duration, float cycleOffset, bool mirror)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_ClipID = clip;
    node->m_Duration = duration;
    node->m_CycleOffset = cycleOffset;
    node->m_Mirror = mirror;
    return node;
}

// Children are positions in the node list later given to BuildBlendTree, not clip numbers.
// Threshold i belongs to child i, so both lists need the same length and order.
BlendTreeNodeConstant* Build1dNode(memory::Allocator& allocator, uint32_t parameter, const std::vector<uint32_t>& children,
                                   const std::vector<float>& thresholds)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_BlendType = kBlendTreeSimple1D;
    node->m_BlendEventID = parameter;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, children, 4);
    Fill(allocator, node->m_Blend1dData->m_ChildCount, node->m_Blend1dData->m_ChildThresholdArray, thresholds, 4);
    return node;
}

// Stores the child positions together with tables worked out from them: the length of each
// position, a vector and an inverse for each ordered pair, and a neighbour list per child.
// Changing how a position is given means all of these change with it. Position i belongs to child
// i.
BlendTreeNodeConstant* Build2dNode(memory::Allocator& allocator, uint32_t blendType, uint32_t x, uint32_t y,
                                   const std::vector<uint32_t>& children, const std::vector<Vector2f>& positions)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_BlendType = blendType;
    node->m_BlendEventID = x;
    node->m_BlendEventYID = y;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, children, 4);

    const size_t n = positions.size();
    std::vector<float> magnitudes(n);
    for (size_t i = 0; i < n; ++i)
        magnitudes[i] = Length(positions[i]);
    // Both pair tables are n by n and share one index. The entry for the pair from i to j is at j
    // * n + i, so with four children the pair from 0 to 1 is entry 4 and the pair from 1 to 0 is
    // entry 1.
    std::vector<Vector2f> pairs(n * n);
    std::vector<float> inverses(n * n);
    const bool directional = blendType == kBlendTreeFreeformDirectional2D;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            const size_t k = j * n + i;
            // A child is not paired with itself, so the diagonal keeps the values the tables were
            // created with.
            if (i == j)
                continue;
            if (directional)
            {
                // The pair vector is the signed angle and the difference in length divided by the
                // average length. From (0, 0) to (0, 1) the average is 0.5 and its inverse 2,
                // which gives (0, 2). From (0, 1) to (1, 0) the average is 1, which gives minus
                // half pi and 0.
                const float average = 0.5f * (magnitudes[i] + magnitudes[j]);
                // The average is 0 when both positions are at the origin; the inverse is then
                // stored as 0 instead of dividing.
                const float inverse = average == 0.0f ? 0.0f : 1.0f / average;
                pairs[k] = Vector2f{SignedAngle(positions[i], positions[j]), (magnitudes[j] - magnitudes[i]) * inverse};
                inverses[k] = inverse;
            }
            else
            {
                // Every other blend type takes this branch, simple directional included. The pair
                // vector is the plain difference, kept with the inverse of its squared length:
                // from (1, 0) to (0, 1) it is (-1, 1) and 0.5. Two children at the same position
                // get the inverse 0.
                const Vector2f d{positions[j].x - positions[i].x, positions[j].y - positions[i].y};
                const float squared = d.x * d.x + d.y * d.y;
                pairs[k] = d;
                inverses[k] = squared == 0.0f ? 0.0f : 1.0f / squared;
            }
        }
    }

    Blend2dDataConstant& data = *node->m_Blend2dData;
    Fill(allocator, data.m_ChildCount, data.m_ChildPositionArray, positions, 4);
    Fill(allocator, data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, magnitudes, 4);
    Fill(allocator, data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, pairs, 4);
    Fill(allocator, data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, inverses, 4);
    bool ok;
    MotionNeighborList* lists = memory::NewArray<MotionNeighborList>(allocator, n, ok, 8);
    if (!ok)
        Exhausted();
    for (size_t i = 0; i < n; ++i)
    {
        // Each child lists all the others as neighbours, so no pair is ruled out in advance. With
        // three children, child 1 gets 0 and 2.
        std::vector<uint32_t> others;
        for (size_t j = 0; j < n; ++j)
            if (j != i)
                others.push_back(uint32_t(j));
        Fill(allocator, lists[i].m_Count, lists[i].m_NeighborArray, others, 4);
    }
    data.m_ChildNeighborListCount = uint32_t(n);
    data.m_ChildNeighborListArray = lists;
    return node;
}

// Parameter i is the hashed name of the value that weights child i, so both lists need the same
// length and order.
BlendTreeNodeConstant* BuildDirectNode(memory::Allocator& allocator, const std::vector<uint32_t>& children,
                                       const std::vector<uint32_t>& parameters, bool normalized)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_BlendType = kBlendTreeDirect;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, children, 4);
    Fill(allocator, node->m_BlendDirectData->m_ChildCount, node->m_BlendDirectData->m_ChildBlendEventIDArray, parameters, 4);
    node->m_BlendDirectData->m_NormalizedBlendValues = normalized;
    return node;
}

// Puts the nodes in the order given, which settles what the child indices mean. The trees built
// here all have their root at position 0 and its children after it. The tree points at the node
// records and does not copy them.
BlendTreeConstant* BuildBlendTree(memory::Allocator& allocator, const std::vector<BlendTreeNodeConstant*>& nodes)
{
    BlendTreeConstant* tree = Record<BlendTreeConstant>(allocator);
    FillPointers(allocator, tree->m_NodeCount, tree->m_NodeArray, nodes);
    return tree;
}

namespace
{
// Marks an unset id or clip. OldNode tests for it before it turns a clip index into an old id.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Creates the parts of a state machine in the allocator it refers to. Names are stored as hashes
// alone, so a misspelled parameter would not be noticed here; it would just match none of the
// controller's values.
struct Builder
{
    memory::Allocator& allocator;

    ConditionConstant* Condition(uint32_t mode, const char* parameter, float threshold = 0.0f)
    {
        ConditionConstant* c = Record<ConditionConstant>(allocator);
        c->m_ConditionMode = mode;
        c->m_EventID = Crc(parameter);
        c->m_EventThreshold = threshold;
        return c;
    }

    // The destination is a position in the machine's state list, or kSelectorStateEncodeKey plus a
    // position in its selector list. The name is hashed into both ids. The duration of 0.25 is a
    // starting value that some callers replace afterwards.
    TransitionConstant* Transition(const char* name, uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        TransitionConstant* t = Record<TransitionConstant>(allocator);
        FillPointers(allocator, t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
        t->m_DestinationState = destination;
        t->m_FullPathID = Crc(name);
        t->m_ID = Crc(name);
        t->m_TransitionDuration = 0.25f;
        return t;
    }

    // Selector transitions use the same destination numbering as state transitions, but carry no
    // name, duration or exit time here.
    SelectorTransitionConstant* SelectorTransition(uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        SelectorTransitionConstant* t = Record<SelectorTransitionConstant>(allocator);
        t->m_Destination = destination;
        FillPointers(allocator, t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
        return t;
    }

    // The transitions are stored in the order given, and the entry flag tells a machine's entry
    // selector from its exit selector.
    SelectorStateConstant* Selector(const char* path, bool entry, std::vector<SelectorTransitionConstant*> transitions)
    {
        SelectorStateConstant* s = Record<SelectorStateConstant>(allocator);
        s->m_FullPathID = Crc(path);
        s->m_IsEntry = entry;
        FillPointers(allocator, s->m_TransitionConstantCount, s->m_TransitionConstantArray, transitions);
        return s;
    }

    // trees: one per motion set, null for none.
    StateConstant* State(const char* layer, const char* name, const char* tag, std::vector<BlendTreeConstant*> trees)
    {
        StateConstant* s = Record<StateConstant>(allocator);
        // The layer name is part of the path, so "Idle" in "Base Layer" is hashed as "Base
        // Layer.Idle". The path id and the full path id receive the same hash, while the name id
        // covers "Idle" alone.
        const std::string full = std::string(layer) + "." + name;
        s->m_NameID = Crc(name);
        s->m_PathID = Crc(full.c_str());
        s->m_FullPathID = Crc(full.c_str());
        s->m_TagID = tag != nullptr ? Crc(tag) : 0;
        std::vector<int32_t> indices;
        std::vector<BlendTreeConstant*> present;
        for (BlendTreeConstant* tree : trees)
        {
            // Trees are stored without gaps, and the index array maps each motion set to its tree,
            // with -1 for a set that has none. The trees {A, null} give the indices 0 and -1 with
            // one stored tree; {A, B} give 0 and 1 with two.
            indices.push_back(tree != nullptr ? int32_t(present.size()) : -1);
            if (tree != nullptr)
                present.push_back(tree);
        }
        Fill(allocator, s->m_BlendTreeCount, s->m_BlendTreeConstantIndexArray, indices, 4);
        FillPointers(allocator, s->m_BlendTreeConstantCount, s->m_BlendTreeConstantArray, present);
        return s;
    }

    BlendTreeConstant* Leaf(uint32_t clip) { return BuildBlendTree(allocator, {BuildLeafNode(allocator, clip)}); }

    BlendTreeConstant* Tree2d(uint32_t type, const std::vector<uint32_t>& clips, const std::vector<Vector2f>& positions)
    {
        std::vector<uint32_t> children;
        // Position 0 is held for the root, which can be built only once the child positions are
        // known. Five clips become nodes 1 to 5, so the tree has six nodes.
        std::vector<BlendTreeNodeConstant*> nodes{nullptr};
        for (size_t i = 0; i < clips.size(); ++i)
        {
            children.push_back(uint32_t(i + 1));
            nodes.push_back(BuildLeafNode(allocator, clips[i]));
        }
        // Fills the held position, which must happen before the node list becomes a tree. The X
        // and Y parameter names are fixed here for each 2D tree.
        nodes[0] = Build2dNode(allocator, type, Crc("X"), Crc("Y"), children, positions);
        return BuildBlendTree(allocator, nodes);
    }
};
} // namespace

// Builds a controller with two state machines and three layers, varied enough to use each node
// builder and many of the transition settings. The value list comes first because the default
// values are created from it, then the states, their transitions, the machines and the layers. The
// result and everything it points at belong to the given allocator.
ControllerConstant* BuildLayeredController(memory::Allocator& allocator)
{
    Builder b{allocator};
    ValueArrayConstant* values = Record<ValueArrayConstant>(allocator);
    // The last number is the position among the values of the same storage. Floats run from 0 to
    // 6, the integer starts again at 0, and booleans and triggers share one run: Grounded 0, Jump
    // 1, Wave 2, Mirror 3.
    Fill(allocator, values->m_Count, values->m_ValueArray,
         std::vector<ValueConstant>{{Crc("Speed"), 0, kFloatType, 0},   {Crc("X"), 0, kFloatType, 1},
                                    {Crc("Y"), 0, kFloatType, 2},       {Crc("W0"), 0, kFloatType, 3},
                                    {Crc("W1"), 0, kFloatType, 4},      {Crc("Cycle"), 0, kFloatType, 5},
                                    {Crc("SpeedScale"), 0, kFloatType, 6}, {Crc("Mode"), 0, kInt32Type, 0},
                                    {Crc("Grounded"), 0, kBoolType, 0}, {Crc("Jump"), 0, kTriggerType, 1},
                                    {Crc("Wave"), 0, kTriggerType, 2},  {Crc("Mirror"), 0, kBoolType, 3}},
         4);
    // The array is created from the value list, so the list has to be filled by now. The indices
    // used below are the last numbers of that list.
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (defaults == nullptr)
        Exhausted();
    // The defaults set are Speed 0.5, W0 1, SpeedScale 1 and Grounded true.
    defaults->m_FloatValues[0] = 0.5f;
    defaults->m_FloatValues[3] = 1.0f;
    defaults->m_FloatValues[6] = 1.0f;
    defaults->m_BoolValues[0] = true;

    // Machine 0.
    const char* base = "Base Layer";
    // Node 0 blends nodes 1 to 3, which play clips 0 to 2 at speeds 0, 1 and 2. The default speed
    // of 0.5 lies midway between the first two thresholds.
    BlendTreeConstant* idleTree = BuildBlendTree(allocator, {Build1dNode(allocator, Crc("Speed"), {1, 2, 3}, {0.0f, 1.0f, 2.0f}),
                                                             BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1),
                                                             BuildLeafNode(allocator, 2)});
    // Each state of this machine lists two trees, one per motion set. The second set is the one
    // the synced layer plays, and here it is clip 9.
    StateConstant* idle = b.State(base, "Idle", "Ground", {idleTree, b.Leaf(9)});
    idle->m_Loop = true;
    idle->m_CycleOffset = 0.25f;
    // The second motion set has no tree, so its index is stored as -1. Aim and Layered do the
    // same.
    StateConstant* move = b.State(base, "Move", "Ground",
                                  {b.Tree2d(kBlendTreeSimpleDirectional2D, {3, 4, 5, 6, 7},
                                            {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}}),
                                   nullptr});
    move->m_Loop = true;
    StateConstant* strafe = b.State(base, "Strafe", nullptr,
                                    {b.Tree2d(kBlendTreeFreeformDirectional2D, {0, 4, 5, 6},
                                              {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}}),
                                     b.Leaf(9)});
    StateConstant* aim = b.State(base, "Aim", nullptr,
                                 {b.Tree2d(kBlendTreeFreeformCartesian2D, {1, 2, 3}, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}}), nullptr});
    // A nested tree: node 0 weights nodes 1 and 2 by W0 and W1, node 1 plays clip 7, and node 2
    // blends nodes 3 and 4 by speed. Child numbers count from the start of the whole tree, not
    // from the parent.
    BlendTreeConstant* layeredTree = BuildBlendTree(
        allocator, {BuildDirectNode(allocator, {1, 2}, {Crc("W0"), Crc("W1")}, true), BuildLeafNode(allocator, 7),
                    Build1dNode(allocator, Crc("Speed"), {3, 4}, {0.0f, 1.0f}), BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1)});
    StateConstant* layered = b.State(base, "Layered", nullptr, {layeredTree, nullptr});
    StateConstant* jump = b.State(base, "Jump", "Air", {b.Leaf(8), b.Leaf(9)});
    // The plain values and the parameter ids are separate fields, so this state has a speed of 1.5
    // and also names SpeedScale as its speed parameter.
    jump->m_Speed = 1.5f;
    jump->m_SpeedParamID = Crc("SpeedScale");
    jump->m_MirrorParamID = Crc("Mirror");
    jump->m_CycleOffsetParamID = Crc("Cycle");
    jump->m_IKOnFeet = false;

    // The offsets 0 and 1 are the positions of the entry and exit selectors in the selector list
    // filled below, so reordering that list would redirect the transitions that use these
    // constants.
    const uint32_t entrySelector = kSelectorStateEncodeKey, exitSelector = kSelectorStateEncodeKey + 1;
    // Destinations in this machine follow the state list filled below: Idle 0, Move 1, Strafe 2,
    // Aim 3, Layered 4, Jump 5. Inserting a state anywhere but at the end means renumbering them.
    TransitionConstant* idleToMove = b.Transition("Idle -> Move", 1, {b.Condition(3, "Speed", 0.5f)});
    idleToMove->m_InterruptionSource = kInterruptionSourceDestination;
    FillPointers(allocator, idle->m_TransitionConstantCount, idle->m_TransitionConstantArray, std::vector<TransitionConstant*>{idleToMove});

    TransitionConstant* moveToIdle = b.Transition("Move -> Idle", 0, {b.Condition(4, "Speed", 0.1f)});
    moveToIdle->m_HasExitTime = true;
    moveToIdle->m_ExitTime = 0.75f;
    moveToIdle->m_InterruptionSource = kInterruptionSourceSource;
    TransitionConstant* moveToStrafe = b.Transition("Move -> Strafe", 2, {b.Condition(6, "Mode", 1.0f)});
    moveToStrafe->m_HasFixedDuration = true;
    moveToStrafe->m_TransitionDuration = 0.2f;
    TransitionConstant* moveToAim = b.Transition("Move -> Aim", 3, {b.Condition(7, "Mode", 0.0f), b.Condition(1, "Grounded")});
    moveToAim->m_InterruptionSource = kInterruptionSourceSourceThenDestination;
    // The three transitions are attached in this order, and the stored array keeps it.
    FillPointers(allocator, move->m_TransitionConstantCount, move->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{moveToIdle, moveToStrafe, moveToAim});

    // A duration of 0 covers a transition with no blending time.
    TransitionConstant* strafeToLayered = b.Transition("Strafe -> Layered", 4, {b.Condition(2, "Grounded")});
    strafeToLayered->m_TransitionDuration = 0.0f;
    strafeToLayered->m_InterruptionSource = kInterruptionSourceDestinationThenSource;
    FillPointers(allocator, strafe->m_TransitionConstantCount, strafe->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{strafeToLayered});

    // With no conditions, the exit time is the one thing this transition has to wait for. The
    // transitions from Layered and Jump work the same way.
    TransitionConstant* aimToIdle = b.Transition("Aim -> Idle", 0, {});
    aimToIdle->m_HasExitTime = true;
    aimToIdle->m_ExitTime = 1.0f;
    aimToIdle->m_CanTransitionToSelf = true;
    FillPointers(allocator, aim->m_TransitionConstantCount, aim->m_TransitionConstantArray, std::vector<TransitionConstant*>{aimToIdle});

    TransitionConstant* layeredToExit = b.Transition("Layered -> Exit", exitSelector, {});
    layeredToExit->m_HasExitTime = true;
    layeredToExit->m_ExitTime = 0.9f;
    FillPointers(allocator, layered->m_TransitionConstantCount, layered->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{layeredToExit});

    TransitionConstant* jumpToIdle = b.Transition("Jump -> Idle", 0, {});
    jumpToIdle->m_HasExitTime = true;
    jumpToIdle->m_ExitTime = 0.8f;
    jumpToIdle->m_TransitionDuration = 0.1f;
    jumpToIdle->m_TransitionOffset = 0.25f;
    FillPointers(allocator, jump->m_TransitionConstantCount, jump->m_TransitionConstantArray, std::vector<TransitionConstant*>{jumpToIdle});

    // Any-state transitions hang on the machine instead of on a single state. This one carries two
    // conditions, on Jump and on Grounded, and leads to state 5.
    TransitionConstant* anyToJump = b.Transition("Any -> Jump", 5, {b.Condition(1, "Jump"), b.Condition(1, "Grounded")});
    anyToJump->m_OrderedInterruption = false;
    // Leads to the entry selector instead of a state, so the next state is then chosen by the
    // entry selector's own transitions.
    TransitionConstant* anyToEntry = b.Transition("Any -> Entry", entrySelector, {b.Condition(1, "Wave")});

    StateMachineConstant* machine = Record<StateMachineConstant>(allocator);
    // This order defines the state numbers used by the transitions, the selectors and the default
    // state.
    FillPointers(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray,
                 std::vector<StateConstant*>{idle, move, strafe, aim, layered, jump});
    FillPointers(allocator, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                 std::vector<TransitionConstant*>{anyToJump, anyToEntry});
    // The entry selector has a conditional transition to Move followed by one without conditions
    // to Idle, so the list ends with a choice that has no test. The exit selector leads straight
    // back to the entry selector.
    FillPointers(allocator, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray,
                 std::vector<SelectorStateConstant*>{
                     b.Selector(base, true, {b.SelectorTransition(1, {b.Condition(6, "Mode", 2.0f)}), b.SelectorTransition(0, {})}),
                     b.Selector("Base Layer.Exit", false, {b.SelectorTransition(entrySelector, {})})});
    machine->m_DefaultState = 0;
    // Must equal the number of trees passed for each state above.
    machine->m_MotionSetCount = 2;

    // Machine 1.
    const char* additive = "Additive";
    // The states of this machine pass a single tree each, which agrees with its motion set count
    // of 1. Clips 10 to 12 appear only here.
    StateConstant* breathe = b.State(additive, "Breathe", nullptr,
                                     {BuildBlendTree(allocator, {Build1dNode(allocator, Crc("Speed"), {1, 2}, {0.0f, 1.0f}),
                                                                 BuildLeafNode(allocator, 10), BuildLeafNode(allocator, 11)})});
    breathe->m_Loop = true;
    StateConstant* wave = b.State(additive, "Wave", nullptr, {b.Leaf(12)});
    // State numbers start again at 0 in each machine, so 1 means Wave here and not Move.
    FillPointers(allocator, breathe->m_TransitionConstantCount, breathe->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{b.Transition("Breathe -> Wave", 1, {b.Condition(1, "Wave")})});
    TransitionConstant* waveToBreathe = b.Transition("Wave -> Breathe", 0, {});
    waveToBreathe->m_HasExitTime = true;
    waveToBreathe->m_ExitTime = 1.0f;
    FillPointers(allocator, wave->m_TransitionConstantCount, wave->m_TransitionConstantArray, std::vector<TransitionConstant*>{waveToBreathe});
    StateMachineConstant* second = Record<StateMachineConstant>(allocator);
    FillPointers(allocator, second->m_StateConstantCount, second->m_StateConstantArray, std::vector<StateConstant*>{breathe, wave});
    FillPointers(allocator, second->m_SelectorStateConstantCount, second->m_SelectorStateConstantArray,
                 std::vector<SelectorStateConstant*>{b.Selector(additive, true, {b.SelectorTransition(0, {})})});
    second->m_MotionSetCount = 1;

    // Layers.
    LayerConstant* baseLayer = Record<LayerConstant>(allocator);
    baseLayer->m_Binding = Crc(base);
    baseLayer->m_DefaultWeight = 1.0f;
    // The whole body: 32, 32 and 6 bits set, 70 in all. The synced layer below sets the low 16
    // bits alone.
    baseLayer->m_BodyMask = HumanPoseMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0x3Fu};
    // This mask record is created but lists no elements. The synced layer has one like it, and the
    // additive layer fills its own.
    baseLayer->m_SkeletonMask = Record<SkeletonMask>(allocator);
    LayerConstant* additiveLayer = Record<LayerConstant>(allocator);
    // The position of the second machine in the controller's machine list below.
    additiveLayer->m_StateMachineIndex = 1;
    additiveLayer->m_Binding = Crc(additive);
    additiveLayer->m_LayerBlendingMode = kLayerBlendingModeAdditive;
    additiveLayer->m_DefaultWeight = 0.5f;
    additiveLayer->m_IKPass = false;
    additiveLayer->m_SkeletonMask = Record<SkeletonMask>(allocator);
    // Elements are named by the hash of a full node path, each with its own weight, so the head
    // can be weighted differently from the spine it belongs to.
    Fill(allocator, additiveLayer->m_SkeletonMask->m_Count, additiveLayer->m_SkeletonMask->m_Data,
         std::vector<SkeletonMaskElement>{{Crc("Root/Spine"), 1.0f}, {Crc("Root/Spine/Head"), 0.5f}}, 4);
    LayerConstant* syncedLayer = Record<LayerConstant>(allocator);
    // Selects the second tree of each state. The machine index is left at its default, as on the
    // base layer, so the two layers run the same machine with different motions.
    syncedLayer->m_StateMachineMotionSetIndex = 1;
    syncedLayer->m_Binding = Crc("Synced");
    syncedLayer->m_DefaultWeight = 0.75f;
    syncedLayer->m_SyncedLayerAffectsTiming = true;
    syncedLayer->m_BodyMask = HumanPoseMask{0x0000FFFFu, 0u, 0u};
    syncedLayer->m_SkeletonMask = Record<SkeletonMask>(allocator);

    ControllerConstant* controller = Record<ControllerConstant>(allocator);
    FillPointers(allocator, controller->m_LayerCount, controller->m_LayerArray,
                 std::vector<LayerConstant*>{baseLayer, additiveLayer, syncedLayer});
    // The layers choose a machine by its position in this list.
    FillPointers(allocator, controller->m_StateMachineCount, controller->m_StateMachineArray,
                 std::vector<StateMachineConstant*>{machine, second});
    controller->m_Values = values;
    controller->m_DefaultValues = defaults;
    return controller;
}

namespace
{
// Older layouts under the current type names. They point into a current controller for every
// record whose layout has not changed.
template <class T, class TransferFunction>
void TransferPointers(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, const char* name)
{
    // The pointer arrays filled by FillPointers are allocated with an alignment of 8, and the same
    // figure is passed here.
    TransferBlobArray(transfer, count, data, name, 8);
}

// The older layouts name clips by id instead of by index. Clip 3 becomes 5003 here, and 4999
// serves as an id that belongs to no clip.
constexpr uint32_t kOldClipIdBase = 5000;

// Version 1: the 1D thresholds on the node itself, and no 1D data record.
struct OldBlendNode
{
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = kNone;
    uint32_t m_BlendEventYID = kNone;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    // The count is a member of its own, apart from the child count, because it is copied from the
    // 1D data record, which keeps its own count.
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNone;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    // The stored type name is that of the current record, so it is the version number and the
    // layout that set the old record apart.
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of the calls below is the stored layout. The type tree and the bytes both come
        // from this function, so a change here changes them together.
        transfer.SetVersion(1);
        TRANSFER(m_BlendType);
        TRANSFER(m_BlendEventID);
        TRANSFER(m_BlendEventYID);
        TransferBlobArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices", 4);
        TransferBlobArray(transfer, m_ThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray", 4);
        TRANSFER(m_Blend2dData);
        TRANSFER(m_BlendDirectData);
        TRANSFER(m_ClipID);
        TRANSFER(m_Duration);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_Mirror);
        // Pads after the single one-byte flag so that whatever is stored next starts aligned.
        transfer.Align();
    }
};

// Stores the same fields as a plain list of nodes would, with no version of its own. It exists
// because it has to point at the old nodes.
struct OldBlendTree
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<OldBlendNode>> m_NodeArray;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPointers(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
    }
};

// Versions 1 and 2: nodes name clip ids, mapped to indices by the leaf infos (one per motion set).
// The version is part of the type: the type tree is built from default records.
template <int Version>
struct OldState
{
    // The transitions keep their current type, so they can be shared with the current controller.
    // The trees cannot, since their nodes are of the old kind.
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<OldBlendTree>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0, m_PathID = 0, m_FullPathID = 0, m_TagID = 0;
    uint32_t m_SpeedParamID = 0, m_MirrorParamID = 0, m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true, m_WriteDefaultValues = true, m_Loop = false, m_Mirror = false;
    uint32_t m_LeafCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The template argument is what makes a default record report the right version when the
        // tree is built; an ordinary member set later would not.
        transfer.SetVersion(Version);
        TransferPointers(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferBlobArray(transfer, m_BlendTreeCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", 4);
        TransferPointers(transfer, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        TRANSFER(m_NameID);
        TRANSFER(m_PathID);
        TRANSFER(m_FullPathID);
        TRANSFER(m_TagID);
        TRANSFER(m_SpeedParamID);
        TRANSFER(m_MirrorParamID);
        TRANSFER(m_CycleOffsetParamID);
        TRANSFER(m_Speed);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_IKOnFeet);
        TRANSFER(m_WriteDefaultValues);
        TRANSFER(m_Loop);
        TRANSFER(m_Mirror);
        // Follows four one-byte flags and keeps the leaf infos aligned after them.
        transfer.Align();
        TransferBlobArray(transfer, m_LeafCount, m_LeafInfoArray, "m_LeafInfoArray", 8);
    }
};

// Sets no version itself. The parameter is passed down so that the machine can point at states of
// the wanted version, and OldController has one for the same reason.
template <int Version>
struct OldStateMachine
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<OldState<Version>>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPointers(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        TransferPointers(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                         "m_AnyStateTransitionConstantArray");
        TransferPointers(transfer, m_SelectorStateConstantCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
        TRANSFER(m_DefaultState);
        TRANSFER(m_MotionSetCount);
    }
};

template <int Version>
struct OldController
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<OldStateMachine<Version>>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored name differs from the member's name: these layers are written as
        // "m_HumanLayerArray".
        TransferPointers(transfer, m_LayerCount, m_LayerArray, "m_HumanLayerArray");
        TransferPointers(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        TRANSFER(m_Values);
        TRANSFER(m_DefaultValues);
    }
};

// Makes a new pointer array but leaves the records where they are, so old and current controller
// share them. Both sides have the same type T, which limits this to records with an unchanged
// layout. A source count of 0 gives an empty list.
template <class T>
void PointTo(memory::Allocator& allocator, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, uint32_t sourceCount,
             const OffsetPtr<OffsetPtr<T>>& source)
{
    std::vector<T*> records;
    for (uint32_t i = 0; i < sourceCount; ++i)
        records.push_back(source[i].Get());
    FillPointers(allocator, count, data, records);
}

OldBlendNode* OldNode(memory::Allocator& allocator, const BlendTreeNodeConstant& node)
{
    OldBlendNode* old = Record<OldBlendNode>(allocator);
    old->m_BlendType = node.m_BlendType;
    old->m_BlendEventID = node.m_BlendEventID;
    old->m_BlendEventYID = node.m_BlendEventYID;
    old->m_ChildCount = node.m_ChildCount;
    old->m_ChildIndices = node.m_ChildIndices.Get();
    // The thresholds move from the 1D data record up to the node. The array itself is shared, not
    // copied.
    old->m_ThresholdCount = node.m_Blend1dData->m_ChildCount;
    old->m_ChildThresholdArray = node.m_Blend1dData->m_ChildThresholdArray.Get();
    old->m_Blend2dData = node.m_Blend2dData.Get();
    old->m_BlendDirectData = node.m_BlendDirectData.Get();
    // Index 3 becomes 5003, while an unset clip stays unset. Adding the base to the unset value
    // would wrap around to 4999, which is the decoy id used in the leaf infos.
    old->m_ClipID = node.m_ClipID == kNone ? kNone : kOldClipIdBase + node.m_ClipID;
    old->m_Duration = node.m_Duration;
    old->m_CycleOffset = node.m_CycleOffset;
    old->m_Mirror = node.m_Mirror;
    return old;
}

// Converts one state. Arrays that kept their layout are shared, the blend trees are rebuilt node
// by node with clip ids in place of indices, and the leaf infos that lead from those ids back to
// indices are added.
template <int Version>
OldState<Version>* OldStateOf(memory::Allocator& allocator, const StateConstant& state)
{
    constexpr int version = Version;
    OldState<Version>* old = Record<OldState<Version>>(allocator);
    PointTo(allocator, old->m_TransitionConstantCount, old->m_TransitionConstantArray, state.m_TransitionConstantCount,
            state.m_TransitionConstantArray);
    old->m_BlendTreeCount = state.m_BlendTreeCount;
    // The rebuilt trees keep their order, so the current index array, including its -1 entries,
    // stays valid for them.
    old->m_BlendTreeConstantIndexArray = state.m_BlendTreeConstantIndexArray.Get();
    std::vector<OldBlendTree*> trees;
    // Nodes are converted in their stored order too, because the shared child index arrays refer
    // to them by position.
    for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
    {
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
        std::vector<OldBlendNode*> nodes;
        for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
            nodes.push_back(OldNode(allocator, *tree.m_NodeArray[n]));
        OldBlendTree* oldTree = Record<OldBlendTree>(allocator);
        FillPointers(allocator, oldTree->m_NodeCount, oldTree->m_NodeArray, nodes);
        trees.push_back(oldTree);
    }
    FillPointers(allocator, old->m_BlendTreeConstantCount, old->m_BlendTreeConstantArray, trees);
    old->m_NameID = state.m_NameID;
    old->m_PathID = state.m_PathID;
    old->m_FullPathID = state.m_FullPathID;
    old->m_TagID = state.m_TagID;
    old->m_SpeedParamID = state.m_SpeedParamID;
    old->m_MirrorParamID = state.m_MirrorParamID;
    old->m_CycleOffsetParamID = state.m_CycleOffsetParamID;
    old->m_Speed = state.m_Speed;
    // Version 1 stores a cycle offset that reading drops.
    old->m_CycleOffset = version == 1 ? 0.5f : state.m_CycleOffset;
    old->m_IKOnFeet = state.m_IKOnFeet;
    old->m_WriteDefaultValues = state.m_WriteDefaultValues;
    old->m_Loop = state.m_Loop;
    old->m_Mirror = state.m_Mirror;

    // One leaf info per motion set: the first maps every old clip id, the later ones hold a
    // decoy id that no node names.
    std::vector<uint32_t> ids;
    // The position in this list is the clip index and the value is the old id: position 3 holds
    // 5003. The clip count has to cover every index the current controller uses, which are 0 to
    // 12.
    for (uint32_t c = 0; c < kLayeredControllerClipCount; ++c)
        ids.push_back(kOldClipIdBase + c);
    bool ok;
    // The count is the number of motion sets, not of stored trees, so a state like Move, with two
    // sets and one tree, still gets two leaf infos.
    LeafInfoConstant* leaves = memory::NewArray<LeafInfoConstant>(allocator, state.m_BlendTreeCount, ok, 8);
    if (!ok)
        Exhausted();
    for (uint32_t k = 0; k < state.m_BlendTreeCount; ++k)
    {
        Fill(allocator, leaves[k].m_Count, leaves[k].m_IDArray, k == 0 ? ids : std::vector<uint32_t>{kOldClipIdBase - 1}, 4);
        // Set 0 gets the offset 0, which leaves its indices as they are, and set 1 gets 100.
        leaves[k].m_IndexOffset = k * 100;
    }
    old->m_LeafCount = state.m_BlendTreeCount;
    old->m_LeafInfoArray = leaves;
    return old;
}
template <int Version>
OldControllerFixture BakeOldController()
{
    memory::ChainedAllocator allocator;
    // The current controller is built in the same allocator because the old one keeps pointers
    // into it. Both are needed until the bytes have been written.
    const ControllerConstant& current = *BuildLayeredController(allocator);
    OldController<Version>* old = Record<OldController<Version>>(allocator);
    PointTo(allocator, old->m_LayerCount, old->m_LayerArray, current.m_LayerCount, current.m_LayerArray);
    std::vector<OldStateMachine<Version>*> machines;
    for (uint32_t m = 0; m < current.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *current.m_StateMachineArray[m];
        OldStateMachine<Version>* oldMachine = Record<OldStateMachine<Version>>(allocator);
        std::vector<OldState<Version>*> states;
        // The states are converted in order, so the destinations stored in the shared transitions,
        // the shared selectors and the copied default state still name the right ones.
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
            states.push_back(OldStateOf<Version>(allocator, *machine.m_StateConstantArray[s]));
        FillPointers(allocator, oldMachine->m_StateConstantCount, oldMachine->m_StateConstantArray, states);
        PointTo(allocator, oldMachine->m_AnyStateTransitionConstantCount, oldMachine->m_AnyStateTransitionConstantArray,
                machine.m_AnyStateTransitionConstantCount, machine.m_AnyStateTransitionConstantArray);
        PointTo(allocator, oldMachine->m_SelectorStateConstantCount, oldMachine->m_SelectorStateConstantArray,
                machine.m_SelectorStateConstantCount, machine.m_SelectorStateConstantArray);
        oldMachine->m_DefaultState = machine.m_DefaultState;
        oldMachine->m_MotionSetCount = machine.m_MotionSetCount;
        machines.push_back(oldMachine);
    }
    FillPointers(allocator, old->m_StateMachineCount, old->m_StateMachineArray, machines);
    old->m_Values = current.m_Values.Get();
    old->m_DefaultValues = current.m_DefaultValues.Get();

    OldControllerFixture fixture;
    fixture.name = "ControllerConstant.StateVersion" + std::to_string(Version);
    fixture.stateVersion = Version;
    // The swap needs both the tree and the native bytes, so it comes last. The fixture holds the
    // finished bytes and the tree, and the records themselves end with the local allocator.
    BuildStoredTree(*old, fixture.tree);
    fixture.native = WriteStored(*old, allocator);
    if (!SwapStoredBytes(fixture.tree, fixture.native, fixture.swapped))
        std::abort();
    return fixture;
}
} // namespace

// The version is a template argument, so each older layout needs its own call here and cannot be
// reached by a loop over numbers.
std::vector<OldControllerFixture> BakeOldControllerFixtures()
{
    std::vector<OldControllerFixture> fixtures;
    fixtures.push_back(BakeOldController<2>());
    fixtures.push_back(BakeOldController<1>());
    return fixtures;
}
} // namespace animationbaker
