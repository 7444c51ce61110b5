/*
 * Regroups vertices and measures the turning sense of a face outline, both on the editable mesh's
 * own data. Extrusion uses the first to part lifted vertices from those left behind, and the
 * second to decide whether its new walls must be reversed.
 */
#include "Kits/MeshModelling/Operations/FaceTopology.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <vector>

namespace Kits::MeshModelling
{
using IndexArray = FaceTopology::IndexArray;

bool FaceTopology::DetachFromSecondaryGroups(const Ref<EditableMesh>& mesh, Ref<IndexArray> vertexIndices)
{
    Ref<VertexGroup::GroupArray> groups = mesh->secondaryGroups;
    if (groups.IsNull())
        return false;
    // Without this, an index listed twice, as in triangle lists, would be given two new groups.
    std::vector<int32_t> distinct;
    for (int32_t i = 0; i < vertexIndices->GetLength(); ++i)
        if (std::find(distinct.begin(), distinct.end(), (*vertexIndices)[i]) == distinct.end())
            distinct.push_back((*vertexIndices)[i]);
    for (int32_t v : distinct)
    {
        const int32_t g = VertexGroupOps::IndexOfGroup(groups, v);
        if (g >= 0)
            (*groups)[g]->indices = KitUtility::RemoveValue((*groups)[g]->indices, v);
    }
    // Runs after all removals, and includes vertices that were in no group before.
    for (int32_t v : distinct)
        VertexGroupOps::AddToGroup(groups, -1, v);
    mesh->secondaryGroups = groups;
    return true;
}

PolygonWinding FaceTopology::GetWinding(const Ref<EditableMesh>& mesh, const Ref<MeshFace>& face)
{
    Ref<EditableMesh::PositionArray> points = mesh->PositionsAt(MeshEdge::EdgeEndpoints(face->Edges()));
    Ref<MeshMath::Vector2Array> flat = MeshMath::PlanarProject(points, MeshMath::FaceNormal(*mesh, face));
    float sum = 0.0f;
    const int32_t n = flat->GetLength();
    for (int32_t i = 0; i < n; ++i)
    {
        const MirelEngine::Vector2 p = (*flat)[i];
        const MirelEngine::Vector2 q = (*flat)[i + 1 < n ? i + 1 : 0];
        // Adds twice the signed area edge by edge, closing from the last point to the first. The
        // square (0,0), (0,1), (1,1), (1,0) gives 0+2+0+0, so it is clockwise.
        sum += (q.x - p.x) * (p.y + q.y);
    }
    if (sum == 0.0f)
        return PolygonWinding::Undetermined;
    return sum > 0.0f ? PolygonWinding::Clockwise : PolygonWinding::CounterClockwise;
}

} // namespace Kits::MeshModelling
