#pragma once

// The internal calls of the canvas classes: "MirelEngine.Canvas::...", "MirelEngine.CanvasGroup::..."
// and "MirelEngine.CanvasRenderer::...": each converts its arguments and calls the native canvas,
// group or renderer. A null or destroyed receiver raises NullReferenceException without message.
// And the rect transform utility's static calls ("MirelEngine.RectTransformUtility::..."), which
// take null objects as absent: whether a screen point lies on a rect transform's rectangle, and a
// point or a rect transform's rectangle snapped to the pixels of its canvas.
void RegisterCanvasBindings();
