#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The renderer component that every drawable of a scene derives from.

class GameObject;
class LODGroup;
class Transform;
struct MessagePayload;

// The component every drawable of a scene derives from: its material slots (with the sub-mesh of
// each slot under static batching), lightmap placement, shadow flags, sorting key, visibility
// messages and its membership of the renderer scene. Joining the scene is deferred through a global
// update list that UpdateAllSceneMemberships flushes; leaving it is immediate. Subclasses pass
// their renderer type, compute their local box and draw. Main thread.
class Renderer : public Component, public BaseRenderer
{
    MIREL_DECLARE_OBJECT_CLASS(Renderer, Component, 25)

public:
    Renderer(MemoryLabel label, uint8_t rendererType);
    ~Renderer() override;

    // Registers the transform and layer handlers, the animation bindings (with an animation module)
    // and installs the local-bounds answer.
    static void InitializeClass();
    // Forgets the identity transform, the animation bindings and the local-bounds answer.
    static void CleanupClass();
    // The world box of the game object's renderer; a zero box and false without a renderer or when
    // the box is empty.
    static bool GetBounds(const GameObject& gameObject, AABB& box);

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void OnGameObjectChanged(uint32_t supportedMessages) override;
    void DeactivateComponent(uint32_t deactivationMode) override;

    // Visibility: the flag, event 0 or 1 and "OnBecameVisible" / "OnBecameInvisible".
    void BecameVisible() override;
    void BecameInvisible() override;
    void SendWillRenderObject() override;
    int32_t GetLayer() const override;
    void UpdateTransformInfo() override;
    void SetSceneHandle(int32_t handle) override { m_SceneHandle = handle; }
    bool IsDestructionPending() const override;

    // Subclasses compute their local box into m_TransformInfo.localAABB.
    virtual void UpdateLocalBounds() {}
    int32_t GetMaterialCount() const override { return int32_t(m_Materials.size()); }
    // No range check: callers stay below the count.
    PPtr<Mirel::Material> GetMaterial(int32_t index) const override { return m_Materials[size_t(index)]; }
    int32_t GetSubsetIndex(int32_t index) const override;
    virtual void SetSubsetIndex(int32_t index, int32_t subset);
    virtual void UpdateSceneMembership();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    void SetMaterialCount(int32_t count);
    void SetMaterialAt(PPtr<Mirel::Material> material, int32_t index) { m_Materials[size_t(index)] = material; }
    const dynamic_array<PPtr<Mirel::Material>>& GetMaterials() const { return m_Materials; }
    // The renderer's own instance of slot index's material, growing the slots to reach it.
    Mirel::Material* GetMaterialInstance(int32_t index, bool allowOutsidePlayMode = true);

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    void SetRenderable(bool wish);
    bool GetRenderableWish() const { return m_WantsToBeInScene; }
    // True queues the renderer (at the front) unless a list holds it; false takes it off.
    void SetInScene(bool queue);
    bool ShouldBeInScene() const;
    bool IsInScene() const { return m_SceneHandle != -1; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    bool IsQueued() const { return m_ListState != kOnNoList; }
    bool IsDeferred() const { return m_ListState == kOnDeferredList; }

    void TransformChanged();
    void MarkTransformDirty();
    void ClearSubsetIndices();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }

    // The static batch root (or the identity transform) for a batched renderer, else its own.
    Transform* GetRenderingTransform() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    // Equal values change nothing; on a statically batched renderer a change warns, then stores.
    void SetLightmapScaleOffset(const float scaleOffset[4], int32_t which);

    // A sheet of this renderer alone: copied first while the render side shares it.
    ShaderPropertySheet* GetWritablePropertySheet();
    void ReleasePropertySheet() { SetCustomProperties(nullptr); }

    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int32_t id) { m_SortingLayerID = id; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    // Flushes the update list (with the deferred list first when includeDeferred).
    static void UpdateAllSceneMemberships(bool includeDeferred);
    // The hidden origin transform statically batched renderers without a root draw with.
    static Transform* GetIdentityTransform();

protected:
    // While the transform is marked changed: the world matrix and its type from the rendering
    // transform, the identity without one.
    void UpdateWorldMatrix();
    // Re-evaluates the node's bounds, will-render flag, layer and LOD data.
    void RefreshSceneNode();
    void AlignSubsetIndices();

private:
    enum ListState : uint8_t
    {
        kOnNoList,
        kOnUpdateList,
        kOnDeferredList,
        // Taken by the running flush, not yet visited.
        kOnWalkList,
    };
    void LeaveLists();
    void LinkFront(ListState list);
    void LinkBack(ListState list);
    static Renderer* PopFront(ListState list);

    static void OnTransformChangedMessage(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnLayersChangedMessage(Object& receiver, int32_t messageIndex, MessagePayload& data);

    dynamic_array<PPtr<Mirel::Material>> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    int32_t m_SortingLayerID = 0;
    int32_t m_SceneHandle = -1;
    LODGroup* m_LODGroup = nullptr;
    // Links of the update list this renderer is on.
    Renderer* m_ListPrevious = nullptr;
    Renderer* m_ListNext = nullptr;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayerValue = 0;
    ListState m_ListState = kOnNoList;
    bool m_Enabled = true;
    bool m_WantsToBeInScene = true;
};

// No component of a box is infinite or NaN.
bool IsFiniteAABB(const AABB& box);
