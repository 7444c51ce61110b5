#pragma once

// The GI texture viewer: one process-wide object that, after each camera has rendered, can draw one
// GI debug texture (GIDebugTextures.h) of one renderer's GI system over the screen with the
// renderer's bounds outlined, and can step through the renderers of the GI scene mapping on a
// timer. Made at start-up (runtime callback registry, order 0) and freed at clean-up; it starts
// with no renderer selected and its timer off, and then draws nothing. Nothing in the engine sets
// its renderer: an inspection tool (or a test) sets `rendererId` and the other fields. Main thread.
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

class Camera;
class Object;
class RuntimeCallbackRegistry;
class Texture2D;

struct GITextureViewer
{
    // The renderer whose system is shown; 0 shows nothing.
    int32_t rendererId = 0;
    // The kind of debug texture (3: the irradiance output).
    int32_t textureKind = 3;
    // The shown system's input-system hash.
    Hash128 systemGuid;
    // ComputeGIDebugTextureHash of the texture built last.
    Hash128 textureHash;
    // The built texture, owned.
    Texture2D* texture = nullptr;
    // The filter mode the texture draws with.
    int32_t filterMode = 0;
    bool cycleEnabled = false;
    bool cyclePaused = false;
    int32_t currentIndex = 0;
    // Seconds between steps, and the time of the next (seconds since start-up).
    float cycleInterval = 2.0f;
    double nextStepTime = 0.0;
};

// One renderer the viewer can step to: its instance id and its system's input-system hash.
struct GITextureViewerCandidate
{
    int32_t rendererId = 0;
    Hash128 systemGuid;
};

// Every renderer entry of the lightmap settings' GI scene mapping, in mapping order, with the hash
// of the system at its system id; a terrain split into chunk systems is listed once, at the first
// renderer of its first chunk system.
void BuildGITextureViewerCandidates(std::vector<GITextureViewerCandidate>& candidates);

bool HasGITextureViewer();
GITextureViewer* GetGITextureViewer();

// After a camera's render: with play mode on and a GI runtime, steps on the timer, then rebuilds the
// texture when its hash changed and draws it (layout mode 1, scale 1) with the renderer's bounds.
void DrawGITextureViewer(GITextureViewer& viewer);
// Moves currentIndex by step through the candidates, wrapping, and selects that renderer.
void StepGITextureViewer(GITextureViewer& viewer, int32_t step);
// Rebuilds the texture when ComputeGIDebugTextureHash differs from textureHash (no texture without
// a GI runtime).
void RefreshGITextureViewerTexture(GITextureViewer& viewer);

// Start-up: the viewer made and drawn after every camera's render; clean-up frees it with its texture.
void InitializeGITextureViewer(void* userData);
void CleanupGITextureViewer(void* userData);
// Registers both with the runtime callback registry (order 0).
void RegisterGITextureViewerModule(RuntimeCallbackRegistry& registry);
