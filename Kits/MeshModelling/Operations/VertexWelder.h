#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <cstdint>

// Welds the coincident vertices of an editable mesh's built engine mesh: vertices of one position
// group on faces of one smoothing group (24 or less) whose texture coordinate, normal and colour
// agree within 0.001 become one, the triangles are redirected and the vertex arrays compacted.
// Only the engine mesh changes. Compaction works on copies and stores them last, so a mesh missing
// a channel is refused whole with the raised error. Also copies meshes. Main thread, like every
// script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class VertexWelder
{
public:
    using IntList = System::Collections::Generic::List<int32_t>;
    // The first entry of a cluster stays; the others merge into it.
    using ClusterList = System::Collections::Generic::List<Ref<IntList>>;

    static constexpr float kTolerance = 0.001f;
    static constexpr int32_t kMaxSmoothGroup = 24;

    static void WeldCoincident(const Ref<EditableMesh>& mesh);
    static Ref<ClusterList> FindMergeableVertices(const Ref<EditableMesh>& mesh);
    static void CollapseVertices(Ref<ClusterList> clusters, Ref<MirelEngine::Mesh>& mesh);
    // Sorts the list in place.
    static void RemoveVertices(Ref<IntList> removed, Ref<MirelEngine::Mesh>& mesh);
    static Ref<MirelEngine::Mesh> CloneMesh(Ref<MirelEngine::Mesh> source);
    static void CopyMeshInto(Ref<MirelEngine::Mesh> target, Ref<MirelEngine::Mesh> source);
};

} // namespace Kits::MeshModelling
