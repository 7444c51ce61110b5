#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "ScriptAPI/Math/Vector3.h"

// Vertex position operations on an editable mesh: world positions of vertices, moving vertices
// together with every vertex at their position (the model and the engine mesh's vertices, nothing
// refreshed), and finding the face a rendered triangle belongs to. A move checks every vertex it
// would touch first, so a bad index moves nothing. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class MeshVertexOps
{
public:
    using IndexArray = MeshFace::IndexArray;
    using PositionArray = EditableMesh::PositionArray;

    static constexpr const char* kNoIndicesWarning = "Mesh vertex ops: no vertex indices were given";

    static Ref<PositionArray> GetWorldPositions(const Ref<EditableMesh>& mesh, Ref<IndexArray> vertexIndices);
    // A group touched by several given vertices moves once.
    static void TranslateVertices(const Ref<EditableMesh>& mesh, Ref<IndexArray> vertexIndices,
                                  MirelEngine::Vector3 offset);
    // The first face with a triangle over the three indices, in any order.
    static bool FindFaceByTriangle(const Ref<EditableMesh>& mesh, Ref<IndexArray> triangle, Ref<MeshFace>& face);
};

} // namespace Kits::MeshModelling
