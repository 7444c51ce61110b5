/*
 * Draws visible renderers with one replacement shader, choosing its sub-shader for each material
 * by a tag. Preparation runs on the calling thread: AddItem turns each matching material into a
 * sortable item and queues its renderer once as a node. Submit then copies the caller's context,
 * sorts the items and hands the pass to the device, which calls Execute once the sort is finished.
 * Execute no longer looks at the camera, the renderers or the caller's context, so what it needs
 * of them has to be stored before Submit.
 */
#include "Runtime/Camera/RenderLoop/ReplacementPass.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Camera/RenderLoop/PassPreparation.h"
#include "Runtime/Camera/Drawing/ReplacementShader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <bit>
#include <cstring>

using Mirel::Material;

// From the top: 5 bits of sub-shader, 8 of static batch key, 10 of depth (sign, exponent and one
// mantissa bit), 5 of material id, then 4 zero bits. Sub-shader 1, batch key 0, depth -10 and
// material id 6 give 0x08060830. Depth is coarse: -8 and -11 get the same bits. Larger values
// wrap, so sub-shader 33 sorts like 1; that touches the order alone, as Execute reads the item's
// own fields.
uint32_t MakePassSortKey(int32_t subshader, int32_t staticBatchKey, float viewDepth, int32_t materialInstanceID)
{
    const uint32_t depthBits = std::bit_cast<uint32_t>(viewDepth);
    return (uint32_t(subshader & 0x1F) << 27) | (uint32_t(staticBatchKey & 0xFF) << 19) | ((depthBits >> 22) << 9) |
           (((uint32_t(materialInstanceID) >> 1) & 0x1F) << 4);
}

namespace PassPreparation
{
Material* ResolveMaterial(const BaseRenderer& renderer, int32_t index)
{
    const InstanceID id = renderer.GetMaterial(index).GetInstanceID();
    if (id == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(id);
    // The id can belong to an object of another class, so the class is checked before the
    // static_cast; an exact match spares the derivation test.
    if (object == nullptr ||
        (object->GetClassID() != Material::kClassID && !IsDerivedFrom(*object, Material::kClassID)))
        return nullptr;
    return static_cast<Material*>(object);
}

Matrix4x4f GetCurrentViewMatrix()
{
    Matrix4x4f view;
    view.SetIdentity();
    if (CameraManager* manager = GetCameraManagerPtr())
        if (const Camera* camera = manager->GetCurrentCamera())
            view = camera->GetWorldToCameraMatrix();
    return view;
}

float ComputeViewDepth(const Matrix4x4f& view, const VisibleNode& node)
{
    const Vector3f& centre = node.transformInfo.worldAABB.m_Center;
    return view.Get(2, 0) * centre.x + view.Get(2, 1) * centre.y + view.Get(2, 2) * centre.z + view.Get(2, 3);
}

int32_t FindOrAddNode(NodeMap& map, RenderNodeQueue& queue, const VisibleNode& node, int32_t tagID)
{
    const auto found = map.nodes.find(node.renderer);
    if (found != map.nodes.end())
        return int32_t(found->second);
    // A renderer that queues nothing is not entered in the map, so each of its further materials
    // asks again.
    const int32_t index = node.renderer->AddToRenderNodeQueue(queue, -1, -1, tagID);
    if (index < 0)
        return -1;
    map.nodes.emplace(node.renderer, uint32_t(index));
    RenderNode& added = queue.nodes[index];
    // The values from culling replace those the renderer queued, so the node is drawn where it was
    // culled.
    added.worldMatrix = node.transformInfo.worldMatrix;
    added.transformType = node.transformInfo.transformType;
    return index;
}
} // namespace PassPreparation

namespace
{
void ExecuteReplacementPass(void* argument)
{
    static_cast<ReplacementPass*>(argument)->Execute();
}
} // namespace

ReplacementPass::ReplacementPass()
    : GfxDeviceAsyncCommand::Arg(kMemTempJobAlloc), m_Nodes(kMemTempJobAlloc), m_Items(kMemTempJobAlloc)
{
    m_ViewMatrix.SetIdentity();
}

ReplacementPass::~ReplacementPass()
{
    // Frees the nodes of a pass that was never executed; after Execute they have been cleaned up
    // already.
    m_Nodes.Cleanup();
}

void ReplacementPass::PrepareFromNodes(const dynamic_array<VisibleNode>& nodes, Shader* shader, int32_t tagID)
{
    m_ViewMatrix = PassPreparation::GetCurrentViewMatrix();
    m_Items.reserve(nodes.size() / 4);
    m_Shader = shader;
    m_TagID = tagID;
    NodeMap map;
    // AddItem reaches the map through this pointer, which is valid only while the loop runs and is
    // cleared before the map goes out of scope.
    m_NodeMap = &map;
    for (const VisibleNode& node : nodes)
    {
        if (node.renderer == nullptr)
            continue;
        const float depth = PassPreparation::ComputeViewDepth(m_ViewMatrix, node);
        const int32_t count = node.renderer->GetMaterialCount();
        for (int32_t i = 0; i < count; ++i)
            AddItem(PassPreparation::ResolveMaterial(*node.renderer, i), i, node, depth);
    }
    m_NodeMap = nullptr;
}

void ReplacementPass::PrepareFromList(const RenderObjectList& list, Shader* shader, int32_t tagID)
{
    m_ViewMatrix = PassPreparation::GetCurrentViewMatrix();
    m_Items.reserve(list.size() / 4);
    m_Shader = shader;
    m_TagID = tagID;
    NodeMap map;
    m_NodeMap = &map;
    // The entry's sort distance takes the place of the view depth here, so the renderer's sorting
    // fudge is already in it.
    PassPreparation::ForEachListMaterial(list, [this](Material* material, int32_t index, const VisibleNode& node,
                                                      float depth) { AddItem(material, index, node, depth); });
    m_NodeMap = nullptr;
}

void ReplacementPass::AddItem(Material* material, int32_t materialIndex, const VisibleNode& node, float depth)
{
    int32_t tagValue = -1;
    if (material == nullptr)
        material = Material::GetInternalDefaultMaterial();
    else
        tagValue = m_TagID >= 0 ? material->GetTag(m_TagID) : -1;
    if (material == nullptr)
        return;
    const Shader* materialShader = material->GetShader();
    if (materialShader == nullptr || m_Shader == nullptr)
        return;
    // The sub-shader is chosen before the node is added, so a renderer whose materials all lack a
    // match queues no node.
    const int32_t subshader = GetReplacementSubshaderIndex(*materialShader, m_Shader, m_TagID, tagValue);
    if (subshader < 0)
        return;
    const int32_t nodeIndex = PassPreparation::FindOrAddNode(*m_NodeMap, m_Nodes, node, m_TagID);
    // Execute indexes the node's material arrays with materialIndex, so an index beyond what the
    // node holds is dropped here.
    if (nodeIndex < 0 || materialIndex < 0 || materialIndex >= m_Nodes.nodes[nodeIndex].materialCount)
        return;

    ReplacementPassItem& item = m_Items.push_back();
    std::memset(&item, 0, sizeof(item));
    item.sortingKey = 0x80008000u;
    item.sortValue = 0;
    item.key = MakePassSortKey(subshader, node.renderer->GetStaticBatchKey(), depth, material->GetInstanceID());
    item.nodeIndex = uint32_t(nodeIndex);
    item.subshader = subshader;
    item.shader = m_Shader;
    item.materialIndex = materialIndex;
    item.lodFade = node.lodFade;
    item.sortingKey = node.renderer->GetSortingKey();
    item.sortValue = node.renderer->GetSortValue();
}

// The pass has to be prepared first and left alone by the caller afterwards, as its reference is
// given up here.
void ReplacementPass::Submit(ShaderPassContext& context)
{
    PassPreparation::SortAndSubmit<ReplacementPassItem, ReplacementPassItemLess>(*this, m_Context, context, m_Items,
                                                                                 m_Fence, &ExecuteReplacementPass);
}

void ReplacementPass::Execute()
{
    GfxDevice& device = GetGfxDevice();
    DrawBatcher batcher;
    batcher.Init();
    batcher.SetRenderNodes(&m_Nodes);
    // The matrix stored at preparation is used, since another camera may be current by the time
    // this runs.
    device.SetViewMatrix(m_ViewMatrix);
    for (const ReplacementPassItem& item : m_Items)
    {
        const RenderNode& node = m_Nodes.nodes[item.nodeIndex];
        const SharedMaterialData* material = m_Nodes.GetMaterials(node)[item.materialIndex].material;
        const int32_t subset = m_Nodes.GetSubsetIndices(node)[item.materialIndex];
        SetLODFadeState(device, m_Context, item.lodFade);
        SetOddNegativeScaleSign(device, (node.transformType & 4) != 0);

        const Corvan::RuntimeShader* tree = item.shader->GetRuntimeShader();
        if (tree == nullptr || item.subshader >= tree->GetSubShaderCount())
            continue;
        const Corvan::SubShader& subShader = tree->GetSubShader(item.subshader);
        for (int32_t j = 0; j < subShader.GetPassCount(); ++j)
        {
            // The material's keywords count for this one Apply only. Requested A and material B
            // apply as A and B, then m_Context returns to A; without that, B would leak into the
            // next pass and the next item.
            const ShaderKeywordSet requested = m_Context.keywords;
            if (material != nullptr)
                m_Context.keywords |= material->keywords;
            device.AddSetPassCall();
            const ShaderChannelBindings* bindings =
                subShader.GetPass(j)->Apply(material != nullptr ? int32_t(material->stateKey) : 0,
                                            material != nullptr ? &material->properties : nullptr, m_Context,
                                            item.shader);
            m_Context.keywords = requested;
            if (bindings != nullptr)
                batcher.DrawNodeUnbatched(int32_t(item.nodeIndex), subset, *bindings);
        }
    }
    // The batcher points at these nodes, so they are released only after the last draw.
    m_Nodes.Cleanup();
}

namespace
{
ReplacementPass* CreateReplacementPass()
{
    return MIREL_NEW(ReplacementPass, kMemTempJobAlloc);
}

int32_t TagIDOf(const char* tagName)
{
    // Without a tag name the id is -1, and AddItem then gives each material the tag value -1.
    return tagName != nullptr && tagName[0] != '\0' ? ShaderTagNameToID(tagName) : -1;
}
} // namespace

void RenderReplacementPassFromNodes(const dynamic_array<VisibleNode>& nodes, Shader* shader, const char* tagName,
                                    ShaderPassContext& context)
{
    ReplacementPass* pass = CreateReplacementPass();
    pass->PrepareFromNodes(nodes, shader, TagIDOf(tagName));
    pass->Submit(context);
}

void RenderReplacementPassFromList(const RenderObjectList& list, Shader* shader, const char* tagName,
                                   ShaderPassContext& context)
{
    ReplacementPass* pass = CreateReplacementPass();
    pass->PrepareFromList(list, shader, TagIDOf(tagName));
    pass->Submit(context);
}
