#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>
#include <map>
#include <set>

// The canvas manager: the root canvases in drawing order and the renderers changed since the last update.

class Camera;
namespace Mirel
{
class Material;
}

namespace UI
{
class Canvas;
class CanvasRenderer;

// How the scripting layer tells the managed UI library that canvases are about to render (the
// managed "SendWillRenderCanvases"); installed by the scripting bridge while scripts are loaded.
using WillRenderCanvasesFunction = void (*)();
void SetWillRenderCanvasesFunction(WillRenderCanvasesFunction function);

// The one canvas manager: the root canvases in drawing order and, per canvas, the renderers whose
// state changed since the last update. Made when the canvas class starts, gone when it stops
// (GetCanvasManagerPtr is null outside). Main thread only.
class CanvasManager
{
public:
    CanvasManager() = default;
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // Inserts the renderer into its canvas's dirty set while the canvas's game object is active.
    void MarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer);
    void UnmarkRenderer(Canvas* canvas, CanvasRenderer* renderer);
    // Nothing when listed. An overlay canvas goes before the first canvas with a greater sorting
    // order (after all equal ones); others are appended.
    void AddRootCanvas(Canvas* canvas);
    // Also drops the canvas's dirty set.
    void RemoveRootCanvas(Canvas* canvas);
    // Overlay canvases by ascending sorting order, camera canvases by descending plane distance;
    // no order across modes. Stable, so equal keys keep their listed order.
    void SortRootCanvases();
    // The index in the root list, or its length.
    int32_t GetRenderOrder(const Canvas* canvas) const;
    // Every canvas, root or nested, gets the entry-list rebuild flag.
    void MarkAllForListRebuild();
    const dynamic_array<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }

    // The per-frame update: the managed notification, then every root canvas and its children.
    void UpdateCanvases();
    // How many batch builds the updates have scheduled (the builds that had entries to draw).
    uint64_t GetScheduledBuildCount() const { return m_ScheduledBuilds; }

    void PlaceRootCanvases();
    void PlaceCameraCanvases();
    // The overlay canvases of the display, straight to the screen.
    void DrawOverlayCanvases(int32_t display);
    // Before the cameras cull: every world-space canvas for every off-screen, then on-screen
    // camera, and every camera canvas for its camera, each batch one canvas-batch renderer on the
    // camera's list. Cameras that are not active and enabled get nothing.
    void EmitWorldSpaceCanvases();
    void EmitCameraCanvases();
    // A camera rendered on its own: the world-space canvases and its camera canvases, even when
    // it is not active and enabled.
    void EmitCanvasesForCamera(Camera& camera);

private:
    void UpdateCanvas(Canvas& canvas, bool force, float parentAlpha);
    void DrawCanvas(Canvas& canvas);
    void EmitCanvas(Canvas& canvas, Camera& camera, bool forOneCamera);

    dynamic_array<Canvas*> m_RootCanvases{kMemRenderer};
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
    uint64_t m_ScheduledBuilds = 0;
    // The sub-order of the batch renderers one emission makes, in emission order.
    uint16_t m_EmitCounter = 0;
};

CanvasManager* GetCanvasManagerPtr();
// Removes every occurrence of the canvas from the list, keeping the order of the others.
void RemoveCanvasFromList(dynamic_array<Canvas*>& list, const Canvas* canvas);
void CreateCanvasManager();
void DestroyCanvasManager();

// The render loop's hooks, each a no-op without a manager.
void PlaceRootCanvases();
void PlaceCameraCanvases();
void UpdateCanvases();
void DrawOverlayCanvases(int32_t display);
void EmitWorldSpaceCanvases();
void EmitCameraCanvases();
// The hook for a camera rendered on its own, with the camera about to cull.
void EmitCanvasesForCamera(Camera& camera);

// A canvas batch renderer's key among the camera's renderers: the canvas sorting key (computed in
// 64 bits) in the renderer's unsigned 32 bits, in the same order; keys past either end stop there.
uint32_t ComputeCanvasRendererSortingKey(int32_t sortingLayerValue, int32_t sortingOrder);

// "Default UI Material": made on first request from the shader "UI/Default" (the error shader
// when it is missing) and kept for the program's lifetime.
Mirel::Material* GetDefaultCanvasMaterial();

// The device-reset reaction: every canvas drops its batch data and rebuilds at the next update.
void ResetAllCanvasBatches();
} // namespace UI
