/*
 * Finds vertices that can become one and rewrites the engine mesh without the spare ones. The
 * search reads the editable mesh's groups, faces and channels and yields clusters of vertex
 * indices. Collapsing points the triangles at each cluster's first entry and passes the rest on
 * for removal, which shrinks the channels and renumbers the triangles. That order matters, because
 * removal expects that no triangle still uses a vertex it drops. A separate pair of methods copies
 * one engine mesh into another.
 */
#include "Kits/MeshModelling/Operations/VertexWelder.h"

#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using IntList = VertexWelder::IntList;
using ClusterList = VertexWelder::ClusterList;

namespace
{
// Copies the values whose index is not in removed, keeping their order: with 6 vertices and {2, 5}
// removed, entries 0, 1, 3 and 4 remain. The list must be ascending and free of duplicates,
// because each of its entries drops one vertex.
template <class T>
Ref<SR::ManagedArray<T>> Compacted(const Ref<SR::ManagedArray<T>>& values, int32_t vertexCount,
                                   const std::vector<int32_t>& removed)
{
    // A channel shorter than the vertices cannot be compacted: refused before anything is written.
    if (values.IsNull() || values->GetLength() < vertexCount)
        SR::Raise<System::IndexOutOfRangeException>();
    Ref<SR::ManagedArray<T>> kept(SR::ManagedArray<T>::New(vertexCount - int32_t(removed.size())));
    size_t j = 0;
    int32_t next = 0;
    for (int32_t l = 0; l < vertexCount; ++l)
    {
        if (j < removed.size() && l >= removed[j])
        {
            ++j;
            continue;
        }
        (*kept)[next++] = (*values)[l];
    }
    return kept;
}
} // namespace

void VertexWelder::WeldCoincident(const Ref<EditableMesh>& mesh)
{
    Ref<ME::Mesh> built = mesh->CurrentMesh();
    if (built.IsNull())
        SR::ThrowNullReference();
    CollapseVertices(FindMergeableVertices(mesh), built);
}

// Narrows down in three steps: position group, then smoothing group, then matching channels.
// Clusters therefore never span two position groups. The indices are those of the model and are
// used on the engine mesh as they are, so both must number their vertices alike.
Ref<ClusterList> VertexWelder::FindMergeableVertices(const Ref<EditableMesh>& mesh)
{
    Ref<EditableMesh::PositionArray> normals = mesh->CurrentMesh()->get_normals();
    // Normals are looked up by model vertex index, so their count has to match the positions; a
    // refresh renews them when it does not.
    if (normals->GetLength() != mesh->positions->GetLength())
    {
        mesh->RefreshMesh();
        normals = mesh->CurrentMesh()->get_normals();
    }
    // A vertex that no face uses keeps group 0 and can still be merged with others of that group.
    // If faces of different smoothing groups share a vertex, the last face in the array decides.
    std::vector<int32_t> smooth(size_t(normals->GetLength()), 0);
    for (const Ref<MeshFace>& face : *mesh->faces)
        for (int32_t v : *face->GetUniqueIndices())
            smooth.at(size_t(v)) = face->smoothGroup;

    auto& uv = *mesh->texCoords;
    Ref<EditableMesh::ColorArray> colors = mesh->vertexColors;
    Ref<ClusterList> result(ClusterList::New());
    for (const Ref<VertexGroup>& group : *mesh->positionGroups)
    {
        // Buckets by smoothing group, in order of first use.
        std::vector<std::pair<int32_t, std::vector<int32_t>>> buckets;
        for (int32_t v : *group->indices)
        {
            const int32_t s = smooth.at(size_t(v));
            // Vertices of higher smoothing groups are left out altogether, so they are never
            // merged, not even with each other.
            if (s > kMaxSmoothGroup)
                continue;
            auto at = std::find_if(buckets.begin(), buckets.end(), [s](const auto& b) { return b.first == s; });
            if (at == buckets.end())
                buckets.push_back({s, {v}});
            else
                at->second.push_back(v);
        }
        for (const auto& bucket : buckets)
        {
            std::vector<std::vector<int32_t>> clusters;
            for (int32_t v : bucket.second)
            {
                // Compared with the cluster's first vertex only, so small differences cannot add
                // up along a chain. With u at 0, 0.0008 and 0.0016, the second joins the first,
                // but the third is 0.0016 away from it and starts a cluster of its own. Colours
                // count only when the model has them.
                auto match = std::find_if(clusters.begin(), clusters.end(), [&](const std::vector<int32_t>& c) {
                    const int32_t f = c.front();
                    return MeshMath::ApproxEqual2(uv[f], uv[v], kTolerance) &&
                           MeshMath::ApproxEqual3((*normals)[f], (*normals)[v], kTolerance) &&
                           (colors.IsNull() || MeshMath::ApproxEqual4((*colors)[f], (*colors)[v], kTolerance));
                });
                if (match == clusters.end())
                    clusters.push_back({v});
                else
                    match->push_back(v);
            }
            // A cluster of one has nothing to merge and is dropped.
            for (const auto& cluster : clusters)
                if (cluster.size() > 1)
                {
                    Ref<IntList> list(IntList::New());
                    for (int32_t v : cluster)
                        list->Add(v);
                    result->Add(list);
                }
        }
    }
    return result;
}

void VertexWelder::CollapseVertices(Ref<ClusterList> clusters, Ref<ME::Mesh>& mesh)
{
    std::unordered_map<int32_t, int32_t> map;
    Ref<IntList> removed(IntList::New());
    for (int32_t c = 0; c < clusters->Count(); ++c)
    {
        Ref<IntList> cluster = (*clusters)[c];
        for (int32_t i = 1; i < cluster->Count(); ++i)
        {
            // Cluster {4, 9, 12} maps 9 and 12 to 4 and lists both for removal. Each index is
            // looked up just once below, so an entry that one cluster keeps must not be merged
            // away by another.
            map[(*cluster)[i]] = (*cluster)[0];
            removed->Add((*cluster)[i]);
        }
    }
    const int32_t subMeshes = mesh->get_subMeshCount();
    for (int32_t s = 0; s < subMeshes; ++s)
    {
        Ref<ME::Mesh::IndexArray> triangles = mesh->GetTriangles(s);
        // Triangles are redirected but never deleted, so one whose corners merge stays in the list
        // with a repeated index.
        for (int32_t& index : *triangles)
            if (auto at = map.find(index); at != map.end())
                index = at->second;
        mesh->SetTriangles(triangles, s);
    }
    RemoveVertices(removed, mesh);
}

void VertexWelder::RemoveVertices(Ref<IntList> removed, Ref<ME::Mesh>& mesh)
{
    const int32_t vertexCount = mesh->get_vertexCount();
    std::vector<int32_t> sorted;
    for (int32_t i = 0; i < removed->Count(); ++i)
        sorted.push_back((*removed)[i]);
    std::sort(sorted.begin(), sorted.end());
    // The sorted order is written back, so the caller's list changes as well.
    for (size_t i = 0; i < sorted.size(); ++i)
        (*removed)[int32_t(i)] = sorted[i];

    // Every channel compacted before the mesh is touched.
    auto positions = Compacted(mesh->get_vertices(), vertexCount, sorted);
    auto normals = Compacted(mesh->get_normals(), vertexCount, sorted);
    auto tangents = Compacted(mesh->get_tangents(), vertexCount, sorted);
    auto uv = Compacted(mesh->get_uv(), vertexCount, sorted);
    auto colors = Compacted(mesh->get_colors(), vertexCount, sorted);

    // Renumbered indices stay below the new vertex count, so they may go in before the vertices.
    const int32_t subMeshes = mesh->get_subMeshCount();
    for (int32_t s = 0; s < subMeshes; ++s)
    {
        Ref<ME::Mesh::IndexArray> triangles = mesh->GetTriangles(s);
        // Each index drops by the number of removed vertices below it: with {2, 5} removed, 3
        // becomes 2 and 7 becomes 5. An index that is itself removed would land on the next kept
        // vertex, which is why CollapseVertices redirects first.
        for (int32_t& x : *triangles)
            x -= int32_t(std::lower_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
        mesh->SetTriangles(triangles, s);
    }
    mesh->set_vertices(positions);
    mesh->set_normals(normals);
    mesh->set_tangents(tangents);
    mesh->set_uv(uv);
    mesh->set_colors(colors);
}

Ref<ME::Mesh> VertexWelder::CloneMesh(Ref<ME::Mesh> source)
{
    Ref<ME::Mesh> copy(SR::New<ME::Mesh>());
    CopyMeshInto(copy, source);
    return copy;
}

// Target and source must be different meshes, since the target is cleared before the source is
// read.
void VertexWelder::CopyMeshInto(Ref<ME::Mesh> target, Ref<ME::Mesh> source)
{
    target->Clear();
    target->set_name(source->get_name());
    target->set_vertices(source->get_vertices());
    target->set_uv(source->get_uv());
    target->set_uv2(source->get_uv2());
    target->set_normals(source->get_normals());
    target->set_tangents(source->get_tangents());
    target->set_boneWeights(source->get_boneWeights());
    target->set_colors(source->get_colors());
    target->set_colors32(source->get_colors32());
    target->set_bindposes(source->get_bindposes());
    const int32_t subMeshes = source->get_subMeshCount();
    // The submesh count is set before the loop, which fills the submeshes by number. Copying each
    // topology along keeps submeshes that are not made of triangles intact.
    target->set_subMeshCount(subMeshes);
    for (int32_t s = 0; s < subMeshes; ++s)
        target->SetIndices(source->GetIndices(s), source->GetTopology(s), s);
}

} // namespace Kits::MeshModelling
