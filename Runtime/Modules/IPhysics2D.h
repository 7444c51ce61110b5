#pragma once

#include <cstdint>

class GameObject;
class Transform;

// One 2D collider a ray meets: the collider's game object, the transform that stands for the hit
// (the attached body's, else the collider's own), and the hit point and normal in the plane.
struct Physics2DRayHit
{
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    float point[2] = {0.0f, 0.0f};
    float normal[2] = {0.0f, 0.0f};
};

// What the script component asks of the 2D physics module through its slot (GetPhysics2DModule):
// the managed collision record of the 2D collision messages, and the colliders along a ray for
// the UI's 2D raycaster. Main thread.
class IPhysics2D
{
public:
    // A new managed MirelEngine.Collision2D for the native 2D collision data, or null.
    virtual void* ConvertNativeCollision2DToManaged(void* nativeCollision) = 0;
    // Every collider on the layers of the mask that the ray (origin, direction) meets within the
    // distance, in the module's order: the first `capacity` written to `hits`, the total answered.
    virtual int32_t GetRayIntersectionAll(const float origin[3], const float direction[3], float distance,
                                          int32_t layerMask, Physics2DRayHit* hits, int32_t capacity) = 0;

protected:
    ~IPhysics2D() = default;
};
