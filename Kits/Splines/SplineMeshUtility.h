#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The kit's mesh helpers: the triangulation of a closed outline (the caps), the bounds of a
// point array, and per-vertex tangents of a finished mesh. Main thread (the tangents touch the
// mesh); the other two allocate nothing but the index list's growth.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

struct SplineMeshUtility
{
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using IndexList = System::Collections::Generic::List<int32_t>;

    // Clears the list and fills it with three indices per triangle of the closed polygon, by ear
    // clipping in the plane the outline mostly lies in; returns the list.
    static Ref<IndexList> TriangulateOutline(const Ref<PointArray>& outline, Ref<IndexList>& indices);
    // The componentwise extremes (both zero for a missing or empty array) and their difference.
    static MirelEngine::Vector3 PointBounds(const Ref<PointArray>& points, MirelEngine::Vector3& minimum,
                                            MirelEngine::Vector3& maximum);
    static void CalculateMeshTangents(const Ref<MirelEngine::Mesh>& mesh);
};

} // namespace Kits::Splines
