#pragma once

// The internal calls of the managed TrailRenderer ("MirelEngine.TrailRenderer::..."): the trail's
// lifetime and its start and end widths, read and stored as they are (no range test). Each
// resolves the native renderer from the managed receiver and raises NullReferenceException for a
// null or destroyed one.
void RegisterTrailRendererBindings();
