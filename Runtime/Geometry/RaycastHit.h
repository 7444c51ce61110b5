#pragma once

// The records of the physics' ray and sweep queries, shared with the modules that raycast.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class Collider;

// A ray: its origin and direction (a unit vector wherever a query takes one).
struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

// One hit of a ray or sweep, laid out like the script side's record (whose last field is the
// managed collider instead of the native one).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The hit triangle of the source mesh for a triangle-mesh collider, else -1.
    int32_t faceIndex = -1;
    float distance = 0.0f;
    Vector2f barycentric;
    Collider* collider = nullptr;
};

// A segment of a batched raycast: the raycast reads only its two ends.
struct RaycastSegment
{
    Vector3f start;
    Vector3f end;
};

// The closest hit of one segment of a batched raycast.
struct BatchedRaycastHit
{
    int32_t segmentIndex = 0;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID = 0;
    // The collider's attached body, or the collider itself when it has none.
    int32_t bodyInstanceID = 0;
};

// Whether a query reports trigger colliders: 0 as the physics settings say, 1 never, 2 always.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};


// One particle's ray of a particle system's batched world collision: its index in the cast window,
// where the particle was at the start of the step, the ray's end and the particle's radius (only
// the 2D cast, which casts circles, reads the radius).
struct ParticleCollisionRay
{
    int32_t index = 0;
    Vector3f start;
    Vector3f end;
    float radius = 0.0f;
};

// The hit of one particle ray: the ray's index in the batch, the contact and its unit normal, the
// collider and the collider's body (the collider itself when it has none).
struct ParticleCollisionHit
{
    int32_t rayIndex = 0;
    Vector3f point;
    Vector3f normal;
    int32_t colliderId = 0;
    int32_t bodyId = 0;
};
