#pragma once

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One batch of a canvas drawn for one frame: the canvas's vertex and index buffers with its vertex
// declaration, drawn as the canvas's sub-batches in order, each with its own draw range and, when
// it has one, its own copy of a property sheet. The canvas keeps its batch renderers in a user list
// and tells them when its batch data goes, which drops their sub-batches. Made from the
// "CanvasBatchIntermediateRenderer" pool. Main thread.
//
//   CanvasBatchIntermediateRenderer* batch = CreateCanvasBatchIntermediateRenderer(
//       &canvasBatches, vertices, declaration, stride, indices, matrix, sortValue, bounds, material,
//       layer, kShadowCastingOff, false, nullptr);
//   batch->AddSubBatch(range, &clipProperties);
class CanvasBatchIntermediateRenderer final : public IntermediateRenderer
{
public:
    struct SubBatch
    {
        DrawBuffersRange range;
        // A private copy, or null.
        ShaderPropertySheet* properties;
    };

    CanvasBatchIntermediateRenderer() = default;
    ~CanvasBatchIntermediateRenderer() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Every sub-batch in order: its sheet, when it has one, then one draw of its range.
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    uint16_t GetSortValue() const override { return m_SortValue; }
    // The canvas's batch data goes: the sub-batches go with it.
    void OnResourceDestroyed() override { ReleaseSubBatches(); }

    // A null sheet draws the range with the renderer's own properties.
    void AddSubBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties);
    const dynamic_array<SubBatch>& GetSubBatches() const { return m_SubBatches; }

    void SetBuffers(GfxBuffer* vertexBuffer, VertexDeclaration* declaration, int32_t stride, GfxBuffer* indexBuffer)
    {
        m_VertexBuffer = vertexBuffer;
        m_VertexDeclaration = declaration;
        m_VertexStride = stride;
        m_IndexBuffer = indexBuffer;
    }
    void SetSortValue(uint16_t value) { m_SortValue = value; }

    static IntermediateRendererPool& GetPool();
    // The pool's start-up and shut-down (runtime modules).
    static void RegisterPool(RuntimeCallbackRegistry& registry);

private:
    void ReleaseSubBatches();

    uint16_t m_SortValue = 0;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    int32_t m_VertexStride = 0;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    dynamic_array<SubBatch> m_SubBatches {kMemDynamicArray};
};

// Takes a renderer from the pool, links it into the canvas's batch renderers (when given), and
// adds it to the camera's intermediate renderers, or to the scene's shared list without a camera.
// Null only when the pool is not running.
CanvasBatchIntermediateRenderer* CreateCanvasBatchIntermediateRenderer(
    IntermediateUserList* canvasBatches, GfxBuffer* vertexBuffer, VertexDeclaration* declaration, int32_t stride,
    GfxBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t sortValue, const AABB& bounds,
    PPtr<Mirel::Material> material, int32_t layer, uint8_t castShadows, bool receiveShadows, Camera* camera);
