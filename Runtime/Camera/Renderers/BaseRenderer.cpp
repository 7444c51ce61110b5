/*
 * Keeps the state shared by renderers and flattens it into a RenderNode for drawing. Changes to
 * the transform or bounds only raise dirty flags; the next bounds query or queue append then
 * refreshes the cache through the subclass's UpdateTransformInfo. AddToRenderNodeQueue copies that
 * cache and the lightmap fields into the node, asks the subclass for materials and sub-sets, and
 * gives the node its own reference to the custom properties.
 */
#include "Runtime/Camera/Renderers/BaseRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

using Mirel::Material;

namespace
{
template <class T>
T* Resolve(InstanceID id)
{
    // Zero, an ID with no object and an object of another class all give null, so the cast at the
    // end is reached only with a matching class.
    if (id == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(id);
    // The exact class first: it spares the derivation table on the common path.
    if (object == nullptr || (object->GetClassID() != T::kClassID && !IsDerivedFrom(*object, T::kClassID)))
        return nullptr;
    return static_cast<T*>(object);
}

// The material's own value for the tag, else its shader's active sub-shader's, else -1.
int32_t LookUpTag(const Material& material, int32_t tagID)
{
    // Most materials override no tag; the empty map is asked inline.
    const int32_t overridden = material.GetTagMap().empty() ? -1 : material.GetTag(tagID);
    // A negative override counts as no override, so the lookup goes on to the shader.
    if (overridden >= 0)
        return overridden;
    const Shader* shader = material.ResolveShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return tree != nullptr ? tree->GetTag(tagID, true) : -1;
}
}

BaseRenderer::BaseRenderer(uint8_t rendererType) : m_RendererType(rendererType) {}

BaseRenderer::~BaseRenderer()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
}

void BaseRenderer::RefreshTransformInfo()
{
    if (!m_TransformDirty && !m_BoundsDirty)
        return;
    // Either flag leads to a full recomputation, which is why both can be cleared after one call.
    UpdateTransformInfo();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void BaseRenderer::GetWorldAABB(AABB& out)
{
    RefreshTransformInfo();
    out = m_TransformInfo.worldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out)
{
    RefreshTransformInfo();
    out = m_TransformInfo.localAABB;
}

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    RefreshTransformInfo();
    return m_TransformInfo;
}

int32_t BaseRenderer::GetLightmapIndex(int32_t which) const
{
    // Zero picks the baked slot; any other value picks the realtime one.
    const uint16_t index = which == 0 ? m_LightmapIndex : m_DynamicLightmapIndex;
    return index == kNoLightmapIndex ? -1 : int32_t(index);
}

void BaseRenderer::SetLightmapIndexChecked(int32_t value, int32_t which)
{
    uint16_t stored = kNoLightmapIndex;
    if (value != -1)
    {
        // The unsigned cast lets one comparison reject both ends: -2 becomes 4294967294 and fails
        // just as 70000 does.
        if (uint32_t(value) < 65536u)
            stored = uint16_t(value);
        else
            MIREL_LOG_ERROR("Lightmap index must be less than %d", 65535);
    }
    (which == 0 ? m_LightmapIndex : m_DynamicLightmapIndex) = stored;
}

void BaseRenderer::SetLightmapScaleOffset(int32_t which, const float scaleOffset[4])
{
    std::memcpy(which == 0 ? m_LightmapST : m_DynamicLightmapST, scaleOffset, sizeof(m_LightmapST));
}

void BaseRenderer::SetSortingKey(int32_t layerValue, int32_t order)
{
    // The bias turns signed order into unsigned order, with the layer weighing more than the order
    // value. Layer -1 with order 5 gives 0x7FFF and 0x8005, so the key 0x7FFF8005 sorts below the
    // default 0x80008000 of layer 0, order 0. Values outside the signed 16-bit range wrap.
    const uint32_t high = uint32_t(layerValue + 0x8000) & 0xFFFFu;
    const uint32_t low = uint32_t(order + 0x8000) & 0xFFFFu;
    m_SortingKey = (high << 16) + low;
}

void BaseRenderer::SetCustomProperties(ShaderPropertySheet* properties)
{
    // The new sheet gains its reference before the old one loses its own, so setting the sheet
    // already held can't destroy it in between.
    if (properties != nullptr)
        properties->AddRef();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = properties;
}

int32_t BaseRenderer::AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex, int32_t tagID)
{
    // Read before AddNode, while the count still equals the index the new node will get.
    const uint32_t nodeIndex = queue.count;
    RefreshTransformInfo();
    const int32_t reportedCount = GetMaterialCount();
    // A negative count is treated as zero; the node is still appended, with no material entries.
    const int32_t materialCount = reportedCount > 0 ? reportedCount : 0;

    // Room for the material entries and then the sub-set indices, in one piece, taken before the
    // node is filled, so no pointer into either array is held across a growth.
    const uint32_t materialsOffset =
        queue.AllocateExtraData(uint32_t(materialCount) * uint32_t(sizeof(RenderNodeMaterial) + sizeof(int32_t)));
    // With three materials the block holds three RenderNodeMaterial entries followed by three
    // int32_t indices, so entry i of one array pairs with entry i of the other.
    const uint32_t subsetsOffset = materialsOffset + uint32_t(materialCount) * uint32_t(sizeof(RenderNodeMaterial));

    RenderNode& node = *queue.AddNode();
    node.listIndex = listIndex;
    node.sceneIndex = sceneIndex;
    node.worldMatrix = m_TransformInfo.worldMatrix;
    node.transformType = m_TransformInfo.transformType;
    node.materialCount = materialCount;
    node.customPropertiesHash = 0;
    node.meshSortID = 0;
    node.staticBatchKey = 0;
    std::memcpy(node.lightmapST, m_LightmapST, sizeof(m_LightmapST));
    std::memcpy(node.dynamicLightmapST, m_DynamicLightmapST, sizeof(m_DynamicLightmapST));
    node.lightmapIndices[0] = m_LightmapIndex;
    node.lightmapIndices[1] = m_DynamicLightmapIndex;
    node.reflectionProbeUsage = m_ReflectionProbeUsage;
    node.probeData = -1;
    node.probeIndex = -1;
    node.worldBounds = m_TransformInfo.worldAABB;
    node.materialsOffset = materialsOffset;
    node.subsetIndicesOffset = subsetsOffset;
    node.customDataOffset = -1;
    node.renderCallback = nullptr;
    node.renderBatchCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.nodeType = m_RendererType;
    node.isCustomRenderable = 0;
    // This is a plain pointer with no reference behind it, so the renderer must outlive the node's
    // use.
    node.renderer = this;

    // Without a lighting service to ask about probes, an anchor moves the bounds' centre to its
    // own position.
    if (const Transform* anchor = Resolve<Transform>(m_ProbeAnchor.GetInstanceID()))
        node.worldBounds.m_Center = anchor->GetPosition();

    // Of the shadow casting modes only the two-sided one is marked here; the others leave that bit
    // clear.
    node.flags = uint8_t((CanBatch() ? kRenderNodeCanBatch : 0) |
                         (m_CastShadows == kShadowCastingTwoSided ? kRenderNodeTwoSidedShadows : 0) |
                         (m_ReceiveShadows ? kRenderNodeReceiveShadows : 0));

    RenderNodeMaterial* materials = queue.GetExtra<RenderNodeMaterial>(materialsOffset);
    int32_t* subsets = queue.GetExtra<int32_t>(subsetsOffset);
    for (int32_t i = 0; i < materialCount; ++i)
    {
        if (Material* material = Resolve<Material>(GetMaterial(i).GetInstanceID()))
        {
            materials[i].material = material->AcquireSharedMaterialData();
            materials[i].tagValue = LookUpTag(*material, tagID);
        }
        else
        {
            // An unresolved material still fills its slot, so the entries stay in step with
            // materialCount and the sub-set indices. Its tag is -1, the same value as a tag found
            // nowhere.
            Material* fallback = Material::GetInternalDefaultMaterial();
            materials[i].material = fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr;
            materials[i].tagValue = -1;
        }
        subsets[i] = GetSubsetIndex(i);
    }

    if (m_CustomProperties != nullptr)
    {
        node.customPropertiesHash = int32_t(m_CustomProperties->GetHash());
        // This reference belongs to the node, separate from the renderer's, so the sheet survives
        // a later SetCustomProperties or the renderer's destruction.
        m_CustomProperties->AddRef();
        node.customProperties = m_CustomProperties;
    }
    else
        node.customProperties = nullptr;
    return int32_t(nodeIndex);
}
