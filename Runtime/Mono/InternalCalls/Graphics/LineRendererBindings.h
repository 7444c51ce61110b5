#pragma once

// The internal calls of the managed LineRenderer ("MirelEngine.LineRenderer::..."): its end
// colours, its vertex count and its positions. Each resolves the native renderer from the managed
// receiver and raises NullReferenceException for a null or destroyed one.
void RegisterLineRendererBindings();
