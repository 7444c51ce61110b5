/*
 * Works on an editable mesh by vertex index: it reads positions out in world space, shifts
 * vertices in object space and finds the face behind three triangle indices. A shift first widens
 * the given indices to whole position groups, then checks them, and only then writes. The changed
 * array goes back to the model and on to the engine mesh, so both hold the same positions.
 */
#include "Kits/MeshModelling/Operations/MeshVertexOps.h"

#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

Ref<MeshVertexOps::PositionArray> MeshVertexOps::GetWorldPositions(const Ref<EditableMesh>& mesh,
                                                                   Ref<IndexArray> vertexIndices)
{
    if (vertexIndices.IsNull())
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(kNoIndicesWarning)));
    Ref<PositionArray> points = mesh->PositionsAt(vertexIndices);
    Ref<ME::Transform> transform = mesh->get_transform();
    for (int32_t i = 0; i < points->GetLength(); ++i)
        (*points)[i] = transform->TransformPoint((*points)[i]);
    return points;
}

void MeshVertexOps::TranslateVertices(const Ref<EditableMesh>& mesh, Ref<IndexArray> vertexIndices,
                                      ME::Vector3 offset)
{
    const std::vector<int32_t> given(vertexIndices->begin(), vertexIndices->end());
    const std::vector<int32_t> moved = VertexGroupOps::AllInGroupsOf(mesh->positionGroups, given);
    // The offset is added in object space, the space these positions are stored in, so the
    // object's rotation and scale do not affect it.
    Ref<PositionArray> positions = mesh->positions;
    for (int32_t v : moved)
        if (v < 0 || v >= positions->GetLength())
            SR::Raise<System::IndexOutOfRangeException>();
    for (int32_t v : moved)
        (*positions)[v] = (*positions)[v] + offset;
    mesh->positions = positions;
    mesh->CurrentMesh()->set_vertices(positions);
}

bool MeshVertexOps::FindFaceByTriangle(const Ref<EditableMesh>& mesh, Ref<IndexArray> triangle, Ref<MeshFace>& face)
{
    for (int32_t f = 0; f < mesh->faces->GetLength(); ++f)
        if ((*mesh->faces)[f]->ContainsTriangle(triangle))
        {
            face = (*mesh->faces)[f];
            return true;
        }
    // A miss clears the caller's reference, so a face left from an earlier call cannot pass for a
    // result.
    face = Ref<MeshFace>();
    return false;
}

} // namespace Kits::MeshModelling
