#pragma once

// The internal calls of the canvas classes: "MirelEngine.Canvas::...", "MirelEngine.CanvasGroup::..."
// and "MirelEngine.CanvasRenderer::...": each converts its arguments and calls the native canvas,
// group or renderer. A null or destroyed receiver raises NullReferenceException without message.
void RegisterCanvasBindings();
