#pragma once

#include <cstdint>

// The 2D physics module's interface for scripts, the UI's raycaster and particle collision.

class GameObject;
class Transform;
struct ParticleCollisionRay;
struct ParticleCollisionHit;
struct Ray;
struct RaycastHit2D;

// One 2D collider a ray meets: the collider's game object, the transform that stands for the hit
// (the attached body's, else the collider's own), and the hit point and normal in the plane.
struct Physics2DRayHit
{
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    float point[2] = {0.0f, 0.0f};
    float normal[2] = {0.0f, 0.0f};
};

// The first collider a particle's circle meets on its way: the contact and normal in the plane and
// the instance ids of the collider and of its attached body (the collider's own without one).
struct Physics2DCircleHit
{
    float point[2] = {0.0f, 0.0f};
    float normal[2] = {0.0f, 0.0f};
    int32_t colliderId = 0;
    int32_t bodyId = 0;
};

// The 2D physics module: the fixed step and the per-frame pose interpolation the player loop runs,
// the managed collision record of the 2D collision messages, the first collider a 3D ray meets,
// the colliders along a ray for the UI's 2D raycaster, and the particles' circle casts, reached
// through its slot (GetPhysics2DModule). Main thread, except the particles' batched cast, which
// runs on a particle job while the main thread waits.
class IPhysics2D
{
public:
    // One fixed step of the 2D world with the time manager's fixed timestep.
    virtual void SimulateFixedStep() {}
    // Once per frame after the fixed steps: the interpolated bodies' poses between the last two.
    virtual void InterpolatePoses() {}
    // A new managed MirelEngine.Collision2D for the native 2D collision data, or null.
    virtual void* CreateCollision2D(void* nativeCollision) = 0;
    // The first 2D collider of the mask a 3D ray meets within the distance, in hit; a module
    // without colliders finds nothing.
    virtual bool RaycastFirstHit(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
    {
        (void)ray, (void)layerMask, (void)hit, (void)distance;
        return false;
    }
    // The game object of the hit collider's attached body, else of the collider; null without one.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit)
    {
        (void)hit;
        return nullptr;
    }
    // Every collider on the layers of the mask that the ray (origin, direction) meets within the
    // distance, in the module's order: the first `capacity` written to `hits`, the total answered.
    virtual int32_t GetRayIntersectionAll(const float origin[3], const float direction[3], float distance,
                                          int32_t layerMask, Physics2DRayHit* hits, int32_t capacity) = 0;
    // The particles' batched cast: for each ray in order, a circle of the ray's radius in the xy
    // plane from the start towards the end, over their distance, against the colliders of the mask
    // (a radius of 0.0001 or less finds nothing). A hit takes the ray's index, the contact moved
    // out along the normal by the contact offset with z from the ray's end, the normal (x, y, 0)
    // and the two instance ids. hits has room for one per ray; at most min(limit, rayCount) are
    // written, and their number is answered. Defined beside the particle collision that calls it
    // (its records are the physics' query records, above this interface's layer).
    int32_t BatchedRaycast(const ParticleCollisionRay* rays, int32_t rayCount, ParticleCollisionHit* hits,
                           int32_t layerMask, int32_t limit);

protected:
    // The first collider of the mask that the circle meets within the distance along the unit
    // direction. A module without colliders finds nothing.
    virtual bool CastParticleCircle(const float origin[2], const float direction[2], float distance, float radius,
                                    int32_t layerMask, Physics2DCircleHit& hit)
    {
        (void)origin, (void)direction, (void)distance, (void)radius, (void)layerMask, (void)hit;
        return false;
    }
    // How far contacts are kept off the surfaces.
    virtual float GetContactOffset() const { return 0.01f; }
    ~IPhysics2D() = default;
};
