// Reads the input as OBJ text. Read or refused, nothing is touched outside the input; a read mesh
// has at most 65535 vertices, a texture coordinate pair and a normal per vertex, and only
// triangles that name its vertices.
#include "Fuzz/FuzzTarget.h"
#include "Tools/ContentBuilder/Meshes/ObjReader.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ObjMesh mesh;
    std::string error;
    if (!ReadObj(std::string_view(text), "fuzz.obj", mesh, error))
    {
        fuzz::Require(error.rfind("fuzz.obj:", 0) == 0);
        return 0;
    }
    fuzz::Require(mesh.positions.size() <= 65535);
    fuzz::Require(mesh.normals.size() == mesh.positions.size() && mesh.uv.size() == 2 * mesh.positions.size());
    fuzz::Require(!mesh.subMeshes.empty());
    for (const auto& triangles : mesh.subMeshes)
    {
        fuzz::Require(!triangles.empty() && triangles.size() % 3 == 0);
        for (uint32_t index : triangles)
            fuzz::Require(index < mesh.positions.size());
    }
    return 0;
}
