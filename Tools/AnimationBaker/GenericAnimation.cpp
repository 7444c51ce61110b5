/*
 * Turns plain descriptions of animation into engine assets. A clip gets constant curves placed in
 * its own muscle constant, while a controller is built as a constant in temporary memory,
 * serialised with its id texts and clip list, and read back as if it had been loaded.
 * BlendTreeClipNames joins the two sides: the tree's leaves are indices into the list it returns,
 * so clips must be passed in that order. GetWheelSpinAnimation supplies a ready description for
 * both fill functions.
 */
#include "Tools/AnimationBaker/GenericAnimation.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Veltrin/MuscleClip.h"
#include "Runtime/Veltrin/ValueNames.h"
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/AnimationBaker/BakerRecords.h"
#include "Tools/AnimationBaker/ClipFixtures.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <algorithm>
#include <cstdlib>

namespace animationbaker
{
using namespace veltrin;
using namespace veltrin::animation;

namespace
{
constexpr uint16_t kTransformClassID = 4;

// Transfer dereferences m_Controller, so the constant must be set before this is called. A write
// that cannot finish aborts the process instead of reporting an error.
dynamic_array<uint8_t> WriteController(StoredController& stored, memory::Allocator& allocator)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &allocator);
    write.Begin(sink);
    write.TransferRoot(stored, "AnimatorController");
    if (!write.Finish())
        std::abort();
    return bytes;
}

// One layer over one state machine whose one state plays the 1D tree; the entry goes to it.
ControllerConstant* BuildBlendTreeConstant(const BlendTreeControllerSource& source, const std::vector<std::string>& clips,
                                           memory::Allocator& allocator)
{
    const uint32_t parameter = Crc(source.parameter.c_str());
    ValueArrayConstant* values = Record<ValueArrayConstant>(allocator);
    // The parameter is the controller's only value, a float at index 0 identified by the hash of
    // its name. The tree's root is given the same hash as its blend input.
    Fill(allocator, values->m_Count, values->m_ValueArray, std::vector<ValueConstant>{{parameter, 0, kFloatType, 0}}, 4);
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (defaults == nullptr)
        Exhausted();

    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    // Slot 0 is held for the root, which is built once its children's indices are known. Leaves
    // therefore start at 1: four motions give children 1, 2, 3 and 4.
    std::vector<BlendTreeNodeConstant*> nodes{nullptr};
    for (const BlendMotionSource& motion : source.motions)
    {
        // A leaf stores the clip's position in the distinct name list, so motions that repeat a
        // clip share an index: WheelSpin, WheelRest, WheelSpin, WheelBlur give 0, 1, 0, 2. The
        // search succeeds because the caller derives the list from this same source.
        const uint32_t clip = uint32_t(std::find(clips.begin(), clips.end(), motion.clip) - clips.begin());
        children.push_back(uint32_t(nodes.size()));
        thresholds.push_back(motion.threshold);
        nodes.push_back(BuildLeafNode(allocator, clip));
    }
    nodes[0] = Build1dNode(allocator, parameter, children, thresholds);
    BlendTreeConstant* tree = BuildBlendTree(allocator, nodes);

    // FillBlendTreeController joins layer and state in the same way for the id texts. Change both
    // together, or this path's hash has no text; the default layer with the state "Spin" gives
    // "Base Layer.Spin".
    const std::string fullPath = source.layer + "." + source.state;
    StateConstant* state = Record<StateConstant>(allocator);
    state->m_NameID = Crc(source.state.c_str());
    state->m_PathID = Crc(fullPath.c_str());
    state->m_FullPathID = Crc(fullPath.c_str());
    state->m_Loop = true;
    Fill(allocator, state->m_BlendTreeCount, state->m_BlendTreeConstantIndexArray, std::vector<int32_t>{0}, 4);
    FillPointers(allocator, state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, std::vector<BlendTreeConstant*>{tree});

    SelectorTransitionConstant* entry = Record<SelectorTransitionConstant>(allocator);
    // An index into the machine's state array, which holds just the one state.
    entry->m_Destination = 0;
    SelectorStateConstant* selector = Record<SelectorStateConstant>(allocator);
    selector->m_FullPathID = Crc(source.layer.c_str());
    selector->m_IsEntry = true;
    FillPointers(allocator, selector->m_TransitionConstantCount, selector->m_TransitionConstantArray,
                 std::vector<SelectorTransitionConstant*>{entry});

    StateMachineConstant* machine = Record<StateMachineConstant>(allocator);
    FillPointers(allocator, machine->m_StateConstantCount, machine->m_StateConstantArray, std::vector<StateConstant*>{state});
    FillPointers(allocator, machine->m_SelectorStateConstantCount, machine->m_SelectorStateConstantArray,
                 std::vector<SelectorStateConstant*>{selector});
    machine->m_MotionSetCount = 1;

    LayerConstant* layer = Record<LayerConstant>(allocator);
    layer->m_Binding = Crc(source.layer.c_str());
    layer->m_DefaultWeight = 1.0f;
    layer->m_BodyMask = HumanPoseMask{0xFFFFFFFFu, 0xFFFFFFFFu, 0x3Fu};

    ControllerConstant* controller = Record<ControllerConstant>(allocator);
    FillPointers(allocator, controller->m_LayerCount, controller->m_LayerArray, std::vector<LayerConstant*>{layer});
    FillPointers(allocator, controller->m_StateMachineCount, controller->m_StateMachineArray,
                 std::vector<StateMachineConstant*>{machine});
    controller->m_Values = values;
    controller->m_DefaultValues = defaults;
    return controller;
}
} // namespace

// Checks the whole source before touching the clip, so a false return leaves the clip as it was.
bool FillGenericClip(AnimationClip& clip, const GenericClipSource& source, std::string& error)
{
    // The negated test also refuses NaN, which a check for <= 0 would let through.
    if (!(source.length > 0.0f))
    {
        error = "the clip '" + source.name + "' needs a length above 0";
        return false;
    }
    for (const TransformCurveSource& curve : source.curves)
    {
        if (curve.attribute != kClipSetPosition && curve.attribute != kClipSetScale)
        {
            error = "the clip '" + source.name + "' animates '" + curve.path + "' by neither its position nor its scale";
            return false;
        }
    }
    clip.ReleaseClipRuntimeData();
    clip.SetName(source.name.c_str());
    // Writing attaches the default constant to a clip that has none.
    clip.SetMuscleClipSize(4096);
    WriteClip(clip);
    ClipMuscleConstant* muscle = clip.GetMuscleClipPointer();
    if (muscle == nullptr)
        std::abort();
    muscle->m_StartTime = 0.0f;
    muscle->m_StopTime = source.length;
    muscle->m_LoopTime = true;

    // Every value is a constant curve: three per transform value, in curve order, each named in the
    // clip's value constant by its transform's path and its component.
    std::vector<float> constants;
    std::vector<ValueConstant> names;
    for (const TransformCurveSource& curve : source.curves)
    {
        const uint32_t path = Crc(curve.path.c_str());
        const uint32_t first = curve.attribute == kClipSetPosition ? kPositionXValueName : kScaleXValueName;
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The last field is the value's index among the constants, so it is taken before the
            // push below. In a clip of two curves the second one's y gets index 4.
            names.push_back(ValueConstant{path, GetValueNameId(first + i), kFloatType, uint32_t(constants.size())});
            constants.push_back(curve.value[i]);
        }
        // One binding covers the whole vector, while the value constant has an entry per
        // component: two curves give two bindings and six values.
        GenericBinding binding;
        binding.path = path;
        binding.attribute = curve.attribute;
        binding.classID = kTransformClassID;
        clip.GetGenericBindings().push_back(binding);
    }
    memory::Allocator& allocator = clip.GetRuntimeAllocator();
    // The names can be filled in only after this, because m_Binding belongs to the clip data made
    // here. There must be one name per constant.
    muscle->m_Clip = BuildClip({}, {}, 0.0f, 0.0f, constants, allocator);
    Fill(allocator, muscle->m_Clip->m_Binding->m_Count, muscle->m_Clip->m_Binding->m_ValueArray, names, 4);
    return true;
}

std::vector<std::string> BlendTreeClipNames(const BlendTreeControllerSource& source)
{
    std::vector<std::string> names;
    for (const BlendMotionSource& motion : source.motions)
        if (std::find(names.begin(), names.end(), motion.clip) == names.end())
            names.push_back(motion.clip);
    return names;
}

// The checks of the source leave the controller untouched; only a failed read at the end returns
// false after the controller has been written to.
bool FillBlendTreeController(AnimatorController& controller, const BlendTreeControllerSource& source,
                             const std::vector<PPtr<AnimationClip>>& clips, std::string& error)
{
    if (source.motions.empty() || source.parameter.empty() || source.state.empty())
    {
        error = "the controller '" + source.name + "' needs a parameter, a state and at least one motion";
        return false;
    }
    // Equal neighbours pass and a fall is refused with the later motion's index: thresholds 0, 2,
    // 1 report motion 2.
    for (size_t i = 1; i < source.motions.size(); ++i)
    {
        if (source.motions[i].threshold < source.motions[i - 1].threshold)
        {
            error = "the controller '" + source.name + "': the thresholds must not fall (motion " + std::to_string(i) + ")";
            return false;
        }
    }
    const std::vector<std::string> names = BlendTreeClipNames(source);
    if (clips.size() != names.size())
    {
        error = "the controller '" + source.name + "' names " + std::to_string(names.size()) + " clips, not " +
                std::to_string(clips.size());
        return false;
    }

    // Backs the constant for this call only. The controller takes its content from the byte
    // stream, so it is never handed a pointer into this memory.
    memory::ChainedAllocator allocator;
    StoredController stored;
    stored.m_Name = core::string(source.name.c_str());
    stored.m_Controller = BuildBlendTreeConstant(source, names, allocator);
    const std::string fullPath = source.layer + "." + source.state;
    // These are the texts behind the ids hashed in BuildBlendTreeConstant. If two are equal they
    // share a key, and the second assignment repeats the first.
    for (const std::string& text : {source.parameter, source.layer, source.state, fullPath})
        stored.m_TOS[Crc(text.c_str())] = core::string(text.c_str());
    stored.m_AnimationClips = clips;
    // The stored size lets a read reserve the constant's memory at once.
    stored.m_ControllerSize = uint32_t(WriteController(stored, allocator).size());
    // Written again because the first pass still carried 0 as the stored size. Only the value of
    // that fixed-width field changes, so the measured size holds for these bytes too.
    const dynamic_array<uint8_t> bytes = WriteController(stored, allocator);

    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemAnimation, nullptr);
    read.Init(reader, 0, bytes.size());
    read.TransferRoot(controller, "AnimatorController");
    if (read.IsCorrupted() || controller.GetAsset() == nullptr)
    {
        error = "the controller '" + source.name + "' does not read its constant back";
        return false;
    }
    return true;
}

const WheelSpinAnimation& GetWheelSpinAnimation()
{
    // The spoke is the wheel's own disc squashed along y: 0.9 across (inside the tyre), a
    // twentieth of the wheel's depth thick, and as wide as the clip says.
    auto spin = [](const char* name, float width) {
        GenericClipSource clip;
        clip.name = name;
        clip.curves.push_back(TransformCurveSource{"Spin", kClipSetScale, {0.9f, width, 0.05f}});
        return clip;
    };
    static const WheelSpinAnimation animation = [&] {
        WheelSpinAnimation a;
        // The controller's clip list starts with WheelSpin instead, so these clips have to be
        // matched to BlendTreeClipNames by name, not by position.
        a.clips = {spin("WheelRest", 0.12f), spin("WheelSpin", 0.35f), spin("WheelBlur", 0.9f)};
        a.controller.name = "WheelSpinController";
        a.controller.parameter = "speed";
        a.controller.state = "Spin";
        a.controller.motions = {{"WheelSpin", -1.0f}, {"WheelRest", 0.0f}, {"WheelSpin", 1.0f}, {"WheelBlur", 3.0f}};
        return a;
    }();
    return animation;
}
} // namespace animationbaker
