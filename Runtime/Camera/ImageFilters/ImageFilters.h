#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// A camera's post-processing image filters: the two stages, their order and the temporaries they render into.

class Object;
class RenderTexture;

// A behaviour's post-processing callback on its camera: called with the behaviour, the source and
// the destination texture (null for the back buffer).
using ImageFilterFunction = void (*)(Object* target, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Object* target;
    ImageFilterFunction function;
    // Its component index on its game object (-1 off any): the lists run in that order.
    int32_t componentIndex;
    bool transformsToLDR;
    bool opaque;
};

// A camera's image filters: those that run after the opaque objects and those that run at the
// end, and the temporaries the camera renders into while it has any. Held by the camera's render
// loop. Main thread.
struct ImageFilters
{
    dynamic_array<ImageFilter> opaqueFilters;
    dynamic_array<ImageFilter> finalFilters;
    RenderTexture* firstTemp = nullptr;
    RenderTexture* secondTemp = nullptr;
    RenderTexture* lastOutput = nullptr;

    // Into its stage's list after the last entry whose component index is not above its own.
    void AddFilter(const ImageFilter& filter);
    // Every entry of both lists with the target and function.
    void RemoveFilter(const ImageFilter& filter);

    RenderTexture* GetFirstTemp() const { return firstTemp; }
    RenderTexture* GetLastOutput() const { return lastOutput; }
    // The texture a stage reads: the first temporary unless both stages have filters and the chain
    // goes through the second.
    RenderTexture* GetTarget(bool needsTemp, bool forFinal) const;
    bool IsEmpty() const { return opaqueFilters.empty() && finalFilters.empty(); }
    // Some entry of either list runs for the target.
    bool HasTarget(const Object* target) const;

    // Before the camera renders: the temporaries, when there are filters or a temporary is needed.
    // When either cannot be had neither is kept (one log line): the camera then draws straight
    // into its target and the chain is skipped.
    void Prepare(bool needsTemp, bool hdr, int32_t antiAliasing);
    // Runs one stage into the destination: each filter reads what the one before wrote, the
    // middle ones writing pooled "ImageEffects Temp" textures (an LDR one from a transforms-to-LDR
    // filter on, its HDR source released), the last one the stage's destination. With no filters
    // and a temporary, the final stage blits the temporary into the destination. A temporary that
    // cannot be had mid-chain stops the chain (one log line) and blits what there is into the
    // destination. The final stage gives the temporaries back.
    void Render(RenderTexture* destination, bool needsTemp, bool opaqueStage, bool rendersDirectly, bool hdr);
};
