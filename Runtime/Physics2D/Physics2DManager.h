#pragma once

#include "Platform/PhysicsKit2D/PhysicsKit2DTypes.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/IPhysics2D.h"

#include <cstdint>

// The 2D physics manager: the module behind the IPhysics2D slot, which keeps the rigid bodies in
// lists by hierarchy depth, steps the 2D world in the fixed step, writes the bodies' poses back to
// their transforms parents first, calls the step participants, breaks overloaded joints and
// interpolates the poses once per frame.

class Component;
class Rigidbody2D;
class RuntimeCallbackRegistry;
struct ContactRecord2D;

// Makes the managed collision of a 2D collision message from the listener's record; installed by
// the scripting bridge, which owns the managed classes.
using Collision2DScriptObjectConverter = void* (*)(const ContactRecord2D& record);
void SetCollision2DScriptObjectConverter(Collision2DScriptObjectConverter converter);

// An object's place in one of the manager's lists; owned by the object.
template <class Owner>
struct Physics2DLink
{
    Owner* owner = nullptr;
    Physics2DLink* previous = nullptr;
    Physics2DLink* next = nullptr;
    // The list that holds the link, or -1.
    int32_t list = -1;
};

// An intrusive list of links; it owns none of them.
template <class Owner>
struct Physics2DList
{
    using Link = Physics2DLink<Owner>;

    void PushBack(Link& link, int32_t id)
    {
        link.previous = tail;
        link.next = nullptr;
        if (tail != nullptr)
            tail->next = &link;
        else
            head = &link;
        tail = &link;
        link.list = id;
    }
    void Remove(Link& link)
    {
        if (link.previous != nullptr)
            link.previous->next = link.next;
        else
            head = link.next;
        if (link.next != nullptr)
            link.next->previous = link.previous;
        else
            tail = link.previous;
        link.previous = link.next = nullptr;
        link.list = -1;
    }
    void Clear()
    {
        while (head != nullptr)
            Remove(*head);
    }
    bool IsEmpty() const { return head == nullptr; }

    Link* head = nullptr;
    Link* tail = nullptr;
};

using Rigidbody2DLink = Physics2DLink<Rigidbody2D>;
using Rigidbody2DList = Physics2DList<Rigidbody2D>;

// What the manager asks of a 2D joint component (the engine itself has no joint class): it is in
// the manager's joint list while its library joint may exist, breaks after a step when the
// library's reaction exceeds its limits, and hears from its bodies. Its library joint's user data
// is this interface.
class Joint2DHooks
{
public:
    virtual ~Joint2DHooks() = default;

    virtual Component& GetJointComponent() = 0;
    // +infinity: unbreakable.
    virtual float GetBreakForce() const = 0;
    virtual float GetBreakTorque() const = 0;
    // Null while none exists.
    virtual PhysicsKit2D::Joint* GetLibraryJoint() const = 0;
    // Discards the library joint and, when the component is enabled and active, makes it anew: a
    // body it joins was moved directly or reset.
    virtual void RecreateJoint() = 0;
    // A body it joins is about to be destroyed: the library joint goes with it.
    virtual void OnBodyDestroyed(Rigidbody2D& body) = 0;

    Physics2DLink<Joint2DHooks>& GetJointLink() { return m_JointLink; }

    // The hooks of a library joint's component, or null (the rigid bodies' own constraint joints).
    static Joint2DHooks* OfLibraryJoint(PhysicsKit2D::Joint& joint);

private:
    Physics2DLink<Joint2DHooks> m_JointLink;
};

// An object called once per fixed step, after the poses are written back.
class Physics2DStepParticipant
{
public:
    virtual ~Physics2DStepParticipant() = default;

    virtual bool IsStepEnabled() const = 0;
    virtual void Step2D(float dt) = 0;

    Physics2DLink<Physics2DStepParticipant>& GetStepLink() { return m_StepLink; }

private:
    Physics2DLink<Physics2DStepParticipant> m_StepLink;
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

    // Joints enter while their library joint may exist; a joint or participant leaves before it
    // is freed. Adding one already in the list does nothing.
    void AddJoint(Joint2DHooks& joint);
    void RemoveJoint(Joint2DHooks& joint);
    void AddStepParticipant(Physics2DStepParticipant& participant);
    void RemoveStepParticipant(Physics2DStepParticipant& participant);

protected:
    // The particles' cast: one circle cast over every depth, the contact kept off the surface by
    // the settings' penetration allowance.
    bool CastParticleCircle(const float origin[2], const float direction[2], float distance, float radius,
                            int32_t layerMask, Physics2DCircleHit& hit) override;
    float GetContactOffset() const override;

private:
    void FindColliderClasses();
    void BreakJoints(float dt);

    Rigidbody2DList m_BodiesByDepth[kDepthListCount];
    Rigidbody2DList m_InterpolatedBodies;
    Physics2DList<Joint2DHooks> m_Joints;
    Physics2DList<Physics2DStepParticipant> m_StepParticipants;
    dynamic_array<int32_t> m_ColliderClassIds;
    bool m_ColliderClassesFound = false;
    bool m_ColliderSyncEnabled = true;
    bool m_InterpolationListDirty = true;
};

// The manager in the module slot, or null (also when the slot holds another module).
Physics2DManager* GetPhysics2DManager();

// The module's start-up and clean-up with the engine's modules.
void RegisterPhysics2DModule(RuntimeCallbackRegistry& registry);
