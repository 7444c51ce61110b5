#pragma once

#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Geometry/AABB.h"

#include <cstdint>
#include <vector>

// Every scene renderer that can be drawn, with its world bounds, in flat arrays the culling code
// reads; a renderer's handle is its node index. The first staticCount nodes follow the occlusion
// data (none without it), the rest are dynamic. Per-camera visibility turns into one became-visible
// call per frame and, a frame later, one became-invisible call. While culling code walks the arrays
// (cullingInProgress), removals are deferred to EndCameraRender and additions refused. Main thread.
class RendererScene
{
public:
    // Visibility byte bits.
    enum : uint8_t
    {
        kVisibleThisFrame = 1 << 0,
        kVisibleLastFrame = 1 << 1,
        kBecameVisibleSent = 1 << 2,
    };

    // Registers the visibility callback with the culling hook.
    RendererScene();
    // Empties the intermediate renderers, drops the static part and unregisters the callback.
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The handle, or -1 while culling is in progress.
    int32_t AddRenderer(BaseRenderer* renderer);
    // The renderer of the handle; an invalid handle logs "Invalid SceneHandle" and gives null.
    BaseRenderer* RemoveRenderer(int32_t handle);
    // The renderer's bounds changed: refreshed at the next UpdateDirtyBounds.
    void SetDirty(int32_t handle);
    void UpdateDirtyBounds();
    void BeginCameraRender();
    // Applies the deferred removals, highest handle first.
    void EndCameraRender();
    void SetCullingInProgress(bool inProgress);
    bool IsCullingInProgress() const { return m_CullingInProgress != 0; }
    // Once a frame: became-invisible for the nodes seen last frame but not this one, then the
    // frame's visibility moves into last frame's. The handlers' removals wait for the walk's end
    // and are then applied.
    void NotifyBecameInvisible();
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // The culled lists of a camera: visible nodes get bit 0, first sightings became-visible.
    void OnSceneNodesCulled(const VisibleIndexList* visible, const SceneNodeList* lists);

    uint32_t GetNodeCount() const { return uint32_t(m_Nodes.size()); }
    uint32_t GetStaticCount() const { return m_StaticCount; }
    const SceneNode& GetNode(int32_t handle) const { return m_Nodes[size_t(handle)]; }
    const AABB& GetBounds(int32_t handle) const { return m_Bounds[size_t(handle)]; }
    // For the node's own renderer refreshing its layer, flags and LOD data; a valid handle.
    SceneNode& GetNodeForUpdate(int32_t handle) { return m_Nodes[size_t(handle)]; }
    void SetBounds(int32_t handle, const AABB& bounds) { m_Bounds[size_t(handle)] = bounds; }
    uint8_t GetVisibility(int32_t handle) const { return m_Visibility[size_t(handle)]; }
    SceneNodeList GetStaticNodes() const { return {m_Bounds.data(), m_Nodes.data(), int32_t(m_StaticCount)}; }
    SceneNodeList GetDynamicNodes() const
    {
        return {m_Bounds.data() + m_StaticCount, m_Nodes.data() + m_StaticCount,
                int32_t(m_Nodes.size() - m_StaticCount)};
    }

private:
    void RemoveNow(int32_t handle);

    IntermediateRendererList m_IntermediateRenderers;
    std::vector<int32_t> m_PendingRemovals;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<uint8_t> m_Visibility;
    std::vector<int32_t> m_DirtyNodes;
    // Without an occlusion service there is never a static part.
    uint32_t m_StaticCount = 0;
    int32_t m_CullingInProgress = 0;
    bool m_StaticSceneDirty = false;
};

RendererScene& GetRendererScene();
// Runtime initialisation and shutdown.
void CreateRendererScene();
void DestroyRendererScene();
