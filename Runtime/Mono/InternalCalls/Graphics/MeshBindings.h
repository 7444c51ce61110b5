#pragma once

// The internal calls of the managed Mesh, MeshFilter and MeshRenderer ("MirelEngine.Mesh::...",
// "MirelEngine.MeshFilter::...", "MirelEngine.MeshRenderer::..."), each under its full signature:
// a mesh's creation, vertex channels, texture coordinates, colours, index lists and sub-meshes,
// bounds, combining, skin data and blend shapes, under the readable-mesh guard; a filter's shared
// mesh and own mesh instance; a renderer's additional vertex streams.
void RegisterMeshBindings();
