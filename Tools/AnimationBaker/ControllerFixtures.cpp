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
    if (la == 0.0f || lb == 0.0f)
        return 0.0f;
    const float cosine = std::fmin(std::fmax((a.x * b.x + a.y * b.y) / (la * lb), -1.0f), 1.0f);
    const float angle = std::acos(cosine);
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}
} // namespace

BlendTreeNodeConstant* BuildLeafNode(memory::Allocator& allocator, uint32_t clip, float duration, float cycleOffset, bool mirror)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_ClipID = clip;
    node->m_Duration = duration;
    node->m_CycleOffset = cycleOffset;
    node->m_Mirror = mirror;
    return node;
}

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
    std::vector<Vector2f> pairs(n * n);
    std::vector<float> inverses(n * n);
    const bool directional = blendType == kBlendTreeFreeformDirectional2D;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            const size_t k = j * n + i;
            if (i == j)
                continue;
            if (directional)
            {
                const float average = 0.5f * (magnitudes[i] + magnitudes[j]);
                const float inverse = average == 0.0f ? 0.0f : 1.0f / average;
                pairs[k] = Vector2f{SignedAngle(positions[i], positions[j]), (magnitudes[j] - magnitudes[i]) * inverse};
                inverses[k] = inverse;
            }
            else
            {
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

BlendTreeConstant* BuildBlendTree(memory::Allocator& allocator, const std::vector<BlendTreeNodeConstant*>& nodes)
{
    BlendTreeConstant* tree = Record<BlendTreeConstant>(allocator);
    FillPointers(allocator, tree->m_NodeCount, tree->m_NodeArray, nodes);
    return tree;
}

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFFu;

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

    SelectorTransitionConstant* SelectorTransition(uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        SelectorTransitionConstant* t = Record<SelectorTransitionConstant>(allocator);
        t->m_Destination = destination;
        FillPointers(allocator, t->m_ConditionConstantCount, t->m_ConditionConstantArray, conditions);
        return t;
    }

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
        const std::string full = std::string(layer) + "." + name;
        s->m_NameID = Crc(name);
        s->m_PathID = Crc(full.c_str());
        s->m_FullPathID = Crc(full.c_str());
        s->m_TagID = tag != nullptr ? Crc(tag) : 0;
        std::vector<int32_t> indices;
        std::vector<BlendTreeConstant*> present;
        for (BlendTreeConstant* tree : trees)
        {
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
        std::vector<BlendTreeNodeConstant*> nodes{nullptr};
        for (size_t i = 0; i < clips.size(); ++i)
        {
            children.push_back(uint32_t(i + 1));
            nodes.push_back(BuildLeafNode(allocator, clips[i]));
        }
        nodes[0] = Build2dNode(allocator, type, Crc("X"), Crc("Y"), children, positions);
        return BuildBlendTree(allocator, nodes);
    }
};
} // namespace

ControllerConstant* BuildLayeredController(memory::Allocator& allocator)
{
    Builder b{allocator};
    ValueArrayConstant* values = Record<ValueArrayConstant>(allocator);
    Fill(allocator, values->m_Count, values->m_ValueArray,
         std::vector<ValueConstant>{{Crc("Speed"), 0, kFloatType, 0},   {Crc("X"), 0, kFloatType, 1},
                                    {Crc("Y"), 0, kFloatType, 2},       {Crc("W0"), 0, kFloatType, 3},
                                    {Crc("W1"), 0, kFloatType, 4},      {Crc("Cycle"), 0, kFloatType, 5},
                                    {Crc("SpeedScale"), 0, kFloatType, 6}, {Crc("Mode"), 0, kInt32Type, 0},
                                    {Crc("Grounded"), 0, kBoolType, 0}, {Crc("Jump"), 0, kTriggerType, 1},
                                    {Crc("Wave"), 0, kTriggerType, 2},  {Crc("Mirror"), 0, kBoolType, 3}},
         4);
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (defaults == nullptr)
        Exhausted();
    defaults->m_FloatValues[0] = 0.5f;
    defaults->m_FloatValues[3] = 1.0f;
    defaults->m_FloatValues[6] = 1.0f;
    defaults->m_BoolValues[0] = true;

    // Machine 0.
    const char* base = "Base Layer";
    BlendTreeConstant* idleTree = BuildBlendTree(allocator, {Build1dNode(allocator, Crc("Speed"), {1, 2, 3}, {0.0f, 1.0f, 2.0f}),
                                                             BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1),
                                                             BuildLeafNode(allocator, 2)});
    StateConstant* idle = b.State(base, "Idle", "Ground", {idleTree, b.Leaf(9)});
    idle->m_Loop = true;
    idle->m_CycleOffset = 0.25f;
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
    BlendTreeConstant* layeredTree = BuildBlendTree(
        allocator, {BuildDirectNode(allocator, {1, 2}, {Crc("W0"), Crc("W1")}, true), BuildLeafNode(allocator, 7),
                    Build1dNode(allocator, Crc("Speed"), {3, 4}, {0.0f, 1.0f}), BuildLeafNode(allocator, 0), BuildLeafNode(allocator, 1)});
    StateConstant* layered = b.State(base, "Layered", nullptr, {layeredTree, nullptr});
    StateConstant* jump = b.State(base, "Jump", "Air", {b.Leaf(8), b.Leaf(9)});
    jump->m_Speed = 1.5f;
    jump->m_SpeedParamID = Crc("SpeedScale");
    jump->m_MirrorParamID = Crc("Mirror");
    jump->m_CycleOffsetParamID = Crc("Cycle");
    jump->m_IKOnFeet = false;

    const uint32_t entrySelector = kSelectorStateEncodeKey, exitSelector = kSelectorStateEncodeKey + 1;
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
    FillPointers(allocator, move->m_TransitionConstantCount, move->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{moveToIdle, moveToStrafe, moveToAim});

    TransitionConstant* strafeToLayered = b.Transition("Strafe -> Layered", 4, {b.Condition(2, "Grounded")});
    strafeToLayered->m_TransitionDuration = 0.0f;
    strafeToLayered->m_InterruptionSource = kInterruptionSourceDestinationThenSource;
    FillPointers(allocator, strafe->m_TransitionConstantCount, strafe->m_TransitionConstantArray,
                 std::vector<TransitionConstant*>{strafeToLayered});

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

    TransitionConstant* anyToJump = b.Transition("Any -> Jump", 5, {b.Condition(1, "Jump"), b.Condition(1, "Grounded")});
    anyToJump->m_OrderedInterruption = false;
    TransitionConstant* anyToEntry = b.Transition("Any -> Entry", entrySelector, {b.Condition(1, "Wave")});

    StateMachineConstant* machine = Record<StateMachineConstant>(allocator);
    FillPointers(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray,
                 std::vector<StateConstant*>{idle, move, strafe, aim, layered, jump});
    FillPointers(allocator, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                 std::vector<TransitionConstant*>{anyToJump, anyToEntry});
    FillPointers(allocator, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray,
                 std::vector<SelectorStateConstant*>{
                     b.Selector(base, true, {b.SelectorTransition(1, {b.Condition(6, "Mode", 2.0f)}), b.SelectorTransition(0, {})}),
                     b.Selector("Base Layer.Exit", false, {b.SelectorTransition(entrySelector, {})})});
    machine->m_DefaultState = 0;
    machine->m_MotionSetCount = 2;

    // Machine 1.
    const char* additive = "Additive";
    StateConstant* breathe = b.State(additive, "Breathe", nullptr,
                                     {BuildBlendTree(allocator, {Build1dNode(allocator, Crc("Speed"), {1, 2}, {0.0f, 1.0f}),
                                                                 BuildLeafNode(allocator, 10), BuildLeafNode(allocator, 11)})});
    breathe->m_Loop = true;
    StateConstant* wave = b.State(additive, "Wave", nullptr, {b.Leaf(12)});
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
    baseLayer->m_BodyMask = HumanPoseMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0x3Fu};
    baseLayer->m_SkeletonMask = Record<SkeletonMask>(allocator);
    LayerConstant* additiveLayer = Record<LayerConstant>(allocator);
    additiveLayer->m_StateMachineIndex = 1;
    additiveLayer->m_Binding = Crc(additive);
    additiveLayer->m_LayerBlendingMode = kLayerBlendingModeAdditive;
    additiveLayer->m_DefaultWeight = 0.5f;
    additiveLayer->m_IKPass = false;
    additiveLayer->m_SkeletonMask = Record<SkeletonMask>(allocator);
    Fill(allocator, additiveLayer->m_SkeletonMask->m_Count, additiveLayer->m_SkeletonMask->m_Data,
         std::vector<SkeletonMaskElement>{{Crc("Root/Spine"), 1.0f}, {Crc("Root/Spine/Head"), 0.5f}}, 4);
    LayerConstant* syncedLayer = Record<LayerConstant>(allocator);
    syncedLayer->m_StateMachineMotionSetIndex = 1;
    syncedLayer->m_Binding = Crc("Synced");
    syncedLayer->m_DefaultWeight = 0.75f;
    syncedLayer->m_SyncedLayerAffectsTiming = true;
    syncedLayer->m_BodyMask = HumanPoseMask{0x0000FFFFu, 0u, 0u};
    syncedLayer->m_SkeletonMask = Record<SkeletonMask>(allocator);

    ControllerConstant* controller = Record<ControllerConstant>(allocator);
    FillPointers(allocator, controller->m_LayerCount, controller->m_LayerArray,
                 std::vector<LayerConstant*>{baseLayer, additiveLayer, syncedLayer});
    FillPointers(allocator, controller->m_StateMachineCount, controller->m_StateMachineArray,
                 std::vector<StateMachineConstant*>{machine, second});
    controller->m_Values = values;
    controller->m_DefaultValues = defaults;
    return controller;
}
} // namespace animationbaker
