#pragma once

#include <cstddef>
#include <cstdint>

// The 3D physics' raycasts as other modules reach them.

class GameObject;
struct BatchedRaycastHit;
struct Ray;
struct RaycastHit;
struct RaycastSegment;
enum QueryTriggerInteraction : int32_t;
template <class T>
class dynamic_array;

// The 3D physics' raycasts for other modules (GetRaycastInterface; null while the physics is not
// running, and every caller then skips its test). Raycast and RaycastAll share the physics'
// query buffers; BatchedRaycast keeps nothing between calls. All of them run on the main thread,
// outside the physics step, except that the particles' world collision calls BatchedRaycast from
// its update job while the main thread waits for it.
class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // One closest hit per segment, against the colliders found once for the whole batch (at most
    // maxCandidates of them; height fields first). results needs room for one hit per segment;
    // returns how many were written.
    virtual size_t BatchedRaycast(const dynamic_array<RaycastSegment>& segments, BatchedRaycastHit* results,
                                  int32_t layerMask, bool includeDynamic, int32_t maxCandidates,
                                  QueryTriggerInteraction triggers, bool acceptZeroDistance) = 0;
    virtual bool Raycast(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers, RaycastHit& hit,
                         float maxDistance) = 0;
    // Appends every hit to hits after what it held.
    virtual dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, int32_t layerMask, QueryTriggerInteraction triggers,
                                                  dynamic_array<RaycastHit>& hits, float maxDistance) = 0;
    // The game object of the hit collider's body, or of the collider without one; null for none.
    virtual GameObject* GetHitOwner(const RaycastHit& hit) = 0;
};
