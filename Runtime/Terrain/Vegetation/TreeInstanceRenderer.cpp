/*
 * Feeds mesh trees into the camera's render queue as mesh renderer nodes and draws them singly or
 * in batches. A renderer keeps only a prototype index and asks its owner for the record on each
 * material query, so a record that cannot be found reads as no materials. The mesh pointer is tied
 * to the mesh's list of intermediate users, and the drawing methods test it for null before use.
 * Shader values live in a counted property sheet that queued nodes may share, so it must be
 * rewritten through GetWritableProperties.
 */
#include "Runtime/Terrain/Vegetation/TreeInstanceRenderer.h"

#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"

#include <new>

TreeIntermediateRenderer::TreeIntermediateRenderer(int32_t kind, TreeRenderer& owner, int32_t instance, Mesh* mesh)
    : m_Kind(kind), m_Owner(&owner), m_Instance(instance)
{
    SetMesh(mesh);
}

// The node is unlinked first because it can be in one mesh's list at a time; with a null mesh it
// stays in none, and no destruction notice is expected.
void TreeIntermediateRenderer::SetMesh(Mesh* mesh)
{
    m_UserNode.Unlink();
    m_Mesh = mesh;
    if (mesh != nullptr)
        mesh->GetIntermediateUsers().Add(m_UserNode);
}

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int32_t instance, int32_t prototype,
                                                       Mesh* mesh)
    : TreeIntermediateRenderer(0, owner, instance, mesh), m_Prototype(prototype)
{
}

int32_t LegacyTreeInstanceRenderer::AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex,
                                                         int32_t sceneIndex, int32_t tagID)
{
    // Left before the base call, so a tree that cannot be drawn adds no node to the queue.
    if (m_Mesh == nullptr || m_Mesh->GetSharedRenderingData() == nullptr)
        return -1;
    // Pending changes go to the device before the mesh's data is captured for the node below.
    if ((m_Mesh->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        m_Mesh->UploadToDevice();
    // The base call makes the node; the lines after it turn it into a mesh renderer's by setting
    // the type, the data and the callbacks that read that data.
    const int32_t nodeIndex = BaseRenderer::AddToRenderNodeQueue(queue, listIndex, sceneIndex, tagID);
    const uint32_t offset = queue.AllocateExtraData(uint32_t(sizeof(MeshRenderData)));
    RenderNode& node = queue.nodes[nodeIndex];
    node.nodeType = kRenderNodeMeshRenderer;
    node.customDataOffset = int32_t(offset);
    // The queue hands out raw storage, so the data is constructed in place; the node finds it by
    // offset.
    MeshRenderData* data = new (queue.GetExtra<MeshRenderData>(offset)) MeshRenderData();
    FillMeshRenderData(*data, *m_Mesh, nullptr, m_Mesh->GetInstanceID(), nullptr);
    node.renderCallback = &DrawMeshRenderNode;
    node.renderBatchCallback = &DrawMeshNodeBatch;
    node.cleanupCallback = &CleanupMeshRenderNode;
    return nodeIndex;
}

void LegacyTreeInstanceRenderer::Render(int32_t subsetIndex, const ShaderChannelBindings& bindings)
{
    if (m_Mesh == nullptr)
        return;
    // The tree's own values must be set before the draw that uses them.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderProperties(*m_CustomProperties);
    const uint32_t subMeshes = m_Mesh->GetSubMeshCount();
    // An index outside the mesh falls back to sub-mesh 0: with two sub-meshes, 1 draws the second,
    // while 2 and -1 draw the first.
    DrawMeshSubset(bindings, *m_Mesh, subsetIndex >= 0 && uint32_t(subsetIndex) < subMeshes ? subsetIndex : 0, nullptr);
}

void LegacyTreeInstanceRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    GfxDevice& device = GetGfxDevice();
    for (uint32_t i = 0; i < list.count; ++i)
    {
        // A batch of intermediate renderers may mix kinds: each draws through its own routine.
        const BatchInstance& entry = list.items[i];
        if (entry.otherRenderer == nullptr)
            continue;
        // Render sets no matrix itself, so each entry's has to be set just before its call or the
        // tree would be drawn with the previous one's.
        device.SetWorldMatrixAndType(entry.worldMatrix, int32_t(entry.transformType));
        entry.otherRenderer->Render(int32_t(entry.subMeshIndex), bindings);
    }
}

int32_t LegacyTreeInstanceRenderer::GetLayer() const
{
    return m_Owner->GetLayer();
}

uint32_t LegacyTreeInstanceRenderer::GetLayerMask() const
{
    // Layer 8 gives 256; masking with 31 keeps the shift within the 32-bit range.
    return 1u << (uint32_t(m_Owner->GetLayer()) & 31u);
}

int32_t LegacyTreeInstanceRenderer::GetMaterialCount() const
{
    const TreeDatabase::Prototype* record = m_Owner->GetPrototypeRecord(m_Prototype);
    return record != nullptr ? int32_t(record->materials.size()) : 0;
}

PPtr<Mirel::Material> LegacyTreeInstanceRenderer::GetMaterial(int32_t index) const
{
    const TreeDatabase::Prototype* record = m_Owner->GetPrototypeRecord(m_Prototype);
    if (record == nullptr || index < 0 || size_t(index) >= record->materials.size())
        return PPtr<Mirel::Material>(0);
    const Mirel::Material* copy = record->materials[size_t(index)].Get();
    // An ID of 0 stands for no material, here for an empty slot and above for a bad index or a
    // missing record.
    return PPtr<Mirel::Material>(copy != nullptr ? copy->GetInstanceID() : 0);
}

// The sheet may be a different one after each call, so callers should not hold the reference
// across calls.
ShaderPropertySheet& LegacyTreeInstanceRenderer::GetWritableProperties()
{
    // The renderer holds its sheet once, and once more as its custom properties.
    if (m_Properties != nullptr && m_Properties->GetRefCount() != (m_CustomProperties == m_Properties ? 2 : 1))
    {
        if (m_CustomProperties == m_Properties)
            SetCustomProperties(nullptr);
        m_Properties->Release();
        m_Properties = nullptr;
    }
    if (m_Properties == nullptr)
        m_Properties = MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
    if (m_CustomProperties != m_Properties)
        SetCustomProperties(m_Properties);
    return *m_Properties;
}
