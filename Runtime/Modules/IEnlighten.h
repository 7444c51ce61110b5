#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// The realtime global-illumination runtime's interface as the engine reaches it through its slot.

class Renderer;
struct ColorRGBAf;

// What the engine asks of the realtime global-illumination runtime through its slot
// (GetEnlightenModule); the slot stays null while no runtime is installed. Main thread.
class IEnlighten
{
public:
    // Patches the emission of the renderer's GI system with the colour (gamma space); false when
    // the renderer has no GI entry or the patch fails.
    virtual bool UpdateRendererEmission(Renderer& renderer, const ColorRGBAf& emission) = 0;
    // Queues the albedo of the renderer's GI system for rendering; false when it has none.
    virtual bool QueueRendererAlbedoUpdate(int32_t rendererInstanceID) = 0;
    // Loads the GI data stored beside the scene.
    virtual void LoadSceneGIData(int32_t sceneHandle) = 0;
    // Brings the live GI systems in line with the current scene mapping; an empty folder only
    // drops what is no longer mapped.
    virtual void LoadGIData(const core::string& folder) = 0;
    // Queues the albedo of every live GI system for rendering.
    virtual void QueueAllAlbedoUpdates() = 0;

protected:
    ~IEnlighten() = default;
};
