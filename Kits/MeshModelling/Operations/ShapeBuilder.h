#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Builds new editable meshes of simple shapes at the world origin: a cube scaled per axis, a capped
// cylinder and a pipe standing on the XZ plane from y = 0 up, and an icosphere whose every
// triangle is a face of its own with its own three vertices. A shape that would need more vertices
// than one engine mesh can index is refused with a warning and no object is made. Main thread,
// like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class ShapeBuilder
{
public:
    using Vector3 = MirelEngine::Vector3;
    using PositionArray = EditableMesh::PositionArray;
    using IndexArray = EditableMesh::IndexArray;

    static constexpr int64_t kMaxVertexCount = 65535;
    static constexpr int32_t kMaxCylinderDivisions = 64;
    static constexpr const char* kTooManyVerticesWarning = "Shape builder: refused a shape of more than 65535 vertices: ";
    static constexpr const char* kCubeName = "Cube";
    static constexpr const char* kCylinderName = "Cylinder";
    static constexpr const char* kPipeName = "Pipe";
    static constexpr const char* kIcosphereName = "Icosphere";

    static Ref<EditableMesh> BuildCube(Vector3 size);
    // Divisions are made even and at most 64; zero gives an object without geometry.
    static Ref<EditableMesh> BuildCylinder(int32_t axisDivisions, int32_t heightSegments, float radius, float height);
    static Ref<EditableMesh> BuildPipe(int32_t divisions, int32_t heightSegments, float radius, float height,
                                       float thickness);
    static Ref<EditableMesh> BuildIcosphere(int32_t subdivisions, float radius);
    // Each triangle of three consecutive points becomes four, the new corners pushed out to the radius.
    static Ref<PositionArray> SubdivideSphereTriangles(Ref<PositionArray> triangleVertices, float radius);

    static Ref<PositionArray> IcosahedronVertices();
    // Twenty triangles wound alike, their normals pointing away from the centre.
    static Ref<IndexArray> IcosahedronTriangles();
};

} // namespace Kits::MeshModelling
