/*
 * Finds what a ray or a screen point touches on an editable mesh. The raycasts bring the ray into
 * object space once and test it there against the triangles of each face, keeping either the
 * nearest hit or all of them. The occlusion test is a raycast from a point back to the camera.
 * Edge picking works in screen space instead, comparing distances between the pointer and
 * projected edges.
 */
#include "Kits/MeshModelling/Operations/MeshPicking.h"

#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Matrix4x4.h"

#include <limits>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using ME::Vector3;

namespace
{
// The ray in the mesh's object space, its direction of unit length there.
ME::Ray ObjectSpaceRay(const ME::Ray& ray, const Ref<EditableMesh>& mesh)
{
    Ref<ME::Transform> transform = mesh->get_transform();
    const ME::Matrix4x4 toLocal = transform->get_worldToLocalMatrix();
    // The vector transform ignores translation, so the object's position is subtracted first.
    // Since the direction is made unit length in object space, hit distances are in object units,
    // not world units.
    const Vector3 origin = toLocal.Matrix4x4MultiplyVector(ray.RayGetOrigin() - transform->get_position());
    return ME::RayCtor(origin, toLocal.Matrix4x4MultiplyVector(ray.RayGetDirection()));
}

// Here d is the dot product of ray direction and triangle normal. A ray going down (0,-1,0) onto a
// normal of (0,1,0) gives -1, a front side, which CullBack keeps and CullFront drops. Edge-on
// triangles with d of 0 pass in every mode.
bool KeptByCulling(RayCulling culling, float d)
{
    if (culling == RayCulling::CullFront)
        return d >= 0.0f;
    if (culling == RayCulling::CullBack)
        return d <= 0.0f;
    return true;
}

bool OnScreen(Vector3 s, float width, float height)
{
    // Screen borders count as inside; z must be positive, meaning in front of the camera.
    return s.x >= 0.0f && s.x <= width && s.y >= 0.0f && s.y <= height && s.z > 0.0f;
}
} // namespace

bool MeshPicking::Raycast(const ME::Ray& ray, const Ref<EditableMesh>& mesh, Ref<MeshRayHit>& hit)
{
    return Raycast(ray, mesh, hit, RayCulling::CullBack, std::numeric_limits<float>::infinity());
}

// Returns the nearest hit that passes culling and the distance limit. Of two hits at the same
// distance, the later triangle wins.
bool MeshPicking::Raycast(const ME::Ray& ray, const Ref<EditableMesh>& mesh, Ref<MeshRayHit>& hit,
                          RayCulling culling, float maxDistance)
{
    const ME::Ray local = ObjectSpaceRay(ray, mesh);
    const Vector3 direction = local.RayGetDirection();
    Ref<ME::Transform> transform = mesh->get_transform();
    float best = std::numeric_limits<float>::infinity();
    int32_t bestFace = -1;
    Vector3 bestNormal{0.0f, 0.0f, 0.0f};
    auto& positions = *mesh->positions;
    for (int32_t i = 0; i < mesh->faces->GetLength(); ++i)
    {
        Ref<MeshFace::IndexArray> triangles = (*mesh->faces)[i]->triangles;
        for (int32_t k = 0; k + 2 < triangles->GetLength(); k += 3)
        {
            const Vector3 a = positions[(*triangles)[k]];
            const Vector3 b = positions[(*triangles)[k + 1]];
            const Vector3 c = positions[(*triangles)[k + 2]];
            // Not normalised, and stored that way in the hit; the culling test needs its sign
            // only.
            const Vector3 n = ME::Vector3Cross(b - a, c - a);
            if (!KeptByCulling(culling, ME::Vector3Dot(direction, n)))
                continue;
            float t = 0.0f;
            Vector3 point{0.0f, 0.0f, 0.0f};
            if (!MeshMath::RayTriangle(local, a, b, c, t, point) || t > best)
                continue;
            // The limit is a world-space length, as the caller's ray is.
            if (ME::Vector3Distance(transform->TransformPoint(point), ray.RayGetOrigin()) > maxDistance)
                continue;
            best = t;
            bestFace = i;
            bestNormal = n;
        }
    }
    // A hit object is made even on a miss, with face -1 and infinite distance, so callers must go
    // by the return value.
    hit = Ref<MeshRayHit>(
        SR::New<MeshRayHit>(best, local.RayGetOrigin() + direction * best, bestNormal, bestFace));
    return bestFace >= 0;
}

// Hits come in face order, not sorted by distance, and a face can appear once per triangle hit.
// There is no distance limit, and a miss gives an empty list, not null.
bool MeshPicking::RaycastAll(const ME::Ray& ray, const Ref<EditableMesh>& mesh, Ref<HitList>& hits,
                             RayCulling culling)
{
    const ME::Ray local = ObjectSpaceRay(ray, mesh);
    const Vector3 direction = local.RayGetDirection();
    hits = Ref<HitList>(HitList::New());
    auto& positions = *mesh->positions;
    for (int32_t i = 0; i < mesh->faces->GetLength(); ++i)
    {
        Ref<MeshFace::IndexArray> triangles = (*mesh->faces)[i]->triangles;
        for (int32_t k = 0; k + 2 < triangles->GetLength(); k += 3)
        {
            const Vector3 a = positions[(*triangles)[k]];
            const Vector3 b = positions[(*triangles)[k + 1]];
            const Vector3 c = positions[(*triangles)[k + 2]];
            float t = 0.0f;
            Vector3 point{0.0f, 0.0f, 0.0f};
            if (!MeshMath::RayTriangle(local, a, b, c, t, point))
                continue;
            const Vector3 n = ME::Vector3Cross(b - a, c - a);
            const float d = ME::Vector3Dot(direction, n);
            // Stricter than the single-hit raycast: with culling on, an edge-on triangle is
            // dropped.
            const bool kept = culling == RayCulling::CullNone || (culling == RayCulling::CullFront && d > 0.0f) ||
                              (culling == RayCulling::CullBack && ME::Vector3Dot(direction, -n) > 0.0f);
            if (kept)
                hits->Add(Ref<MeshRayHit>(SR::New<MeshRayHit>(t, local.RayGetOrigin() + direction * t, n, i)));
        }
    }
    return hits->Count() > 0;
}

bool MeshPicking::IsHiddenByMesh(const Ref<ME::Camera>& camera, const Ref<EditableMesh>& mesh, Vector3 worldPoint)
{
    const Vector3 eye = camera->get_transform()->get_position();
    const Vector3 toward = (eye - worldPoint).Vector3Normalized();
    Ref<MeshRayHit> unused;
    // The ray starts slightly off the point so that it doesn't hit the surface the point lies on.
    // It runs toward the eye, so CullFront keeps the triangles whose normals face the camera. The
    // distance limit leaves out geometry behind the eye.
    return Raycast(ME::RayCtor(worldPoint + toward * 0.0001f, toward), mesh, unused, RayCulling::CullFront,
                   ME::Vector3Distance(eye, worldPoint));
}

float MeshPicking::ScreenDistanceToEdge(const Ref<ME::Camera>& camera, Vector2 screenPoint, Vector3 worldA,
                                        Vector3 worldB)
{
    // Depth is dropped here, so PickEdge checks separately that both ends are in front of the
    // camera.
    const Vector3 a = camera->WorldToScreenPoint(worldA);
    const Vector3 b = camera->WorldToScreenPoint(worldB);
    return MeshMath::DistanceToSegment(screenPoint, Vector2{a.x, a.y}, Vector2{b.x, b.y});
}

// The edges index into worldPositions, which must already be in world space.
bool MeshPicking::PickEdge(const Ref<ME::Camera>& camera, Ref<MeshEdge::EdgeArray> edges,
                           Ref<PositionArray> worldPositions, Vector2 screenPoint, Ref<MeshEdge>& edge)
{
    edge = Ref<MeshEdge>();
    float best = std::numeric_limits<float>::infinity();
    const float width = float(ME::Screen::get_width());
    const float height = float(ME::Screen::get_height());
    for (int32_t i = 0; i < edges->GetLength(); ++i)
    {
        Ref<MeshEdge> e = (*edges)[i];
        const Vector3 a = (*worldPositions)[e->a];
        const Vector3 b = (*worldPositions)[e->b];
        const float distance = ScreenDistanceToEdge(camera, screenPoint, a, b);
        // Strict comparison lets the first of two equally near edges win, and the negated form
        // also skips a NaN distance.
        if (!(distance < best && distance < kPickRadius))
            continue;
        // Both ends must be visible. The best distance changes only here, so a nearer edge that
        // runs off screen doesn't block one that is fully in view.
        if (OnScreen(camera->WorldToScreenPoint(a), width, height) &&
            OnScreen(camera->WorldToScreenPoint(b), width, height))
        {
            edge = e;
            best = distance;
        }
    }
    return !edge.IsNull();
}

} // namespace Kits::MeshModelling
