#pragma once

#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The content builder's reader of Wavefront OBJ geometry: "v", "vt" and "vn" records and "f" faces
// (fanned into triangles from their first corner), with "g" and "usemtl" starting a new sub-mesh.
// Each distinct (position, texture coordinate, normal) triple of the faces becomes one vertex, in
// the order the faces first use it. Indices are 1-based, or negative to count back from the last
// record. Comments, "o", "s" and "mtllib" are skipped; anything else is refused. Plain function
// over the text; any thread.
struct ObjMesh
{
    std::vector<Vector3f> positions;
    // Present when some face corner names one; corners without get zeros.
    std::vector<Vector3f> normals;
    std::vector<float> uv;
    // The second UV set (the realtime-GI charts), inline meshes only; empty without one.
    std::vector<float> uv1;
    bool hasNormals = false;
    bool hasUV = false;
    // Triangle lists; never empty ones.
    std::vector<std::vector<uint32_t>> subMeshes;
};

// False with "<name>:<line>: <what is wrong>" in error.
bool ReadObj(std::string_view text, const std::string& name, ObjMesh& out, std::string& error);

// True when both meshes' faces name the same vertices in the same order (a blend-shape target).
bool HaveSameFaces(const ObjMesh& a, const ObjMesh& b);
