#pragma once

#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Geometry/AABB.h"

#include <cstdint>
#include <vector>

// Renderers drawn for one frame (or one camera) without a scene object: scene nodes with their
// world bounds, culled like any other node list. The list owns its renderers and destroys them
// when it is cleared. Main thread.
class IntermediateRendererList
{
public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Clear(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    // Takes ownership; the node gets the renderer's layer and scene index -1.
    void Add(BaseRenderer* renderer);
    // Destroys the renderers from first on and shrinks both arrays to first entries.
    void Clear(uint32_t first);

    uint32_t GetCount() const { return uint32_t(m_Nodes.size()); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
};
