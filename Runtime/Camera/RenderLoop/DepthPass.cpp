/*
 * Fills a depth target by drawing opaque materials with their shadow-caster passes. A prepare call
 * turns culled nodes or a sorted list into items through AddItem, Submit hands them over for
 * sorting and execution, and Execute walks them, applying a pass when the state changes and
 * batching nodes in between. Preparation captures the view matrix and queues the render nodes, so
 * Execute works from the pass's own data. Items refer to nodes by index, so the node queue must
 * live until the last batch is flushed.
 */
#include "Runtime/Camera/RenderLoop/DepthPass.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/PassPreparation.h"
#include "Runtime/Camera/RenderLoop/ReplacementPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Lights/ShadowKeywords.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <atomic>
#include <cmath>
#include <cstring>

using Mirel::Material;

namespace
{
// Inclusive: queue 2500 is drawn and 2501 is skipped.
constexpr int32_t kLastOpaqueQueue = 2500;

void ExecuteDepthPass(void* argument)
{
    // A cast from void* is unchecked, so the argument must have been a DepthPass pointer when it
    // was converted.
    static_cast<DepthPass*>(argument)->Execute();
}

// -1, 0 or 1; both zeros count as zero.
int FadeClass(float fade)
{
    return fade < 0.0f ? -1 : (fade > 0.0f ? 1 : 0);
}
} // namespace

bool DepthPassStateEquals(const DepthPassState& a, const DepthPassState& b)
{
    if (&a == &b)
        return true;
    if (a.material != b.material || a.shader != b.shader || a.subshader != b.subshader || a.spare != b.spare)
        return false;
    // The class is compared before the value because truncation would merge zero with small fades:
    // 0.03 * 16 is 0.48, which truncates to 0 just as a fade of 0 does.
    const int fadeClass = FadeClass(a.lodFade);
    if (fadeClass != FadeClass(b.lodFade))
        return false;
    // Negative fades must match within 1e-6. Other fades compare by sixteenths: 0.50 and 0.55 give
    // 8.0 and 8.8, both truncated to 8, so they share a state, while 0.57 gives 9.12 and starts a
    // new one.
    if (fadeClass < 0)
    {
        if (std::fabs(a.lodFade - b.lodFade) > 1e-6f)
            return false;
    }
    else if (int32_t(a.lodFade * 16.0f) != int32_t(b.lodFade * 16.0f))
        return false;
    return a.customPropertiesHash == b.customPropertiesHash;
}

DepthPass::DepthPass(bool splitBatches)
    : GfxDeviceAsyncCommand::Arg(kMemTempJobAlloc), m_Nodes(kMemTempJobAlloc), m_Items(kMemTempJobAlloc),
      m_SplitBatches(splitBatches)
{
    m_ViewMatrix.SetIdentity();
}

DepthPass::~DepthPass()
{
    // Execute cleans up the nodes at its end too; this call covers a pass destroyed without having
    // executed.
    m_Nodes.Cleanup();
}

void DepthPass::PrepareFromNodes(const dynamic_array<VisibleNode>& nodes, const ReplacementShaderInfo& replacement)
{
    m_ViewMatrix = PassPreparation::GetCurrentViewMatrix();
    // Half the node count is a starting capacity, not a limit; a renderer can add several items or
    // none.
    m_Items.reserve(nodes.size() / 2);
    m_Replacement = replacement;
    NodeMap map;
    // The map is a local that lets the materials of one renderer share a queued node. AddItem
    // dereferences the pointer, so it can run only while a prepare method has it set.
    m_NodeMap = &map;
    for (const VisibleNode& node : nodes)
    {
        // Shadows-only renderers are not visible to the camera, so they must not leave depth
        // behind.
        if (node.renderer == nullptr || node.renderer->GetCastShadows() == kShadowCastingShadowsOnly)
            continue;
        const float depth = PassPreparation::ComputeViewDepth(m_ViewMatrix, node);
        const int32_t count = node.renderer->GetMaterialCount();
        for (int32_t i = 0; i < count; ++i)
            if (Material* material = PassPreparation::ResolveMaterial(*node.renderer, i))
                AddItem(material, i, node, depth);
    }
    // The map dies on return, so the pointer is cleared rather than left dangling.
    m_NodeMap = nullptr;
}

void DepthPass::PrepareFromList(const RenderObjectList& list, const ReplacementShaderInfo& replacement)
{
    m_ViewMatrix = PassPreparation::GetCurrentViewMatrix();
    m_Items.reserve(list.size() / 2);
    m_Replacement = replacement;
    NodeMap map;
    m_NodeMap = &map;
    // Walking the list and resolving materials is left to the shared helper; from AddItem on, both
    // prepare methods follow the same path.
    PassPreparation::ForEachListMaterial(list, [this](Material* material, int32_t index, const VisibleNode& node,
                                                      float depth) { AddItem(material, index, node, depth); });
    m_NodeMap = nullptr;
}

void DepthPass::AddItem(Material* material, int32_t materialIndex, const VisibleNode& node, float depth)
{
    if (material == nullptr || material->GetActualRenderQueue() > kLastOpaqueQueue)
        return;
    Shader* materialShader = material->GetShader();
    if (materialShader == nullptr)
        return;
    const int32_t tagValue = m_Replacement.tagID >= 0 ? material->GetTag(m_Replacement.tagID) : -1;
    // A negative index means no sub-shader fits the replacement, and the material is left out. The
    // tag value is -1 when no tag is asked for.
    const int32_t subshader =
        GetReplacementSubshaderIndex(*materialShader, m_Replacement.shader, m_Replacement.tagID, tagValue);
    if (subshader < 0)
        return;
    Shader* shader = m_Replacement.shader != nullptr ? m_Replacement.shader : materialShader;
    const Corvan::RuntimeShader* tree = shader->GetRuntimeShader();
    if (tree == nullptr || subshader >= tree->GetSubShaderCount())
        return;
    int32_t passIndex = 0;
    // This is just a test that the pass exists; Execute looks it up again from the stored shader
    // and sub-shader.
    if (shader->GetShadowCasterPassOfSubShader(subshader, passIndex) == nullptr)
        return;
    // The node is queued last, after the shader tests, so a renderer with nothing to draw here
    // takes no room in the queue. The material index is checked against the queued node because
    // Execute uses it unchecked to index materials and subsets.
    const int32_t nodeIndex = PassPreparation::FindOrAddNode(*m_NodeMap, m_Nodes, node, m_Replacement.tagID);
    if (nodeIndex < 0 || materialIndex < 0 || materialIndex >= m_Nodes.nodes[nodeIndex].materialCount)
        return;

    DepthPassItem& item = m_Items.push_back();
    std::memset(&item, 0, sizeof(item));
    item.key = MakePassSortKey(subshader, node.renderer->GetStaticBatchKey(), depth, material->GetInstanceID());
    item.nodeIndex = uint32_t(nodeIndex);
    item.subshader = subshader;
    item.shader = shader;
    item.materialIndex = materialIndex;
    item.lodFade = node.lodFade;
}

void DepthPass::Submit(ShaderPassContext& context)
{
    // The items go over with their key comparison and the function that leads back to Execute, so
    // one of the prepare methods must have run before.
    PassPreparation::SortAndSubmit<DepthPassItem, DepthPassItemLess>(*this, m_Context, context, m_Items, m_Fence,
                                                                     &ExecuteDepthPass);
}

void DepthPass::Execute()
{
    GfxDevice& device = GetGfxDevice();
    DrawBatcher batcher;
    batcher.Init();
    batcher.SetRenderNodes(&m_Nodes);
    device.SetViewMatrix(m_ViewMatrix);
    // The parameter index is cached across passes. Relaxed order is enough, since threads that
    // race here look up the same name and store the same value; while it is negative the lookup is
    // repeated.
    static std::atomic<int32_t> s_ShadowBias{-1};
    int32_t shadowBias = s_ShadowBias.load(std::memory_order_relaxed);
    if (shadowBias < 0)
    {
        shadowBias = FindVectorParam("mirel_LightShadowBias");
        s_ShadowBias.store(shadowBias, std::memory_order_relaxed);
    }
    // Shadow-caster passes can offset their vertices by the light's bias. Zeroing it keeps the
    // depth at the true surface.
    if (shadowBias >= 0)
        device.GetBuiltinParamValues().Vector(shadowBias) = {0.0f, 0.0f, 0.0f, 0.0f};
    SetShadowKeywords(m_Context.keywords, 1, 1, false, true);

    // The default state has a spare value of -1 while candidates use 0, so the first item never
    // matches and always applies its pass.
    DepthPassState current;
    const ShaderChannelBindings* bindings = nullptr;
    for (const DepthPassItem& item : m_Items)
    {
        const RenderNode& node = m_Nodes.nodes[item.nodeIndex];
        const SharedMaterialData* material = m_Nodes.GetMaterials(node)[item.materialIndex].material;
        DepthPassState candidate;
        candidate.lodFade = item.lodFade;
        candidate.material = material;
        candidate.shader = item.shader;
        candidate.subshader = item.subshader;
        candidate.spare = 0;
        candidate.customPropertiesHash = node.customPropertiesHash;
        if (DepthPassStateEquals(candidate, current))
        {
            // Splitting keeps nodes outside static batches in separate draws. For three items of
            // equal state with static keys 0, 0 and 7, the second flushes the first, and the third
            // joins the second.
            if (m_SplitBatches && node.staticBatchKey == 0)
                batcher.Flush();
        }
        else
        {
            // Pending nodes must be drawn before the fade, scale sign or pass changes, or they
            // would be drawn with the next item's state.
            batcher.Flush();
            current = candidate;
            SetLODFadeState(device, m_Context, item.lodFade);
            SetOddNegativeScaleSign(device, (node.transformType & 4) != 0);
            int32_t passIndex = 0;
            Corvan::Pass* pass = item.shader->GetShadowCasterPassOfSubShader(item.subshader, passIndex);
            // Cleared so that a missing or failed pass draws nothing, instead of reusing the
            // previous item's bindings. Following items of equal state are skipped with it.
            bindings = nullptr;
            if (pass != nullptr)
            {
                // The material's keywords are added just for this apply and then taken back, so
                // they don't leak into the next material's variant.
                const ShaderKeywordSet requested = m_Context.keywords;
                if (material != nullptr)
                    m_Context.keywords |= material->keywords;
                device.AddSetPassCall();
                bindings = pass->Apply(material != nullptr ? int32_t(material->stateKey) : 0,
                                       material != nullptr ? &material->properties : nullptr, m_Context, item.shader);
                m_Context.keywords = requested;
            }
        }
        if (bindings != nullptr)
            batcher.AddNode(int32_t(item.nodeIndex), m_Nodes.GetSubsetIndices(node)[item.materialIndex], *bindings);
    }
    // The last batch has no state change after it to flush it, and it must be drawn while the
    // nodes it refers to still exist.
    batcher.Flush();
    m_Nodes.Cleanup();
}

void RenderDepthPassFromNodes(const dynamic_array<VisibleNode>& nodes, const ReplacementShaderInfo& replacement,
                              bool splitBatches, ShaderPassContext& context)
{
    DepthPass* pass = MIREL_NEW(DepthPass, kMemTempJobAlloc, splitBatches);
    pass->PrepareFromNodes(nodes, replacement);
    // The pass is heap-allocated and not used again here after Submit, as its execution may
    // outlast this call.
    pass->Submit(context);
}

void RenderDepthPassFromList(const RenderObjectList& list, const ReplacementShaderInfo& replacement, bool splitBatches,
                             ShaderPassContext& context)
{
    DepthPass* pass = MIREL_NEW(DepthPass, kMemTempJobAlloc, splitBatches);
    pass->PrepareFromList(list, replacement);
    pass->Submit(context);
}
