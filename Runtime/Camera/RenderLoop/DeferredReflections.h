#pragma once

// The reflections step of the deferred shading path: the sky reflection and every cube reflection
// probe accumulated into a "Deferred Reflections" buffer, each probe as its box, then added into
// the lighting buffer.

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class RenderTexture;
struct CameraRenderLoop;
struct ProbeBox;
struct ProbeShaderData;
namespace Mirel
{
class Material;
}

// The reflections material from the graphics settings' deferred reflections shader (one pass at
// least), made on first use and kept; null without the shader.
Mirel::Material* GetDeferredReflectionsMaterial();
// Forgets the kept material (and destroys it with destroy).
void ReleaseDeferredReflectionsMaterial(bool destroy);
// Whether the reflections step runs: the material exists and the setting's mode is not 0.
bool DeferredReflectionsEnabled();

// One probe as the reflections step draws it.
struct DeferredReflectionProbe
{
    float center[3];
    float extents[3];
    float blendDistance;
    int32_t importance;
    // Index in the manager's cube arrays; -1 for a probe without data.
    int32_t index;
};
// The manager's cube probes in drawing order: lower importance first, then the larger box first.
void SortDeferredReflectionProbes(dynamic_array<DeferredReflectionProbe>& probes);
// Whether a probe box of the given camera depth of its centre and size reaches the near and the far
// planes (near and far already moved in by the loop).
void ProbeReachesPlanes(float centerDepth, float size, float nearPlane, float farPlane, bool& reachesNear,
                        bool& reachesFar);

// The reflections texture (temporary slot 14), or null with "Failed to create RenderTexture with
// format %d" when none can be had; then nothing is drawn.
void RenderDeferredReflections(CameraRenderLoop& loop, RenderTexture* target, RenderTexture*& outReflectionsTexture);
// Adds the reflections into the lighting buffer with the second pass; nothing without a
// reflections texture.
void CompositeDeferredReflections(CameraRenderLoop& loop, RenderTexture* reflectionsTexture,
                                  RenderTexture* lightingBuffer, RenderTexture* target, bool hdr);
