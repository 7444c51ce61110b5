#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasData.h"

#include <cstdint>

// The canvas component: the root of a UI hierarchy.

class Camera;
class Transform;

namespace UI
{
class RectTransform;

// The canvas (class 223, stored version 2): the root of a UI hierarchy. It gathers the canvas
// renderers below it into an entry list in hierarchy order, keeps nested canvases as placeholders
// in that list, keeps its rect transform sized to the screen or its camera, and owns the batch
// data its renderers are built into. A canvas without an enabled canvas above it, or one that
// overrides sorting, is a root of the canvas manager's list; the others are drawn inside their
// parent. Main thread only; every rebuild of the lists first waits for the batch jobs.
class Canvas : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Canvas, Behaviour, 223)

public:
    enum RenderMode : int32_t
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };
    static constexpr float kMinimumScaleFactor = 1e-4f;

    explicit Canvas(MemoryLabel label);
    ~Canvas() override;

    // The message handlers, the manager, the render hooks and the device and camera callbacks;
    // and their removal.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;
    // Device loss: the batch data goes, and the lists and batches are rebuilt at the next update.
    virtual void ClearBatchDataAndMarkForRebuild();

    // --- The chain of canvases ---
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    // The parent chain up to the first canvas that overrides sorting (or the root).
    Canvas& GetSortingCanvas();
    const Canvas& GetSortingCanvas() const;
    const dynamic_array<Canvas*>& GetChildCanvases() const { return m_ChildCanvases; }
    // The root's mode, but a camera mode whose camera is gone counts as overlay.
    int32_t GetRenderMode() const;
    int32_t GetStoredRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode);
    // The root's camera while it is alive; null otherwise.
    Camera* GetCamera() const;
    void SetCameraID(InstanceID camera);
    int32_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    void SetTargetDisplay(int8_t display) { m_TargetDisplay = display; }

    // --- Scripted properties ---
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    void SetScaleFactor(float factor);
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float pixels);
    bool GetPixelPerfect() const;
    void SetPixelPerfect(bool pixelPerfect) { m_PixelPerfect = pixelPerfect; }
    int32_t GetRenderOrder() const;
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool overrideSorting);
    int32_t GetSortingOrder() const { return GetSortingCanvas().m_SortingOrder; }
    // Kept to 16 bits, as stored.
    void SetSortingOrder(int32_t order);
    int32_t GetSortingLayerID() const { return GetSortingCanvas().m_SortingLayerID; }
    void SetSortingLayerID(int32_t id);
    int32_t GetSortingLayerValue() const { return GetSortingCanvas().m_SortingLayerValue; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }

    // --- What the manager and the renderers use ---
    CanvasData& GetCanvasData() { return m_Data; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    float GetNestedOrder() const { return m_NestedOrder; }
    bool IsPlacementPending() const { return m_PlacementPending; }
    void SetPlacementPending(bool pending) { m_PlacementPending = pending; }
    void MarkBoundsDirtyUpwards();
    // The union of the batch bounds with those of the child canvases.
    const BoundsMinMax& GetBounds();
    RectTransform* GetRectTransform() const;

    // Finds the parent canvas again and moves between the root list and the parent's children.
    // leaving is a canvas being destroyed: it is never taken as the parent.
    void UpdateParentCanvas(const Canvas* leaving = nullptr);
    // The entry-list rebuild: every active renderer below, in hierarchy order, with placeholders
    // for the nested canvases that hold renderers.
    void RebuildEntryList();
    // Sizes and poses the rect transform to the screen or the camera; with children.
    void Place(bool withCameraPose);
    // Every renderer below whose nearest canvas is this one is told to refresh.
    void MarkRenderersForPixelRefresh();
    // Detaches every binding into this canvas data and releases the entries (after the jobs).
    void DetachAllBindings();
    // The canvas-group alpha of this canvas: the groups up to the parent canvas, times the
    // parent's alpha unless one of them ignores its parents.
    float ComputeGroupAlpha(float parentAlpha) const;
    void RefreshSortingLayerValue();
    void SortChildCanvases();
    void NumberAbsoluteDepths();

private:
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnCanvasHierarchyChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    void ApplyOverrideChange(bool overrideSorting);
    void CopyRootMatrix();
    void CollectEntries(Transform& transform, int32_t& nestedCounter);
    int32_t NumberDepths(int32_t counter);
    void SendToHierarchy(const MessageDescriptor& message);

    int32_t m_RenderMode = kWorldSpace;
    InstanceID m_Camera = 0;
    Matrix4x4f m_OverlayMatrix = CanvasIdentityMatrix();
    CanvasData m_Data;
    CanvasBatchData m_BatchData;
    Canvas* m_ParentCanvas = nullptr;
    float m_NestedOrder = -1.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100.0f;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    bool m_OverrideSorting = false;
    BoundsMinMax m_Bounds = kEmptyCanvasBounds;
    bool m_BoundsDirty = true;
    bool m_PlacementPending = false;
    float m_SortingBucketNormalizedSize = 0.0f;
    float m_LastPlaneDistance = 100.0f;
    bool m_LastPixelPerfect = false;
    bool m_LastOverrideSorting = false;
    float m_LastBucketSize = 0.0f;
    int32_t m_SortingLayerValue = 0;
    dynamic_array<Canvas*> m_ChildCanvases{kMemRenderer};
};

// The key a canvas sorts by among a camera's renderers: sorting layer value x 65536 + sorting
// order, moved so that the lowest layer and order give 0. In 64 bits: negative layer values and
// orders overflow 32.
int64_t ComputeCanvasSortingKey(int32_t sortingLayerValue, int32_t sortingOrder);
} // namespace UI
