#pragma once

#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Math/Color.h"

#include <cstdint>
#include <iterator>
#include <vector>

// The classes mesh renderers and their meshes need, for programs that start below the engine's
// class list; nothing when they are registered already.
inline void RegisterMeshRendererClasses()
{
    if (FindClassRecord(MeshRenderer::kClassID) != nullptr)
        return;
    static const ImplementedClass kClasses[] = {
        Abstract<Object>(), Concrete<EditorExtension>(), Concrete<Component>(), Abstract<NamedObject>(),
        Concrete<Mesh>(),   Abstract<Renderer>(),        Concrete<MeshRenderer>(),
    };
    RegisterClassList(kClasses, std::size(kClasses));
    InitializeClassRegistry();
}

// A mesh renderer of the mesh, through the factory; destroyed with DestroySingleObject.
inline MeshRenderer* ProduceMeshRenderer(Mesh& mesh)
{
    auto* renderer =
        static_cast<MeshRenderer*>(ProduceObject(MeshRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    return renderer;
}

// What the batched-draw checks on the device draw: a cube of 24 vertices (four a face, each face
// its own normal, colour and texture coordinates) of the given half extent, and a program that
// reads its four channels through the per-draw matrix. Made through the factory (the classes
// registered, RegisterMeshRendererClasses); destroyed with DestroySingleObject.
inline Mesh* MakeBatchTestCube(float halfExtent)
{
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uv;
    std::vector<uint16_t> indices;
    const Vector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float side : {-1.0f, 1.0f})
        {
            const Vector3f n = axes[axis] * side;
            const Vector3f u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            const uint16_t base = uint16_t(positions.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                const float a = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
                const float b = corner >= 2 ? 1.0f : -1.0f;
                positions.push_back((n + u * a + v * b) * halfExtent);
                normals.push_back(n);
                colors.push_back(ColorRGBA32(uint8_t(64 + 60 * axis), 200, uint8_t(side > 0 ? 250 : 90), 255));
                uv.push_back(a > 0 ? 1.0f : 0.0f);
                uv.push_back(b > 0 ? 1.0f : 0.0f);
            }
            // Wound counter-clockwise seen from outside.
            if (side > 0)
                indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
            else
                indices.insert(indices.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base,
                                               uint16_t(base + 3), uint16_t(base + 2)});
        }
    }
    mesh->SetVertices(positions.data(), 24);
    mesh->SetNormals(normals.data(), 24);
    mesh->SetColors32(colors.data(), 24);
    mesh->SetUV(0, uv.data(), 24);
    mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kSource16Bit);
    return mesh;
}

constexpr const char* kBatchTestCubeProgram =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nin vec3 _glesNormal;\nin vec4 _glesColor;\n"
    "in vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\nout mediump vec4 shade;\n"
    "void main() {\n  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  shade = _glesColor * vec4(abs(_glesNormal) * 0.5 + 0.5 * _glesMultiTexCoord0.x, 1.0);\n}\n#endif\n"
    "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nin vec4 shade;\nout vec4 o;\n"
    "void main() { o = shade; }\n#endif\n";
