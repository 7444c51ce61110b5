#pragma once

// The renderers of mesh trees: one per tree, made when the tree renderer (re)builds its trees and
// kept until the next rebuild, culled, sorted and drawn by the camera's render loop like mesh
// renderers, with the per-tree shader values in their own property sheet.

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"

#include <cstdint>

class Mesh;
class ShaderPropertySheet;
class TreeRenderer;

// A tree's renderer: its kind (0 a mesh tree), the tree renderer that owns it, the tree's instance
// index and the mesh it draws. It joins the mesh's intermediate users, so a mesh destroyed under it
// leaves it with none. Main thread.
class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    TreeIntermediateRenderer(int32_t kind, TreeRenderer& owner, int32_t instance, Mesh* mesh);

    int32_t GetKind() const { return m_Kind; }
    TreeRenderer& GetOwner() const { return *m_Owner; }
    int32_t GetInstance() const { return m_Instance; }
    Mesh* GetMesh() const override { return m_Mesh; }
    // Leaves the earlier mesh's users and joins the new one's.
    void SetMesh(Mesh* mesh);
    void OnResourceDestroyed() override { m_Mesh = nullptr; }

protected:
    int32_t m_Kind;
    TreeRenderer* m_Owner;
    int32_t m_Instance;
    Mesh* m_Mesh = nullptr;
};

// A mesh tree: every sub-mesh of its prototype's mesh with the prototype's material copies, on the
// owner's layer. Lives in the owner's renderer pool.
class LegacyTreeInstanceRenderer final : public TreeIntermediateRenderer
{
public:
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int32_t instance, int32_t prototype, Mesh* mesh);

    // -1 without a mesh; a mesh with pending changes is uploaded first. The node is a mesh
    // renderer's, drawn with the mesh renderers' routines.
    int32_t AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex,
                                 int32_t tagID) override;
    // That sub-mesh with the tree's properties.
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    bool CanBatch() const override { return m_Mesh != nullptr; }
    void RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings) override;
    int32_t GetLayer() const override;
    uint32_t GetLayerMask() const override;
    int32_t GetMaterialCount() const override;
    PPtr<Mirel::Material> GetMaterial(int32_t index) const override;

    // The renderer's own sheet, its custom properties, ready to be rewritten: a sheet that render
    // nodes still hold is left to them and a fresh one is made.
    ShaderPropertySheet& GetWritableProperties();
    const ShaderPropertySheet* GetProperties() const { return m_Properties; }

private:
    int32_t m_Prototype;
};
