#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/UI/CanvasData.h"

#include <cstdint>

// The canvas renderer component through which a UI element hands its mesh and materials to its canvas.

class Texture;
namespace Mirel
{
class Material;
}

namespace UI
{
class Canvas;

// The canvas renderer (class 222): the component through which a UI element hands its mesh,
// materials, texture, colour, clipping and culling to the nearest canvas above it. Setters keep the
// component's own copy, record what changed in dirty flags and register the renderer as dirty
// with the canvas manager; once a frame the manager syncs it into its entries (its main entry and,
// with a pop instruction, the pop entry drawn after its children with the pop materials). Stores
// nothing of its own. Main thread only.
class CanvasRenderer : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(CanvasRenderer, Component, 222)

public:
    // What the sync copies into the entries, applied in the order SyncToCanvas lists.
    enum DirtyFlags : uint16_t
    {
        kDirtyCanvasBounds = 0x001,
        kDirtyMatrix = 0x002,
        kDirtyLocalBounds = 0x004,
        kDirtyMaterials = 0x008,
        kDirtyClip = 0x010,
        kDirtyMesh = 0x020,
        kDirtyColor = 0x040,
        kDirtyInheritedAlpha = 0x080,
        kDirtyEntryStart = 0x100,
        kDirtyCull = 0x200,
        // Set only by Clear: lets the renderer of an inactive element sync once.
        kDirtyCleared = 0x400,
        // With it, the matrix, canvas-bounds and clip steps also rebuild the batches.
        kDirtyBatchRebuild = 0x800,
    };

    explicit CanvasRenderer(MemoryLabel label);
    ~CanvasRenderer() override;

    // The message handlers. Class start-up.
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;

    // --- What the UI library sets ---
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // Logs once when the mesh has more than eight sub-meshes; those stay here but never reach an
    // entry.
    void SetMesh(Mesh* mesh);
    void SetMaterialCount(int32_t count);
    int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    void SetPopMaterialCount(int32_t count);
    int32_t GetPopMaterialCount() const { return int32_t(m_PopMaterials.size()); }
    void SetMaterial(Mirel::Material* material, int32_t index);
    void SetPopMaterial(Mirel::Material* material, int32_t index);
    InstanceID GetMaterialID(int32_t index) const { return m_Materials[size_t(index)]; }
    void SetTexture(Texture* texture);
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull != 0; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool IsClipping() const { return m_ClipEnabled != 0; }
    void SetHasPopInstruction(bool hasPop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }
    void Clear();
    // The main binding's number in the drawing order; -1 while not bound.
    int32_t GetAbsoluteDepth() const;
    // A matrix, bounds or clear change is waiting for the sync.
    bool GetHasMoved() const;

    // --- What the canvas and the manager use ---
    Canvas* GetCanvas() const { return m_Canvas; }
    // Unregisters from the old canvas's dirty set first.
    void SetCanvas(Canvas* canvas);
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    // Appends a fresh entry and the main (or pop) binding to the canvas's data, marks everything
    // but the clear bit and registers as dirty.
    void AttachToCanvas(Canvas& canvas, bool pop);
    // Copies the pending changes into the bound entries and clears the flags.
    void SyncToCanvas();
    // Releases the entry's mesh data, empties the binding's slot and marks the canvas data for a
    // list rebuild.
    static void DetachBinding(CanvasRendererBinding& binding);
    CanvasRendererBinding& GetMainBinding() { return m_MainBinding; }
    CanvasRendererBinding& GetPopBinding() { return m_PopBinding; }
    // Set by the canvas on the renderers below it when its own transform changed.
    void SetPixelRefreshPending() { m_PixelRefreshPending = 1; }
    uint32_t GetVertexContribution() const { return m_VertexContribution; }
    uint32_t GetIndexContribution() const { return m_IndexContribution; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }

    // The nearest canvas on the game object or its ancestors; null when none.
    Canvas* FindNearestCanvas() const;

    // The entry's canvas bounds from its local bounds and matrix, with both rects and the flat flag.
    static void UpdateEntryCanvasBounds(CanvasEntry& entry);

private:
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnCanvasGroupChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnCanvasHierarchyChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    void MarkDirty(uint16_t flags);
    void ReleaseMeshData();
    void UpdateContributions();
    void SyncEntry(CanvasRendererBinding& binding, bool pop, uint16_t flags, const Matrix4x4f& matrix,
                   float inheritedAlpha);
    bool IsGameObjectActive() const;
    // The canvas, its ancestor canvases up to and including the first with entries: entry lists
    // to rebuild.
    static void MarkCanvasChainForRebuild(Canvas* canvas);

    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SharedMeshData* m_MeshData = nullptr;
    BoundsMinMax m_LocalBounds = kEmptyCanvasBounds;
    dynamic_array<SubMesh> m_SubMeshes{kMemRenderer};
    dynamic_array<InstanceID> m_Materials{kMemRenderer};
    dynamic_array<InstanceID> m_PopMaterials{kMemRenderer};
    TextureId m_TextureID = 0;
    float m_TexelWidth = 0.0f;
    float m_TexelHeight = 0.0f;
    float m_TextureWidth = 0.0f;
    float m_TextureHeight = 0.0f;
    uint8_t m_AlphaTexture = 0;
    uint16_t m_DirtyFlags = 0;
    uint8_t m_Cull = 0;
    uint8_t m_ClipEnabled = 0;
    Rectf m_ClipRect;
    uint8_t m_HasPopInstruction = 0;
    Canvas* m_Canvas = nullptr;
    uint32_t m_VertexContribution = 0;
    uint32_t m_IndexContribution = 0;
    uint8_t m_PixelRefreshPending = 0;
    CanvasRendererBinding m_MainBinding;
    CanvasRendererBinding m_PopBinding;
};
} // namespace UI
