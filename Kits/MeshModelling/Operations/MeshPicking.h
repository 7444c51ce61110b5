#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Ray tests straight against an editable mesh's triangles (no colliders needed) and picking of the
// edge under a screen point. Hits are reported in the mesh's object space; a maximum distance is
// a world-space length and is compared with the hit's world-space distance. Main thread, like
// every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// Which triangles a ray test considers, by the sign of the ray direction against their normal.
enum class RayCulling : int32_t
{
    CullFront = 0,
    CullBack = 1,
    CullNone = 2,
};

class MeshRayHit final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshRayHit, System::Object, "Kits.MeshModelling", "MeshRayHit")
    using Vector3 = MirelEngine::Vector3;

    MeshRayHit() = default;
    MeshRayHit(float hitDistance, Vector3 hitPoint, Vector3 hitNormal, int32_t face)
        : distance(hitDistance)
        , point(hitPoint)
        , normal(hitNormal)
        , faceIndex(face)
    {
    }

    // Along the object-space ray, whose direction is of unit length in object space.
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(Vector3, point) = Vector3{0.0f, 0.0f, 0.0f};
    // The hit triangle's cross product, not normalised.
    MIREL_FIELD(Vector3, normal) = Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(int32_t, faceIndex) = -1;
};

class MeshPicking
{
public:
    using Vector2 = MirelEngine::Vector2;
    using Vector3 = MirelEngine::Vector3;
    using HitList = System::Collections::Generic::List<Ref<MeshRayHit>>;
    using PositionArray = EditableMesh::PositionArray;

    // An edge this many pixels or more from the point is never picked.
    static constexpr float kPickRadius = 20.0f;

    static bool Raycast(const MirelEngine::Ray& ray, const Ref<EditableMesh>& mesh, Ref<MeshRayHit>& hit);
    // The nearest hit; hit is always set (face -1 and an infinite distance when nothing was hit).
    // On equal distances the later triangle wins.
    static bool Raycast(const MirelEngine::Ray& ray, const Ref<EditableMesh>& mesh, Ref<MeshRayHit>& hit,
                        RayCulling culling, float maxDistance);
    // Every hit the culling keeps, in face and triangle order.
    static bool RaycastAll(const MirelEngine::Ray& ray, const Ref<EditableMesh>& mesh, Ref<HitList>& hits,
                           RayCulling culling);
    static bool IsHiddenByMesh(const Ref<MirelEngine::Camera>& camera, const Ref<EditableMesh>& mesh,
                               Vector3 worldPoint);
    static float ScreenDistanceToEdge(const Ref<MirelEngine::Camera>& camera, Vector2 screenPoint, Vector3 worldA,
                                      Vector3 worldB);
    // The nearest edge within the pick radius whose two ends project inside the screen and in front
    // of the camera; the first of equals wins.
    static bool PickEdge(const Ref<MirelEngine::Camera>& camera, Ref<MeshEdge::EdgeArray> edges,
                         Ref<PositionArray> worldPositions, Vector2 screenPoint, Ref<MeshEdge>& edge);
    static Ref<MeshRayHit> NoHit() { return Ref<MeshRayHit>(); }
};

} // namespace Kits::MeshModelling
