/*
 * Gathers draws into batches and sends them to the device through node callbacks or renderers.
 * Each batchable draw passes BeginDraw, which flushes when the pass or type changes, and is then
 * appended to three parallel arrays: the batch item, its renderer and its node index. Flush reads
 * the pass recorded by BeginDraw and lets the first entry choose the route for the whole batch.
 * Two free functions at the end set fade and scale-sign state on the device and do not touch the
 * batcher.
 */
#include "Runtime/Camera/Drawing/DrawBatcher.h"

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <atomic>
#include <cmath>

namespace
{
// Absent build settings count as permission.
bool BuildAllowsDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings == nullptr || settings->GetEnableDynamicBatching();
}

// The batch items name mesh renderers as such; every other type goes in as another type, so that
// its draw-many call (sprites, particle systems, trails and lines read it) finds each entry's
// renderer: an entry left empty would be skipped and not drawn.
void SetBatchRenderer(BatchInstance& entry, BaseRenderer* renderer)
{
    entry.renderer = nullptr;
    if (renderer == nullptr)
        return;
    if (renderer->GetRendererType() == kRendererMesh)
        entry.renderer = dynamic_cast<MeshRenderer*>(renderer);
    else
        entry.otherRenderer = renderer;
}

// The applied pass program carries no batching flag of its own: every pass may batch, and what
// stops batching is the node's flag or the renderer.
bool PassAllowsBatching(const ShaderChannelBindings& /*pass*/)
{
    return true;
}
} // namespace

DrawBatcher::DrawBatcher()
    : ShaderPropertySheet(kMemRenderer), m_Batch(kMemRenderer), m_BatchRenderers(kMemRenderer),
      m_BatchNodeIndices(kMemRenderer)
{
    // Init records the device again; a batcher used without it still draws on the current one.
    m_Device = GetGfxDevicePtr();
}

void DrawBatcher::Init(void* context)
{
    // Call this with no draws collected: the arrays are not emptied, while the current pass, which
    // Flush dereferences, goes back to null.
    m_Device = &GetGfxDevice();
    m_BuiltinParams = &m_Device->GetBuiltinParamValues();
    m_Batch.reserve(kInitialBatchCapacity);
    m_BatchRenderers.reserve(kInitialBatchCapacity);
    m_BatchNodeIndices.reserve(kInitialBatchCapacity);
    m_DynamicBatchingAllowed = true;
    m_Context = context;
    m_CurrentPass = nullptr;
    m_CurrentKey = -1;
}

void DrawBatcher::ApplyPendingProperties()
{
    m_Device->SetPerDrawProperties(*this);
    Clear(true);
}

void DrawBatcher::BeginDraw(const ShaderChannelBindings& pass, int32_t key, bool batchable)
{
    // Passes are compared by address. Two mesh draws followed by a sprite draw in the same pass
    // flush the two meshes first. A draw that may not batch also forces the flush, so it cannot
    // overtake draws collected before it.
    if (&pass != m_CurrentPass || key != m_CurrentKey || !batchable)
    {
        // Flush draws with m_CurrentPass, so it must run before the new pass is recorded.
        if (!m_Batch.empty())
            Flush();
        m_CurrentPass = &pass;
        m_CurrentKey = key;
    }
}

// Callers have checked the queue and the index. A callback takes precedence over the renderer;
// with neither, just the world matrix is set.
void DrawBatcher::DrawNodeNow(int32_t nodeIndex, int32_t subsetIndex, const ShaderChannelBindings& pass)
{
    const RenderNode& node = m_Nodes->nodes[nodeIndex];
    m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.renderCallback != nullptr)
        node.renderCallback(*m_Nodes, uint32_t(nodeIndex), pass, subsetIndex);
    else if (node.renderer != nullptr)
        node.renderer->Render(subsetIndex, pass);
}

void DrawBatcher::AddBatchableNode(const RenderNode& node, int32_t nodeIndex, int32_t subsetIndex,
                                   const ShaderChannelBindings& pass)
{
    BeginDraw(pass, node.nodeType, PassAllowsBatching(pass));
    if (!PassAllowsBatching(pass))
    {
        DrawNodeNow(nodeIndex, subsetIndex, pass);
        return;
    }
    BatchInstance& entry = m_Batch.push_back();
    entry.worldMatrix = node.worldMatrix;
    SetBatchRenderer(entry, node.renderer);
    entry.nodeIndex = uint32_t(nodeIndex);
    entry.subMeshIndex = uint32_t(subsetIndex);
    entry.transformType = uint32_t(node.transformType);
    entry.reserved = 0;
    m_BatchRenderers.push_back(node.renderer);
    // The three arrays must grow together, because Flush reads them by the same index.
    m_BatchNodeIndices.push_back(nodeIndex);
}

void DrawBatcher::AddRenderer(BaseRenderer& renderer, const VisibleNode& visibleNode, int32_t subsetIndex,
                              const ShaderChannelBindings& pass)
{
    if (GetPropertyCount() != 0)
        ApplyPendingProperties();
    const bool batchable = renderer.CanBatch() && PassAllowsBatching(pass);
    // The key is the renderer's type, not the renderer itself, so different renderers of one type
    // share a batch.
    BeginDraw(pass, renderer.GetRendererType(), batchable);
    if (!batchable)
    {
        m_Device->SetWorldMatrixAndType(visibleNode.transformInfo.worldMatrix, visibleNode.transformInfo.transformType);
        renderer.Render(subsetIndex, pass);
        return;
    }
    BatchInstance& entry = m_Batch.push_back();
    entry.worldMatrix = visibleNode.transformInfo.worldMatrix;
    SetBatchRenderer(entry, &renderer);
    entry.nodeIndex = 0;
    entry.subMeshIndex = uint32_t(subsetIndex);
    entry.transformType = uint32_t(visibleNode.transformInfo.transformType);
    entry.reserved = 0;
    m_BatchRenderers.push_back(&renderer);
    // Tells Flush that no queue node stands behind this entry; the 0 stored in the batch item is
    // no such marker.
    m_BatchNodeIndices.push_back(-1);
}

// BeginDraw is bypassed, so this draw reaches the device ahead of those still collected, and the
// current pass and key stay valid for them.
void DrawBatcher::DrawNodeUnbatched(int32_t nodeIndex, int32_t subsetIndex, const ShaderChannelBindings& pass)
{
    if (m_Nodes == nullptr || nodeIndex < 0 || uint32_t(nodeIndex) >= m_Nodes->count)
        return;
    if (GetPropertyCount() != 0)
        ApplyPendingProperties();
    DrawNodeNow(nodeIndex, subsetIndex, pass);
}

void DrawBatcher::DrawRendererUnbatched(BaseRenderer& renderer, const VisibleNode& visibleNode, int32_t subsetIndex,
                                        const ShaderChannelBindings& pass)
{
    if (GetPropertyCount() != 0)
        ApplyPendingProperties();
    m_Device->SetWorldMatrixAndType(visibleNode.transformInfo.worldMatrix, visibleNode.transformInfo.transformType);
    renderer.Render(subsetIndex, pass);
}

void DrawBatcher::Flush()
{
    const size_t count = m_Batch.size();
    if (count == 0)
        return;
    // Non-null here, since every append follows a BeginDraw that recorded its pass.
    const ShaderChannelBindings& pass = *m_CurrentPass;
    const int32_t firstNode = m_BatchNodeIndices[0];
    BaseRenderer* firstRenderer = m_BatchRenderers[0];
    if (count == 1)
    {
        const BatchInstance& entry = m_Batch[0];
        // The node is read from the queue again, so the queue must still hold it at the same index
        // as when it was added. If the queue has been unset, the stored matrix and renderer serve
        // instead.
        if (firstNode != -1 && m_Nodes != nullptr)
            DrawNodeNow(firstNode, int32_t(entry.subMeshIndex), pass);
        else
        {
            m_Device->SetWorldMatrixAndType(entry.worldMatrix, int32_t(entry.transformType));
            if (firstRenderer != nullptr)
                firstRenderer->Render(int32_t(entry.subMeshIndex), pass);
        }
    }
    else
    {
        const BatchList list = {m_Batch.data(), uint32_t(count),
                                m_DynamicBatchingAllowed && BuildAllowsDynamicBatching()};
        // A first node without a batch callback falls through to its renderer, which receives the
        // entire list, not just its own entry.
        const RenderNode* node = firstNode != -1 && m_Nodes != nullptr ? &m_Nodes->nodes[firstNode] : nullptr;
        if (node != nullptr && node->renderBatchCallback != nullptr)
            node->renderBatchCallback(*m_Nodes, list, pass);
        else if (firstRenderer != nullptr)
            firstRenderer->RenderMultiple(list, pass);
    }
    // The pass and key are kept, so a following draw that matches them starts a new batch without
    // another flush.
    m_Batch.clear();
    m_BatchRenderers.clear();
    m_BatchNodeIndices.clear();
}

void SetLODFadeState(GfxDevice& device, ShaderPassContext& context, float fade)
{
    // The device gets the magnitude and the keyword carries the sign: -0.3 sets 0.3 with the
    // percentage keyword. Both keywords are switched off first so that a change of sign cannot
    // leave the two enabled together.
    device.SetLODFade(std::fabs(fade));
    context.keywords.Disable(kShaderKeywordLodFadePercentage);
    context.keywords.Disable(kShaderKeywordLodFadeCrossfade);
    if (fade > 0.0f)
        context.keywords.Enable(kShaderKeywordLodFadeCrossfade);
    else if (fade < 0.0f)
        context.keywords.Enable(kShaderKeywordLodFadePercentage);
}

void SetOddNegativeScaleSign(GfxDevice& device, bool negative)
{
    // Looked up until the names are registered, then kept; passes may call this on the thread that
    // executes device commands.
    static std::atomic<int32_t> s_Index{-1};
    // Relaxed order is enough because the index guards no other data; a thread that still sees -1
    // simply repeats the lookup.
    int32_t index = s_Index.load(std::memory_order_relaxed);
    if (index < 0)
    {
        index = FindVectorParam("mirel_WorldTransformParams");
        s_Index.store(index, std::memory_order_relaxed);
    }
    // While the name is unknown nothing is written, and the next call looks it up again.
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index).w = negative ? -1.0f : 1.0f;
}
