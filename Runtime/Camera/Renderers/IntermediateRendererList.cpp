/*
 * Keeps nodes and bounds in two arrays with matching indices and deletes the renderers it drops.
 */
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"

#include "Runtime/Camera/Renderers/BaseRenderer.h"

void IntermediateRendererList::Add(BaseRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
}

void IntermediateRendererList::Clear(uint32_t first)
{
    // Without this test a first beyond the end would make resize grow both arrays with empty
    // entries.
    if (first >= m_Nodes.size())
        return;
    for (size_t i = first; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    m_Nodes.resize(first);
    m_Bounds.resize(first);
}
