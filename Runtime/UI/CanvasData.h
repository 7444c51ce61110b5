#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/UI/CanvasBatch.h"

#include <cstdint>

// What a canvas holds of the canvas renderers below it: their entries and bindings.

namespace UI
{
class Canvas;
class CanvasRenderer;
struct CanvasData;

// Where one canvas renderer's entry lives: the canvas data that holds it, its place in the entry
// list and in the binding list, and its number in the drawing order (-1 until numbered). A
// renderer has two: its main entry and, with a pop instruction, its pop entry.
struct CanvasRendererBinding
{
    CanvasData* canvasData = nullptr;
    int32_t entryIndex = -1;
    int32_t bindingIndex = -1;
    int32_t absoluteDepth = -1;
    CanvasRenderer* renderer = nullptr;

    bool IsBound() const { return canvasData != nullptr; }
};

// What a canvas holds of the renderers below it: their entries in hierarchy order, the bindings
// that point back at the renderers, and the running totals of their vertex and index counts.
// Owned by its canvas; renderers write entries only through their sync, on the main thread, never
// while the canvas's batch jobs run.
struct CanvasData
{
    enum Flags : uint16_t
    {
        kRebuildBatches = 2,
        kRebuildEntries = 4,
    };

    // The world-to-local matrix of the root canvas's transform.
    Matrix4x4f rootWorldToLocal = CanvasIdentityMatrix();
    // A slot is null after its renderer detached.
    dynamic_array<CanvasRendererBinding*> bindings{kMemRenderer};
    dynamic_array<CanvasEntry> entries{kMemRenderer};
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint16_t flags = kRebuildBatches | kRebuildEntries;
    Canvas* canvas = nullptr;

    void MarkBatchRebuild() { flags |= kRebuildBatches; }
    void MarkListRebuild() { flags |= kRebuildBatches | kRebuildEntries; }
};
} // namespace UI
