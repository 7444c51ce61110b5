#include "Runtime/Camera/Renderers/Renderable.h"

#include <cstring>

void Renderable::AddAsRenderNode(RenderNodeQueue& queue, int32_t listIndex)
{
    RenderNode& node = *queue.AddNode();
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.listIndex = listIndex;
    node.isCustomRenderable = 1;
    // Read back through FromNode; the drawing code never treats it as a renderer.
    node.renderer = reinterpret_cast<BaseRenderer*>(this);
}
