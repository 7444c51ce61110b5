/*
 * Builds pooled, short-lived renderers for single sub-meshes and gives them two ways to be drawn.
 * Creation takes a block from one file-wide pool, ties the renderer to its mesh and hands it to a
 * camera's list, so the pool has to be registered and running first. From there a render loop can
 * either turn the renderer into a mesh render node, drawn through the node callbacks, or call the
 * direct routines, where the batch form sets each item's matrix and then calls that item's own
 * draw. Both ways give up early once the mesh pointer is null.
 */
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"

#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshBatch.h"

#include <new>

namespace
{
constinit IntermediateRendererPool s_Pool("MeshIntermediateRenderer", uint32_t(sizeof(MeshIntermediateRenderer)));
}

void* MeshIntermediateRenderer::operator new(size_t size)
{
    void* block = s_Pool.Allocate(size);
    // A class operator new that may throw must not return null, since the constructor would then
    // run on a null address. An empty result therefore becomes an exception, and callers of new
    // need no null check.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    s_Pool.Deallocate(block);
}

IntermediateRendererPool& MeshIntermediateRenderer::GetPool()
{
    return s_Pool;
}

void MeshIntermediateRenderer::RegisterPool(RuntimeCallbackRegistry& registry)
{
    s_Pool.Register(registry);
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Mirel::Material> material, int32_t layer, uint8_t castShadows,
                                          bool receiveShadows, int32_t subsetIndex)
{
    m_Mesh = mesh;
    // Unlinking comes first and happens even for a null mesh, so a renderer that is initialized
    // again never stays among the users of its former mesh.
    m_UserNode.Unlink();
    if (mesh != nullptr)
        mesh->GetIntermediateUsers().Add(m_UserNode);
    const uint32_t subMeshCount = mesh != nullptr ? mesh->GetSubMeshCount() : 0;
    // With 3 sub-meshes, index 2 is kept while 3 and -1 become 0; without a mesh the count is 0,
    // so every index becomes 0.
    m_SubsetIndex = subsetIndex >= 0 && uint32_t(subsetIndex) < subMeshCount ? subsetIndex : 0;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

int32_t MeshIntermediateRenderer::AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex,
                                                       int32_t tagID)
{
    // Drawn as mesh renderers draw.
    if (m_Mesh == nullptr || m_Mesh->GetSharedRenderingData() == nullptr)
        return -1;
    // Either flag alone triggers the upload, which has to precede FillMeshRenderData below so that
    // the node's data is taken from the updated mesh.
    if ((m_Mesh->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        m_Mesh->UploadToDevice();
    // The default step already gives the one material entry (the material's shared data with its
    // tag value, or the default material's with -1) and the renderer's sub-set index.
    const int32_t nodeIndex = BaseRenderer::AddToRenderNodeQueue(queue, listIndex, sceneIndex, tagID);
    const uint32_t offset = queue.AllocateExtraData(uint32_t(sizeof(MeshRenderData)));
    RenderNode& node = queue.nodes[nodeIndex];
    node.nodeType = kRenderNodeMeshRenderer;
    node.customDataOffset = int32_t(offset);
    MeshRenderData* data = new (queue.GetExtra<MeshRenderData>(offset)) MeshRenderData();
    FillMeshRenderData(*data, *m_Mesh, nullptr, m_Mesh->GetInstanceID(), nullptr);
    node.renderCallback = &DrawMeshRenderNode;
    node.renderBatchCallback = &DrawMeshNodeBatch;
    node.cleanupCallback = &CleanupMeshRenderNode;
    return nodeIndex;
}

// The index argument is ignored in favour of the stored one, so a batch item's subMeshIndex has no
// effect on this kind of renderer. The world matrix must already be set on the device.
void MeshIntermediateRenderer::Render(int32_t /*subsetIndex*/, const ShaderChannelBindings& bindings)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderProperties(*m_CustomProperties);
    DrawMeshSubset(bindings, *m_Mesh, m_SubsetIndex, nullptr);
}

void MeshIntermediateRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    GfxDevice& device = GetGfxDevice();
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const BatchInstance& entry = list.items[i];
        // Every intermediate renderer shares one renderer type, so the batch may hold other kinds:
        // each draws through its own routine.
        BaseRenderer* renderer = entry.otherRenderer;
        // An empty item is skipped without ending the batch.
        if (renderer == nullptr)
            continue;
        device.SetWorldMatrixAndType(entry.worldMatrix, int32_t(entry.transformType));
        renderer->Render(int32_t(entry.subMeshIndex), bindings);
    }
}

MeshIntermediateRenderer* CreateMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                                         PPtr<Mirel::Material> material, int32_t layer,
                                                         uint8_t castShadows, bool receiveShadows, int32_t subsetIndex,
                                                         Camera* camera)
{
    // Tested before new, so a stopped pool gives a logged error and null, whereas a running pool
    // that yields no block throws.
    if (!s_Pool.IsRunning())
    {
        MIREL_LOG_ERROR("The \"%s\" pool is not running", s_Pool.GetName());
        return nullptr;
    }
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB::Zero;
    renderer->Initialize(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subsetIndex);
    GetIntermediateRendererListFor(camera).Add(renderer);
    return renderer;
}
