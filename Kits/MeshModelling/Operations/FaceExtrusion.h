#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Pulls faces of an editable mesh out by a distance and closes the gap with a four-vertex side
// face per perimeter edge, each face on its own or the set as one region, and appends blocks of
// new vertices with their faces to a model. Both check what they need before they change anything,
// so a refusal or a raised error leaves the model as it was. The model only: callers rebuild the
// engine mesh afterwards. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

class FaceExtrusion
{
public:
    using FaceArray = MeshFace::FaceArray;
    using IndexArray = MeshFace::IndexArray;
    using EdgeArray = MeshEdge::EdgeArray;
    using Lookup = VertexGroupOps::Lookup;
    template <class T>
    using Blocks = Mirel::ScriptRuntime::ManagedArray<Ref<Mirel::ScriptRuntime::ManagedArray<T>>>;

    static constexpr const char* kNoPerimeterWarning = "Face extrusion: the faces have no outline to extrude";
    static constexpr const char* kGroupCountError =
        "Append geometry: a block's group assignment does not match its vertex count";

    // True with the new side faces as stored in the mesh; false with null side faces for no faces
    // or no usable outline.
    static bool ExtrudeFaces(const Ref<EditableMesh>& mesh, Ref<FaceArray> faces, bool asRegion,
                             Ref<FaceArray>& sideFaces, float distance);
    // The outline of a face set: the face edges whose group-space edge occurs once.
    static Ref<EdgeArray> GroupPerimeterEdges(const Ref<Lookup>& lookup, Ref<FaceArray> faces);
    static MirelEngine::Vector3 AverageNormalInGroup(Ref<IndexArray> groupMembers, Ref<IndexArray> candidates,
                                                     Ref<Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>> normals);
    // The new faces re-indexed into the mesh, or null (with an error, nothing changed) when a
    // block's group assignment has another length than its positions. Assignments may be null.
    static Ref<FaceArray> AppendGeometry(const Ref<EditableMesh>& mesh, Ref<Blocks<MirelEngine::Vector3>> positions,
                                         Ref<Blocks<MirelEngine::Color>> colors,
                                         Ref<Blocks<MirelEngine::Vector2>> texCoords, Ref<FaceArray> newFaces,
                                         Ref<Blocks<int32_t>> groupAssignments);
};

} // namespace Kits::MeshModelling
