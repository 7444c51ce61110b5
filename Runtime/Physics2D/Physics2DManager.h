#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/IPhysics2D.h"

#include <cstdint>

// The 2D physics manager: the module behind the IPhysics2D slot, which keeps the rigid bodies in
// lists by hierarchy depth, steps the 2D world in the fixed step, writes the bodies' poses back to
// their transforms parents first and interpolates them once per frame.

class Rigidbody2D;
class RuntimeCallbackRegistry;
struct ContactRecord2D;

// Makes the managed collision of a 2D collision message from the listener's record; installed by
// the scripting bridge, which owns the managed classes.
using Collision2DScriptObjectConverter = void* (*)(const ContactRecord2D& record);
void SetCollision2DScriptObjectConverter(Collision2DScriptObjectConverter converter);

// A rigid body's place in one of the manager's lists; owned by the body.
struct Rigidbody2DLink
{
    Rigidbody2D* owner = nullptr;
    Rigidbody2DLink* previous = nullptr;
    Rigidbody2DLink* next = nullptr;
    // The list that holds the link, or -1.
    int32_t list = -1;
};

// An intrusive list of links; it owns none of them.
struct Rigidbody2DList
{
    void PushBack(Rigidbody2DLink& link, int32_t id);
    void Remove(Rigidbody2DLink& link);
    void Clear();
    bool IsEmpty() const { return head == nullptr; }

    Rigidbody2DLink* head = nullptr;
    Rigidbody2DLink* tail = nullptr;
};

// Main thread only. Exists from module start-up to clean-up.
class Physics2DManager final : public IPhysics2D
{
public:
    static constexpr int32_t kDepthListCount = 64;
    static constexpr int32_t kInterpolationList = kDepthListCount;

    Physics2DManager();
    virtual ~Physics2DManager();

    // The step with the time manager's fixed timestep (its default without a time manager).
    void SimulateFixedStep() override;
    // The interpolation at the time manager's frame time past its last fixed step.
    void InterpolatePoses() override;
    void* CreateCollision2D(void* nativeCollision) override;
    bool RaycastFirstHit(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    int32_t GetRayIntersectionAll(const float origin[3], const float direction[3], float distance, int32_t layerMask,
                                  Physics2DRayHit* hits, int32_t capacity) override;

    // One step of dt: the world's step, the depth-ordered write-back and the contact messages.
    void Step(float dt);
    // The interpolated bodies' poses elapsed seconds past the last step of length dt.
    void InterpolatePosesAt(float elapsed, float dt);

    // Moves the body into list min(depth, 63) of its transform's depth.
    void AddRigidbodyToDepthList(Rigidbody2D& body);
    void RemoveRigidbody(Rigidbody2D& body);
    // Off while the manager writes transforms: colliders then ignore transform changes.
    void SetColliderTransformSync(bool enabled);
    bool IsColliderSyncEnabled() const { return m_ColliderSyncEnabled; }
    const Rigidbody2DList& GetDepthList(int32_t depth) const { return m_BodiesByDepth[depth]; }

protected:
    // The particles' cast: one circle cast over every depth, the contact kept off the surface by
    // the settings' penetration allowance.
    bool CastParticleCircle(const float origin[2], const float direction[2], float distance, float radius,
                            int32_t layerMask, Physics2DCircleHit& hit) override;
    float GetContactOffset() const override;

private:
    void FindColliderClasses();

    Rigidbody2DList m_BodiesByDepth[kDepthListCount];
    Rigidbody2DList m_InterpolatedBodies;
    dynamic_array<int32_t> m_ColliderClassIds;
    bool m_ColliderClassesFound = false;
    bool m_ColliderSyncEnabled = true;
    bool m_InterpolationListDirty = true;
};

// The manager in the module slot, or null (also when the slot holds another module).
Physics2DManager* GetPhysics2DManager();

// The module's start-up and clean-up with the engine's modules.
void RegisterPhysics2DModule(RuntimeCallbackRegistry& registry);
