#pragma once

// The internal calls of the managed Renderer ("MirelEngine.Renderer::..."): switching it on and
// off, its shadow flags, its material slots (shared, or the renderer's own instances), its world
// bounds, lightmap placement, sorting values, world-to-local matrix, static-batch state and
// sub-set indices. Each resolves the native renderer from the managed receiver and raises
// NullReferenceException for a null or destroyed one.
void RegisterRendererBindings();
