#pragma once

#include "Tools/ContentBuilder/Meshes/ObjReader.h"

#include <string>

// The geometry of the engine's built-in primitive meshes, generated at build time in the sizes
// their colliders' defaults expect: "Sphere" (radius 0.5), "Capsule" (radius 0.5, 2 tall along y),
// "Cylinder" (radius 0.5, 2 tall along y, capped), "Cube" (1 on each side), "Plane" (10 by 10 in
// the xz plane, facing +y, 10 by 10 cells) and "Quad" (1 by 1 in the xy plane, facing -z). All
// centred on the origin, with normals and one uv set; every triangle winds so that
// Cross(b - a, c - a) points out of the surface, as the engine's other meshes do. False for a name
// that is none of them. Plain function; any thread.
bool GeneratePrimitiveMesh(const std::string& name, ObjMesh& out);
