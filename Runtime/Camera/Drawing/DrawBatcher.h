#pragma once

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshBatch.h"

#include <cstdint>

// The draw batcher: collects a pass's consecutive draws that may batch and hands them to their renderers.

struct ShaderChannelBindings;
struct ShaderPassContext;
struct VisibleNode;

// Sits between a render loop and the renderers. The loop applies a pass, then hands the batcher one
// draw after another: consecutive draws of one pass and one renderer type that may batch are
// collected and go to the renderer's draw-many call (or the node's batch callback) at the next
// Flush; everything else is drawn at once. The batcher is also a property sheet: values the loop
// puts on it (probe vectors, lightmap scale-offset) go to the device before the next draw and the
// sheet is emptied. Lives on the stack of one pass; flush before changing state the collected
// draws depend on and before destruction. One thread.
//
//   DrawBatcher batcher;
//   batcher.Init();
//   batcher.SetRenderNodes(&queue);
//   const ShaderChannelBindings* pass = material->SetPass(0, context, subShader);
//   if (pass != nullptr)
//       batcher.AddNode(nodeIndex, subsetIndex, *pass);
//   batcher.Flush();
class DrawBatcher : public ShaderPropertySheet
{
public:
    static constexpr uint32_t kInitialBatchCapacity = 128;

    DrawBatcher();
    ~DrawBatcher() override = default;
    DrawBatcher(const DrawBatcher&) = delete;
    DrawBatcher& operator=(const DrawBatcher&) = delete;

    // Records the current device and the caller's context pointer, reserves the batch and allows
    // dynamic batching.
    void Init(void* context = nullptr);
    // The queue whose nodes AddNode and DrawNodeUnbatched name; node operations do nothing while
    // it is null.
    void SetRenderNodes(const RenderNodeQueue* queue) { m_Nodes = queue; }
    const RenderNodeQueue* GetRenderNodes() const { return m_Nodes; }

    // One queued render node's sub-set with the applied pass. Inline: a loop's every draw comes here.
    void AddNode(int32_t nodeIndex, int32_t subsetIndex, const ShaderChannelBindings& pass);
    // One visible node drawn by its renderer.
    void AddRenderer(BaseRenderer& renderer, const VisibleNode& visibleNode, int32_t subsetIndex,
                     const ShaderChannelBindings& pass);
    // The same, drawn at once; the collected batch stays.
    void DrawNodeUnbatched(int32_t nodeIndex, int32_t subsetIndex, const ShaderChannelBindings& pass);
    void DrawRendererUnbatched(BaseRenderer& renderer, const VisibleNode& visibleNode, int32_t subsetIndex,
                               const ShaderChannelBindings& pass);
    // Draws the collected entries: one through the draw-one path, several as one batch.
    void Flush();

    // Whether batches may be dynamically batched (the build settings must allow it too).
    void SetDynamicBatchingAllowed(bool allowed) { m_DynamicBatchingAllowed = allowed; }
    bool GetDynamicBatchingAllowed() const { return m_DynamicBatchingAllowed; }
    void* GetContext() const { return m_Context; }
    GfxDevice* GetDevice() const { return m_Device; }
    uint32_t GetPendingCount() const { return uint32_t(m_Batch.size()); }

private:
    // Hands the sheet's values (there are some) to the device for the next draw and empties it.
    void ApplyPendingProperties();
    void DrawNodeNow(int32_t nodeIndex, int32_t subsetIndex, const ShaderChannelBindings& pass);
    void AddBatchableNode(const RenderNode& node, int32_t nodeIndex, int32_t subsetIndex,
                          const ShaderChannelBindings& pass);
    // Flushes unless the draw joins the current batch.
    void BeginDraw(const ShaderChannelBindings& pass, int32_t key, bool batchable);

    GfxDevice* m_Device = nullptr;
    BuiltinShaderParamValues* m_BuiltinParams = nullptr;
    dynamic_array<BatchInstance> m_Batch;
    // The renderer of each collected entry (the batch items hold mesh renderers only).
    dynamic_array<BaseRenderer*> m_BatchRenderers;
    // -1 for entries from visible nodes.
    dynamic_array<int32_t> m_BatchNodeIndices;
    const ShaderChannelBindings* m_CurrentPass = nullptr;
    int32_t m_CurrentKey = -1;
    bool m_DynamicBatchingAllowed = true;
    void* m_Context = nullptr;
    const RenderNodeQueue* m_Nodes = nullptr;
};

inline void DrawBatcher::AddNode(int32_t nodeIndex, int32_t subsetIndex, const ShaderChannelBindings& pass)
{
    if (m_Nodes == nullptr || uint32_t(nodeIndex) >= m_Nodes->count)
        return;
    if (GetPropertyCount() != 0)
        ApplyPendingProperties();
    const RenderNode& node = m_Nodes->nodes[nodeIndex];
    if ((node.flags & kRenderNodeCanBatch) != 0)
    {
        AddBatchableNode(node, nodeIndex, subsetIndex, pass);
        return;
    }
    // A node that may not batch ends the batch and draws at once.
    if (!m_Batch.empty())
        Flush();
    m_CurrentPass = &pass;
    m_CurrentKey = node.nodeType;
    m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.renderCallback != nullptr)
        node.renderCallback(*m_Nodes, uint32_t(nodeIndex), pass, subsetIndex);
    else if (node.renderer != nullptr)
        node.renderer->Render(subsetIndex, pass);
}

// Sets the device's level-of-detail fade to |fade| and the pass context's fade keywords:
// "LOD_FADE_CROSSFADE" for a positive fade, "LOD_FADE_PERCENTAGE" for a negative one, neither for 0.
void SetLODFadeState(GfxDevice& device, ShaderPassContext& context, float fade);
// The w of the device's "mirel_WorldTransformParams": -1 for an odd number of negative scale
// axes, else 1.
void SetOddNegativeScaleSign(GfxDevice& device, bool negative);
