// Refreshing merged objects in place: the chosen channels of each object's own vertex range are
// overwritten from its source; entries, triangle lists and buffer sizes never change, and no
// buffer is reallocated (the per-frame path of moving parts).
#include "Kits/MeshCombining/EngineFeatureAdapter.h"
#include "Kits/MeshCombining/MergeBuffers.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/SingleMeshMerger.h"

#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;

// Syncs first, then handles the objects one at a time, and recalculates bounds at most once after
// the loop rather than once per object. The channels copied here land in the merger's arrays;
// WriteMesh is what assigns those arrays to the engine mesh.
void SingleMeshMerger::RefreshObjects(Ref<GameObjectArray> objects, bool recalculateBounds, bool vertices, bool normals,
                                      bool tangents, bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning)
{
    if (LogsAt(MergeLogLevel::Debug))
        MergeLog::PlainLog("Refreshing " + std::to_string(objects->GetLength()) + " merged objects");
    SyncWithMesh();
    if (mergedMesh->get_vertexCount() > 0 && EntryCount() == 0)
        MergeLog::PlainWarning("The merged mesh has vertices but the merger knows no objects to refresh");
    for (const Ref<ME::GameObject>& object : *objects)
        RefreshObject(object, vertices, normals, tangents, uvs, extraUvs, secondaryUvs, colors, skinning);
    if (recalculateBounds)
        mergedMesh->RecalculateBounds();
}

// An object that fails a check is reported and skipped before anything of it is copied, and the
// caller's loop goes on with the next one.
void SingleMeshMerger::RefreshObject(const Ref<ME::GameObject>& object, bool vertices, bool normals, bool tangents,
                                     bool uvs, bool extraUvs, bool secondaryUvs, bool colors, bool skinning)
{
    Ref<MergedObjectEntry> entry;
    // The liveness test must stay first: the short circuit keeps the instance id from being read
    // off a dead object.
    if (!ME::IsAlive(Ref<ME::Object>(object.Get())) || !TryGetEntry(object->EngineObjectGetInstanceID(), entry))
    {
        MergeLog::PlainError("Cannot refresh " + MergeUtil::NameOf(Ref<ME::Object>(object.Get())) +
                             ": it is not in the merged mesh");
        return;
    }
    Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
    // CopyAll gets a start but no length, so the counts must match. An entry with firstVertex 100
    // and vertexCount 24 owns 100 to 123; a mesh grown to 30 vertices would spill into 124 to 129,
    // the next object's range.
    if (!ME::IsAlive(Ref<ME::Object>(mesh.Get())) || entry->vertexCount != mesh->get_vertexCount())
    {
        MergeLog::PlainError("The mesh of " + entry->LabelText() +
                             " changed its vertex count; remove the object and add it again");
        return;
    }
    const int32_t first = entry->firstVertex;
    // Each optional channel needs both the caller's flag and the merger's own setting, because the
    // buffer of a channel that is not carried has no range to overwrite.
    if (uvs && get_includeUvs())
        CopyUvsIntoAtlas(entry, mesh, first);
    if (secondaryUvs && UsesSecondaryUvs())
        TransferSecondaryUvs(entry, mesh, first);
    const bool skinned = get_rendererKind() == MergeRendererKind::Skinned;
    if (skinning && skinned)
        TransferSkinning(object, entry, first, entry->firstBone);
    // Skinned output keeps the source's own space; the bones place it.
    const ME::Matrix4x4 toWorld = object->get_transform()->get_localToWorldMatrix();
    if (vertices)
    {
        Ref<VertexArray> positions = mesh->get_vertices();
        // Positions take the full transform, translation included. With an object moved by (5, 0,
        // 0), the vertex (1, 0, 0) becomes (6, 0, 0).
        if (!skinned)
            for (ME::Vector3& p : *positions)
                p = toWorld.Matrix4x4MultiplyPoint3x4(p);
        CopyAll(positions, vertexBuffer, first);
    }
    if (normals && get_includeNormals())
    {
        Ref<VertexArray> read = ReadNormals(mesh);
        // Directions leave out the translation and are normalized again because scale changes
        // their length: at scale 2, (0, 1, 0) becomes (0, 2, 0) and then (0, 1, 0).
        if (!skinned)
            for (ME::Vector3& n : *read)
                n = ME::Vector3NormalizeStatic(toWorld.Matrix4x4MultiplyVector(n));
        CopyAll(read, normalBuffer, first);
    }
    if (tangents && get_includeTangents())
    {
        Ref<Vector4Array> read = ReadTangents(mesh);
        if (!skinned)
            for (ME::Vector4& t : *read)
            {
                // Only xyz is a direction; w is carried over unchanged.
                const ME::Vector3 xyz = ME::Vector3NormalizeStatic(toWorld.Matrix4x4MultiplyVector(ME::Vector3{t.x, t.y, t.z}));
                t = ME::Vector4{xyz.x, xyz.y, xyz.z, t.w};
            }
        CopyAll(read, tangentBuffer, first);
    }
    if (colors && get_includeColors())
        CopyAll(ReadColors(mesh), colorBuffer, first);
    if (extraUvs && get_includeExtraUvs())
        CopyAll(EngineFeatureAdapter::ReadExtraUvs(mesh, get_logLevel()), extraUvBuffer, first);
}

} // namespace Kits::MeshCombining
