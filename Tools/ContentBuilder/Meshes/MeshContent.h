#pragma once

#include "Tools/ContentBuilder/ContentSourceReader.h"

#include <string>

// The content builder's mesh geometry: from OBJ files, built-in primitives or inline.

class Mesh;

// The geometry of a "Mesh" object, given beside its fields as "geometry": either an OBJ file next
// to the content file,
//   "geometry": {"obj": "road.obj",
//                "blendShapes": [{"name": "sag", "frames": [{"weight": 100, "obj": "road-sag.obj"}]}]}
// (each frame's OBJ has the same faces as the base and moves its vertices), one of the engine's
// built-in primitives, generated (PrimitiveMeshes.h),
//   "geometry": {"primitive": "Cube"},
// or inline:
//   "geometry": {"vertices": [[x, y, z], ...], "normals": [...], "uv": [[u, v], ...],
//                "uv1": [[u, v], ...],             // optional: the second UV set, one per vertex
//                "colors": [[r, g, b, a], ...],    // optional, 0 to 1, one per vertex
//                "subMeshes": [[0, 1, 2, ...], ...],
//                "blendShapes": [{"name": "sag", "frames": [{"weight": 100, "vertices": [...]}]}]}
// It is set on the mesh after the fields have been read back, so that a compression level among
// them applies to it. Throws ContentError with `where` and, for OBJ text, the file and line.
void ApplyMeshGeometry(Mesh& mesh, const ContentJson& geometry, const std::string& contentPath,
                       const std::string& where);
