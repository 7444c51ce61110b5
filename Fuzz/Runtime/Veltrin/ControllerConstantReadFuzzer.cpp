// Reads the input as a stored controller constant in every read kind; a constant the check accepts
// gets its parameter values created from its value constant and filled from its defaults, and
// every layer's state machine, states, transitions and blend tree nodes are reached the way
// evaluation reaches them, and each blend tree is evaluated with the defaults and with every float
// parameter at 0.5.
#include "Fuzz/Runtime/Veltrin/VeltrinStoredFuzz.h"
#include "Runtime/Veltrin/BlendTree.h"
#include "Runtime/Veltrin/ControllerConstant.h"

using namespace veltrin;
using namespace veltrin::animation;

// Drives a stored controller constant through the shared read loop, whose first callback validates
// and whose second runs only on what was accepted. The second walks from layer to state machine to
// state to blend tree, following stored indices without testing their upper bounds, so validation
// has to have covered them. What it creates comes from the allocator of the current read kind.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    veltrinfuzz::CheckEveryKind<ControllerConstant>(
        data, size, [](const ControllerConstant& c, const char*& error) { return ValidateControllerConstant(c, error); },
        [](const ControllerConstant& c, memory::Allocator& allocator) {
            ValueArray* values = CreateValueArray(c.m_Values.Get(), allocator);
            fuzz::Require(values != nullptr);
            // The defaults are optional; without them the values stay as CreateValueArray made
            // them.
            if (!c.m_DefaultValues.IsNull())
                CopyValueArray(*c.m_DefaultValues, *values);
            uint32_t reached = 0;
            for (uint32_t l = 0; l < c.m_LayerCount; ++l)
            {
                const LayerConstant& layer = *c.m_LayerArray[l];
                // Layers name their machine by index, so several layers may share one and walk it
                // again, each with its own motion set.
                const StateMachineConstant& machine = *c.m_StateMachineArray[layer.m_StateMachineIndex];
                for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
                {
                    const StateConstant& state = *machine.m_StateConstantArray[s];
                    for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
                        reached += state.m_TransitionConstantArray[t]->m_DestinationState;
                    if (state.m_BlendTreeCount == 0)
                        continue;
                    // The layer's motion set selects the entry, and a negative entry means no tree
                    // for that set. With entries {0, -1}, set 0 evaluates tree 0 and set 1 skips
                    // the state.
                    const int32_t tree = state.m_BlendTreeConstantIndexArray[layer.m_StateMachineMotionSetIndex];
                    if (tree < 0)
                        continue;
                    const BlendTreeConstant& blend = *state.m_BlendTreeConstantArray[tree];
                    for (uint32_t n = 0; n < blend.m_NodeCount; ++n)
                    {
                        const BlendTreeNodeConstant& node = *blend.m_NodeArray[n];
                        // Child indices refer to nodes of this same tree, so each is used directly
                        // as an index into the node array.
                        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
                            reached += blend.m_NodeArray[node.m_ChildIndices[k]]->m_ClipID;
                    }
                    // One workspace, sized by this tree's node count, serves both evaluations
                    // below and is given back before the next state.
                    BlendTreeWorkspaceSet* set = CreateBlendTreeWorkspaceSet(1, blend.m_NodeCount, allocator);
                    fuzz::Require(set != nullptr);
                    const BlendTreeInput input{c.m_Values.Get(), values};
                    EvaluateBlendTree(blend, input, *set->outputs[0], *set->workspaces[0], BlendTreeClipList{});
                    // Compared rather than converted, because turning a NaN or a very large float
                    // into an unsigned integer is undefined; a NaN duration just adds 0.
                    reached += set->outputs[0]->duration > 1.0f ? 1u : 0u;
                    ValueArray* halves = CreateValueArray(c.m_Values.Get(), allocator);
                    fuzz::Require(halves != nullptr);
                    // Only the floats are set; the defaults are not copied into this array, so its
                    // other values stay as created.
                    for (uint32_t f = 0; f < halves->m_FloatCount; ++f)
                        halves->m_FloatValues[f] = 0.5f;
                    const BlendTreeInput halfInput{c.m_Values.Get(), halves};
                    EvaluateBlendTree(blend, halfInput, *set->outputs[0], *set->workspaces[0], BlendTreeClipList{});
                    reached += set->outputs[0]->duration > 1.0f ? 1u : 0u;
                    DestroyBlendTreeWorkspaceSet(set, allocator);
                }
            }
            (void)reached;
        });
    return 0;
}
