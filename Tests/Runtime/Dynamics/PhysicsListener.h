#pragma once

// A component that hears the physics messages: it records every trigger, collision and joint-break
// message its game object receives, in order, with what the native record says to this receiver,
// and can run an action inside the handler. Its message interest is set per listener.
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Math/Vector3.h"

#include <functional>
#include <string>
#include <vector>

class Collider;
class GameObject;
class Rigidbody;

class PhysicsListener : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(PhysicsListener, Component, 325)

public:
    explicit PhysicsListener(MemoryLabel label) : Component(label) {}
    uint32_t GetMessageInterestBits() const override { return interest; }

    // 1 "OnCollisionStay", 2 "OnCollisionEnter" or "OnCollisionExit", 0x200 "OnTriggerStay".
    uint32_t interest = 2;
};

struct PhysicsDelivery
{
    GameObject* receiver = nullptr;
    std::string message;
    // The trigger messages' collider; the collision messages' other collider.
    Collider* other = nullptr;
    Rigidbody* otherBody = nullptr;
    Vector3f impulse;
    Vector3f relativeVelocity;
    Vector3f firstNormal;
    uint32_t contactCount = 0;
    float breakForce = 0.0f;
};

// Every delivery since the last clear, across all listeners.
std::vector<PhysicsDelivery>& PhysicsDeliveries();
// Run inside each handler after the delivery is recorded; empty for none.
std::function<void(PhysicsListener&, const PhysicsDelivery&)>& PhysicsListenerAction();
// Adds the listener's class record and message handlers: after the class list, before the registry
// and the message table are built.
void RegisterPhysicsListenerClass();
void RegisterPhysicsListenerHandlers();
