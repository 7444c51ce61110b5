/*
 * Links graph packages into one block of bytes and evaluates that block into textures on the CPU.
 * The linker side edits parsed graphs inside its handle, and Link serialises them;
 * InitEngineHandle parses those bytes into a copy of its own, so the two sides share no live
 * state. Packages are pushed first, because formats, constants and selections name UIDs that a
 * push brought in. On the engine side, values and output requests gather in the handle until Start
 * evaluates the graphs and passes textures to the callback. The kit itself holds only its
 * settings, and a handle points at its context without owning it.
 */
#include "Platform/TextureKit/EvaluatorKit.h"

#include "Platform/TextureKit/GraphEvaluation.h"
#include "Platform/TextureKit/GraphPackage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Mirel::TextureKit
{
namespace
{
using namespace EvaluatorCode;

// An image input takes at most this many texels.
constexpr uint64_t kMaxImageTexels = uint64_t{1} << 24;

// Shared by the linker handles made from this context. With a null callback, collisions are still
// resolved by renumbering but nobody is told the new UIDs.
struct LinkerContextState
{
    UidCollisionCallback collision = nullptr;
    void* user = nullptr;
};

// Everything one link gathers. Graphs are only appended to the block, so a graph index stored in
// outputGraph or in a formatted output stays valid for the handle's life.
struct LinkerHandleState
{
    // Not owned. PushAssembly reads the callback through it, so the context must still exist at
    // each push.
    LinkerContextState* context = nullptr;
    LinkedBlock block;
    // Graph of every output pushed, by its (renumbered) UID.
    std::unordered_map<uint32_t, uint32_t> outputGraph;
    // UIDs of inputs, graph outputs and formatted outputs, all in one number space. Inner nodes
    // are left out, since their UIDs are looked up only within their own graph and may repeat
    // between graphs.
    std::unordered_set<uint32_t> taken;
    // Upper bound of the UIDs seen, inner nodes included, from which new UIDs are counted upwards.
    uint32_t highestUid = 0;
    // False until SelectOutputs succeeds once; while false, every output counts as selected. An
    // empty selected set therefore means "all" before the first call and "none" after a clear.
    bool selectionMade = false;
    std::unordered_set<uint32_t> selected;
    // Backing store of the bytes Link hands out. The caller's pointer lasts until the next Link on
    // this handle or its release.
    std::vector<uint8_t> linked;
};

struct EngineContextState
{
    EngineCallbacks callbacks;
};

// Where an engine input lives in the block: a graph index and a node index within that graph.
struct InputSlot
{
    uint32_t graph = 0;
    uint32_t node = 0;
};

// One instance of a linked block with its own input values. Values set on it stay in the block's
// nodes from one Start to the next until they are set again.
struct EngineHandleState
{
    // Not owned; Start reads the callbacks through it, so it must outlive the last Start.
    EngineContextState* context = nullptr;
    LinkedBlock block;
    std::vector<InputDesc> inputs;
    // Parallel to inputs: the same index gives the description in one and the node's place in the
    // other.
    std::vector<InputSlot> slots;
    // Per graph, per node: the image set on an image input.
    std::vector<std::vector<InputImage>> images;
    // The outputs the engine offers: graph and, for a formatted one, its index.
    struct Offered
    {
        uint32_t graph = 0;
        // Index into block.formatted, or -1 for a plain graph output.
        int32_t formatted = -1;
    };
    std::unordered_map<uint32_t, Offered> offered;
    // Requests in the order they were pushed, without duplicates, waiting for the next Start.
    std::vector<uint32_t> requested;
    BudgetRecord budget;
};

// Undoes the reinterpret_cast made when the handle was created. The State named here has to be the
// type that was allocated, as nothing checks it.
template <typename State, typename Opaque>
State* As(Opaque* opaque)
{
    return reinterpret_cast<State*>(opaque);
}

// Relies on the float types being consecutive, and likewise integer types 2 to 4: kInputFloat3
// gives 3 and kInputInteger3 gives (3 - 2) + 2 = 3. The one-component integer is tested by itself
// because it is not part of that run. Types without components, such as an image, give 0, so
// copies sized by this count move nothing.
uint32_t ComponentCount(uint32_t type)
{
    if (type <= kInputFloat4)
        return type - kInputFloat1 + 1;
    if (type == kInputInteger1)
        return 1;
    if (type >= kInputInteger2 && type <= kInputInteger4)
        return type - kInputInteger2 + 2;
    return 0;
}

bool IsFloatType(uint32_t type)
{
    return type <= kInputFloat4;
}

// An input node's value from four integers (a baked constant) or from the set value's components.
void ApplyValue(GraphNode& node, const int32_t* ints, const float* floats)
{
    // Exactly one of ints and floats is expected to be non-null; ints wins when present. The count
    // comes from the node's own input type, so that type must still be set when this runs.
    const uint32_t count = ComponentCount(node.inputType);
    if (node.kind == NodeKind::kOutputSize)
    {
        // The size node keeps its value as integers, which GraphSize later reads as log2 width and
        // height. Two components are written whatever the count says.
        for (uint32_t c = 0; c < 2; ++c)
            node.ints[c] = ints ? ints[c] : static_cast<int32_t>(floats[c]);
        return;
    }
    for (uint32_t c = 0; c < count; ++c)
        node.floats[c] = ints ? static_cast<float>(ints[c]) : floats[c];
}

// The lowest UID (never 0) that neither set holds. The sets hold far fewer UIDs than there are.
uint32_t LowestFreeUid(const std::unordered_set<uint32_t>& taken, const std::unordered_set<uint32_t>& alsoTaken)
{
    // Counts up from 1, so with {1, 2} in one set and {3} in the other the result is 4.
    uint32_t uid = 1;
    while (taken.count(uid) != 0 || alsoTaken.count(uid) != 0)
        ++uid;
    return uid;
}

class EvaluatorKit final : public Kit
{
public:
    explicit EvaluatorKit(const EvaluatorSettings& settings) : m_Settings(settings) {}

    Code InitLinkerContext(LinkerContext** context, uint32_t version, uint32_t options) override
    {
        // Version and options must match this kit's own exactly; there is no range of accepted
        // versions.
        if (context == nullptr || version != kLinkerVersion || options != kLinkerOptions)
            return kBadArgument;
        *context = reinterpret_cast<LinkerContext*>(new LinkerContextState);
        return kOk;
    }

    Code SetUidCollisionCallback(LinkerContext* context, UidCollisionCallback callback, void* user) override
    {
        if (context == nullptr)
            return kBadArgument;
        // Replaces the earlier callback for handles that already exist too, since they read it
        // from the context at each push.
        As<LinkerContextState>(context)->collision = callback;
        As<LinkerContextState>(context)->user = user;
        return kOk;
    }

    Code InitLinkerHandle(LinkerContext* context, LinkerHandle** handle) override
    {
        if (context == nullptr || handle == nullptr)
            return kBadArgument;
        auto* state = new LinkerHandleState;
        state->context = As<LinkerContextState>(context);
        *handle = reinterpret_cast<LinkerHandle*>(state);
        return kOk;
    }

    Code PushAssembly(LinkerHandle* opaque, const void* bytes, size_t size) override
    {
        if (opaque == nullptr)
            return kBadArgument;
        LinkerHandleState& handle = *As<LinkerHandleState>(opaque);
        // Parsed into a local first, so a bad package leaves the handle as it was.
        GraphPackage graph;
        if (!ReadGraphPackage(bytes, size, graph))
            return kBadPackage;
        if (handle.block.graphs.size() >= kMaxGraphs)
            return kBadArgument;

        // A renumbered UID lies above every UID taken so far and every UID of this graph, so it
        // collides with nothing, now or later in the graph. Past the largest UID (a graph may use
        // it) it is the lowest UID that neither this graph nor an earlier push holds.
        uint32_t next = handle.highestUid;
        // The UIDs of this graph, renumbered ones included. They are needed only once counting
        // upwards is exhausted and a gap has to be searched for.
        std::unordered_set<uint32_t> graphUids;
        for (const GraphNode& node : graph.nodes)
        {
            // Inner nodes raise the bound too, so a fresh UID cannot match one of them and make a
            // source reference ambiguous.
            next = std::max(next, node.uid);
            graphUids.insert(node.uid);
        }
        for (const GraphOutput& output : graph.outputs)
        {
            next = std::max(next, output.uid);
            graphUids.insert(output.uid);
        }
        // If earlier pushes reached 5 and this graph uses 5 and 9, next starts at 9 and the first
        // fresh UID is 10. Adding each one to graphUids keeps the gap search from returning it
        // twice.
        const auto fresh = [&] {
            uint32_t uid = next < UINT32_MAX ? ++next : LowestFreeUid(handle.taken, graphUids);
            graphUids.insert(uid);
            return uid;
        };
        std::vector<std::pair<uint32_t, uint32_t>> renamedNodes;
        std::vector<std::pair<UidKind, std::pair<uint32_t, uint32_t>>> collisions;
        // Only inputs are compared with taken UIDs. The match may be an earlier input or an
        // earlier output, as both share one number space.
        for (GraphNode& node : graph.nodes)
            if ((node.flags & kNodeIsInput) != 0 && handle.taken.count(node.uid) != 0)
            {
                const uint32_t uid = fresh();
                renamedNodes.emplace_back(node.uid, uid);
                collisions.push_back({UidKind::kInput, {node.uid, uid}});
                node.uid = uid;
            }
        // References inside the graph must follow the renaming, or the nodes reading a renamed
        // input would point at a UID that no longer exists in the graph.
        for (GraphNode& node : graph.nodes)
            for (uint32_t& source : node.sources)
                for (const auto& [from, to] : renamedNodes)
                    if (source == from)
                    {
                        source = to;
                        break;
                    }
        for (GraphOutput& output : graph.outputs)
        {
            // An output refers to its node by sourceUid and also has a UID of its own. The first
            // follows a renamed input here; the second is checked for a collision below.
            for (const auto& [from, to] : renamedNodes)
                if (output.sourceUid == from)
                {
                    output.sourceUid = to;
                    break;
                }
            if (handle.taken.count(output.uid) != 0)
            {
                const uint32_t uid = fresh();
                collisions.push_back({UidKind::kOutput, {output.uid, uid}});
                output.uid = uid;
            }
        }
        // The index the graph is about to get when it is appended.
        const auto graphIndex = static_cast<uint32_t>(handle.block.graphs.size());
        // The graph's UIDs enter taken only after both renaming passes; added earlier, each would
        // collide with itself.
        for (const GraphNode& node : graph.nodes)
            if ((node.flags & kNodeIsInput) != 0)
                handle.taken.insert(node.uid);
        for (const GraphOutput& output : graph.outputs)
        {
            handle.taken.insert(output.uid);
            handle.outputGraph.emplace(output.uid, graphIndex);
        }
        // Carries the fresh UIDs and the inner nodes' UIDs over to the next push.
        handle.highestUid = std::max(handle.highestUid, next);
        handle.block.graphs.push_back(std::move(graph));
        // Reported last, when the graph is stored, so the new UIDs can already be used with the
        // handle's other calls. Input collisions come first, in node order, then outputs.
        if (handle.context->collision != nullptr)
            for (const auto& [kind, uids] : collisions)
                handle.context->collision(handle.context->user, kind, uids.first, uids.second);
        return kOk;
    }

    Code SetOutputFormat(LinkerHandle* opaque, uint32_t* newUid, uint32_t format, uint32_t mipCount, uint32_t mode,
                         const ShuffleRecord& shuffle) override
    {
        // A mip count of 0 asks for the full chain. The upper bound is the full chain of the
        // largest side: a side of 1 << n has n + 1 levels.
        if (opaque == nullptr || newUid == nullptr || mode != kOutputFormatDerived || mipCount > kMaxLog2Size + 1)
            return kBadArgument;
        if (format != kFormatRGBA8 && format != kFormatDXT1 && format != kFormatDXT5 && format != kFormatPVRTC4 &&
            format != kFormatETC1)
            return kBadArgument;
        LinkerHandleState& handle = *As<LinkerHandleState>(opaque);
        FormattedOutput formatted;
        formatted.format = format;
        formatted.mipCount = mipCount;
        formatted.shuffle = shuffle;
        // Reduced to 0 or 1, so any non-zero value from the caller is stored alike.
        formatted.shuffle.levelsApply = shuffle.levelsApply != 0 ? 1 : 0;
        for (size_t c = 0; c < 4; ++c)
        {
            const ShuffleChannel& channel = shuffle.channels[c];
            // Sources are looked up among graph outputs only, so a formatted output cannot feed
            // another one.
            auto it = handle.outputGraph.find(channel.sourceUid);
            if (it == handle.outputGraph.end())
                return kUnknownUid;
            if (channel.sourceChannel > 3 || !std::isfinite(channel.levelLow) || !std::isfinite(channel.levelHigh))
                return kBadArgument;
            // One formatted output reads one graph: its sources share one size.
            if (c > 0 && it->second != formatted.graph)
                return kBadArgument;
            // Channel 0 fixes the graph that the three later channels are compared with.
            formatted.graph = it->second;
        }
        // Drawn from the same number space as inputs and graph outputs. Recording it in taken and
        // highestUid makes a later push that uses the same number renumber its own.
        formatted.uid = handle.highestUid < UINT32_MAX ? ++handle.highestUid : LowestFreeUid(handle.taken, {});
        handle.taken.insert(formatted.uid);
        handle.block.formatted.push_back(formatted);
        *newUid = formatted.uid;
        return kOk;
    }

    Code SetInputConstant(LinkerHandle* opaque, uint32_t inputUid, const int32_t values[4]) override
    {
        if (opaque == nullptr || values == nullptr)
            return kBadArgument;
        for (GraphPackage& graph : As<LinkerHandleState>(opaque)->block.graphs)
            for (GraphNode& node : graph.nodes)
                if ((node.flags & kNodeIsInput) != 0 && node.uid == inputUid)
                {
                    // A constant is four integers, which cannot carry an image.
                    if (node.kind == NodeKind::kImageInput)
                        return kTypeMismatch;
                    // Must come before inputType is cleared below, since ApplyValue takes the
                    // component count from it. The integers are converted when the node holds
                    // floats, so 3 becomes 3.0.
                    ApplyValue(node, values, nullptr);
                    // No longer one of the engine's inputs.
                    node.flags &= ~kNodeIsInput;
                    node.inputType = 0;
                    return kOk;
                }
        // Also the answer for an input that was baked before, because its input flag is gone.
        return kUnknownUid;
    }

    Code SelectOutputs(LinkerHandle* opaque, SelectMode mode, uint32_t outputUid) override
    {
        if (opaque == nullptr)
            return kBadArgument;
        LinkerHandleState& handle = *As<LinkerHandleState>(opaque);
        // After a clear nothing is selected, and a Link made then yields a block without outputs.
        // The UID argument has no meaning here and must be 0.
        if (mode == SelectMode::kClear)
        {
            if (outputUid != 0)
                return kBadArgument;
            handle.selectionMade = true;
            handle.selected.clear();
            return kOk;
        }
        if (mode != SelectMode::kSelect)
            return kBadArgument;
        // Both kinds of output can be selected: those that came with a graph and those added by
        // SetOutputFormat.
        const bool known =
            handle.outputGraph.count(outputUid) != 0 ||
            std::any_of(handle.block.formatted.begin(), handle.block.formatted.end(),
                        [&](const FormattedOutput& f) { return f.uid == outputUid; });
        if (!known)
            return kUnknownUid;
        // A first selection without a clear narrows the result just the same: from here on only
        // the UIDs in the set count.
        handle.selectionMade = true;
        handle.selected.insert(outputUid);
        return kOk;
    }

    Code Link(LinkerHandle* opaque, const void** bytes, size_t* size) override
    {
        if (opaque == nullptr || bytes == nullptr || size == nullptr)
            return kBadArgument;
        LinkerHandleState& handle = *As<LinkerHandleState>(opaque);
        // Tests one output against the selection; without a selection it accepts each UID.
        auto selected = [&](uint32_t uid) { return !handle.selectionMade || handle.selected.count(uid) != 0; };

        // A formatted output stays when it or one of its sources is selected; its sources stay
        // with it, offered only when selected themselves.
        std::vector<const FormattedOutput*> formatted;
        std::unordered_set<uint32_t> sourcesKept;
        for (const FormattedOutput& f : handle.block.formatted)
        {
            bool keep = selected(f.uid);
            // For example, selecting only a source of a DXT5 output keeps that formatted output as
            // well.
            for (const ShuffleChannel& channel : f.shuffle.channels)
                keep = keep || selected(channel.sourceUid);
            if (!keep)
                continue;
            formatted.push_back(&f);
            for (const ShuffleChannel& channel : f.shuffle.channels)
                sourcesKept.insert(channel.sourceUid);
        }
        LinkedBlock linked;
        // Maps a graph's old index to its place in the linked block; -1 marks a graph that was
        // dropped.
        std::vector<int32_t> graphIndex(handle.block.graphs.size(), -1);
        for (size_t g = 0; g < handle.block.graphs.size(); ++g)
        {
            // Works on a copy, so the handle keeps all its outputs and can be linked again with
            // another selection.
            GraphPackage graph = handle.block.graphs[g];
            std::vector<GraphOutput> outputs;
            for (GraphOutput output : graph.outputs)
            {
                if (!selected(output.uid) && sourcesKept.count(output.uid) == 0)
                    continue;
                // Hidden outputs are present only to feed a formatted output; InitEngineHandle
                // does not offer them.
                output.flags = selected(output.uid) ? 0 : kOutputHidden;
                outputs.push_back(output);
            }
            // A graph none of whose outputs is linked brings no inputs either.
            if (outputs.empty())
                continue;
            graph.outputs = std::move(outputs);
            graphIndex[g] = static_cast<int32_t>(linked.graphs.size());
            linked.graphs.push_back(std::move(graph));
        }
        for (const FormattedOutput* f : formatted)
        {
            linked.formatted.push_back(*f);
            // Dropped graphs shift the indexes, so the formatted output's graph is rewritten. It
            // is never -1 here: its sources were put in sourcesKept, which kept their graph. If
            // graph 0 is dropped, old index 1 becomes 0.
            linked.formatted.back().graph = static_cast<uint32_t>(graphIndex[f->graph]);
        }
        handle.linked = WriteLinkedBlock(linked);
        *bytes = handle.linked.data();
        *size = handle.linked.size();
        return kOk;
    }

    Code ReleaseLinkerHandle(LinkerHandle* handle) override
    {
        if (handle == nullptr)
            return kBadArgument;
        // Frees the bytes Link returned as well, so the engine handle should be made before this;
        // InitEngineHandle reads them into a block of its own.
        delete As<LinkerHandleState>(handle);
        return kOk;
    }

    Code ReleaseLinkerContext(LinkerContext* context) override
    {
        if (context == nullptr)
            return kBadArgument;
        delete As<LinkerContextState>(context);
        return kOk;
    }

    Code InitEngineContext(EngineContext** context, const EngineCallbacks& callbacks) override
    {
        // Only the allocator is required. Start checks the output and release callbacks before it
        // calls them.
        if (context == nullptr || callbacks.allocate == nullptr)
            return kBadArgument;
        auto* state = new EngineContextState;
        state->callbacks = callbacks;
        *context = reinterpret_cast<EngineContext*>(state);
        return kOk;
    }

    Code ReleaseEngineContext(EngineContext* context) override
    {
        if (context == nullptr)
            return kBadArgument;
        delete As<EngineContextState>(context);
        return kOk;
    }

    Code InitEngineHandle(EngineHandle** opaque, EngineContext* context, const void* bytes, size_t size) override
    {
        if (opaque == nullptr || context == nullptr)
            return kBadArgument;
        // Owned by the unique_ptr until the end, so a block that cannot be read frees the state on
        // return.
        auto state = std::make_unique<EngineHandleState>();
        if (!ReadLinkedBlock(bytes, size, state->block))
            return kBadLinkedData;
        state->context = As<EngineContextState>(context);
        // One image slot for each node, not for each input, so the array can go to EvaluateGraph
        // with the same indexes as the graph's nodes.
        state->images.resize(state->block.graphs.size());
        for (uint32_t g = 0; g < state->block.graphs.size(); ++g)
        {
            const GraphPackage& graph = state->block.graphs[g];
            state->images[g].resize(graph.nodes.size());
            for (uint32_t n = 0; n < graph.nodes.size(); ++n)
                if ((graph.nodes[n].flags & kNodeIsInput) != 0)
                {
                    // Input indexes run through the graphs in block order and the nodes in graph
                    // order. Both lists are extended together to stay parallel.
                    state->inputs.push_back({graph.nodes[n].uid, graph.nodes[n].inputType});
                    state->slots.push_back({g, n});
                }
            for (const GraphOutput& output : graph.outputs)
                if ((output.flags & kOutputHidden) == 0)
                    state->offered[output.uid] = {g, -1};
        }
        // Every formatted output in the block is offered, including one that Link kept only
        // because a source was selected.
        for (size_t f = 0; f < state->block.formatted.size(); ++f)
            state->offered[state->block.formatted[f].uid] = {state->block.formatted[f].graph, static_cast<int32_t>(f)};
        *opaque = reinterpret_cast<EngineHandle*>(state.release());
        return kOk;
    }

    Code GetInputDesc(EngineHandle* opaque, uint32_t index, InputDesc* desc) override
    {
        if (opaque == nullptr || desc == nullptr)
            return kBadArgument;
        const EngineHandleState& handle = *As<EngineHandleState>(opaque);
        // A caller can list the inputs by counting up from 0 until kNoSuchInput comes back.
        if (index >= handle.inputs.size())
            return kNoSuchInput;
        *desc = handle.inputs[index];
        return kOk;
    }

    Code SetInput(EngineHandle* opaque, uint32_t flags, uint32_t index, uint32_t type, const void* value) override
    {
        if (opaque == nullptr)
            return kBadArgument;
        EngineHandleState& handle = *As<EngineHandleState>(opaque);
        if (index >= handle.inputs.size())
            return kNoSuchInput;
        // A hint changes nothing and returns before value and type are looked at, though the index
        // must exist.
        if (flags == kSetInputHint)
            return kOk;
        if (flags != kSetInputValue || value == nullptr)
            return kBadArgument;
        // The type must equal the declared one; no conversion is made between, say, one float and
        // one integer.
        if (type != handle.inputs[index].type)
            return kTypeMismatch;
        const InputSlot slot = handle.slots[index];
        GraphNode& node = handle.block.graphs[slot.graph].nodes[slot.node];
        if (type == kInputImage)
        {
            const auto& image = *static_cast<const ImageDesc*>(value);
            InputImage& held = handle.images[slot.graph][slot.node];
            // An image without texels clears the slot, and the node then falls back to its plain
            // colour.
            if (image.texels == nullptr || image.width == 0 || image.height == 0)
            {
                held = {};
                return kOk;
            }
            // Multiplied in 64 bits so that large sides cannot wrap past the limit. 4096 x 4096 is
            // exactly 1 << 24 texels and still passes.
            if (uint64_t{image.width} * image.height > kMaxImageTexels)
                return kBadArgument;
            held.width = image.width;
            held.height = image.height;
            // Copies the texels, four bytes each, so the caller's buffer is not needed after the
            // call.
            held.texels.assign(image.texels, image.texels + size_t{image.width} * image.height * 4);
            return kOk;
        }
        // Zeroed so that components the type does not supply read as 0. memcpy lets the caller's
        // value have any alignment.
        float floats[4] = {};
        int32_t ints[4] = {};
        const uint32_t count = ComponentCount(type);
        if (IsFloatType(type))
            std::memcpy(floats, value, sizeof(float) * count);
        else
            std::memcpy(ints, value, sizeof(int32_t) * count);
        if (IsFloatType(type))
            ApplyValue(node, nullptr, floats);
        else
            ApplyValue(node, ints, nullptr);
        return kOk;
    }

    Code PushOutputs(EngineHandle* opaque, uint32_t flags, const uint32_t* uids, uint32_t count) override
    {
        if (opaque == nullptr || (uids == nullptr && count != 0))
            return kBadArgument;
        EngineHandleState& handle = *As<EngineHandleState>(opaque);
        if (flags == kPushOutputsHint)
            return kOk;
        if (flags != kPushOutputsRequest)
            return kBadArgument;
        // All UIDs are checked before one is added, so a call with an unknown UID leaves the
        // requests unchanged.
        for (uint32_t i = 0; i < count; ++i)
            if (handle.offered.count(uids[i]) == 0)
                return kUnknownUid;
        // A UID asked for twice is produced once, at the place of its first request. Requests from
        // several calls add up until Start or EndBatch.
        for (uint32_t i = 0; i < count; ++i)
            if (std::find(handle.requested.begin(), handle.requested.end(), uids[i]) == handle.requested.end())
                handle.requested.push_back(uids[i]);
        return kOk;
    }

    Code Start(EngineHandle* opaque) override
    {
        if (opaque == nullptr)
            return kBadArgument;
        EngineHandleState& handle = *As<EngineHandleState>(opaque);
        // Takes the requests out of the handle, so a later Start does not repeat them and a push
        // made from the output callback waits for the next Start without disturbing the loops
        // here. The clear is needed because a moved-from vector has no guaranteed content.
        const std::vector<uint32_t> requested = std::move(handle.requested);
        handle.requested.clear();

        // Each graph is evaluated once a start, for every output of it asked for.
        std::vector<std::vector<uint32_t>> wanted(handle.block.graphs.size());
        // A formatted output adds the source of each channel. The same UID may be listed several
        // times, which does no harm because EvaluateGraph only tests for membership.
        for (uint32_t uid : requested)
        {
            const auto& offered = handle.offered.at(uid);
            if (offered.formatted < 0)
                wanted[offered.graph].push_back(uid);
            else
                for (const ShuffleChannel& channel : handle.block.formatted[offered.formatted].shuffle.channels)
                    wanted[offered.graph].push_back(channel.sourceUid);
        }
        std::vector<std::vector<FloatImage>> images(handle.block.graphs.size());
        for (size_t g = 0; g < wanted.size(); ++g)
            if (!wanted[g].empty())
                images[g] = EvaluateGraph(handle.block.graphs[g], wanted[g], handle.images[g]);

        const EngineCallbacks& callbacks = handle.context->callbacks;
        for (uint32_t uid : requested)
        {
            const auto& offered = handle.offered.at(uid);
            const GraphPackage& graph = handle.block.graphs[offered.graph];
            // Finds an output's image in two steps: the output names its source node by UID, and
            // that node's position is the image's index.
            auto imageOf = [&](uint32_t outputUid) -> const FloatImage& {
                for (const GraphOutput& output : graph.outputs)
                    if (output.uid == outputUid)
                        for (size_t n = 0; n < graph.nodes.size(); ++n)
                            if (graph.nodes[n].uid == output.sourceUid)
                                return images[offered.graph][n];
                return images[offered.graph].front();
            };
            uint32_t width = 0, height = 0;
            // Repeats the size computation that EvaluateGraph used, so level0 and the float images
            // have the same number of components.
            GraphSize(graph, width, height);
            std::vector<uint8_t> level0(size_t{width} * height * 4);
            uint32_t format = kFormatRGBA8, mipCount = 1;
            if (offered.formatted < 0)
            {
                const FloatImage& image = imageOf(uid);
                for (size_t i = 0; i < level0.size(); ++i)
                    level0[i] = ToByte(image.texels[i]);
                for (const GraphOutput& output : graph.outputs)
                    if (output.uid == uid)
                        mipCount = output.mipCount;
            }
            else
            {
                const FormattedOutput& f = handle.block.formatted[offered.formatted];
                for (size_t c = 0; c < 4; ++c)
                {
                    const ShuffleChannel& channel = f.shuffle.channels[c];
                    const FloatImage& image = imageOf(channel.sourceUid);
                    for (size_t t = 0; t < size_t{width} * height; ++t)
                    {
                        // Each destination channel picks its own source image and channel, so one
                        // output can, for example, take its alpha from another picture's red.
                        float v = image.texels[t * 4 + channel.sourceChannel];
                        if (f.shuffle.levelsApply != 0)
                            v = channel.levelLow + v * (channel.levelHigh - channel.levelLow);
                        level0[t * 4 + c] = ToByte(v);
                    }
                }
                // May differ from the format asked for, and the texture record carries the one
                // actually produced.
                format = ProducedFormat(f.format);
                mipCount = f.mipCount;
            }
            const uint32_t levels = MipLevelCount(width, height, mipCount);
            const std::vector<uint8_t> chain = BuildMipChain(level0, width, height, levels, format);
            OutputTexture texture;
            // The memory comes from the caller's allocator with 16-byte alignment. A null result
            // ends the Start; textures already handed over stay with their receiver.
            texture.pixels = callbacks.allocate(chain.size(), 16);
            if (texture.pixels == nullptr)
                return kAllocationFailed;
            std::memcpy(texture.pixels, chain.data(), chain.size());
            texture.width = static_cast<uint16_t>(width);
            texture.height = static_cast<uint16_t>(height);
            texture.format = static_cast<uint8_t>(format);
            // A request for the full chain is recorded as 0, although the pixels hold all its
            // levels. Otherwise the record has the clamped count: 12 asked of a 256 x 256 texture
            // gives 9.
            texture.mipCount = static_cast<uint8_t>(mipCount == 0 ? 0 : levels);
            // The output callback receives the pixels and is responsible for them from then on.
            // Without one they go straight back through release.
            if (callbacks.output != nullptr)
                callbacks.output(callbacks.user, opaque, uid, texture);
            else if (callbacks.release != nullptr)
                callbacks.release(texture.pixels);
        }
        return kOk;
    }

    Code EndBatch(EngineHandle* opaque) override
    {
        if (opaque == nullptr)
            return kBadArgument;
        // Drops requests that no Start has taken; input values stay.
        As<EngineHandleState>(opaque)->requested.clear();
        return kOk;
    }

    Code SetMemoryBudget(EngineHandle* opaque, const BudgetRecord& budget) override
    {
        if (opaque == nullptr)
            return kBadArgument;
        As<EngineHandleState>(opaque)->budget = budget;
        return kOk;
    }

    Code ReleaseEngineHandle(EngineHandle* handle) override
    {
        if (handle == nullptr)
            return kBadArgument;
        delete As<EngineHandleState>(handle);
        return kOk;
    }

private:
    // A format comes as asked when it has an encoder here and the device samples it.
    uint32_t ProducedFormat(uint32_t format) const
    {
        const bool encodable = format == kFormatDXT1 || format == kFormatDXT5;
        // Testing encodable first also keeps FormatBit from shifting by an arbitrary format
        // number. A DXT5 request on a device that samples only DXT1 yields RGBA8.
        return encodable && (m_Settings.sampleableFormats & FormatBit(format)) != 0 ? format : kFormatRGBA8;
    }

    // Copied at construction and read by ProducedFormat.
    EvaluatorSettings m_Settings;
};
} // namespace

std::unique_ptr<Kit> CreateEvaluatorKit(const EvaluatorSettings& settings)
{
    return std::make_unique<EvaluatorKit>(settings);
}
} // namespace Mirel::TextureKit
