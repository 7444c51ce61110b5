#pragma once

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"

#include <cstdint>

// The base of drawables the camera manager draws at a render queue without a renderer component.

class CullResults;
struct ShaderPassContext;

// Something the camera manager keeps and the render loops draw at a render-queue position instead
// of through a renderer component (halos, projectors). Main thread.
class Renderable
{
public:
    // Appends one node cleared to zero with listIndex, isCustomRenderable 1 and renderer pointing
    // at this renderable.
    virtual void AddAsRenderNode(RenderNodeQueue& queue, int32_t listIndex);
    // Draws the renderable for the camera being rendered.
    virtual void RenderRenderable(const CullResults& cullResults, ShaderPassContext& context) = 0;

    // The renderable behind a node it appended (isCustomRenderable 1).
    static Renderable* FromNode(const RenderNode& node) { return reinterpret_cast<Renderable*>(node.renderer); }

protected:
    Renderable() = default;
    ~Renderable() = default;
};
