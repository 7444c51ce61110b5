#pragma once

// The internal calls of the managed SkinnedMeshRenderer ("MirelEngine.SkinnedMeshRenderer::..."):
// its shared mesh, the weights of that mesh's blend shapes, its bones, whether it skins while off
// screen and its explicit local bounds, on the native renderer. Each
// resolves the native renderer from the managed receiver and raises NullReferenceException for a
// null or destroyed one.
void RegisterSkinnedMeshRendererBindings();
