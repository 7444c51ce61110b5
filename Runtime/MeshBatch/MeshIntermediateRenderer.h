#pragma once

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"

// One sub-mesh of a mesh drawn for one frame with a matrix, a material and a layer, without a
// scene object (terrain patches and trees, code that draws a mesh for a frame). It joins the mesh's
// intermediate users, so a mesh destroyed before the renderer is drawn leaves it with no mesh: it
// then gives no render node and draws nothing. Made from the "MeshIntermediateRenderer" pool.
// Main thread.
//
//   CreateMeshIntermediateRenderer(matrix, mesh, material, layer, kShadowCastingOn, true, 0, camera);
class MeshIntermediateRenderer final : public IntermediateRenderer
{
public:
    MeshIntermediateRenderer() = default;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Joins the mesh's users (leaving any earlier mesh's). A sub-set index outside the mesh's
    // sub-meshes becomes 0.
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Mirel::Material> material,
                    int32_t layer, uint8_t castShadows, bool receiveShadows, int32_t subsetIndex);

    // -1 without a mesh; a mesh with pending changes is uploaded first. The node is a mesh
    // renderer's: it holds the mesh's shared records and draws with the mesh renderers' routines.
    int32_t AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex,
                                 int32_t tagID) override;
    // The renderer's sub-mesh with its custom properties, through the pass's channels.
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    bool CanBatch() const override { return m_Mesh != nullptr; }
    // A batch of these renderers (patches or billboards sharing a material and pass): each drawn
    // in turn with its own matrix, mesh and custom properties.
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;
    int32_t GetSubsetIndex(int32_t /*index*/) const override { return m_SubsetIndex; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnResourceDestroyed() override { m_Mesh = nullptr; }

    static IntermediateRendererPool& GetPool();
    // The pool's start-up and shut-down (runtime modules).
    static void RegisterPool(RuntimeCallbackRegistry& registry);

private:
    Mesh* m_Mesh = nullptr;
    int32_t m_SubsetIndex = 0;
};

// Takes a renderer from the pool for the mesh's local bounds (zero without a mesh) and adds it to
// the camera's intermediate renderers, or to the scene's shared list without a camera. Null only
// when the pool is not running.
MeshIntermediateRenderer* CreateMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                                         PPtr<Mirel::Material> material, int32_t layer,
                                                         uint8_t castShadows, bool receiveShadows,
                                                         int32_t subsetIndex, Camera* camera);
