#pragma once

// The internal calls of the managed Mesh and MeshFilter ("MirelEngine.Mesh::...",
// "MirelEngine.MeshFilter::..."): a mesh's vertex count, a copy of its vertices into a script
// array of that length, its colours from a script array (the same length as the vertices, or
// empty to remove them), and a filter's shared mesh and own mesh instance.
void RegisterMeshBindings();
