/*
 * Draws a canvas batch for one frame and manages the memory behind it. Creation takes a block from
 * a static pool, fills the renderer in and hands it to an intermediate renderer list, whose delete
 * later returns the block. Sub-batches are added after creation, and Render replays them in that
 * order. Their sheets are reference counted and go with the destructor or with the canvas's data,
 * whichever comes first.
 */
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <new>

namespace
{
constinit IntermediateRendererPool s_Pool("CanvasBatchIntermediateRenderer",
                                          uint32_t(sizeof(CanvasBatchIntermediateRenderer)));
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseSubBatches();
}

void* CanvasBatchIntermediateRenderer::operator new(size_t size)
{
    void* block = s_Pool.Allocate(size);
    // A throwing operator new may not return null, so a pool that hands out no block becomes an
    // exception.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    s_Pool.Deallocate(block);
}

IntermediateRendererPool& CanvasBatchIntermediateRenderer::GetPool()
{
    return s_Pool;
}

void CanvasBatchIntermediateRenderer::RegisterPool(RuntimeCallbackRegistry& registry)
{
    s_Pool.Register(registry);
}

void CanvasBatchIntermediateRenderer::ReleaseSubBatches()
{
    // The entries hold raw pointers, so clearing the array alone would leak the sheets. The
    // emptied array makes a second call, such as the destructor's after OnResourceDestroyed, do
    // nothing.
    for (SubBatch& batch : m_SubBatches)
    {
        if (batch.properties != nullptr)
            batch.properties->Release();
    }
    m_SubBatches.clear();
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties)
{
    SubBatch& batch = m_SubBatches.push_back();
    batch.range = range;
    // The copy lets the caller change its sheet afterwards; its first reference is the one
    // ReleaseSubBatches drops.
    batch.properties =
        properties != nullptr ? MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer, *properties) : nullptr;
}

void CanvasBatchIntermediateRenderer::Render(int32_t /*subsetIndex*/, const ShaderChannelBindings& bindings)
{
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream = {m_VertexBuffer, m_VertexStride};
    for (const SubBatch& batch : m_SubBatches)
    {
        if (batch.properties != nullptr)
            device.SetShaderProperties(*batch.properties);
        device.DrawBuffers(m_IndexBuffer, &stream, 1, &batch.range, 1, m_VertexDeclaration, bindings.channelMask);
    }
}

CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(
    IntermediateUserList* canvasBatches, GfxBuffer* vertexBuffer, VertexDeclaration* declaration, int32_t stride,
    GfxBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t sortValue, const AABB& bounds,
    PPtr<Mirel::Material> material, int32_t layer, uint8_t castShadows, bool receiveShadows, Camera* camera)
{
    // Without this test a stopped pool would surface as bad_alloc from the new below.
    if (!s_Pool.IsRunning())
    {
        MIREL_LOG_ERROR("The \"%s\" pool is not running", s_Pool.GetName());
        return nullptr;
    }
    CanvasBatchIntermediateRenderer* renderer = new CanvasBatchIntermediateRenderer();
    if (canvasBatches != nullptr)
        canvasBatches->Add(renderer->GetUserNode());
    renderer->SetSortValue(sortValue);
    renderer->SetBuffers(vertexBuffer, declaration, stride, indexBuffer);
    renderer->Initialize(matrix, bounds, material, layer, castShadows, receiveShadows);
    // Add copies the layer and world bounds into the list, so Initialize must have set them by
    // now.
    GetIntermediateRendererListFor(camera).Add(renderer);
    return renderer;
}
