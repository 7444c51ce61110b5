#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstdint>

// Two model-only operations on an editable mesh's faces: splitting vertices out of the mesh's
// secondary groups into groups of their own, and the turning sense of a face's outline seen along
// its normal. Neither touches the engine mesh. Main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

enum class PolygonWinding : int32_t
{
    Undetermined = 0,
    Clockwise = 1,
    CounterClockwise = 2,
};

class FaceTopology
{
public:
    using IndexArray = MeshFace::IndexArray;

    // False, changing nothing, when the mesh has no secondary groups. An index listed twice is
    // detached and regrouped once; groups left empty stay.
    static bool DetachFromSecondaryGroups(const Ref<EditableMesh>& mesh, Ref<IndexArray> vertexIndices);
    // The signed shoelace sum of the face's edge ends projected on the plane of its normal: zero
    // is undetermined, above zero clockwise, anything else (NaN included) counter-clockwise.
    static PolygonWinding GetWinding(const Ref<EditableMesh>& mesh, const Ref<MeshFace>& face);
};

} // namespace Kits::MeshModelling
